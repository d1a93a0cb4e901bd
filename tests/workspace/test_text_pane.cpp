// The text pane and the viewer switching in the real main window over a library made here: the keys of an
// editable and a read-only pane, saving into the entry on show, each reading mode, the full-window viewing by
// kind, the viewers by name, the wheel over the picture pane and the save-back of an Office document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include "LibraryFixture.h"
#include "ManyScanJpeg.h"
#include "ShellFixture.h"
#include "WorkspaceFixture.h"
#include "app/AppValues.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "drawing/cCairoControl.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ClassicReader.h"
#include "ui/widgets/Cstatusbar.h"
#include "viewers/widgets/FormBook.h"
#include "viewers/widgets/FormBookStyleText.h"
#include "viewers/widgets/FormMedia.h"
#include "workspace/CommandTable.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/TextPane.h"
#include "workspace/ViewerSwitch.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/TextPaneBinding.h"
#include "workspace/widgets/ViewerDeskBinding.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;
using coffrel::test::writeFile;

namespace {

QByteArray pngOf(QColor colour, int w = 40, int h = 30)
{
    return coffrel::test::pngBytes(colour, w, h);
}

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

class TextPaneTest : public coffrel::test::WorkspaceShellTest {
protected:
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        m_keepRecord = viewSettings[1];
        m_keepAnnotation = annotationMode;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormBook*>(w) || qobject_cast<FormBookStyleText*>(w) || qobject_cast<FormMedia*>(w))
                w->close();
        QCoreApplication::processEvents();
        WorkspaceShellTest::TearDown();
        viewSettings[1] = m_keepRecord;
        annotationMode = m_keepAnnotation;
    }

    // Root 1; category 2 "文档" with the texts 3 "说明" and 4 "第二篇", the picture 5, the text 6, an empty
    // PDF 9, a Word document 10 and the entry 11 of a kind no viewer takes; category 7 "另类" (password "cat"
    // when asked for) with the text 8.
    void openLibrary(bool categoryPassword = false)
    {
        lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("text-pane"));
        lib->add(2, 1, QStringLiteral("文档"), true);
        lib->add(3, 2, QStringLiteral("说明"), false, QByteArray("hello library"), QStringLiteral("txt"));
        lib->add(4, 2, QStringLiteral("第二篇"), false, QByteArray("second text"), QStringLiteral("txt"));
        lib->add(5, 2, QStringLiteral("图"), false, pngOf(Qt::red), QStringLiteral("png"));
        lib->add(6, 2, QStringLiteral("第三篇"), false, QByteArray("third text"), QStringLiteral("txt"));
        lib->add(9, 2, QStringLiteral("空白"), false, QByteArray(), QStringLiteral("pdf"));
        lib->add(10, 2, QStringLiteral("报告"), false, QByteArray("DOC-1"), QStringLiteral("doc"));
        lib->add(11, 2, QStringLiteral("数据"), false, QByteArray("raw"), QStringLiteral("qqz"));
        lib->add(7, 1, QStringLiteral("另类"), true);
        lib->add(8, 7, QStringLiteral("另一篇"), false, QByteArray("other text"), QStringLiteral("txt"));
        if (categoryPassword) {
            qint32 id = 7;
            EXPECT_TRUE(lib->book.putPasswd(QStringLiteral("cat"), id));
        }
        lib->book.closeDB();
        ASSERT_TRUE(start());
        w = open();
        ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
        ASSERT_NE(ws, nullptr);
        ASSERT_TRUE(ws->openLibrary(lib->path));
        ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    }
    void show(qint32 id) { ws->pane().nodeClick(coffrel::keyOfId(id)); }
    QByteArray content(qint32 id)
    {
        QByteArray b;
        w->cbook()->getNR(id, b);
        return b;
    }
    QString status()
    {
        QLabel* l = w->statusBar() ? w->statusBar()->panel(1) : nullptr;
        return l ? l->text() : QString();
    }
    // A key pressed in the text pane, as the keyboard sends it.
    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
        QApplication::sendEvent(w->rt1, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
        QApplication::sendEvent(w->rt1, &release);
    }
    void caretToEnd()
    {
        QTextCursor c = w->rt1->textCursor();
        c.movePosition(QTextCursor::End);
        w->rt1->setTextCursor(c);
    }
    void menu(const char* k) { ws->menus().dispatchMenuCommand(menuset::text, QString::fromUtf8(k), 0); }
    QWidget* current() { return w->cmedia()->currentControl(); }

    std::unique_ptr<coffrel::test::TestLibrary> lib;
    FormTamsel私密保险库* w = nullptr;
    LibraryWorkspace* ws = nullptr;
    ViewSettings m_keepRecord;
    qint16 m_keepAnnotation = 0;
};

