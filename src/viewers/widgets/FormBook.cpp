/*
 * Shows a library entry's text over a painted background and lets the user read, scroll and look
 * up words in it. The constructor wires buttons, menu and timers; the first show fills in the text
 * and caret, so the setters must be called before exec(). The event filter on the text box turns
 * keys and mouse clicks into stopping, closing, menu or dictionary actions. Menu choices change
 * the shared view-settings record and then call rt1RedrawBack(), and the next paint reads that
 * record. Closing stops the timers and ends exec(), after which the entry id and caret can still
 * be read.
 */
#include "viewers/widgets/FormBook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QColor>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolTip>
#include <cmath>

#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "common/widgets/PlainText.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/QtPopupMenu.h"
#include "viewers/ClassicReader.h"
#include "viewers/DictionaryLookup.h"

namespace {
constexpr int kRecord = 2;  // view-settings record "全屏幕文本"
// The same name is used to build, restore and store the menu, and menuCommand() ignores clicks
// from sets with another name.
const QString kMenuSet = QStringLiteral("rt1popmenu");

// Red sits in the low byte: 0xFFC0C0 gives red 192, green 192, blue 255, a light blue.
QColor fromRgb(qint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}
// The inverse of fromRgb(); alpha is dropped.
qint32 toRgb(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The background widget: paints what the reader's background mode says.
class ReaderBack : public QWidget {
public:
    explicit ReaderBack(FormBook* owner) : QWidget(owner), m_owner(owner) {}
    std::function<void(QPainter&, const QRect&)> paintWith;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (paintWith)
            paintWith(p, rect());
    }

private:
    FormBook* m_owner;
};
}  // namespace

