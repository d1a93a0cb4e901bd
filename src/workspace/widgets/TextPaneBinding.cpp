/*
 * Puts a TextPane to work on the main window's rich text box. Box gives the pane text, selection
 * and geometry operations on the box, Host gives it the surrounding container and the reading
 * windows, and the binding owns all three. Events take the opposite path: once attach has
 * installed the filters, keys, mouse releases and resizes go to the pane, which decides what
 * happens. Menu commands reach the pane through the handlers set in the constructor.
 */
#include "workspace/widgets/TextPaneBinding.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolTip>

#include "app/AppValues.h"
#include "app/widgets/MainWindow.h"
#include "common/Provided.h"
#include "common/ShiftState.h"
#include "common/TextCodec.h"
#include "common/widgets/PlainText.h"
#include "drawing/cCairoControl.h"
#include "ui/ModPublic.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinBrushes.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/WorkspaceHooks.h"

namespace coffrel::workspace {

namespace {
// A key that brings a character the box may take (printable text, Backspace, Enter, Tab).
bool bringsCharacter(const QKeyEvent* k)
{
    // These keys are named one by one because their text is a control character or empty, which
    // the printable test below would turn down.
    switch (k->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return true;
        default:
            break;
    }
    // Modifier keys alone carry no text, and a control character is not printable, so neither
    // counts.
    const QString t = k->text();
    return !t.isEmpty() && t.at(0).isPrint();
}
}  // namespace

// ---- The rich text box ------------------------------------------------------------------------------------

class TextPaneBinding::Box : public TextBox {
public:
    explicit Box(FormTamsel私密保险库& w) : m_w(w) {}
    // Read from the window on every call instead of being stored, so Box can exist before the text
    // box does. Without one, the methods return empty values or do nothing.
    QTextEdit* edit() const { return m_w.rt1; }

    QString text() const override { return edit() ? edit()->toPlainText() : QString(); }
    void setText(const QString& text) override
    {
        if (edit())
            edit()->setPlainText(text);
    }
    int selStart() const override { return edit() ? edit()->textCursor().selectionStart() : 0; }
    void setSelection(int start, int length) override
    {
        if (!edit())
            return;
        QTextCursor c = edit()->textCursor();
        // characterCount includes the closing paragraph separator, so the last valid position is
        // one less. For "abc" it is 4 and end is 3; start 2 with length 5 then selects from 2 to
        // 3. An empty document gives 0.
        const int end = std::max(0, edit()->document()->characterCount() - 1);
        c.setPosition(std::clamp(start, 0, end));
        // The first setPosition drops the old anchor and this one extends from the new one. The
        // cursor is a copy, so nothing shows until setTextCursor hands it back.
        c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
        edit()->ensureCursorVisible();
    }
    void replaceSelection(const QString& text) override
    {
        // Although textCursor returns a copy, insertText changes the document itself. Without a
        // selection the text goes in at the caret.
        if (edit())
            edit()->textCursor().insertText(text);
    }
    // A missing box counts as read-only, so nobody tries to edit it.
    bool isReadOnly() const override { return !edit() || edit()->isReadOnly(); }
    bool isVisible() const override { return edit() && edit()->isVisible(); }
    QRect geometry() const override { return edit() ? edit()->geometry() : QRect(); }
    void setGeometry(const QRect& r) override
    {
        // Rectangles without an area are ignored and the box keeps its place.
        if (edit() && r.width() > 0 && r.height() > 0)
            edit()->setGeometry(r);
    }
    void setTransparent(bool on) override
    {
        if (!edit())
            return;
        setTransparentStyle(edit(), on);
        // Going back to opaque needs the colour on the viewport too, because the text is painted
        // there and not on the outer frame.
        if (!on) {
            setCtlBackColor(edit(), textBackColor);
            setCtlBackColor(edit()->viewport(), textBackColor);
        }
    }
    void repaint() override { repaintWindow(edit()); }
    void copy() override
    {
        if (edit())
            edit()->copy();
    }
    void paste() override { pasteSpecial(edit()); }
    void find() override { findText(edit()); }
    void chooseFont() override { chooseTextFont(edit()); }
    bool chooseBackColor() override
    {
        if (!edit())
            return false;
        const qint32 before = textBackColor;
        const qint32 c = ::chooseBackColor(edit());
        return c != 0 || before == 0;
    }
    void scrollPage(bool up) override
    {
        if (edit())
            up ? scrollPageUp(edit()) : scrollPageDown(edit());
    }
    void scrollLine(bool up) override
    {
        if (edit())
            up ? scrollLineUp(edit()) : scrollLineDown(edit());
    }
    void explainAt(int x, int y) override
    {
        QTextEdit* e = edit();
        if (!e)
            return;
        // Has to come before the isDictionaryOpen test below, which chooses between an explanation
        // and the text saying the dictionary is missing.
        Mod解释::openOnce();
        QString word = e->textCursor().selectedText();
        // A selection takes priority; otherwise the word at the caret is used. The point x, y only
        // decides where the answer appears, not which word is looked up.
        if (word.isEmpty())
            word = Mod解释::wordAtCaret(e->toPlainText(), e->textCursor().position());
        const QString answer =
            Mod解释::isDictionaryOpen() ? Mod解释::explainPicked(word) : Mod解释::dictionaryMissingText();
        // The main window's pane has no answer frame of its own: the answer shows at the point.
        if (!answer.isEmpty())
            QToolTip::showText(e->viewport()->mapToGlobal(QPoint(x, y)), coffrel::plainToolTip(answer), e);
    }
    bool saveAsFile(const QString& path) override
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = toGB(text());
        // Compares encoded bytes, not characters, since a Chinese character takes more than one
        // byte. An empty text writes 0 of 0 bytes and succeeds, leaving an empty file.
        return f.write(bytes) == bytes.size();
    }

private:
    FormTamsel私密保险库& m_w;
};