TEST_F(TextPaneTest, LettersTypeIntoAnEditablePaneAndRunCommandsOnlyWithCtrlOrInAReadOnlyPane)
{
    openLibrary();
    show(3);
    ASSERT_EQ(w->rt1->toPlainText(), QStringLiteral("hello library"));
    ASSERT_FALSE(w->rt1->isReadOnly());

    // Plain and capital letters are typed where the caret is: nothing is selected and replaced.
    caretToEnd();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    } typed[] = {{Qt::Key_A, Qt::NoModifier, "a"}, {Qt::Key_C, Qt::NoModifier, "c"}, {Qt::Key_D, Qt::NoModifier, "d"},
                 {Qt::Key_V, Qt::NoModifier, "v"}, {Qt::Key_S, Qt::NoModifier, "s"}, {Qt::Key_B, Qt::NoModifier, "b"},
                 {Qt::Key_F, Qt::NoModifier, "f"}, {Qt::Key_A, Qt::ShiftModifier, "A"},
                 {Qt::Key_S, Qt::ShiftModifier, "S"}};
    for (const auto& t : typed)
        key(t.key, t.mods, QString::fromLatin1(t.text));
    EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("hello libraryacdvsbfAS"));
    EXPECT_EQ(content(3), QByteArray("hello library")) << "Shift+S typed, it did not save";

    // Home puts the caret after the first character; Left, Right and Delete do nothing.
    key(Qt::Key_Home);
    EXPECT_EQ(w->rt1->textCursor().position(), 1);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Delete})
        key(k);
    EXPECT_EQ(w->rt1->textCursor().position(), 1);
    EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("hello libraryacdvsbfAS"));

    // With Ctrl the letters are the commands: select all, delete the selection.
    key(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    EXPECT_EQ(w->rt1->textCursor().selectedText(), w->rt1->toPlainText());
    key(Qt::Key_D, Qt::ControlModifier, QStringLiteral("\x04"));
    EXPECT_EQ(w->rt1->toPlainText(), QString());

    // A read-only pane runs them on the bare letters and types nothing.
    show(4);
    w->rt1->setReadOnly(true);
    caretToEnd();
    key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("second text"));
    EXPECT_EQ(w->rt1->textCursor().selectedText(), QStringLiteral("second text"));
    // There plain S saves the text to a file of the entry's format.
    const QString file = coffrel::test::freshDir(QStringLiteral("pane-save")) + QStringLiteral("第二篇.txt");
    Dialogs::queueAnswer(file);
    key(Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("second text"));
    EXPECT_EQ(status(), QStringLiteral("现行内容已保存到文件 ") + file);
    EXPECT_EQ(content(4), QByteArray("second text"));
    w->rt1->setReadOnly(false);

    // With no node selected the pane keeps its own keys.
    w->tvw1->setCurrentItem(nullptr);
    caretToEnd();
    key(Qt::Key_Left);
    EXPECT_EQ(w->rt1->textCursor().position(), int(w->rt1->toPlainText().size()) - 1);
}