FormBook::FormBook(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("全屏浏览"));
    setFont(QFont(QStringLiteral("微软雅黑"), 10));
    auto* back = new ReaderBack(this);
    back->paintWith = [this](QPainter& p, const QRect& r) { paintBackground(p, r); };
    m_back = back;
    m_rt1 = new QTextEdit(m_back);
    // Typing changes the box's copy of the text, which the next setPlainText() replaces.
    m_rt1->setReadOnly(false);
    coffrel::guardRichText(m_rt1);  // text pasted or dropped here may come as HTML naming pictures
    m_rt1->setFrameShape(QFrame::NoFrame);
    // Both the viewport fill and the style's background must be off, or the box would cover the
    // picture painted by the widget behind it.
    m_rt1->viewport()->setAutoFillBackground(false);
    m_rt1->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    m_rt1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two filters are needed: key events arrive at the box, mouse events at its viewport.
    m_rt1->installEventFilter(this);
    m_rt1->viewport()->installEventFilter(this);
    coffrel::keepToolTipsPlain(m_rt1);  // the dictionary's answer names the word picked from the text
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);  // the caption: an entry's title, as written
    m_label->setStyleSheet(QStringLiteral("background: rgb(192,255,192); color: rgb(0,0,255);"));
    m_label->setFont(QFont(QStringLiteral("微软雅黑"), 12));
    auto button = [this](const QString& text, const QString& style, int w) {
        auto* b = new QPushButton(text, this);
        b->setFont(QFont(QStringLiteral("微软雅黑"), 9));
        if (!style.isEmpty())
            b->setStyleSheet(style);
        b->setFixedSize(w, 24);
        // The buttons never take the focus, so Escape still reaches the text box and its filter
        // after a click.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_font = button(QStringLiteral("字体"), QString(), 40);
    m_colour = button(QStringLiteral("颜色"), QString(), 40);
    m_scroll = button(QStringLiteral("滚动"), QStringLiteral("background: rgb(0,255,255);"), 48);
    m_prev = button(QStringLiteral("◀"), QStringLiteral("background: rgb(255,255,0);"), 40);
    m_next = button(QStringLiteral("▶"), QStringLiteral("background: rgb(255,0,0);"), 40);
    m_ok = button(QStringLiteral("退出"), QStringLiteral("background: rgb(0,255,255);"), 57);
    m_frame = new QGroupBox(QStringLiteral("解释"), this);
    m_frame->setStyleSheet(QStringLiteral("QGroupBox { background: rgb(255,192,255); }"));
    m_frame->resize(358, 148);
    m_text2 = new QTextEdit(m_frame);
    m_text2->setReadOnly(true);
    m_text2->setStyleSheet(QStringLiteral("background: rgb(192,255,255);"));
    m_text2->setGeometry(8, 16, 342, 125);
    m_frame->hide();

    // The text font and back colour of the full-window text.
    const FontRecord& fr = systemSettings().fullScreenTextFont;
    QFont f = m_rt1->font();
    // Without a stored font name the box keeps the font it already has.
    if (!fr.name.isEmpty())
        recToFont(fr, f);
    m_rt1->setFont(f);
    if (fr.colour != noFontColour)
        m_rt1->setTextColor(fromRgb(fr.colour));

    m_menu = newPopupMenu(this);
    if (Modmenus::setPopupMenuStyle(m_menu.get()))
        coffrel::reader::buildTextReaderMenu(m_menu.get(), kMenuSet, viewSettings[kRecord].useWallpaper != 0, false);
    connect(m_menu.get(), &cPopupMenu6::Click, this,
            [this](int item) { menuCommand(m_menu->currentMenu(), item); });

    connect(m_prev, &QPushButton::clicked, this, [this] {
        const qint32 id = showNextNR(0);
        // On 0 the entry id, caption and caret stay as they were, so they still match the text on
        // screen.
        if (id) {
            m_id = id;
            showStatus(m_book ? m_book->getPPathName(id, true) : QString());
            m_rt1->moveCursor(QTextCursor::Start);
            m_rt1->setFocus();
        }
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        const qint32 id = showNextNR(1);
        if (id) {
            m_id = id;
            showStatus(m_book ? m_book->getPPathName(id, true) : QString());
            m_rt1->moveCursor(QTextCursor::Start);
            m_rt1->setFocus();
        }
    });
    connect(m_scroll, &QPushButton::clicked, this, &FormBook::startScroll);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Leaving by this button hands the caret to the main window with a selection length of 4;
        // Escape closes without doing so.
        if (setMainSelection)
            setMainSelection(m_rt1->textCursor().position(), 4);
        close();
    });
    connect(m_font, &QPushButton::clicked, this, [this] { runMenuKey(QStringLiteral("字体")); });
    connect(m_colour, &QPushButton::clicked, this, [this] {
        const QVariant c = coffrel::Dialogs::colour(QStringLiteral("请选择背景颜色"), fromRgb(fullScreenTextBackColor));
        if (!c.isValid())
            return;
        // This sets just the colour under the text. The menu's colour command also changes the
        // record's back colour and mode.
        fullScreenTextBackColor = toRgb(c.value<QColor>());
        m_back->update();
    });
    m_scrollTimer.setSingleShot(false);
    connect(&m_scrollTimer, &QTimer::timeout, this, &FormBook::scrollStep);
    m_endPause.setSingleShot(true);
    connect(&m_endPause, &QTimer::timeout, this, [this] {
        // The end of the text: on to the next text entry, from the top.
        const qint32 id = showNextNR(1);
        if (id) {
            m_id = id;
            showStatus(m_book ? m_book->getPPathName(id, true) : QString());
        }
        // When no further text entry was found, this starts the same text over from the top.
        m_rt1->verticalScrollBar()->setValue(0);
        // A stop asked for during the pause has only set the flag, so it is honoured here.
        // Otherwise start() resumes with the interval last used.
        if (m_stopRequested)
            endScroll();
        else
            m_scrollTimer.start();
    });
}

FormBook::~FormBook() = default;

void FormBook::showStatus(const QString& text)
{
    m_label->setText(text);
}

