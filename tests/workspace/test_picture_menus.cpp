/*
 * Builds the picture, bookmark and scene menus in memory and checks their layout, then sends item
 * keys through the dispatchers and watches where each one ends up. A key may run a command from
 * the CommandTable, reach the processor callback, write a property on a FakePicture or flip the
 * fit setting, and a command that is not there is passed to the reporter. Keys that ask the user
 * something take their answer from the Dialogs queue, so it has to be filled before the dispatch.
 * The last part checks how a picture processor is made and how its callbacks are wired.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QSet>

#include "PictureCommandFixture.h"
#include "ScriptedMenu.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ViewerWindows.h"
#include "workspace/CommandTable.h"
#include "workspace/PictureMenus.h"

using coffrel::Dialogs;
using coffrel::test::colourOpCodes;
using coffrel::test::FakePicture;
using coffrel::test::pickableKeys;
using namespace coffrel::workspace;

namespace {


// Keys of the items directly under the item with the key (0: the top level).
QStringList childKeys(cPopupMenu6& m, const QString& parentKey)
{
    // Keys come back in menu order, and the comparisons below are between ordered lists, so an
    // item that moves fails a test just as a missing one does.
    QStringList keys;
    for (int i : m.childrenOf(parentKey.isEmpty() ? 0 : m.indexOfKey(parentKey)))
        keys << m.item(i)->key;
    return keys;
}

// Gives the key of the item one level up, or an empty string for a top-level item, whose parent
// index is 0. The item pointer is used without a check, so the key must be one the menu has.
QString parentKey(cPopupMenu6& m, const QString& key)
{
    const int p = m.item(m.indexOfKey(key))->parent;
    return p ? m.item(p)->key : QString();
}

// Pins the layout of the built menu: the top-level order, a few nested submenus, and the marks and
// captions of single items.
TEST(PictureMenu, SubmenusSitWhereTheCataloguePutsThem)
{
    cPopupMenu6 m;
    ASSERT_EQ(Modmenus::buildPictureMenu(&m), QStringLiteral("main_picture1menu"));
    EXPECT_EQ(m.menuSetName(), QStringLiteral("main_picture1menu"));
    // The full top level in order. A new top-level item has to be added here at its exact place.
    EXPECT_EQ(childKeys(m, {}),
              (QStringList{"全屏浏览", "书本阅读模式", "多图组合模式", "立方体显示", "浏览缩略图", "图片拖动方式",
                           "循环播放main", "放大", "缩小", "图片显示", "背景", "相框", "图片标签", "动态场景类型",
                           "图片文字", "窗面管理", "退出pic", "下载图片"}));
    EXPECT_EQ(parentKey(m, QStringLiteral("图片颜色操作")), QStringLiteral("图片显示"));
    for (const char* k : {"其他颜色处理1", "其他颜色处理2", "其他颜色处理"})
        EXPECT_EQ(parentKey(m, QString::fromUtf8(k)), QStringLiteral("图片颜色操作")) << k;
    // Three of these seven children are submenus themselves, and they come after the four plain
    // entries.
    EXPECT_EQ(childKeys(m, QStringLiteral("图片颜色操作")),
              (QStringList{"单色", "反色", "双色", "中空与中色", "其他颜色处理1", "其他颜色处理2", "其他颜色处理"}));
    EXPECT_EQ(parentKey(m, QStringLiteral("曲线填充其他")), QStringLiteral("曲线填充方式"));
    EXPECT_EQ(parentKey(m, QStringLiteral("装饰物控制点透明度")), QStringLiteral("装饰物控制参数"));

    // Highlighted items, the checked fit item, captions that differ from their keys.
    const int full = m.indexOfKey(QStringLiteral("全屏浏览"));
    // Highlighted items carry the shared highlight colour; an ordinary one such as 放大 has -1,
    // meaning no colour of its own.
    EXPECT_EQ(m.item(full)->textColor, Modmenus::menuHighlightColor);
    EXPECT_EQ(m.item(m.indexOfKey(QStringLiteral("放大")))->textColor, -1);
    EXPECT_TRUE(m.itemChecked(m.indexOfKey(QStringLiteral("图片适合窗口"))));
    // The dispatchers work with the key, while the user sees the caption. These four pairs differ,
    // so neither can stand in for the other.
    EXPECT_EQ(m.itemCaption(m.indexOfKey(QStringLiteral("透视方式拖动"))), QStringLiteral("远景方式拖动"));
    EXPECT_EQ(m.itemCaption(m.indexOfKey(QStringLiteral("是否显示装饰图"))), QStringLiteral("是否显示装饰图片"));
    EXPECT_EQ(m.itemCaption(m.indexOfKey(QStringLiteral("恐怖色"))), QStringLiteral("替换颜色"));
    EXPECT_EQ(m.itemCaption(m.indexOfKey(QStringLiteral("曲线相框_多边形3"))), QStringLiteral("多边形-3"));

    // Built twice: the same menu, not two copies.
    const int n = m.count();
    // A second build on the same object must leave the count as it was, so callers may build again
    // without clearing first.
    Modmenus::buildPictureMenu(&m);
    EXPECT_EQ(m.count(), n);
}

// A failure is contained at different levels: one inside a submenu costs only the rest of that
// submenu, one among the picture menu's own items gives up the whole build.
TEST(PictureMenu, AFailingSubmenuLeavesTheRestOfTheMenu)
{
    cPopupMenu6 m;
    // The 45th item is inside the colour-operation submenu: the menu goes on after it and is stored.
    m.injectAddItemFailure(45);
    // The name still comes back, so the build counts as done although a submenu was cut short. The
    // items checked next lie outside that submenu and must be there, while 其他颜色处理2 must not.
    EXPECT_EQ(Modmenus::buildPictureMenu(&m), QStringLiteral("main_picture1menu"));
    EXPECT_GT(m.indexOfKey(QStringLiteral("下载网上图片4")), 0);
    EXPECT_GT(m.indexOfKey(QStringLiteral("场景类型_只在背景上")), 0);
    EXPECT_LE(m.indexOfKey(QStringLiteral("其他颜色处理2")), 0);

    // A failure in its own items: nothing is stored.
    cPopupMenu6 b;
    // The third add fails, so two items are already in the menu. They stay there, but the answer
    // is an empty name and no set is stored under the menu's name.
    b.injectAddItemFailure(3);
    EXPECT_TRUE(Modmenus::buildPictureMenu(&b).isEmpty());
    EXPECT_FALSE(b.hasMenuSet(QStringLiteral("main_picture1menu")));
    EXPECT_EQ(b.count(), 2);

    // The layer builders stop at a failure and answer 0.
    cPopupMenu6 f;
    // The fifth add fails, which leaves four items behind. The failure strikes once, so the next
    // call runs through and adds its full 53 items after those four, 57 in all. A failed layer
    // build is therefore not rolled back.
    f.injectAddItemFailure(5);
    EXPECT_EQ(Modmenus::addFrameMenu(&f), 0);
    EXPECT_EQ(f.count(), 4);
    EXPECT_GT(Modmenus::addFrameMenu(&f), 0);  // calling again adds the submenu again
    EXPECT_EQ(f.count(), 4 + 53);
}

// The number stored with each item is checked by position; items are counted from 1, not 0.
TEST(PictureMenu, BookmarkItemsCarryTheirNumbers)
{
    cPopupMenu6 m;
    ASSERT_EQ(Modmenus::buildBookmarkMenu(&m), QStringLiteral("main_bookmarkmenu"));
    ASSERT_EQ(m.count(), 8);
    QList<int> data;
    for (int i = 1; i <= 8; ++i)
        data << m.itemData(i);
    // Positions 1 and 5 carry 0 and are no commands: the first is a titled separator, the fifth
    // has no key. The other six are numbered 1 to 6 without a gap, so item 4 has number 3 and item
    // 6 has number 4.
    EXPECT_EQ(data, (QList<int>{0, 1, 2, 3, 0, 4, 5, 6}));
    EXPECT_EQ(m.item(1)->separatorTitle(), QStringLiteral("书签定位"));
    EXPECT_TRUE(m.item(5)->key.isEmpty());
    EXPECT_EQ(m.keyOfItem(4), QStringLiteral("标签返回"));
}

// The answer of dispatch tells whether the key belongs to the bookmark menu, not whether a command
// ran. A known key without a command still answers true and goes to the reporter.
TEST(PictureMenu, EveryBookmarkKeyReachesItsCommand)
{
    cPopupMenu6 m;
    Modmenus::buildBookmarkMenu(&m);
    CommandTable commands;
    QStringList reported, ran;
    commands.setReporter([&](const QString& t) { reported << t; });
    BookmarkMenuDispatcher d(commands);
    for (const QString& key : pickableKeys(m))
        ASSERT_TRUE(d.dispatch(key)) << key.toStdString();
    // Eight items less the two that cannot be picked leave six, each reported once because no
    // command is provided yet.
    EXPECT_EQ(reported.size(), 6);
    // The third pickable key is 标签返回, and its message uses the caption 返回.
    EXPECT_EQ(reported[2], CommandTable::cannotRunText(QStringLiteral("返回")));
    // Provided after the dispatcher was made, and still found: commands are looked up when the key
    // is dispatched.
    commands.provide(QStringLiteral("标签删除所有"), [&] { ran << QStringLiteral("all"); });
    EXPECT_TRUE(d.dispatch(QStringLiteral("标签删除所有")));
    EXPECT_EQ(ran, QStringList{QStringLiteral("all")});
    EXPECT_FALSE(d.dispatch(QStringLiteral("全屏浏览")));  // not a bookmark key
    EXPECT_FALSE(d.dispatch(QString()));
}

// Routes go by the whole key. 相框背景透明度 contains 背景透明度 yet belongs to the frame, and 添加文字 is a
// window command although it is about text. Submenu headings such as 图片标签, the empty key and
// unknown keys have no route.
TEST(PictureMenu, RoutesOfKeysThatShareCaptionsOrLookAlike)
{
    const std::pair<const char*, PictureKeyRoute> rows[] = {
        {"背景透明度", PictureKeyRoute::Background},
        {"相框背景透明度", PictureKeyRoute::Frame},
        {"文字边框宽度", PictureKeyRoute::TextBox},
        {"背景边框宽度", PictureKeyRoute::Background},
        {"添加文字", PictureKeyRoute::Window},
        {"所选文字盒至底层", PictureKeyRoute::Window},
        {"是否显示装饰图", PictureKeyRoute::Decoration},
        {"图片透明度", PictureKeyRoute::Picture},
        {"叠加图块", PictureKeyRoute::Picture},
        {"填块指定颜色", PictureKeyRoute::ColourOp},
        {"取消颜色操作", PictureKeyRoute::ColourOp},
        {"classical_Monochrome", PictureKeyRoute::ColourOp},
        {"cairo_picActivePicShinkHV", PictureKeyRoute::Scene},
        {"jpg文件", PictureKeyRoute::Window},
        {"图片标签", PictureKeyRoute::None},
        {"特效颜色处理1", PictureKeyRoute::None},
        {"单色", PictureKeyRoute::None},
        {"场景类型_图片活动类型", PictureKeyRoute::None},
        {"循环播放main", PictureKeyRoute::None},
        {"", PictureKeyRoute::None},
        {"没有这个键", PictureKeyRoute::None},
    };
    // The key is streamed on failure, since all rows share this one check.
    for (const auto& [key, route] : rows)
        EXPECT_EQ(pictureKeyRoute(QString::fromUtf8(key)), route) << key;
}

// Every command key of the built menu reaches exactly one handler of its route; none falls through.
TEST(PictureMenu, EveryBuiltKeyIsHandled)
{
    cPopupMenu6 m;
    Modmenus::buildPictureMenu(&m);
    CommandTable commands;
    QStringList ran, reported;
    commands.setReporter([&](const QString& t) { reported << t; });
    PictureMenuDispatcher d(commands);
    // The fit item gets no command here, because it works through the setStretch target below.
    for (const QString& k : pictureWindowKeys())
        if (k != QStringLiteral("图片适合窗口"))
            commands.provide(k, [&ran, k] { ran << k; });
    QList<std::pair<PictureKeyRoute, QString>> processed;
    FakePicture engine;
    // Answering true tells the dispatcher that the key was dealt with. The route is recorded too,
    // so the families can be checked after the loop.
    d.targets().processor = [&](PictureKeyRoute r, const QString& k) {
        processed.append({r, k});
        return true;
    };
    d.targets().engine = [&] { return &engine; };
    // Starts true to match the item, which is built checked. The first pick then turns it to
    // false, and that change is the trace the loop looks for.
    bool stretch = true;
    d.targets().setStretch = [&](bool on) { stretch = on; };

    const QStringList keys = pickableKeys(m);
    // Guards the loop below: with an empty or much shortened key list it would pass without
    // testing much.
    ASSERT_GT(keys.size(), 250);
    QSet<QString> seen;
    for (const QString& key : keys) {
        // A copy of the four places where a key can leave a trace: commands run, processor calls,
        // engine writes and the fit flag. If none of them differs after the dispatch, the key fell
        // through.
        const auto before = std::make_tuple(ran.size(), processed.size(), engine.writes.size(), stretch);
        // An answer that the previous key did not use would otherwise be handed to this one.
        Dialogs::clearAnswers();
        // The answer must have the type the key asks for: a percentage as text, a folder for the
        // falling leaves, a colour for any other key that opens a dialog. Keys that ask nothing
        // leave it in the queue.
        Dialogs::queueAnswer(key == QStringLiteral("图片颜色百分比")      ? QVariant(QStringLiteral("50"))
                             : key == QStringLiteral("场景类型_枫树落叶") ? QVariant(QStringLiteral("/leaves"))
                                                                          : QVariant(QColor(1, 2, 3)));
        ASSERT_TRUE(d.dispatch(&m, QStringLiteral("main_picture1menu"), key)) << key.toStdString();
        EXPECT_NE(before, std::make_tuple(ran.size(), processed.size(), engine.writes.size(), stretch))
            << key.toStdString();
        seen.insert(key);
    }
    // A report would mean that a key was recognised but had no command or target behind it.
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
    // The processor saw the layer keys with their families.
    QHash<QString, PictureKeyRoute> byKey;
    for (const auto& [r, k] : processed)
        byKey.insert(k, r);
    EXPECT_EQ(byKey.value(QStringLiteral("装饰物重定位")), PictureKeyRoute::Decoration);
    EXPECT_EQ(byKey.value(QStringLiteral("暂变色斜纹边框随机")), PictureKeyRoute::Background);
    EXPECT_EQ(byKey.value(QStringLiteral("曲线相框_多边形5")), PictureKeyRoute::Frame);
    EXPECT_EQ(byKey.value(QStringLiteral("文字艺术化")), PictureKeyRoute::TextBox);
    // 添加文字 must show up among the commands and not at the processor, which agrees with its Window
    // route.
    EXPECT_FALSE(byKey.contains(QStringLiteral("添加文字")));
    EXPECT_TRUE(ran.contains(QStringLiteral("添加文字")));
}

// With no command, processor or engine set, each key is still accepted and produces a message of
// its own instead of being dropped silently.
TEST(PictureMenu, WithNothingProvidedEveryKeySaysItIsNotThereYet)
{
    cPopupMenu6 m;
    Modmenus::buildPictureMenu(&m);
    CommandTable commands;
    QStringList reported;
    commands.setReporter([&](const QString& t) { reported << t; });
    PictureMenuDispatcher d(commands);
    int expected = 0;
    for (const QString& key : pickableKeys(m)) {
        if (key == QStringLiteral("图片适合窗口"))
            continue;  // works without a picture engine: it is the menu's own check mark
        ASSERT_TRUE(d.dispatch(&m, QStringLiteral("main_picture1menu"), key)) << key.toStdString();
        // Counting up key by key proves one report per key; a key that reported twice or not at
        // all stops the test at once and is named.
        ASSERT_EQ(reported.size(), ++expected) << key.toStdString();
    }
    EXPECT_EQ(reported.first(), CommandTable::cannotRunText(QStringLiteral("全屏浏览")));
    // The item with the key 恐怖色 is captioned 替换颜色, and the message has to use the name the user
    // sees.
    EXPECT_TRUE(reported.contains(CommandTable::cannotRunText(QStringLiteral("替换颜色"))));  // the caption, not the key
}

// The item starts checked, so the first pick gives false and the second gives true, for the check
// mark and the engine setting alike.
TEST(PictureMenu, FitToWindowTurnsItsCheckAndTheEngineSettingOverAndBack)
{
    cPopupMenu6 m;
    Modmenus::buildPictureMenu(&m);
    CommandTable commands;
    PictureMenuDispatcher d(commands);
    QList<bool> set;
    d.targets().setStretch = [&](bool on) { set << on; };
    const QString fit = QStringLiteral("图片适合窗口");
    d.dispatch(&m, QStringLiteral("main_picture1menu"), fit);
    // Loading the set again would bring the old check mark back if dispatch had changed only the
    // live menu and not the stored set.
    m.restoreMenuSet(QStringLiteral("main_picture1menu"));  // the change was stored with the set
    EXPECT_FALSE(m.itemChecked(m.indexOfKey(fit)));
    d.dispatch(&m, QStringLiteral("main_picture1menu"), fit);
    EXPECT_TRUE(m.itemChecked(m.indexOfKey(fit)));
    EXPECT_EQ(set, (QList<bool>{false, true}));
}

// Checks the colour table and the menu against each other in both directions: each table key is in
// the menu and sets its code, and each colour key of the menu is in the table.
TEST(ColourOperationMenus, EveryKeyStandsForItsCode)
{
    cPopupMenu6 m;
    Modmenus::buildPictureMenu(&m);
    CommandTable commands;
    PictureMenuDispatcher d(commands);
    FakePicture engine;
    d.targets().engine = [&] { return &engine; };
    QSet<int> codes;
    QSet<QString> tableKeys;
    for (const auto& [k, code] : colourOpCodes) {
        const QString key = QString::fromUtf8(k);
        tableKeys.insert(key);
        // Items count from 1, so an index above 0 means that the key was found.
        ASSERT_GT(m.indexOfKey(key), 0) << k;
        Dialogs::clearAnswers();
        Dialogs::queueAnswer(key == QStringLiteral("图片颜色百分比") ? QVariant(QStringLiteral("50"))
                                                                     : QVariant(QColor(1, 2, 3)));
        // Set to -1, which is no operation code, before each key. Without it a dispatch that wrote
        // nothing could pass on the value left by the key before.
        engine.setProperty("useMaskPicOP", -1);
        ASSERT_TRUE(d.dispatch(&m, QStringLiteral("main_picture1menu"), key)) << k;
        EXPECT_EQ(engine.property("useMaskPicOP").toInt(), code) << k;
        // Collected as a set for the range check after the loop, which wants each code covered by
        // at least one key and 47 by none.
        codes.insert(code);
    }
    // Codes 0 to 117 but 47: everything the pixel engine offers.
    for (int c = 0; c <= 117; ++c)
        EXPECT_EQ(codes.contains(c), c != 47) << c;
    // And the menu offers no colour key the table lacks.
    for (const QString& key : pickableKeys(m))
        if (pictureKeyRoute(key) == PictureKeyRoute::ColourOp)
            EXPECT_TRUE(tableKeys.contains(key)) << key.toStdString();
}

// Scene keys write one of three engine properties: the scene, the activity of the picture or the
// area. The same number means different things in each, so a row names the property as well as the
// value.
TEST(SceneMenu, EveryKeySetsItsSceneActivityOrArea)
{
    struct Row {
        const char* key;
        const char* property;
        int value;
    } table[] = {
        {"场景类型_无动态场景", "bookMarkActiveStyle", 0},
        {"场景类型_图片静止", "bookMarkPicActiveStyle", 0},
        {"场景类型_装饰图滚动", "bookMarkActiveStyle", 1},
        {"场景类型_星光四射", "bookMarkActiveStyle", 10},
        {"场景类型_光芒万丈", "bookMarkActiveStyle", 9},
        {"场景类型_图片飘逸", "bookMarkPicActiveStyle", 1},
        {"场景类型_图片抖动", "bookMarkPicActiveStyle", 35},
        {"场景类型_图片晃动", "bookMarkPicActiveStyle", 37},
        {"场景类型_图片水动", "bookMarkPicActiveStyle", 13},
        {"场景类型_图片扭动v1", "bookMarkPicActiveStyle", 15},
        {"场景类型_图片扭动v2", "bookMarkPicActiveStyle", 16},
        {"场景类型_图片扭动h1", "bookMarkPicActiveStyle", 17},
        {"场景类型_图片扭动h2", "bookMarkPicActiveStyle", 18},
        {"场景类型_图片扭动hv1", "bookMarkPicActiveStyle", 19},
        {"场景类型_图片扭动hv2", "bookMarkPicActiveStyle", 20},
        {"场景类型_图片扭动hv3", "bookMarkPicActiveStyle", 21},
        {"场景类型_图片扭动Parthv1", "bookMarkPicActiveStyle", 22},
        {"场景类型_图片扭动Parthv2", "bookMarkPicActiveStyle", 23},
        {"场景类型_图片扭动Circlev", "bookMarkPicActiveStyle", 26},
        {"场景类型_图片扭动Circlev2", "bookMarkPicActiveStyle", 27},
        {"场景类型_图片扭动Circleh", "bookMarkPicActiveStyle", 24},
        {"场景类型_图片扭动Circleh2", "bookMarkPicActiveStyle", 25},
        {"cairo_picActivePicShinkV", "bookMarkPicActiveStyle", 31},
        {"cairo_picActivePicShinkH", "bookMarkPicActiveStyle", 30},
        {"场景类型_图片加星星", "bookMarkPicActiveStyle", 3},
        {"场景类型_图片波动4d", "bookMarkPicActiveStyle", 14},
        {"场景类型_图片波动td", "bookMarkPicActiveStyle", 33},
        {"场景类型_图片波动lr", "bookMarkPicActiveStyle", 34},
        {"场景类型_图片缩放", "bookMarkPicActiveStyle", 36},
        {"场景类型_图片伸缩", "bookMarkPicActiveStyle", 2},
        {"场景类型_图片倾斜", "bookMarkPicActiveStyle", 38},
        {"cairo_picActivePicShinkHV", "bookMarkPicActiveStyle", 32},
        {"场景类型_图片摆动1", "bookMarkPicActiveStyle", 28},
        {"场景类型_图片摆动2", "bookMarkPicActiveStyle", 29},
        {"场景类型_图片加窗帘", "bookMarkPicActiveStyle", 4},
        {"场景类型_图片加剪裁", "bookMarkPicActiveStyle", 5},
        {"场景类型_隐入隐出", "bookMarkPicActiveStyle", 12},
        {"场景类型_背景隐入隐出", "bookMarkPicActiveStyle", 40},
        {"场景类型_装饰隐入隐出", "bookMarkPicActiveStyle", 41},
        {"场景类型_图片块移动", "bookMarkPicActiveStyle", 11},
        {"场景类型_图片水平移动", "bookMarkPicActiveStyle", 10},
        {"场景类型_图片垂直移动", "bookMarkPicActiveStyle", 9},
        {"场景类型_图片块填充", "bookMarkPicActiveStyle", 6},
        {"场景类型_图片水平线填充", "bookMarkPicActiveStyle", 7},
        {"场景类型_图片垂直线填充", "bookMarkPicActiveStyle", 8},
        {"场景类型_下雨", "bookMarkActiveStyle", 2},
        {"场景类型_彩色雨", "bookMarkActiveStyle", 3},
        {"场景类型_下雪", "bookMarkActiveStyle", 4},
        {"场景类型_彩色雪", "bookMarkActiveStyle", 5},
        {"场景类型_刮风", "bookMarkActiveStyle", 6},
        {"场景类型_刮风彩色雨", "bookMarkActiveStyle", 7},
        {"场景类型_全窗口内", "bookMarkActiveInPic", 0},
        {"场景类型_图片区内", "bookMarkActiveInPic", 1},
        {"场景类型_只在背景上", "bookMarkActiveInPic", 2},
    };
    cPopupMenu6 m;
    // The scene submenu is built on its own, without the rest of the picture menu, so the keys
    // offered at the end are the scene keys alone.
    ASSERT_GT(Modmenus::addSceneMenu(&m), 0);
    CommandTable commands;
    PictureMenuDispatcher d(commands);
    FakePicture engine;
    d.targets().engine = [&] { return &engine; };
    QSet<QString> tableKeys;
    for (const Row& r : table) {
        const QString key = QString::fromUtf8(r.key);
        tableKeys.insert(key);
        ASSERT_GT(m.indexOfKey(key), 0) << r.key;
        // Cleared for each row so that the next check sees only this key's writes. It demands a
        // single write, to the property named in the row and to no other.
        engine.writes.clear();
        ASSERT_TRUE(d.dispatch(&m, QStringLiteral("x"), key)) << r.key;
        EXPECT_EQ(engine.writes, QStringList{QString::fromLatin1(r.property)}) << r.key;
        EXPECT_EQ(engine.property(r.property).toInt(), r.value) << r.key;
    }
    // The three keys with effects of their own.
    Dialogs::queueAnswer(QStringLiteral("/my/leaves"));
    // Takes the folder queued just above as its answer and then sets scene 11, a value that no row
    // of the table uses.
    d.dispatch(&m, QStringLiteral("x"), QStringLiteral("场景类型_枫树落叶"));
    EXPECT_EQ(engine.property("bookMarkActiveStyle").toInt(), 11);
    // Picked twice in a row, the random effect must end switched off.
    d.dispatch(&m, QStringLiteral("x"), QStringLiteral("场景类型_随机图片特效"));
    d.dispatch(&m, QStringLiteral("x"), QStringLiteral("场景类型_随机图片特效"));
    EXPECT_FALSE(engine.property("randomPicActive").toBool());
    Dialogs::queueAnswer(QColor(0x11, 0x22, 0x33));
    d.dispatch(&m, QStringLiteral("x"), QStringLiteral("场景类型_缺省颜色"));
    // The colour is stored with red in the lowest byte and blue in the highest: 0x11, 0x22, 0x33
    // becomes 0x332211. Qt's own order would give 0x112233.
    EXPECT_EQ(engine.property("bookMarkActiveDefaultColor").toInt(), 0x332211);
    tableKeys << QStringLiteral("场景类型_枫树落叶") << QStringLiteral("场景类型_随机图片特效")
              << QStringLiteral("场景类型_缺省颜色");
    const QStringList offered = pickableKeys(m);
    // Compared as sets, so a scene key added to the menu without a row here fails, and so does a
    // row whose key the menu no longer offers. An empty key is left out of the comparison.
    EXPECT_EQ(QSet<QString>(offered.begin(), offered.end()) - QSet<QString>{QString()}, tableKeys);
}

}  // namespace

namespace {
// Does no work and leaves its reference arguments alone. The test needs only the showMsg and
// wandUpdate callbacks, which come from the base.
struct IdleProcessor : coffrel::PictureMenuProcessor {
    void init(ucCanvasModel*, cImageResizer*&) override {}
    bool windowBackground(qint32&, const QString&, qint32) override { return false; }
    bool textBox(cImageResizer*, const QString&, qint32) override { return false; }
    bool frame(cImageResizer*&, qint32&, const QString&, qint32) override { return false; }
    bool decoration(cImageResizer*&, qint32&, const QString&, qint32, double, double) override { return false; }
    bool picture(cImageResizer*&, qint32&, const QString&) override { return false; }
};
// Makes a new processor on each call and hands it over to the caller.
struct IdleProcessors : coffrel::PictureMenuProcessors {
    std::unique_ptr<coffrel::PictureMenuProcessor> make() override { return std::make_unique<IdleProcessor>(); }
};
}  // namespace

// The picture pane and the reading windows make their processor alike: messages to the window, and each redraw
// ask to the window's way of doing it (1 the node shown again; 2 the composition, the canvas when there is none;
// any other number the canvas).
TEST(PictureProcessor, TheWindowGetsItsMessagesAndEachRedrawAskByItsNumber)
{
    QStringList said;
    int shown = 0, canvasAsked = 0;
    // Kept as a lambda because it is called twice, once before a factory is provided and once
    // after. Both the composition and the canvas come back null, so a redraw has nothing to draw
    // on and only the asking is counted.
    const auto make = [&] {
        return makePictureProcessor([&](const QString& t) { said << t; }, [&] { ++shown; },
                                    [] { return static_cast<cImageResizer*>(nullptr); },
                                    [&] {
                                        ++canvasAsked;
                                        return static_cast<ucCanvasModel*>(nullptr);
                                    });
    };
    EXPECT_EQ(make(), nullptr);  // none provided

    // The factory is registered for the whole program, not for this test alone, hence the withdraw
    // at the end; a factory left behind would break the check above that none is provided.
    coffrel::provide<coffrel::PictureMenuProcessors>(std::make_unique<IdleProcessors>());
    const std::unique_ptr<coffrel::PictureMenuProcessor> p = make();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->showMsg && p->wandUpdate);
    p->showMsg(QStringLiteral("完成"));
    EXPECT_EQ(said, QStringList{QStringLiteral("完成")});
    struct Case {
        int what, shown, canvasAsked;
    };
    // Number 1 shows the node and never asks for the canvas. Number 2 finds no composition and
    // falls back to the canvas, and 7 stands for any other number and goes to the canvas directly.
    for (const Case c : {Case{1, 1, 0}, Case{2, 0, 1}, Case{7, 0, 1}}) {
        SCOPED_TRACE(c.what);
        // Both counters restart for each case, so the expected values are those of a single redraw
        // and not running totals.
        shown = canvasAsked = 0;
        p->wandUpdate(c.what);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(canvasAsked, c.canvasAsked);
    }
    coffrel::withdraw<coffrel::PictureMenuProcessors>();
}