TEST_F(TextPaneTest, CtrlQQuitsFromTheTextPaneButIsTheBookmarkListsOwnThere)
{
    openLibrary();
    show(3);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // In the bookmark list Ctrl+Q only goes back from the bookmark.
    ws->pane().showBookmarkList();
    ASSERT_TRUE(w->ListView3->isVisible());
    w->ListView3->setFocus();
    QTest::keyClick(w->ListView3, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w->closeRequested);
    show(3);
    w->rt1->setFocus();
    ASSERT_TRUE(w->rt1->hasFocus());
    QTest::keyClick(w->rt1, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(w->closeRequested);
    EXPECT_EQ(content(3), QByteArray("hello library"));
    w->Timer1_Timer();
    EXPECT_TRUE(w->unloaded());
}

TEST_F(TextPaneTest, ASaveGoesOnlyToTheEntryOnShow)
{
    openLibrary();
    show(3);
    caretToEnd();
    key(Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
    key(Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    EXPECT_EQ(content(3), QByteArray("hello libraryX"));
    EXPECT_TRUE(status().endsWith(QStringLiteral("说明 内容被保存。"))) << status().toStdString();

    // The selection moved on without showing: the text still belongs to entry 3.
    ws->pane().tree().setSelectedKey(QStringLiteral("4id"));
    key(Qt::Key_Y, Qt::NoModifier, QStringLiteral("Y"));
    key(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(content(3), QByteArray("hello libraryXY"));
    EXPECT_EQ(content(4), QByteArray("second text"));

    // Chinese text is stored in the library's code page.
    ws->pane().tree().setSelectedKey(QStringLiteral("3id"));
    w->rt1->setPlainText(QStringLiteral("中文内容"));
    menu("更改后保存");
    EXPECT_EQ(content(3), coffrel::toGB(QStringLiteral("中文内容")));

    // An annotation on show is not the entry's text: neither the key nor the menu writes it in.
    ASSERT_TRUE(w->cbook()->insertNode2(3, QStringLiteral("注解文字")));
    ws->pane().showTextAnnotation();
    ASSERT_EQ(w->rt1->toPlainText(), QStringLiteral("注解文字"));
    key(Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    menu("更改后保存");
    EXPECT_EQ(content(3), coffrel::toGB(QStringLiteral("中文内容")));
    EXPECT_TRUE(status().contains(QStringLiteral("不能保存到库中"))) << status().toStdString();
}

TEST_F(TextPaneTest, EachReadingModeShowsTheText)
{
    // A user reading model and a background picture, both red.
    const QString model = programFolder + QStringLiteral("usermodels/红色/");
    for (const char* n : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"})
        writeFile(model + QString::fromLatin1(n), pngOf(Qt::red, 200, 80));
    const QString backPicture = coffrel::test::freshDir(QStringLiteral("text-back")) + QStringLiteral("back.png");
    writeFile(backPicture, pngOf(QColor(0, 0, 255)));
    openLibrary();
    show(3);
    cCairoControl* cc = w->cc_rt1();
    ASSERT_NE(cc, nullptr);
    const QRect full(QPoint(0, 0), w->Picture3->contentsRect().size());
    ASSERT_GT(full.width(), 100);
    const auto centrePixel = [&] {
        const QImage img = cc->backSrf() ? cc->backSrf()->image() : QImage();
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    };

    // What the user sees near the pane's lower right corner.
    const auto seen = [&] {
        QCoreApplication::processEvents();
        const QImage img = w->Picture3->grab().toImage();
        return img.pixelColor(img.width() - 6, img.height() - 6);
    };
    struct Mode {
        const char* key;
        qint32 backMode;
        bool inset;     // the box sits inside the model's margins
        QColor centre;  // the painted background's centre (invalid: not checked)
        QColor corner;  // what shows in the corner
    };
    Dialogs::clearAnswers();
    const Mode modes[] = {
        {"txtreadClassicalMode_001", 1, true, Qt::red, Qt::red},
        {"textread普通模式", 0, false, QColor(), Qt::white},
        {"背景图片", 6, false, QColor(0, 0, 255), QColor(0, 0, 255)},
        {"背景颜色", 4, false, QColor(), QColor(10, 200, 30)},
    };
    for (const Mode& m : modes) {
        if (m.backMode == 6)
            Dialogs::queueAnswer(backPicture);
        if (m.backMode == 4)
            Dialogs::queueAnswer(QColor(10, 200, 30));
        menu(m.key);
        SCOPED_TRACE(m.key);
        EXPECT_EQ(viewSettings[1].backMode, m.backMode);
        EXPECT_TRUE(w->rt1->isVisible());
        EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("hello library"));
        if (m.inset) {
            const QRect g = w->rt1->geometry();
            EXPECT_NEAR(g.x(), 0.075 * full.width(), 1);
            EXPECT_NEAR(g.y(), 0.2 * full.height(), 1);
            EXPECT_NEAR(g.right() + 1, full.width() - 0.054 * full.width(), 1);
        } else {
            EXPECT_EQ(w->rt1->geometry(), full);
        }
        if (m.centre.isValid()) {
            const QColor c = centrePixel();
            EXPECT_NEAR(c.red(), m.centre.red(), 40);
            EXPECT_NEAR(c.blue(), m.centre.blue(), 40);
        }
        const QColor c = seen();
        EXPECT_NEAR(c.red(), m.corner.red(), 40) << c.name().toStdString();
        EXPECT_NEAR(c.green(), m.corner.green(), 40) << c.name().toStdString();
        EXPECT_NEAR(c.blue(), m.corner.blue(), 40) << c.name().toStdString();
    }
    // The model's margins survive the next entry shown.
    menu("txtreadClassicalMode_001");
    show(4);
    EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("second text"));
    EXPECT_NEAR(w->rt1->geometry().x(), 0.075 * full.width(), 1);
    menu("textread普通模式");

    // The book mode reads the pane's text from the caret and brings the caret back where it closed.
    w->rt1->setPlainText(QStringLiteral("一本书的文字。") .repeated(40));
    QTextCursor c = w->rt1->textCursor();
    c.setPosition(14);
    w->rt1->setTextCursor(c);
    menu("textread书本模式");
    FormBookStyleText* book = topLevel<FormBookStyleText>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->buffer(), w->rt1->toPlainText());
    EXPECT_EQ(book->position(), 14);
    qint32 reached = -1;
    QObject::connect(book, &FormBookStyleText::closed, [&] { reached = book->position(); });
    book->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->rt1->textCursor().position(), reached);

    // Without the image mode's window the command fails.
    menu("textread图像模式");
    EXPECT_EQ(status(), CommandTable::cannotRunText(QStringLiteral("图像模式")));
    // A missing model file leaves the background and the box as they were.
    viewSettings[1].backMode = 1;
    viewSettings[1].userBackFolder = appFolder + QStringLiteral("usermodels/none");
    ws->rt1RedrawBack();
    EXPECT_EQ(status(), QStringLiteral("文本阅读用户模式文件不存在！"));
    EXPECT_EQ(w->rt1->geometry(), full);
}

TEST_F(TextPaneTest, TheAnnotationItemCyclesItsModeAndCaption)
{
    annotationMode = 0;
    openLibrary();
    cPopupMenu6* m = ws->menus().spopMenu();
    ASSERT_NE(m, nullptr);
    for (int expected : {1, 2, 0}) {
        menu("注解方式");
        ASSERT_TRUE(m->restoreMenuSet(menuset::text));
        const int i = m->indexOfKey(QStringLiteral("注解方式"));
        EXPECT_EQ(annotationMode, expected);
        EXPECT_EQ(m->itemCaption(i), coffrel::reader::annotationCaption(expected));
        EXPECT_EQ(m->itemChecked(i), expected != 0);
    }
}

TEST_F(TextPaneTest, FullWindowViewingTakesTheViewerOfTheEntrysKind)
{
    openLibrary();
    ViewerSwitch& v = ws->viewerDesk().viewers();

    // A text opens in the classic reader; the reader's entry and caret come back to the pane when it closes.
    show(3);
    ws->menus().commands().run(command::viewFullWindow);
    FormBook* reader = topLevel<FormBook>();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->textBox()->toPlainText(), QStringLiteral("hello library"));
    reader->setCurrBookID(4);
    reader->setSelstart(2);
    reader->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(ws->pane().selectedId(), 4);
    EXPECT_EQ(w->rt1->toPlainText(), QStringLiteral("second text"));
    EXPECT_EQ(w->rt1->textCursor().selectedText(), QStringLiteral("con"));

    struct Case {
        qint32 id;
        const char* status;  // "" nothing said
        bool mediaWindow;
    };
    const Case cases[] = {
        {11, "本类型文档不能全屏浏览。", false},  // no viewer takes it
        {9, "", false},                         // an empty PDF opens nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ws->pane().tree().setSelectedKey(coffrel::keyOfId(c.id));
        w->clearStatusMsg();
        v.viewFullWindow();
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_EQ(topLevel<FormMedia>() != nullptr, c.mediaWindow);
    }
    // A picture opens in the picture browser on its category; without the browser the command fails.
    struct Browser : PictureBrowser {
        QList<qint32> opened;
        qint32 browse(ctreebook*, const QString&, qint32 btId) override
        {
            opened << btId;
            return 0;
        }
    };
    auto browser = std::make_unique<Browser>();
    Browser* seen = browser.get();
    coffrel::provide<PictureBrowser>(std::move(browser));
    ws->pane().tree().setSelectedKey(QStringLiteral("5id"));
    v.viewFullWindow();
    EXPECT_EQ(seen->opened, QList<qint32>{5});
    // The opening clears its "正在打开……" line once the window shows, at the next turn of events: let it come
    // now, before the next command writes its line (the status line lets events run when it writes).
    QCoreApplication::processEvents();
    coffrel::withdraw<PictureBrowser>();
    w->clearStatusMsg();
    v.viewFullWindow();
    EXPECT_EQ(status(), CommandTable::cannotRunText(QStringLiteral("全屏浏览")));

    // A PDF with content opens in the full-window viewer.
    w->cbook()->putNR(9, QByteArray("%PDF-1.4\n%%EOF\n"));
    ws->pane().tree().setSelectedKey(QStringLiteral("9id"));
    v.viewFullWindow();
    FormMedia* media = topLevel<FormMedia>();
    ASSERT_NE(media, nullptr);
    EXPECT_TRUE(media->showFileName().endsWith(QStringLiteral(".pdf"))) << media->showFileName().toStdString();
    media->close();
    QCoreApplication::processEvents();

    // The wallpaper command refuses what is no picture and changes nothing.
    ws->pane().tree().setSelectedKey(QStringLiteral("3id"));
    v.setPictureAsWallpaper();
    EXPECT_EQ(status(), QStringLiteral("目前所选不是图片，不能设为桌面墙纸。"));
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("desktop-wallpaper.bmp")));
}