qint32 FormBook::showNextNR(int n)
{
    if (!goNextNR || !m_book)
        return 0;
    const qint32 id = goNextNR(n);
    if (id == 0)
        return 0;
    ClsGSType* kinds = coffrel::gsType();
    const QString gs = m_book->gsByid(id);
    // Without the table of kinds, only the literal txt passes.
    if (!(gs == QLatin1String("txt") || (kinds && kinds->isTxtLiked(gs))))
        return 0;
    m_rt1->setPlainText(coffrel::reader::entryText(*m_book, id));
    return id;
}

void FormBook::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The window can be shown more than once; filling the text again would lose the reader's place
    // and any edits.
    if (m_activated)
        return;
    m_activated = true;
    layoutControls();
    if (m_id != 0 && m_book) {
        m_rt1->setPlainText(coffrel::reader::entryText(*m_book, m_id));
        showStatus(m_book->getPPathName(m_id, true));
        QTextCursor c = m_rt1->textCursor();
        // A caret beyond the text is pulled back to its end, then up to 3 characters are selected
        // to make the place visible. With 10 characters, a start of 9 selects one, and a start of
        // 20 selects none.
        c.setPosition(std::clamp<int>(m_selstart, 0, int(m_rt1->toPlainText().size())));
        c.setPosition(std::min<int>(c.position() + 3, int(m_rt1->toPlainText().size())), QTextCursor::KeepAnchor);
        m_rt1->setTextCursor(c);
    }
    m_rt1->setFocus();
}

void FormBook::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    layoutControls();
}

void FormBook::layoutControls()
{
    // The bottom strip is filled from the right with gaps of 2. In a window 1920 x 1080 the strip
    // starts at y 1054, the exit button at x 1861 and the next button at 1819; the background gets
    // the 1054 pixels above.
    const int c = height() - m_ok->height() - 2;
    int x = width() - m_ok->width() - 2;
    m_ok->move(x, c);
    for (QPushButton* b : {m_next, m_prev, m_scroll, m_colour, m_font}) {
        x -= b->width() + 2;
        b->move(x, c);
    }
    m_label->setGeometry(2, c, std::max(0, m_scroll->x() - 2), m_ok->height());
    m_back->setGeometry(0, 0, width(), c);
    rt1RedrawBack();
}

void FormBook::paintBackground(QPainter& p, const QRect& r)
{
    const ViewSettings& v = viewSettings[kRecord];
    // Modes 0 and 4 use the record's colour, the others a fixed one, which stays visible when no
    // picture could be read.
    p.fillRect(r, fromRgb(v.backMode == 4 || v.backMode == 0 ? v.backColor : 0xFFC0C0));
    const QImage& img = backPicture();
    if (!img.isNull())
        p.drawImage(r, img);
    // The text box's own back colour shows under the text.
    if (v.backMode != 1 && v.backMode != 6 && v.backMode != 7 && fullScreenTextBackColor != 0)
        p.fillRect(m_rt1->geometry(), QColor(fromRgb(fullScreenTextBackColor).red(),
                                             fromRgb(fullScreenTextBackColor).green(),
                                             fromRgb(fullScreenTextBackColor).blue(), img.isNull() ? 255 : 160));
}

const QImage& FormBook::backPicture()
{
    const ViewSettings& v = viewSettings[kRecord];
    QString file, source;
    if (v.backMode == 1 || v.backMode == 6) {
        file = v.backMode == 1 ? v.userBackFolder + QStringLiteral("/1.jpg") : v.backFile;
        const QFileInfo f(file);
        source = QStringLiteral("file\n%1\n%2\n%3").arg(file).arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    } else if (v.backMode == 7 || v.useWallpaper != 0) {
        source = QStringLiteral("wallpaper\n%1\n%2").arg(v.wallpaperId).arg(quintptr(coffrel::skinLibrary()));
    }
    if (source == m_backSource)
        return m_backPicture;
    // The key is stored before decoding, so a picture that fails stays null and is not read again
    // at each paint until its source changes.
    m_backSource = source;
    m_backPicture = QImage();
    QString refused;
    if (!file.isEmpty())
        m_backPicture = coffrel::readPicture(file, &refused);
    else if (!source.isEmpty())
        m_backPicture = coffrel::readPicture(getWallPaperData(v.wallpaperId), &refused);
    if (!refused.isEmpty())
        showStatus(QStringLiteral("背景图片不能显示: ") + refused);
    return m_backPicture;
}

