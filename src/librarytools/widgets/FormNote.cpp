/*
 * Edits the text note, the attached file and the three links of one library entry in a modeless
 * window. openFor() is the way in: it reuses the window already open for the same entry, or closes
 * that one and builds a new one, calling setCbook(), setBookID() and load() in this order. Text
 * edits stay in the window, tracked by m_changed, until Command5_Click() stores them, whereas an
 * attached file or a link is written to the library at once. Stores first pass refusedSwitched(),
 * since the library object can move to another file while the window is open.
 */
#include "librarytools/widgets/FormNote.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/SystemSettings.h"
#include "app/widgets/WindowLook.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "common/widgets/PlainText.h"
#include "library/ctreebook.h"
#include "librarytools/widgets/EmbeddedViewer.h"
#include "librarytools/widgets/FormLibraryList.h"
#include "ui/BackPicture.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/SkinBrushes.h"

using coffrel::Dialogs;

namespace {
// The QPointer turns null by itself when the window is destroyed, so closing needs no code to
// clear it.
QPointer<FormNote>& theWindow()
{
    static QPointer<FormNote> w;
    return w;
}

// The path last chosen in any of the window's file dialogs, for the rest of the run.
QString& notePath()
{
    static QString p;
    if (p.isEmpty())
        p = appFolder;
    return p;
}

// notePath() may hold a folder or a file: "/a" stays "/a" if it is a folder, while the file
// "/a/b.txt" gives "/a". The save dialogs start from the folder alone, so the last file's name is
// not offered for overwriting.
QString folderOf(const QString& path)
{
    const QFileInfo fi(path);
    return fi.isDir() ? path : fi.absolutePath();
}
}  // namespace

FormNote::FormNote(QWidget* parent, coffrel::ViewerFactory* factory) : QWidget(parent, Qt::Window)
{
    // Closing the window also deletes it, so a pointer to it must not be used once control is back
    // in the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FormNote"));
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    resize(720, 560);
    rt1 = new QTextEdit(this);
    rt1->setAcceptRichText(true);
    coffrel::guardRichText(rt1);  // rich text pasted or dropped here names pictures
    Combo1 = new QComboBox(this);
    Combo1->setToolTip(QStringLiteral("可以指定链接到书库中3条其他内容"));
    // The file note shows in a viewer host of the window's own, in the area below its buttons.
    viewerArea = new QWidget(this);
    viewerArea->setObjectName(QStringLiteral("FileNoteViewer"));
    viewerArea->setMinimumHeight(120);
    StatusBar1 = new QLabel(this);
    StatusBar1->setTextFormat(Qt::PlainText);  // names the library file
    StatusBar1->setAutoFillBackground(true);
    StatusBar1->setContentsMargins(3, 2, 3, 2);
    setCtlBackColor(StatusBar1, statusBarBackColor);
    coffrel::applyFontRecord(StatusBar1, systemSettings().statusBarFont);
    coffrel::applyTextColour(StatusBar1, systemSettings().statusBarFont.colour);
    const auto button = [this](const char* text, const char* tip, const char* icon) {
        auto* b = new QPushButton(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromUtf8(text), this);
        if (*tip)
            b->setToolTip(QString::fromUtf8(tip));
        return b;
    };
    Command1 = button("从文件载入", "从文件载入本条目的文本注解或笔记", "document-open");
    Command2 = button("保存到文件", "将本条目文本注解笔记存入文件", "document-save-as");
    Command3 = button("从文件载入", "载入一个本条目相关的文件", "document-open");
    Command4 = button("保存到文件", "将本条目相关文件注解存入文件", "document-save-as");
    Command5 = button("保存", "保存文本注解的修改", "document-save");
    Command6 = button("返回", "", "window-close");
    Command11 = button("窗口壁纸", "", "preferences-desktop-wallpaper");
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("文字注解或笔记："), this), 0, 0);
    g->addWidget(Command1, 0, 1);
    g->addWidget(Command2, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("链接指定："), this), 0, 3);
    g->addWidget(Combo1, 0, 4);
    g->addWidget(Command11, 0, 5);
    g->addWidget(rt1, 1, 0, 1, 6);
    g->addWidget(new QLabel(QStringLiteral("文件注解："), this), 2, 0);
    g->addWidget(Command3, 2, 1);
    g->addWidget(Command4, 2, 2);
    g->addWidget(viewerArea, 3, 0, 1, 6);
    g->addWidget(Command5, 4, 4);
    g->addWidget(Command6, 4, 5);
    g->addWidget(StatusBar1, 5, 0, 1, 6);
    g->setRowStretch(1, 3);
    g->setRowStretch(3, 2);
    g->setColumnStretch(4, 1);

    // The window's back picture stays behind the boxes: they keep their own white.
    QPalette pal = rt1->palette();
    // Setting Base to its own value looks idle, but it marks the role as set on this widget, so a
    // palette inherited from the window no longer replaces it.
    pal.setBrush(QPalette::Base, pal.base());
    rt1->setPalette(pal);
    makeViewer(factory);
    // The default picker runs the library list modally and reads its result before the local
    // dialog goes away. It is a replaceable function, so pickLink() depends only on the returned
    // id and the picked flag.
    picker = [this](ctreebook* book, qint32 start, bool& picked) {
        Form书库列表 list(this);
        list.setCtreebook(book);
        list.setSelectedID(start);
        list.exec();
        picked = list.userPicked();
        return list.IDselected();
    };
    // setPlainText() emits textChanged as well, so m_loading keeps the filling in load() from
    // counting as an edit.
    connect(rt1, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_changed = true;
    });
    connect(Combo1, qOverload<int>(&QComboBox::activated), this, [this](int i) { pickLink(i); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { close(); });
    connect(Command11, &QPushButton::clicked, this, [this] { chooseFormWallPaper(this); });
}