TEST_F(TextPaneTest, TheWindowItemsBringTheNamedViewerToTheFront)
{
    openLibrary();
    const struct {
        const char* item;
        const char* viewer;
    } items[] = {{"文本浏览窗口", "rt1"},     {"图片浏览窗口", "picture1"}, {"PDF浏览窗口", "pdf1"},
                 {"多媒体浏览窗口", "wmp1"}, {"网页浏览窗口", "web1"},     {"Flash窗口", "flash1"}};
    for (const auto& it : items) {
        SCOPED_TRACE(it.item);
        w->clearStatusMsg();
        ws->pane().treeMenuCommand(QString::fromUtf8(it.item));
        QWidget* viewer = w->cmedia()->getControl(QString::fromLatin1(it.viewer));
        if (viewer) {
            EXPECT_EQ(current(), viewer);
            EXPECT_TRUE(viewer->isVisible());
            EXPECT_EQ(status(), QString());
        } else {
            // No such viewer: every viewer hidden and the name reported.
            EXPECT_EQ(current(), nullptr);
            EXPECT_EQ(status(), QString::fromLatin1(it.viewer) + QStringLiteral(" Is Not Available."));
        }
        EXPECT_TRUE(w->Picture3->isVisible());
    }
    EXPECT_EQ(w->cmedia()->getControl(QStringLiteral("flash1")), nullptr);
    // The search list item hides the viewers and shows the list.
    ws->pane().treeMenuCommand(QStringLiteral("查找列表窗口"));
    EXPECT_TRUE(w->ListView2->isVisible());
    EXPECT_EQ(current(), nullptr);
}