void FormBook::rt1RedrawBack()
{
    const ViewSettings& v = viewSettings[kRecord];
    const int W = m_back->width(), H = m_back->height();
    if (v.backMode == 1) {
        // Without the model's picture the text box keeps its place and the caption says why.
        if (!QFileInfo::exists(v.userBackFolder + QStringLiteral("/1.jpg"))) {
            showStatus(QStringLiteral("文本阅读用户模式文件不存在！"));
            return;
        }
        // The margins are shares of the area, to fit the text into the model's picture: 1000 x 800
        // puts the box at (75,160), about 871 wide and 560 high.
        m_rt1->setGeometry(int(0.075 * W), int(0.2 * H), int(W - 0.075 * W - 0.054 * W), int(H - 0.2 * H - 0.1 * H));
    } else if (v.backMode != 6 && v.backMode != 7) {
        m_rt1->setGeometry(0, 0, W, H);
    }
    m_back->update();
}

void FormBook::showMenuAt(QPoint p)
{
    if (!m_menu)
        return;
    if (m_menu->currentMenu() != kMenuSet)
        m_menu->restoreMenuSet(kMenuSet);
    // The point comes in text box coordinates, so it is mapped to the window before being scaled
    // by 15 for the menu.
    const QPoint at = m_rt1->mapTo(this, p);
    m_menu->showMenu(qint64(at.x()) * 15, qint64(at.y()) * 15);
}

void FormBook::menuCommand(const QString& setName, int itemNumber)
{
    if (setName != kMenuSet || itemNumber <= 0)
        return;
    const QString key = m_menu->itemKey(itemNumber);
    if (key == QStringLiteral("注解方式")) {
        // The item's data holds the current mode, from which the next click steps on;
        // annotationMode is what the mouse handling and explainAtCursor() read.
        const int mode = coffrel::reader::nextAnnotationMode(m_menu->itemData(itemNumber));
        annotationMode = qint16(mode);
        m_menu->setItemCaption(itemNumber, coffrel::reader::annotationCaption(mode));
        m_menu->setItemData(itemNumber, mode);
        m_menu->setItemChecked(itemNumber, mode != 0);
        m_menu->storeMenuSet(kMenuSet);
        return;
    }
    if (key == QStringLiteral("使用背景图块")) {
        const bool on = !m_menu->itemChecked(itemNumber);
        m_menu->setItemChecked(itemNumber, on);
        viewSettings[kRecord].useWallpaper = on ? 1 : 0;
        m_menu->storeMenuSet(kMenuSet);
        rt1RedrawBack();
        return;
    }
    // The number only tells that the item is a reading model. The folder is made from the item's
    // caption, so the caption has to equal the folder's name under usermodels.
    if (const int model = coffrel::reader::modelNumberOfKey(key)) {
        viewSettings[kRecord].backMode = 1;
        viewSettings[kRecord].userBackFolder =
            appFolder + QStringLiteral("usermodels/") + m_menu->itemCaption(itemNumber);
        rt1RedrawBack();
        return;
    }
    runMenuKey(key);
}