// Covers destruction without a close, for instance together with the parent window. After a normal
// close this is the second release, so EmbeddedViewer::release() has to tolerate repeated calls.
// viewerArea still exists here, because child widgets go later, in the base class.
FormNote::~FormNote()
{
    releaseViewer();
}

// Needs viewerArea and rt1 to exist already, so the constructor calls it after building the
// layout. The viewer may have no text pane, and then only rt1 is coloured.
void FormNote::makeViewer(coffrel::ViewerFactory* factory)
{
    m_viewer = std::make_unique<coffrel::librarytools::EmbeddedViewer>(viewerArea, factory);
    // The note box and the viewer's text pane on the text box colour, selections in the text font's colour.
    QList<QTextEdit*> boxes{rt1};
    if (QTextEdit* box = m_viewer->textPane())
        boxes << box;
    for (QTextEdit* box : boxes) {
        QPalette p = box->palette();
        p.setColor(QPalette::Base, coffrel::colorFromOle(textBackColor));
        // Without a font colour of its own, the box keeps the palette's normal selection colour.
        if (textFont.colour != noFontColour)
            p.setColor(QPalette::Highlight, coffrel::colorFromOle(textFont.colour));
        box->setPalette(p);
    }
}

CMediaShow* FormNote::cmedia() const
{
    return m_viewer ? m_viewer->host() : nullptr;
}

QString FormNote::shownNote() const
{
    return m_viewer ? m_viewer->shown() : QString();
}

void FormNote::releaseViewer()
{
    if (m_viewer)
        m_viewer->release();
}

// The file name is recorded at this moment, and stillOnItsLibrary() compares against it later.
// Calling this again would therefore bind the window to whatever library the object holds by then.
void FormNote::setCbook(ctreebook* book)
{
    m_book = book;
    m_file = book ? book->myDBName() : QString();
}

void FormNote::setBookID(qint32 id)
{
    m_id = id;
}

// The same object can be switched to another file, where m_id would mean a different entry, so the
// pointer alone proves nothing and the file name is compared too. m_book is a QPointer and reads
// as null once the object is destroyed.
bool FormNote::stillOnItsLibrary() const
{
    return m_book && m_book->openOK() && m_book->myDBName() == m_file;
}

// True means that the caller must stop; the message has then already been shown.
bool FormNote::refusedSwitched()
{
    if (stillOnItsLibrary())
        return false;
    status(QStringLiteral("书库已经切换或关闭，注解不能保存到 ") + QFileInfo(m_file).fileName() + QStringLiteral("。"));
    return true;
}

// repaint() draws at once instead of waiting for the event loop, so the text is visible even if
// the caller goes on with slow work.
void FormNote::status(const QString& text)
{
    StatusBar1->setText(text);
    StatusBar1->repaint();
}