TEST_F(TextPaneTest, TheWheelOverThePictureStepsThroughTheTreeBehindCategoryPasswords)
{
    openLibrary(true);
    ViewerSwitch& v = ws->viewerDesk().viewers();
    coffrel::ITreeView& t = ws->pane().tree();
    const QString first = t.firstChild(QStringLiteral("2id"));
    QString last = first;
    while (!t.nextSibling(last).isEmpty())
        last = t.nextSibling(last);
    ASSERT_NE(last, QStringLiteral("5id"));
    const auto onPicture = [&](const QString& select) {
        show(5);
        ASSERT_EQ(current(), w->Picture1);
        t.setSelectedKey(select);
    };

    // Down from the picture: the next entry is selected and shown, since a picture was on show.
    onPicture(QStringLiteral("5id"));
    const QString after = t.nextSibling(QStringLiteral("5id"));
    v.mousewhell(-120, 0);
    EXPECT_EQ(ws->pane().selectedKey(), after);
    EXPECT_EQ(ws->pane().entryOnShow(), coffrel::idFromKey(after));
    // From a text entry the selection moves and nothing else is shown.
    onPicture(first);
    v.mousewhell(-120, 0);
    EXPECT_EQ(ws->pane().selectedKey(), t.nextSibling(first));
    EXPECT_EQ(current(), w->Picture1);
    EXPECT_EQ(ws->pane().entryOnShow(), 5);

    // Up from the first entry of the first category changes nothing; the category stays open.
    onPicture(first);
    v.mousewhell(120, 0);
    EXPECT_EQ(ws->pane().selectedKey(), first);
    EXPECT_TRUE(t.nodeExpanded(QStringLiteral("2id")));

    // Down from the last entry: into the next category behind its password. A wrong one leaves the selection
    // on that category; the right one goes on into its first entry.
    onPicture(last);
    Dialogs::queueAnswer(QStringLiteral("wrong"));
    v.mousewhell(-120, 0);
    EXPECT_EQ(ws->pane().selectedId(), 7);
    EXPECT_EQ(status(), QStringLiteral("口令不正确或操作取消!"));
    onPicture(last);
    Dialogs::queueAnswer(QStringLiteral("cat"));
    v.mousewhell(-120, 0);
    EXPECT_EQ(ws->pane().selectedId(), 8);
    // The wheel does nothing while the canvas is hidden.
    show(3);
    v.mousewhell(-120, 0);
    EXPECT_EQ(ws->pane().selectedId(), 3);
}