// Serves both the menu and the font button. A cancelled dialog returns before a setting is
// touched, and an unknown key does nothing.
void FormBook::runMenuKey(const QString& key)
{
    ViewSettings& v = viewSettings[kRecord];
    if (key == QStringLiteral("textread普通模式")) {
        v.backMode = 0;
        rt1RedrawBack();
    } else if (key == QStringLiteral("字体")) {
        const QVariant f = coffrel::Dialogs::font(QStringLiteral("字体"), m_rt1->font());
        if (!f.isValid())
            return;
        m_rt1->setFont(f.value<QFont>());
        // The constructor reads this record, so the next reader window opens with the font chosen
        // here.
        fontToRec(systemSettings().fullScreenTextFont, m_rt1->font());
    } else if (key == QStringLiteral("背景颜色")) {
        const QVariant c = coffrel::Dialogs::colour(QStringLiteral("请选择背景颜色"), fromRgb(fullScreenTextBackColor));
        if (!c.isValid())
            return;
        // One choice sets both the text's colour and the whole background, and mode 4 makes
        // paintBackground() use the latter.
        fullScreenTextBackColor = v.backColor = toRgb(c.value<QColor>());
        v.backMode = 4;
        rt1RedrawBack();
    } else if (key == QStringLiteral("背景图片")) {
        const QString f = coffrel::Dialogs::openFileName(QStringLiteral("请选择一个图片作为背景"), QString(), QStringLiteral("*"));
        if (f.isEmpty())
            return;
        v.backFile = f;
        v.backMode = 6;
        rt1RedrawBack();
    } else if (key == QStringLiteral("背景图块")) {
        // The wallpaper window, preset to the record's picture.
        const qint32 id = chooseWallPaper(v.wallpaperId);
        // Only an id above 0 counts as a choice; otherwise the wallpaper and mode stay as they
        // were.
        if (id > 0) {
            v.wallpaperId = id;
            v.backMode = 7;
            rt1RedrawBack();
        }
        m_rt1->viewport()->update();
    } else if (key == QStringLiteral("存到文件")) {
        // The entry's kind is both filter and suffix: title A of kind txt suggests A.txt. Without
        // a book the kind falls back to txt.
        const QString gs = m_book ? m_book->gsByid(m_id) : QStringLiteral("txt");
        const QString title = m_book ? m_book->BTByID(m_id) : QString();
        const QString f = coffrel::Dialogs::saveFileName(QStringLiteral("选取文件名"), QString(),
                                                         QStringLiteral("*.") + gs, title + QLatin1Char('.') + gs);
        if (f.isEmpty())
            return;
        QFile out(f);
        if (out.open(QIODevice::WriteOnly)) {
            // The file gets what the box holds now, including edits, as plain UTF-8 text without
            // fonts or colours.
            out.write(m_rt1->toPlainText().toUtf8());
            showStatus(QStringLiteral("现行内容已保存到文件 ") + f);
        }
    } else if (key == QStringLiteral("全选")) {
        m_rt1->selectAll();
    }
}

void FormBook::explainAtCursor(QPoint mouse)
{
    Mod解释::openOnce();
    QString word = m_rt1->textCursor().selectedText();
    // A selection wins; the word around the caret is used only when nothing is selected.
    if (word.isEmpty())
        word = Mod解释::wordAtCaret(m_rt1->toPlainText(), m_rt1->textCursor().position());
    const QString answer = Mod解释::isDictionaryOpen() ? Mod解释::explainPicked(word) : Mod解释::dictionaryMissingText();
    if (annotationMode == 1) {
        // Mode 1 keeps the answer as the box's tooltip for later hovering and also shows it at
        // once at the mouse.
        m_rt1->setToolTip(answer);
        if (!answer.isEmpty())
            QToolTip::showText(m_rt1->mapToGlobal(mouse), coffrel::plainToolTip(answer), m_rt1);
        return;
    }
    // Clears a tip left from mode 1, which would otherwise still pop up beside the frame.
    m_rt1->setToolTip(QString());
    if (answer.isEmpty()) {
        m_frame->hide();
        return;
    }
    m_text2->setPlainText(answer);
    // The mouse point is relative to the text box, so the box's offset in the window goes along to
    // place the frame, which is a child of the window.
    const QPoint at = Mod解释::framePosition(mouse, m_back->pos() + m_rt1->pos(), m_frame->size(), width());
    m_frame->move(at);
    m_frame->show();
    m_frame->raise();
}

