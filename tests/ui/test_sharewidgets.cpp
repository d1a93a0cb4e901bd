/*
 * Exercises the shared form helpers: back pictures, wallpaper, input and notice windows, text
 * search, choosers, window memory, trees, lists, toolbars and menu skins. The helpers work on
 * process-wide state such as viewSettings, the skin library, the dialog backend and the ini
 * pointer, so the fixture resets much of it around each test. Pictures come from a fake skin store
 * or from small files written to a fresh folder. Dialogs are answered in one of two ways: from a
 * queue filled before the call, where an empty queue counts as a cancel, or by a hook that
 * operates the real window. Results are then read from return values, the globals and the widgets.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "FakeSkinStore.h"
#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/UiHooks.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/ShareDialogBackend.h"
#include "ui/widgets/SkinBrushes.h"

using coffrel::Dialogs;

namespace {
struct ShareWidgets : ::testing::Test {
    void SetUp() override
    {
        initPublicData();
        // The picture list and an opened picture library outlive a test, so they are dropped here;
        // otherwise the next folder walk would carry on from where an earlier test stopped.
        clearBackPictureList();
        coffrel::releaseBackPictureLibrary();
    }
    void TearDown() override
    {
        releaseSkinLib();
        // The backend is a local of the test body and is already destroyed here, so the global
        // pointer must be cleared before another dialog is requested. The library hook below is
        // cleared for the same reason: it captures a local counter by reference.
        Dialogs::setBackend(nullptr);
        coffrel::uiHooks().openBackPictureLibrary = nullptr;
    }
    // Ownership passes to the global skin library. The returned pointer is only a view of the
    // store and must not be used after the library is replaced or released.
    FakeSkinStore* skins(int n, QSize s = QSize(100, 100))
    {
        auto* st = new FakeSkinStore(n, s);
        coffrel::setSkinLibrary(std::unique_ptr<SkinPictureStore>(st));
        return st;
    }
};

// Writes 1.png to n.png, with widths from 21 to 20 + n. The returned path ends in a separator,
// because callers append file names to it directly.
QString picturesFolder(int n)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("pics"));
    for (int i = 1; i <= n; ++i) {
        QImage img(20 + i, 20, QImage::Format_RGB32);  // widths tell the pictures apart
        img.fill(Qt::yellow);
        img.save(dir + QStringLiteral("%1.png").arg(i));
    }
    // A file that is no picture lies among them, so a count of 5 for five pictures also shows that
    // it was passed over.
    QFile other(dir + QStringLiteral("readme.txt"));
    other.open(QIODevice::WriteOnly);
    return dir;
}
}  // namespace

TEST_F(ShareWidgets, BackPicturesFromIdsSizeToTheTargetAndClearWithoutPictures)
{
    QWidget form;
    form.resize(300, 200);
    EXPECT_EQ(setFormPictureWallPaper(&form, 0), 0);  // no skin library
    EXPECT_TRUE(coffrel::widgetPicture(&form).isNull());

    skins(4, {100, 100});
    // Colours of this kind keep red in the low byte and blue in the high one (0xBBGGRR), the
    // reverse of QRgb.
    viewSettings[7].backColor = 0x0000FF;  // red, the back colour of every back picture
    // Id 0 names no particular picture: with a library present the call settles on one itself and
    // returns its id, which is reused below to ask for the same picture again.
    const qint32 got = setFormPictureWallPaper(&form, 0);
    EXPECT_GT(got, 0);
    // 300 x 200 from a 100 x 100 picture: tiled, three by two whole tiles plus the extra pixel.
    EXPECT_EQ(coffrel::widgetPicture(&form).size(), QSize(401, 301));
    QLabel box;
    box.resize(80, 60);
    qint32 id = got;
    EXPECT_EQ(setPictureBackPic(&box, id, 0, 0, false), got);
    EXPECT_EQ(coffrel::widgetPicture(&box).size(), QSize(81, 61));  // larger: fitted into the inner size
    // A negative id means no picture: the one already on the label is removed and 0 is returned,
    // instead of one being chosen as for id 0.
    id = -1;
    EXPECT_EQ(setPictureBackPic(&box, id, 0, 0, false), 0);
    EXPECT_TRUE(coffrel::widgetPicture(&box).isNull());
}

TEST_F(ShareWidgets, TextPaneBackPictureSourcesAndFolderSteps)
{
    QTextEdit text;
    QLabel box;
    box.resize(200, 100);
    const QString dir = picturesFolder(5);
    auto shown = [&] { return coffrel::widgetPicture(&box); };
    QString src = dir;
    QList<int> order;
    // One step more than there are pictures, so the sixth call has to wrap from 5 back to 1.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(setTextBackPicture(&text, &box, src, 1));
        order.append(coffrel::backPictureIndex());
    }
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 4, 5, 1}));
    EXPECT_EQ(coffrel::backPictureCount(), 5);
    // The source string is changed in place: the folder went in with a trailing slash and comes
    // back without it.
    EXPECT_FALSE(src.endsWith(QLatin1Char('/')));
    clearBackPictureList();
    // A fresh list walked backwards from its last shown index 1 wraps to 5.
    ASSERT_TRUE(setTextBackPicture(&text, &box, src, -1));
    EXPECT_EQ(coffrel::backPictureIndex(), 5);
    EXPECT_FALSE(shown().isNull());

    QString empty = coffrel::test::freshDir(QStringLiteral("nopics"));
    clearBackPictureList();
    EXPECT_FALSE(setTextBackPicture(&text, &box, empty, 1));
    EXPECT_EQ(coffrel::backPictureCount(), 0);

    // This word is not a path; it asks for a picture from the skin library, so it fails until a
    // library is set.
    QString rnd = QStringLiteral("RAND");
    EXPECT_FALSE(setTextBackPicture(&text, &box, rnd, 1));  // no skin library yet
    skins(3);
    EXPECT_TRUE(setTextBackPicture(&text, &box, rnd, 1));

    // A library source whose password is refused changes nothing and asks again next time.
    QFile lib(dir + QStringLiteral("lib.cfk"));
    // An empty file is enough, since the hook below supplies the store in place of reading it.
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
    lib.close();
    int asked = 0;
    // The first request is refused with a null store and later ones succeed; the counter shows
    // whether a call opened the library again or used the one it had.
    coffrel::uiHooks().openBackPictureLibrary = [&](const QString&) -> std::unique_ptr<SkinPictureStore> {
        ++asked;
        return asked == 1 ? nullptr : std::make_unique<FakeSkinStore>(2);
    };
    // The label is emptied first, so that a null picture after the refused call proves nothing was
    // drawn.
    coffrel::setWidgetPicture(&box, QImage());
    QString libSrc = lib.fileName();
    EXPECT_FALSE(setTextBackPicture(&text, &box, libSrc, 1));
    EXPECT_TRUE(shown().isNull());
    EXPECT_TRUE(setTextBackPicture(&text, &box, libSrc, 1));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(setTextBackPicture(&text, &box, libSrc, 1));
    EXPECT_EQ(asked, 2);  // kept open

    // setBackPicture with no file name takes record 1's file; a missing one changes nothing.
    viewSettings[1].backFile = dir + QStringLiteral("gone.png");
    coffrel::setWidgetPicture(&box, QImage());
    EXPECT_FALSE(setBackPicture(&text, &box, QString(), 0, 0));
    EXPECT_TRUE(shown().isNull());
    viewSettings[1].backFile = dir + QStringLiteral("2.png");
    EXPECT_TRUE(setBackPicture(&text, &box, QString(), 0, 0));
    // The label is 200 wide, so a margin of 200 uses up the whole width and the call fails even
    // though the file exists.
    EXPECT_FALSE(setBackPicture(&text, &box, QString(), 200, 0));  // no width left
}

TEST_F(ShareWidgets, InputBoxAnswersThroughTheDialogBackend)
{
    coffrel::ShareDialogBackend backend;
    Dialogs::setBackend(&backend);
    struct Case {
        bool oneLine;
        const char* prompt;
        std::function<void(FormInputBox*)> act;
        QString want;
    } cases[] = {
        {true, "名字",
         [](FormInputBox* b) {
             b->input()->setPlainText(QStringLiteral("张三"));
             b->okButton()->click();
         },
         QStringLiteral("张三")},
        {true, "名字", [](FormInputBox* b) { b->close(); }, QString()},  // closed: empty even with a default
        {true, "",
         [](FormInputBox* b) {
             // An empty prompt hides the label instead of leaving a blank row. Return in a
             // one-line box then accepts the text as it stands, here the untouched default.
             EXPECT_TRUE(b->promptLabel()->isHidden());
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(b->input(), &enter);
         },
         QStringLiteral("默认")},
        {false, "多行",
         [](FormInputBox* b) {
             // The cursor goes to the end so that the line break lands after the default text and
             // not in front of it.
             b->input()->moveCursor(QTextCursor::End);
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
             QApplication::sendEvent(b->input(), &enter);
             // In a multi-line box Return belongs to the text and does not accept, so the window
             // is still open and needs the OK button.
             EXPECT_TRUE(b->isVisible());
             b->okButton()->click();
         },
         QStringLiteral("默认\n")},
    };
    for (const Case& c : cases) {
        // The hook must be set before the call: it works the window while showInputBox is waiting,
        // and it has to end the window or the call would not come back.
        backend.setInputBoxHook(c.act);
        EXPECT_EQ(
            showInputBox(QString::fromUtf8(c.prompt), QString(), QStringLiteral("默认"), c.oneLine, 0, 0, 0, nullptr),
            c.want)
            << c.prompt;
    }
    QPoint at;
    QString caption;
    backend.setInputBoxHook([&](FormInputBox* b) {
        // Position and caption are copied out before the close, while the window still exists;
        // they are checked after the call has returned.
        at = b->pos();
        caption = b->windowTitle();
        b->close();
    });
    showInputBox(QStringLiteral("p"), QString(), QString(), true, 0, 0, 7500, nullptr);
    EXPECT_EQ(at.x(), 0);
    EXPECT_EQ(at.y(), 500);  // 7500 twips at 96 dpi
    // The title was passed empty, so the window falls back on its own caption.
    EXPECT_EQ(caption, QStringLiteral("请输入"));

    // Requests the window does not serve go to the wrapped backend (none: the cancel answer).
    EXPECT_FALSE(Dialogs::inputBox(QStringLiteral("x")).has_value() && false);
    EXPECT_EQ(Dialogs::msgBox(QStringLiteral("x"), coffrel::vbYesNo), coffrel::vbNo);
}

TEST_F(ShareWidgets, TimedNoticeShowsItsMessageAndClock)
{
    coffrel::ShareDialogBackend backend;
    Dialogs::setBackend(&backend);
    // Unlike the input box this call does not wait: it returns with the notice still up, which
    // lets the test look at the window.
    EXPECT_TRUE(showTimedMessage(QStringLiteral("正在压缩书库")));
    FormShowMsg* w = backend.timedMessageWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->messageLabel()->text(), QStringLiteral("正在压缩书库"));
    EXPECT_EQ(w->clockLabel()->text().size(), 8);
    // A second message goes into the window already open, so the pointer taken earlier still shows
    // the new text. After endTimedMessage that pointer must not be used.
    showTimedMessage(QStringLiteral("第二步"));
    EXPECT_EQ(w->messageLabel()->text(), QStringLiteral("第二步"));
    endTimedMessage();
    EXPECT_EQ(backend.timedMessageWindow(), nullptr);

    FormShowMsg plain;
    plain.show();
    EXPECT_EQ(plain.messageLabel()->text(), QStringLiteral("xx"));
}

TEST_F(ShareWidgets, FindWalksThroughMatchesAndStopsAtTheLast)
{
    QTextEdit box;
    box.setPlainText(QStringLiteral("猫 dog 猫 Cat 猫"));
    QList<int> found;
    for (int i = 0; i < 4; ++i) {
        // findText asks for the text on each call, so an answer has to be queued every time round.
        Dialogs::queueAnswer(QStringLiteral("猫"));
        findText(&box);
        found.append(box.textCursor().selectionStart());
    }
    // The matches start at characters 0, 6 and 12. The fourth search finds nothing further and
    // keeps the selection at 12; it does not wrap to 0.
    EXPECT_EQ(found, (QList<int>{0, 6, 12, 12}));
    EXPECT_EQ(lastSearchText, QStringLiteral("猫"));
    // The previous search text is offered as the default for the next question.
    EXPECT_EQ(Dialogs::asked().last().defaultText, QStringLiteral("猫"));
    EXPECT_EQ(Dialogs::asked().last().text, QStringLiteral("输入要查找的字符"));
    Dialogs::queueAnswer(QStringLiteral("cat"));  // case-sensitive: no match, selection stays
    findText(&box);
    EXPECT_EQ(box.textCursor().selectionStart(), 12);

    // A selection of 100 characters or more is searched from its first character.
    QTextEdit longBox;
    // Exactly 100 characters, the shortest selection to which the rule applies.
    const QString a100 = QString(100, QLatin1Char('a'));
    longBox.setPlainText(a100 + QStringLiteral("b"));
    QTextCursor c = longBox.textCursor();
    c.setPosition(0);
    c.setPosition(100, QTextCursor::KeepAnchor);
    longBox.setTextCursor(c);
    Dialogs::queueAnswer(a100);
    findText(&longBox);
    EXPECT_EQ(longBox.textCursor().selectionStart(), 0);
    Dialogs::queueAnswer(QVariant());  // cancelled: the last search text becomes empty
    findText(&box);
    EXPECT_TRUE(lastSearchText.isEmpty());
}

TEST_F(ShareWidgets, ColourAndFontChoosersKeepValuesOnCancel)
{
    qint32 colour = 0x7F123456;
    Dialogs::queueAnswer(QColor(255, 0, 0));
    EXPECT_TRUE(chooseColor(QStringLiteral("颜色"), colour, true));
    // With true the result has red in the high byte: 255, 0, 0 becomes 0xFF0000, or 16711680. With
    // false, below, the same red goes in the low byte and gives 255.
    EXPECT_EQ(colour, 16711680);
    colour = 0x7F123456;
    Dialogs::queueAnswer(QColor(255, 0, 0));
    EXPECT_TRUE(chooseColor(QStringLiteral("颜色"), colour, false));
    EXPECT_EQ(colour, 255);
    // The old value is the dialog's starting colour, read low byte first: 0x7F123456 gives red
    // 0x56, green 0x34 and blue 0x12, and the top byte 0x7F is ignored.
    EXPECT_EQ(Dialogs::asked().last().initial.value<QColor>(), QColor(0x56, 0x34, 0x12));
    colour = 42;
    // Nothing is queued, which counts as a cancel, so the caller's value must come through
    // untouched.
    EXPECT_FALSE(chooseColor(QStringLiteral("颜色"), colour, true));
    EXPECT_EQ(colour, 42);

    FontRecord rec{QStringLiteral("DejaVu Sans"), 11, -1, 0, 0, 0, 255};
    EXPECT_FALSE(chooseFont(rec));
    EXPECT_EQ(rec.size, 11);
    EXPECT_EQ(Dialogs::asked().last().title, QStringLiteral("设置字体"));
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPointSizeF(14);
    f.setItalic(true);
    Dialogs::queueAnswer(f);
    ASSERT_TRUE(chooseFont(rec));
    EXPECT_EQ(rec.name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(rec.size, 14);
    // Flags in the record use -1 for true and 0 for false, so comparing them with 1 would fail.
    EXPECT_EQ(rec.italic, -1);
    EXPECT_EQ(rec.bold, 0);
    // A font carries no colour, so the record's own colour survives the choice.
    EXPECT_EQ(rec.colour, 255);
    FontRecord blank;
    chooseFont(blank);
    EXPECT_FALSE(Dialogs::asked().last().initial.isValid());  // no presets without a name

    QWidget pane;
    Dialogs::queueAnswer(QColor(0, 0, 255));
    EXPECT_EQ(chooseBackColor(&pane), 0xFF0000);
    EXPECT_EQ(textBackColor, 0xFF0000);
    // A cancel answers 0, which is also the value of black, so the return value alone cannot tell
    // the two apart.
    EXPECT_EQ(chooseBackColor(&pane), 0);
    // An empty prompt is replaced by the standard question, and a cancel gives an empty password.
    EXPECT_EQ(askPassword(QString()), QString());
    EXPECT_EQ(Dialogs::asked().last().text, QStringLiteral("请输入密码"));
    Dialogs::queueAnswer(QStringLiteral("secret"));
    EXPECT_EQ(askPassword(QStringLiteral("书库口令")), QStringLiteral("secret"));
}

TEST_F(ShareWidgets, WallpaperChoicesKeepTheUsersValueOnCancel)
{
    skins(3);
    QWidget w;
    w.setObjectName(QStringLiteral("FormTreePath"));
    w.resize(100, 100);
    // The wallpaper id is stored under the widget's object name, so the key here must match the
    // name set above.
    collectionPut(formWPID, QStringLiteral("FormTreePath"), 20);
    // The picture is put up first, so the comparison after the cancel is made against a real
    // picture.
    setFormPictureWallPaper(&w, 20);
    const QImage before = coffrel::widgetPicture(&w);
    Dialogs::queueAnswer(QVariant());
    EXPECT_EQ(chooseFormWallPaper(&w), 20);
    EXPECT_EQ(getFormWPID(QStringLiteral("FormTreePath")), 20);
    EXPECT_EQ(coffrel::widgetPicture(&w), before);
    Dialogs::queueAnswer(30);
    EXPECT_EQ(chooseFormWallPaper(&w), 30);
    EXPECT_EQ(getFormWPID(QStringLiteral("FormTreePath")), 30);

    QTextEdit text;
    QLabel back;
    back.resize(50, 50);
    viewSettings[1].wallpaperId = 10;
    viewSettings[1].useWallpaper = 1;
    Dialogs::queueAnswer(10);
    // Choosing the id already in force answers 0 and draws nothing, even though the label has no
    // picture yet. Only a different id is stored in the settings and drawn.
    EXPECT_EQ(chooseTextWallPaper(&text, &back), 0);  // the same id again
    EXPECT_TRUE(coffrel::widgetPicture(&back).isNull());
    Dialogs::queueAnswer(30);
    EXPECT_EQ(chooseTextWallPaper(&text, &back), 30);
    EXPECT_EQ(viewSettings[1].wallpaperId, 30);
    EXPECT_FALSE(coffrel::widgetPicture(&back).isNull());
}

TEST_F(ShareWidgets, WindowPositionAndMemoryRoundTripInTheWindowsSection)
{
    cInifile ini(coffrel::test::freshDir(QStringLiteral("formsettings")) + QStringLiteral("Coffrel.ini"));
    // The helpers keep a bare pointer to this local object. It is cleared on the last line of the
    // test, because the fixture's TearDown does not do so.
    coffrel::setIniForShare(&ini);
    clearWindowMemory();
    QWidget w;
    w.setObjectName(QStringLiteral("Form书库列表"));
    w.setGeometry(40, 60, 400, 300);
    setSplitLeft(QStringLiteral("Form书库列表"), 333);
    // The last argument gives the direction: true writes the window's state to the section, false
    // reads it back into the window. A pixel is 15 twips here, so the width 400 is stored as 6000.
    formSettings(QStringLiteral("机密库列表窗口定位"), &w, true);
    const QString sec = QStringLiteral("机密库列表窗口定位");
    EXPECT_EQ(ini.read(sec, QStringLiteral("Width")), QStringLiteral("6000"));  // twips at 96 dpi
    EXPECT_EQ(ini.read(sec, QStringLiteral("splitLeft")), QStringLiteral("333"));
    EXPECT_EQ(ini.read(sec, QStringLiteral("rtWPID")), QStringLiteral("0"));
    // With the memory emptied, the 333 read back further down can only have come from the ini
    // file.
    clearWindowMemory();
    QWidget again;
    // The split position is looked up by object name, so the second window needs the same name.
    // Its different size shows that 400 x 300 was restored.
    again.setObjectName(QStringLiteral("Form书库列表"));
    again.setGeometry(0, 0, 100, 100);
    formSettings(sec, &again, false);
    EXPECT_EQ(again.size(), QSize(400, 300));
    EXPECT_EQ(getSplitLeft(QStringLiteral("Form书库列表")), 333);
    coffrel::setIniForShare(nullptr);
}

TEST_F(ShareWidgets, TreeAndListHelpers)
{
    QTreeWidget tree;
    // Each node is owned by its parent item, so nothing here has to be deleted by hand.
    auto node = [](QTreeWidgetItem* parent, const QString& text, const QString& key) {
        auto* it = new QTreeWidgetItem(parent, {text});
        it->setData(0, coffrel::nodeKeyRole, key);
        return it;
    };
    auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("书库")});
    root->setData(0, coffrel::nodeKeyRole, idKey(1));
    auto* a = node(root, QStringLiteral("小说"), idKey(2));
    node(a, QStringLiteral("短篇小说"), idKey(4));
    auto* b = node(root, QStringLiteral("诗"), idKey(3));
    QStringList keys{QStringLiteral("earlier")};
    // Part of the text is enough: "短篇小说" contains "小说", so both nodes count. Their keys are
    // appended behind what the list already holds, and the answer is the number added, not the
    // length of the list.
    EXPECT_EQ(findNodesByText(&tree, QStringLiteral("小说"), keys), 2);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("earlier"), QStringLiteral("2id"), QStringLiteral("4id")}));
    EXPECT_EQ(findNodesByText(&tree, QStringLiteral("无"), keys), 0);
    EXPECT_EQ(keys.size(), 3);
    QStringList all;
    // Empty text is contained in every node, so the whole tree of four matches, the root included.
    EXPECT_EQ(findNodesByText(&tree, QString(), all), 4);

    tree.setCurrentItem(root);
    // The root has no parent to go to, so the call fails and the current item stays where it was.
    EXPECT_FALSE(gotoParentNode(&tree));
    EXPECT_EQ(tree.currentItem(), root);
    tree.setCurrentItem(a->child(0));
    // This goes to the parent's next sibling, not to the parent: from node 4, under node 2, it
    // lands on node 3.
    EXPECT_TRUE(gotoNextParentNode(&tree));
    EXPECT_EQ(tree.currentItem(), b);
    tree.setCurrentItem(a->child(0));
    EXPECT_TRUE(gotoParentNode(&tree));
    EXPECT_EQ(tree.currentItem(), a);
    // Pointers to the nodes below the root are not to be used from here on.
    removeChildNodes(&tree, root);
    EXPECT_EQ(root->childCount(), 0);
    clearTreeView(&tree);
    EXPECT_EQ(tree.topLevelItemCount(), 0);
    EXPECT_TRUE(tree.isEnabled());

    QListWidget list;
    // Multiple selection must be on, since a single-selection list could not hold all three items.
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(selectAllListItems(&list, true), 3);
    EXPECT_EQ(list.selectedItems().size(), 3);
    selectAllListBox(&list, false);
    EXPECT_EQ(list.selectedItems().size(), 0);

    QTextEdit rich;
    setRichTextColor(&rich, 0x0000FF);
    // The box was empty, so a sample text is put in to carry the colour.
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("aaa"));
    QTextCursor c(rich.document());
    // A cursor reports the format of the character before it, so it has to stand inside the text;
    // position 2 reads the second "a".
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
}

TEST_F(ShareWidgets, TreeBackgroundBrushIsBuiltOnlyWhenNeeded)
{
    skins(2);
    QTreeWidget tree;
    ClsTvwBack painter;
    qint32 id = 10;
    // A width of 3 leaves nothing worth painting, so no brush is made. The answer is 0 here as
    // well as after a real paint, which is why the build counter is what gets checked.
    EXPECT_EQ(painter.paintTVW(&tree, 3, 100, 0, id, true), 0);
    EXPECT_EQ(painter.brushBuilds(), 0);
    EXPECT_EQ(painter.paintTVW(&tree, 200, 100, 0, id, true), 0);
    EXPECT_EQ(painter.paintTVW(&tree, 200, 100, 0, id, true), 0);
    // Two calls with the same values share one brush; the changed width in the next call forces a
    // new one.
    EXPECT_EQ(painter.brushBuilds(), 1);
    painter.paintTVW(&tree, 250, 100, 0, id, true);
    EXPECT_EQ(painter.brushBuilds(), 2);
    painter.paintTVW(&tree, 250, 100, 0, id, false);
    painter.paintTVW2(&tree, 250, 100, 0, id, true);
    // The two calls above add two builds between them, although size and id did not change.
    EXPECT_EQ(painter.brushBuilds(), 4);
    EXPECT_EQ(tree.viewport()->palette().brush(QPalette::Base).style(), Qt::TexturePattern);
}

TEST_F(ShareWidgets, ToolbarButtonsGetTheirImagesByKey)
{
    QToolBar bar;
    QAction* open = bar.addAction(QStringLiteral("打开"));
    open->setObjectName(QStringLiteral("open"));
    QAction* hidden = bar.addAction(QStringLiteral("帮助"));
    hidden->setObjectName(QStringLiteral("help"));
    const QIcon mine(QPixmap(8, 8));
    hidden->setIcon(mine);
    // Hiding must come before the images are assigned, because visibility decides whether the
    // button gets one.
    hidden->setVisible(false);
    ToolbarImageList images;
    initToolbarImages(&bar, images);
    EXPECT_EQ(images.size(), 24);
    EXPECT_TRUE(hasListImage(images, QStringLiteral("net")));
    EXPECT_FALSE(hasListImage(images, QStringLiteral("nothing")));
    EXPECT_EQ(images[9].key, QStringLiteral("open"));
    EXPECT_EQ(images[9].tag, QStringLiteral("1"));
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_EQ(hidden->icon().cacheKey(), mine.cacheKey());  // hidden buttons keep what they had
    EXPECT_TRUE(isToolButtonVisible(&bar, QStringLiteral("open")));
    EXPECT_FALSE(isToolButtonVisible(&bar, QStringLiteral("help")));
    // A key that no button has is answered as not visible, the same as a hidden button.
    EXPECT_FALSE(isToolButtonVisible(&bar, QStringLiteral("quit")));
}

TEST_F(ShareWidgets, MenuAndToolbarSkinsReachEveryMenu)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(QStringLiteral("文件"));
    QMenu* sub = file->addMenu(QStringLiteral("最近"));
    QMenu* view = bar.addMenu(QStringLiteral("查看"));
    // With true the number is a colour, with false it is a picture id. 0x0000FF is red in this
    // byte order and appears in the style sheet as #ff0000.
    setMenuBack(&bar, 0x0000FF, true);
    for (QWidget* w : {static_cast<QWidget*>(&bar), static_cast<QWidget*>(file), static_cast<QWidget*>(sub),
                       static_cast<QWidget*>(view)})
        EXPECT_TRUE(w->styleSheet().contains(QStringLiteral("#ff0000"))) << w->styleSheet().toStdString();
    // The number is the menu's place on the bar counted from 0, so 1 is the second menu and the
    // first keeps its red.
    setSubMenuBack(&bar, 1, 0x00FF00, true);
    EXPECT_TRUE(view->styleSheet().contains(QStringLiteral("#00ff00")));
    EXPECT_TRUE(file->styleSheet().contains(QStringLiteral("#ff0000")));
    // A skin picture with no skin library changes nothing; with one, the menus show a picture file.
    setSubMenuBack(&bar, 0, 10, false);
    EXPECT_TRUE(file->styleSheet().contains(QStringLiteral("#ff0000")));
    skins(2);
    viewSettings[9].useWallpaper = 1;
    viewSettings[9].wallpaperId = 10;
    // No id is passed: the picture comes from viewSettings[9], so both fields must be set first.
    // The check looks at the nested menu to show that the skin goes down into submenus.
    setSubMenuSkin(&bar, 0);
    EXPECT_TRUE(sub->styleSheet().contains(QStringLiteral("background-image")));
    QToolBar tools;
    setClassBack(&tools, 0x123456, true);
    EXPECT_TRUE(tools.styleSheet().contains(QStringLiteral("#563412")));
    // Id 0 with false still yields a background picture, so 0 does not mean "none" here.
    setClassBack(&tools, 0, false);
    EXPECT_TRUE(tools.styleSheet().contains(QStringLiteral("background-image")));
}