// ---- The window around it ---------------------------------------------------------------------------------

class TextPaneBinding::Host : public TextPaneHost {
public:
    explicit Host(FormTamsel私密保险库& w) : m_w(w) {}
    // The contents rectangle leaves out the container's frame, so this is the room the text box
    // can really fill.
    QSize containerSize() const override { return m_w.Picture3 ? m_w.Picture3->contentsRect().size() : QSize(); }
    cCairoControl* backPainter() const override { return m_w.cc_rt1(); }
    void refreshContainer() override
    {
        if (m_w.Picture3)
            m_w.Picture3->update();
    }
    void openTextBook(const QString& text, const QString& title, qint32 position,
                      std::function<void(qint32)> done) override
    {
        auto* book = new FormBookStyleText(&m_w);
        book->setAttribute(Qt::WA_DeleteOnClose, true);
        book->setBuffer(text);
        book->setBookTitle(title);
        book->setPosition(position);
        QPointer<FormTamsel私密保险库> window(&m_w);
        // The position is read while the book still exists, since it deletes itself after closing.
        // The guarded window pointer keeps done from running once the main window is gone.
        QObject::connect(book, &FormBookStyleText::closed, book, [book, window, done] {
            if (window && done)
                done(book->position());
        });
        book->setWindowModality(Qt::ApplicationModal);
        // The whole screen even where no window manager maximises windows.
        if (QScreen* sc = m_w.screen())
            book->setGeometry(sc->availableGeometry());
        book->showMaximized();
    }
    bool openTextPicture(const QString& text, const QString& title, qint32 position,
                         std::function<void(qint32)> done) override
    {
        TextPictureWindow* window = coffrel::provided<TextPictureWindow>();
        // False tells the caller that no picture window has been provided; done is then never
        // called.
        if (!window)
            return false;
        QPointer<FormTamsel私密保险库> main(&m_w);
        window->open(text, title, position, [main, done](qint32 reached) {
            if (main && done)
                done(reached);
        });
        return true;
    }

private:
    FormTamsel私密保险库& m_w;
};