void FormBook::startScroll()
{
    if (m_scrolling)
        return;
    m_scrolling = true;
    // A left click raises this flag even when nothing scrolls, so an old request must be cleared
    // or the first tick would end the scrolling.
    m_stopRequested = false;
    m_rt1->setFocus();
    // The pause grows by 20 ms a step: wSleep 3 gives 70 ms.
    m_scrollTimer.start(10 + wSleep * 20);
}

void FormBook::scrollStep()
{
    // requestStop() only sets the flag; the timers are really stopped here, on the next tick.
    if (m_stopRequested) {
        endScroll();
        return;
    }
    QScrollBar* sb = m_rt1->verticalScrollBar();
    // The end is taken a little more than two font sizes early: at 12 points T is 26, so with a
    // maximum of 1000 the last position is 975. A text that fits the window pauses on its first
    // tick.
    const int T = int(std::nearbyint(m_rt1->font().pointSizeF() * 2.2));
    if (sb->value() + T > sb->maximum()) {
        // A pause at the end of the text, then the next text entry.
        m_scrollTimer.stop();
        m_endPause.start(2000);
        return;
    }
    sb->setValue(sb->value() + 1);
    // Set again on each tick, so a change of wSleep during scrolling takes effect at once, within
    // 10 to 310 ms.
    m_scrollTimer.setInterval(10 + std::clamp<int>(wSleep, 0, 15) * 20);
}

void FormBook::endScroll()
{
    // Either timer may be the one running, the tick or the pause at the end of a text, so both are
    // stopped.
    m_scrollTimer.stop();
    m_endPause.stop();
    m_stopRequested = false;
    m_scrolling = false;
}

bool FormBook::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_rt1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Escape) {
            // The first Escape during scrolling just asks for a stop; once that has taken effect,
            // another one closes the window.
            if (m_scrolling)
                requestStop();
            else
                close();
            return true;
        }
        if (k->key() == Qt::Key_PageUp || k->key() == Qt::Key_PageDown || k->key() == Qt::Key_Left ||
            k->key() == Qt::Key_Right || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)
            m_selstart = m_rt1->textCursor().position();
    }
    if (o == m_rt1->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                requestStop();
                m_selstart = m_rt1->textCursor().position();
            } else if (m->button() == Qt::RightButton && m_scrolling) {
                // During scrolling a right click changes the speed instead of opening the menu;
                // which half of the box was hit sets the direction of the change.
                wSleep = coffrel::reader::stepScrollPause(wSleep, m->position().x() <= m_rt1->width() / 2.0);
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonRelease && !m_scrolling) {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                m_selstart = m_rt1->textCursor().position();
                if (annotationMode != 0)
                    explainAtCursor(m->position().toPoint());
            } else if (m->button() == Qt::RightButton) {
                showMenuAt(m->position().toPoint());
                return true;
            }
        } else if (e->type() == QEvent::ContextMenu) {
            // Swallowed so that the text box's built-in context menu does not appear besides the
            // reader's own.
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void FormBook::closeEvent(QCloseEvent* e)
{
    requestStop();
    // The object outlives its closed window, so a running timer would go on scrolling and stepping
    // through entries unseen.
    endScroll();
    QWidget::closeEvent(e);
    emit closed();
}

void FormBook::exec()
{
    setWindowModality(Qt::ApplicationModal);
    // The whole screen's work area first: a desktop without a window manager does not maximise.
    if (QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    showMaximized();
    QEventLoop loop;
    connect(this, &FormBook::closed, &loop, &QEventLoop::quit);
    // If the window is already gone, no closed() would come to end the loop.
    if (isVisible())
        loop.exec();
}