// Does nothing unless the library and a positive id were set before. m_changed is cleared last, so
// the window starts out unmodified whatever the filling did.
void FormNote::load()
{
    if (!stillOnItsLibrary() || m_id <= 0)
        return;
    m_loading = true;
    setWindowTitle(appTitle + QStringLiteral("-注解浏览与编辑 -- ") + m_book->getPPathName(m_id, true));
    fillLinks();
    rt1->setPlainText(m_book->getNode2(m_id));
    QByteArray bytes;
    QString format;
    if (m_viewer)
        m_viewer->clear();
    if (m_book->getNode1(m_id, bytes, format) > 0) {
        // The viewer works from a file, so the stored bytes are first written to a temporary one
        // named for their format. If that write fails, the viewer stays empty.
        const QString tmp = coffrel::filePath()->tmpFileName(format);
        if (coffrel::filePath()->saveBinFile(tmp, bytes))
            showFileNote(tmp, format, bytes.size());
    }
    m_changed = false;
    m_loading = false;
    formSettings(QStringLiteral("机密库注解窗口定位"), this, false);
}

// Item index 0 to 2 stands for link number 1 to 3, and the item data holds the target's id. An id
// of 0 means no link, and the item then reads "链接1", "链接2" or "链接3".
void FormNote::fillLinks()
{
    status(QString());
    Combo1->clear();
    for (int n = 1; n <= 3; ++n) {
        const qint32 id = m_book->getBookLink(m_id, qint16(n));
        Combo1->addItem(id != 0 ? m_book->getPPathName(id, true) : QStringLiteral("链接") + QString::number(n), id);
    }
    // activated is emitted only for the user's own choice, so selecting an item here does not
    // start pickLink().
    Combo1->setCurrentIndex(2);
}

void FormNote::showFileNote(const QString& file, const QString& format, qint64)
{
    if (m_viewer)
        m_viewer->showFile(file, format);
}

// The picker starts at the link's present target, or at the entry itself when the link is empty.
// The library is checked again after the picker, because its event loop leaves time for a switch;
// that second check comes last in the condition, so its message appears only after a usable pick.
void FormNote::pickLink(int index)
{
    status(QString());
    if (index < 0 || index > 2 || refusedSwitched())
        return;
    qint32 start = Combo1->itemData(index).toInt();
    if (start == 0)
        start = m_id;
    bool picked = false;
    const qint32 chosen = picker ? picker(m_book, start, picked) : 0;
    // Closed without a pick, or the entry itself: no link changes.
    if (!picked || chosen <= 0 || chosen == m_id || refusedSwitched()) {
        Combo1->setCurrentIndex(index);
        return;
    }
    // Link numbers start at 1: choosing id 57 for item 2 stores it as link 3. The box is updated
    // only after the store succeeded, so it keeps showing the old target on failure.
    if (!m_book->insertBookLink(m_id, chosen, qint16(index + 1))) {
        status(QStringLiteral("链接指定失败。"));
        return;
    }
    const QString path = m_book->getPPathName(chosen, true);
    Combo1->setItemText(index, path);
    Combo1->setItemData(index, chosen);
    Combo1->setCurrentIndex(index);
    status(QStringLiteral("链接") + QString::number(index + 1) + QStringLiteral(" 指定到 ") + path);
}

// Replaces only the text in the box. Nothing reaches the library until Command5_Click(), so
// m_changed is set and closing will offer to store it.
void FormNote::Command1_Click()
{
    status(QString());
    const QString file = Dialogs::openFileName(QStringLiteral("请选择文本注解所在文件"), notePath(),
                                               QStringLiteral("文本文件 (*.txt)"));
    if (file.isEmpty())
        return;
    notePath() = file;
    rt1->setPlainText(coffrel::filePath()->loadTxtFileWithConv(file));
    m_changed = true;
}

// Writes what the box shows now, including edits not yet stored. m_changed stays as it is, because
// a copy in a file does not bring the library up to date.
void FormNote::Command2_Click()
{
    status(QString());
    const QString file = Dialogs::saveFileName(QStringLiteral("请选择文本注解文件名"), folderOf(notePath()),
                                               QStringLiteral("文本文件 (*.txt)"));
    if (file.isEmpty())
        return;
    notePath() = file;
    // A ".txt" file gets the note's text, not rich text markup.
    if (!coffrel::filePath()->saveTxtFile(file, rt1->toPlainText())) {
        status(QStringLiteral("文本注解保存到文件<") + file + QStringLiteral(">失败."));
        return;
    }
    status(QStringLiteral("文本注解被保存到文件<") + file + QStringLiteral(">."));
}