// ---- The binding ------------------------------------------------------------------------------------------

TextPaneBinding::TextPaneBinding(FormTamsel私密保险库& window, LibraryPane& pane, MainWindowMenus& menus)
    : m_window(window),
      m_box(std::make_unique<Box>(window)),
      m_host(std::make_unique<Host>(window)),
      m_textPane(std::make_unique<TextPane>(pane, menus, *m_box, *m_host))
{
    TextPane* tp = m_textPane.get();
    menus.setBuilder(menuset::text, [](cPopupMenu6& m) { TextPane::buildMenu(&m); });
    // The dispatcher holds a bare pointer to the text pane, so no text menu command may be
    // dispatched after this binding is destroyed.
    menus.setDispatcher(menuset::text,
                        [tp](const QString& set, const QString& key, int index) { tp->menuCommand(set, key, index); });
}

TextPaneBinding::~TextPaneBinding()
{
    if (m_attachedTo)
        m_attachedTo->removeEventFilter(this);
    if (m_viewport)
        m_viewport->removeEventFilter(this);
}

void TextPaneBinding::attach()
{
    QTextEdit* e = m_window.rt1;
    // Can be called before the box exists and again later. A second call for the same box stops
    // here, which keeps RefreshContents from being connected twice.
    if (!e || m_attachedTo == e)
        return;
    m_attachedTo = e;
    m_viewport = e->viewport();
    e->installEventFilter(this);
    // Both need the filter: keys are delivered to the text edit, mouse events to its viewport.
    m_viewport->installEventFilter(this);
    // Stops Qt's standard edit menu. Right clicks reach the pane through the release event in
    // eventFilter instead.
    e->setContextMenuPolicy(Qt::NoContextMenu);
    if (cCairoControl* cc = m_window.cc_rt1())
        connect(cc, &cCairoControl::RefreshContents, this, [this] { m_textPane->rt1RedrawBack(); });
}

bool TextPaneBinding::eventFilter(QObject* watched, QEvent* e)
{
    // The box and its viewport are compared by the pointers kept when they were attached: while the window
    // tears the box down, its events still come here and it is no longer a whole QTextEdit (the cast says so).
    if (watched == m_attachedTo) {
        auto* edit = qobject_cast<QTextEdit*>(watched);
        if (!edit)
            return false;
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const TextPane::KeyResult r = m_textPane->keyDown(MSubclass::virtualKeyOf(k->key()),
                                                              coffrel::shiftState(k->modifiers()), bringsCharacter(k));
            // A consumed key is stopped here and the box never sees it; any other result lets the
            // box handle it as usual.
            return r == TextPane::KeyResult::Consumed;
        }
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            // The viewer host fills its area with the box on every show; a reading model keeps its margins.
            const QRect place = m_textPane->textBoxPlace();
            // A place as large as the container needs no correction. With a container of 800 by
            // 600 and a place 600 wide, the box is put back to 600. The comparison with the
            // current geometry also ends the recursion, because setGeometry can send another
            // Resize through this filter.
            if (place.isValid() && place != edit->geometry() && place.size() != m_host->containerSize())
                edit->setGeometry(place);
        }
        return false;
    }
    if (watched == m_viewport && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        // The pane counts the left button as 1 and the right as 2; others become 0 and are not
        // reported.
        const int button = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2 : 0;
        if (button != 0) {
            const QPoint at = m->position().toPoint();
            m_textPane->mouseUp(button, coffrel::shiftState(m->modifiers()), at.x(), at.y());
        }
        // A right release ends here, while a left one goes on to the box, which needs it to finish
        // a selection.
        return button == 2;
    }
    return false;
}

}  // namespace coffrel::workspace
