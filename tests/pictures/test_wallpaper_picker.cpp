// The wallpaper picker over a small skin library: the moves of its position bar as a table, the category a
// starting id opens on, the id box, deleting (the next wallpaper is shown, not the deleted id), adding a folder
// (only its pictures), the right-click menu, and the window's keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "ThumbnailFixture.h"
#include "common/ComboItems.h"
#include "common/Dialogs.h"
#include "pictures/WallpaperBrowser.h"
#include "pictures/widgets/WallpaperWindow.h"
#include "ui/cPopupMenu6.h"

using namespace coffrel;
using namespace coffrel::pictures;

namespace {

class WallpaperTest : public testing::Test {
protected:
    // Category "sea" (id 2) with 15 wallpapers 10..24, its sub-category "deep" (3) with 25..26, category
    // "sky" (4) with 27; a text entry 28 in "sky".
    void SetUp() override
    {
        lib.add(2, 1, QStringLiteral("sea"), true);
        lib.add(3, 2, QStringLiteral("deep"), true);
        lib.add(4, 1, QStringLiteral("sky"), true);
        const QByteArray png = test::pictureBytes(8, 8, Qt::cyan);
        for (qint32 id = 10; id <= 24; ++id)
            lib.add(id, 2, QStringLiteral("w%1").arg(id), false, png, QStringLiteral("png"));
        lib.add(25, 3, QStringLiteral("d25"), false, png, QStringLiteral("png"));
        lib.add(26, 3, QStringLiteral("d26"), false, png, QStringLiteral("png"));
        lib.add(27, 4, QStringLiteral("s27"), false, png, QStringLiteral("png"));
        lib.add(28, 4, QStringLiteral("readme"), false, QByteArray("x"), QStringLiteral("txt"));
        browser.onShow = [this](qint32 id) { shown << id; };
        browser.onStatus = [this](const QString& t) { status = t; };
    }
    test::PictureGlobals globals;
    test::TestLibrary lib{QStringLiteral("wallpapers")};
    ComboList combo;
    WallpaperBrowser browser{&lib.book, combo};
    QList<qint32> shown;
    QString status;
};

TEST_F(WallpaperTest, MovesAreRefusedOutsideTheBar)
{
    browser.open();
    ASSERT_EQ(combo.itemText(combo.currentIndex()), QStringLiteral("sea"));
    ASSERT_EQ(browser.idCount(), 17);  // the sub-category's two included
    struct Step {
        const char* move;
        int from, to;
    };
    const Step steps[] = {
        {"pageUp", 8, 8},     // 18 is past 17: refused, not clamped
        {"pageUp", 3, 13},    {"pageDown", 13, 3}, {"pageDown", 5, 5},
        {"previous", 1, 1},   {"next", 17, 17},    {"next", 4, 5},
        {"first", 9, 1},      {"last", 2, 17},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(browser.setValue(s.from));
        const QString m = QString::fromLatin1(s.move);
        if (m == "pageUp")
            browser.pageUp();
        else if (m == "pageDown")
            browser.pageDown();
        else if (m == "previous")
            browser.previous();
        else if (m == "next")
            browser.next();
        else if (m == "first")
            browser.first();
        else
            browser.last();
        EXPECT_EQ(browser.value(), s.to) << s.move << " from " << s.from;
        EXPECT_EQ(browser.currID(), browser.ids()[s.to - 1]);
    }
    EXPECT_EQ(status, QStringLiteral("壁纸名=d26，ID=26，本类共 17 个壁纸。"));
}

TEST_F(WallpaperTest, AStartingIdOpensItsCategoryOnIt)
{
    browser.setWpid(26);
    browser.open();
    EXPECT_EQ(combo.itemText(combo.currentIndex()), QStringLiteral("deep"));
    EXPECT_EQ(browser.value(), 2);
    EXPECT_EQ(browser.currID(), 26);
    browser.choose();
    EXPECT_EQ(browser.wpid(), 26);
    browser.cancel();
    EXPECT_EQ(browser.wpid(), 0);
    // "全部内容" lists every picture of the library.
    const int all = combo.findExact(QStringLiteral("全部内容"));
    ASSERT_GE(all, 0);
    browser.chooseCategory(all);
    EXPECT_EQ(browser.idCount(), 18);
}

TEST_F(WallpaperTest, TheIdBoxShowsAnyWallpaperWithoutMovingTheBar)
{
    browser.open();
    browser.setValue(4);
    EXPECT_TRUE(browser.typeId(QStringLiteral("27 ")));
    EXPECT_EQ(browser.currID(), 27);
    EXPECT_EQ(browser.value(), 4);
    EXPECT_EQ(browser.idCount(), 17);
    EXPECT_FALSE(browser.typeId(QStringLiteral("999")));
    EXPECT_FALSE(browser.typeId(QStringLiteral("abc")));
    EXPECT_EQ(browser.currID(), 27);
}

TEST_F(WallpaperTest, DeletingShowsTheWallpaperThatTookItsPlace)
{
    browser.setWpid(13);
    browser.open();
    ASSERT_EQ(browser.value(), 4);
    Dialogs::queueAnswer(vbYes);
    ASSERT_TRUE(browser.subDelete());
    EXPECT_FALSE(lib.book.NRexist(13));
    EXPECT_EQ(browser.idCount(), 16);
    EXPECT_EQ(browser.maximum(), 16);
    EXPECT_EQ(browser.value(), 4);
    EXPECT_EQ(browser.currID(), 14);  // the former 5th, not the deleted id
    EXPECT_EQ(shown.last(), 14);
    EXPECT_EQ(browser.wpid(), 0);  // the choice named the deleted wallpaper
    EXPECT_EQ(status, QStringLiteral("墙纸 13 删除成功。"));
    // At the end of the list the one before takes the place; a "no" deletes nothing.
    browser.last();
    Dialogs::queueAnswer(vbYes);
    ASSERT_TRUE(browser.subDelete());
    EXPECT_EQ(browser.value(), 15);
    EXPECT_EQ(browser.currID(), 25);
    Dialogs::queueAnswer(vbNo);
    EXPECT_FALSE(browser.subDelete());
    EXPECT_EQ(status, QStringLiteral("删除已经被取消。"));
    EXPECT_TRUE(lib.book.NRexist(25));
}

TEST_F(WallpaperTest, AddingAFolderTakesOnlyItsPictures)
{
    browser.open();
    const QString dir = test::freshDir(QStringLiteral("Coast"));
    test::writePicture(dir, QStringLiteral("a.png"), 8, 8, Qt::red);
    test::writePicture(dir, QStringLiteral("b.jpg"), 8, 8, Qt::blue, "JPEG");
    test::writePicture(dir + QStringLiteral("inner/"), QStringLiteral("c.png"), 8, 8, Qt::green);
    QFile txt(dir + QStringLiteral("notes.txt"));
    txt.open(QIODevice::WriteOnly);
    txt.write("not a wallpaper");
    txt.close();
    const qint32 before = lib.book.countNR(QString());
    EXPECT_EQ(browser.addFolder(dir), 3);
    EXPECT_EQ(lib.book.countNR(QString()), before + 3);
    EXPECT_EQ(lib.book.countNR(QStringLiteral("txt")), 1);  // the library's own text entry only
    EXPECT_EQ(combo.itemText(combo.currentIndex()), QStringLiteral("Coast"));
    EXPECT_EQ(browser.idCount(), 3);
    EXPECT_EQ(browser.value(), 1);
    EXPECT_EQ(browser.currID(), browser.ids()[0]);
    EXPECT_TRUE(status.endsWith(QStringLiteral("本类共 3 个壁纸。"))) << status.toStdString();
}

TEST(WallpaperMenu, ItsItemsAndTheirKeys)
{
    cPopupMenu6 menu;
    ASSERT_EQ(buildWallpaperMenu(&menu, QStringLiteral("wallpapermenu")), QStringLiteral("wallpapermenu"));
    ASSERT_EQ(buildWallpaperMenu(&menu, QStringLiteral("wallpapermenu")), QStringLiteral("wallpapermenu"));
    ASSERT_EQ(menu.count(), 13);  // built twice: replaced, not doubled
    const QStringList keys = {"", "前一个", "后一个", "第一个", "最后一个", "前一页", "后一页",
                              "", "缩略图", "添加新壁纸", "删除当前壁纸", "返回选定壁纸", "取消"};
    for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(menu.keyOfItem(i), keys[i - 1]) << i;
    EXPECT_EQ(menu.itemCaption(2), QStringLiteral("前一个\tLeft Arrow"));
    EXPECT_EQ(menu.item(2)->parent, 1);
    EXPECT_EQ(menu.item(9)->parent, 0);
    EXPECT_NE(menu.item(9)->textColor, -1);  // "缩略图" in the highlight colour
    EXPECT_EQ(menu.item(10)->textColor, -1);
    EXPECT_TRUE(menu.hasMenuSet(QStringLiteral("wallpapermenu")));
}

TEST_F(WallpaperTest, TheWindowSeesKeysBeforeItsControls)
{
    FormWPShowFile w(&lib.book);
    w.setWpid(12);
    w.show();
    ASSERT_EQ(w.browser().value(), 3);
    // Keys typed into the id box move the position; Delete there asks to delete the wallpaper shown.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(w.idBox(), &right);
    EXPECT_EQ(w.browser().value(), 4);
    EXPECT_EQ(w.idBox()->text(), QStringLiteral("13"));
    Dialogs::queueAnswer(vbNo);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.idBox(), &del);
    EXPECT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(w.statusText(), QStringLiteral("删除已经被取消。"));
    // Enter in the id box shows the id typed; the menu's keys run the commands; "取消" answers 0.
    w.idBox()->setText(QStringLiteral("27"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.idBox(), &enter);
    EXPECT_EQ(w.browser().currID(), 27);
    EXPECT_TRUE(w.doMenuCommand(QStringLiteral("第一个")));
    EXPECT_EQ(w.browser().currID(), 10);
    EXPECT_FALSE(w.picture().isNull());
    EXPECT_FALSE(w.doMenuCommand(QStringLiteral("浏览缩略图")));
    EXPECT_TRUE(w.doMenuCommand(QStringLiteral("取消")));
    EXPECT_EQ(w.wpid(), 0);
}

}  // namespace