// The desktop's program stands in for the embedded Office frame: a copy of the entry handed to it.
class HandedOffDesk : public ViewerDesk {
public:
    QStringList copies;
    bool hasViewer(const QString&) const override { return false; }
    void showViewer(const QString&) override {}
    void raiseContainer() override {}
    void activateOffice() override {}
    bool canShowKind(const QString&) const override { return false; }
    bool canvasVisible() const override { return false; }
    void focusCanvas() override {}
    QStringList handedOffCopies() const override { return copies; }
    int textSelStart() const override { return 0; }
    void openMediaWindow(const QString&, const QString&) override {}
    void openClassicReader(ctreebook*, qint32, qint32, std::function<void(qint32, qint32)>) override {}
    bool openWithDesktop(const QString&) override { return false; }
    bool setDesktopWallpaper(const QString&, QString&) override { return false; }
};

// "设为桌面墙纸" reads the entry through the picture reader: a progressive JPEG of too many scans is refused with the
// reason and nothing is written; one within the bound is written for the desktop (which here refuses it).
TEST_F(TextPaneTest, TheWallpaperCommandRefusesAPictureOfTooManyScansWithTheReason)
{
    openLibrary();
    HandedOffDesk desk;
    ViewerSwitch v(ws->pane(), desk);
    const QString bmp = appFolder + QStringLiteral("desktop-wallpaper.bmp");
    ws->pane().tree().setSelectedKey(QStringLiteral("5id"));
    w->cbook()->putNR(5, coffrel::test::progressiveJpeg(300, coffrel::kMaxJpegScans + 1));
    QElapsedTimer t;
    t.start();
    v.setPictureAsWallpaper();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(status(), QStringLiteral("设为桌面墙纸出错: 是扫描多于 100 次的渐进式 JPEG 图片，不予解码"));
    EXPECT_FALSE(QFileInfo::exists(bmp));
    w->cbook()->putNR(5, coffrel::test::progressiveJpeg(300, 10));
    v.setPictureAsWallpaper();
    EXPECT_EQ(QImage(bmp).size(), QSize(300, 300));
    EXPECT_EQ(status(), QStringLiteral("设为桌面墙纸出错: "));
}

TEST_F(TextPaneTest, AnOfficeDocumentSavedOutsideGoesBackIntoTheEntryItWasOpenedFrom)
{
    openLibrary();
    HandedOffDesk desk;
    ViewerSwitch v(ws->pane(), desk);
    const QString copy = coffrel::test::freshDir(QStringLiteral("office-copy")) + QStringLiteral("报告.doc");
    writeFile(copy, QByteArray("DOC-1"));
    ws->pane().tree().setSelectedKey(QStringLiteral("10id"));
    desk.copies = {copy};
    v.entryShown(10);
    EXPECT_EQ(v.entryOfDocument(copy), 10);

    // The user has moved on to another entry when the program saves.
    show(3);
    writeFile(copy, QByteArray("DOC-2 edited"));
    EXPECT_TRUE(v.saveDocumentBack(copy));
    EXPECT_EQ(status(), QStringLiteral("文档保存成功。"));
    EXPECT_EQ(content(10), QByteArray("DOC-2 edited"));
    EXPECT_EQ(content(3), QByteArray("hello library"));

    // A copy of a text is not followed; after another library opened nothing is written into it.
    const QString text = coffrel::test::freshDir(QStringLiteral("office-copy2")) + QStringLiteral("a.txt");
    writeFile(text, QByteArray("t"));
    desk.copies.append(text);
    v.entryShown(3);
    EXPECT_EQ(v.entryOfDocument(text), 0);
    coffrel::test::TestLibrary other(QStringLiteral("other-lib"));
    other.add(10, 1, QStringLiteral("别的"), false, QByteArray("OTHER"), QStringLiteral("doc"));
    other.book.closeDB();
    ASSERT_TRUE(ws->openLibrary(other.path));
    EXPECT_FALSE(v.saveDocumentBack(copy));
    QByteArray b;
    w->cbook()->getNR(10, b);
    EXPECT_EQ(b, QByteArray("OTHER"));
}

}  // namespace