// Unlike the text note, the file goes into the library at once. The library is checked after the
// dialog, since it may have been switched while the dialog was open. The viewer then shows the
// chosen file itself, not a temporary copy.
void FormNote::Command3_Click()
{
    const QString file =
        Dialogs::openFileName(QStringLiteral("请选择文件注解文件名"), notePath(), QStringLiteral("所有文件 (*)"));
    if (file.isEmpty() || refusedSwitched())
        return;
    notePath() = file;
    clsFilePath* fp = coffrel::filePath();
    const QString format = fp->getFileExtName(file).toLower();
    QByteArray bytes;
    fp->loadBinFile(file, bytes);
    if (m_book->insertNode1(m_id, bytes, format)) {
        showFileNote(file, format, bytes.size());
        status(QStringLiteral("文件 ") + file + QStringLiteral(" 记录到当前书项中。"));
    } else {
        status(QStringLiteral("文件 ") + file + QStringLiteral(" 记录到当前书项失败。"));
    }
}

// The note is read before the dialog opens, so an entry without one is reported without asking for
// a name.
void FormNote::Command4_Click()
{
    if (!m_book || !m_book->openOK())
        return;
    QByteArray bytes;
    QString format;
    if (m_book->getNode1(m_id, bytes, format) <= 0) {
        status(QStringLiteral("当前项目文件注解无内容。"));
        return;
    }
    const QString chosen =
        Dialogs::saveFileName(QStringLiteral("请选择文件注解文件名"), folderOf(notePath()), QStringLiteral("所有文件 (*)"));
    if (chosen.isEmpty())
        return;
    notePath() = chosen;
    clsFilePath* fp = coffrel::filePath();
    // The stored format decides the extension: with format "pdf", a typed "a.txt" is written as
    // "a.pdf".
    const QString file = fp->getFilePathName(chosen) + fp->getFileTitleName(chosen) + QStringLiteral(".") + format;
    // The name written is not the one typed when its extension differed: an existing file is asked about.
    if (QFileInfo::exists(file) &&
        Dialogs::msgBox(QStringLiteral("文件<") + file + QStringLiteral(">已经存在，要覆盖吗？"),
                        coffrel::vbYesNo | coffrel::vbExclamation, QStringLiteral("警示！")) != coffrel::vbYes)
        return;
    if (!fp->saveBinFile(file, bytes)) {
        status(QStringLiteral("当前项目文件注解保存到 ") + file + QStringLiteral(" 失败。"));
        return;
    }
    status(QStringLiteral("当前项目文件注解保存到 ") + file + QStringLiteral(" 中。"));
}

// m_changed is cleared only when the store succeeded. Only plain text is kept, which matches the
// setPlainText() in load(); formatting pasted into the box is not stored.
void FormNote::Command5_Click()
{
    if (refusedSwitched())
        return;
    if (m_book->insertNode2(m_id, rt1->toPlainText()))
        m_changed = false;
}

// Only asks and, on yes, stores; the closing itself is left to closeEvent(). The flag is cleared
// after either answer, so the same edits do not raise the question twice.
void FormNote::closeAsking()
{
    if (m_changed) {
        if (Dialogs::msgBox(QStringLiteral("要保存吗？"), coffrel::vbYesNo | coffrel::vbQuestion, QStringLiteral("提示")) ==
            coffrel::vbYes)
            Command5_Click();
        m_changed = false;
    }
}

void FormNote::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (isMinimized())
        return;
    // The picture remembered for the window; without one, a new random picture at every resize.
    setFormPictureWallPaper(this, getFormWPID(windowNameOf(this)));
}

// The question comes first, while the box and its text are still there. The event is not ignored
// on any path, so a close always goes through, and openFor() relies on that when it drops the old
// window.
void FormNote::closeEvent(QCloseEvent* e)
{
    closeAsking();
    formSettings(QStringLiteral("机密库注解窗口定位"), this, true);
    releaseViewer();
    QWidget::closeEvent(e);
}

FormNote* FormNote::current()
{
    return theWindow();
}

// For the same entry of the same library the open window is only brought to the front, without
// load(), so edits not yet stored survive. Any difference in object, id or library file closes it
// and starts a new one.
FormNote* FormNote::openFor(ctreebook* book, qint32 id)
{
    FormNote* w = theWindow();
    if (w && (w->cbook() != book || w->bookID() != id || !w->stillOnItsLibrary() ||
              w->m_file != (book ? book->myDBName() : QString()))) {
        w->close();
        w = nullptr;
    }
    if (!w) {
        w = new FormNote(QApplication::activeWindow());
        // Overwrites the pointer to a window that was just closed but may not be deleted yet; its
        // later deletion then no longer affects this pointer.
        theWindow() = w;
        w->setCbook(book);
        w->setBookID(id);
        w->load();
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}
