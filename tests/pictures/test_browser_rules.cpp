// The picture browsers' rules: captions, the next picture, the key map and the Ken Burns keys, the menu's own
// keys, the control-point layers, the window shape; and the slide show's timer state machine.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "pictures/BrowserRules.h"
#include "pictures/BrowserSlideShow.h"

using namespace coffrel::pictures;

namespace {

TEST(BrowserRules, CaptionAndNextPictureWrapRoundTheList)
{
    EXPECT_EQ(browseCaption(3, 40), QStringLiteral("图库浏览    3/40"));
    // Direction 1 goes forward, -1 back and 2 draws at random, with r as the draw. Positions run
    // from min to max: forward from 40 of 40 gives 1, back from 1 gives 40. Draws of 0.0 and 0.999
    // must stay inside the list, at 1 and 40, and an empty list (0, 0, 0) gives 0.
    struct Row {
        int direction;
        qint32 value, min, max;
        double r;
        qint32 want;
    } rows[] = {
        {1, 39, 1, 40, 0, 40},   {1, 40, 1, 40, 0, 1},      {-1, 2, 1, 40, 0, 1},   {-1, 1, 1, 40, 0, 40},
        {2, 1, 1, 1, 0.99, 1},   {2, 0, 0, 0, 0.5, 0},      {2, 5, 1, 40, 0.0, 1},  {2, 5, 1, 40, 0.999, 40},
        {2, 5, 1, 10, 0.52, 6},  // 5.5: the random draw rounds to the nearest
        // Lists longer than 16-bit positions walk as any other.
        {1, 40000, 1, 40001, 0, 40001}, {1, 40001, 1, 40001, 0, 1}, {-1, 1, 1, 40001, 0, 40001},
    };
    // EXPECT lets the loop go on after a failure, and the streamed fields tell which row failed.
    for (const Row& r : rows)
        EXPECT_EQ(nextPictureIndex(r.direction, r.value, r.min, r.max, r.r), r.want)
            << r.direction << " " << r.value << " " << r.max << " " << r.r;
    EXPECT_EQ(nextPictureIndex(2, 1, 1, 4, 0.5), 2);  // 2.3

    // Folder positions count from 1. Position 0, before the first picture, moves to 1; 3 of 3
    // wraps to 1; an empty folder gives 0.
    EXPECT_EQ(nextFolderShowPos(1, 0, 3, 0), 1);
    EXPECT_EQ(nextFolderShowPos(1, 3, 3, 0), 1);
    EXPECT_EQ(nextFolderShowPos(2, 0, 3, 0.0), 1);  // 0.5 -> 0, read as 1
    EXPECT_EQ(nextFolderShowPos(2, 0, 3, 0.99), 3);
    EXPECT_EQ(nextFolderShowPos(1, 0, 0, 0), 0);
}

TEST(BrowserRules, KeyMapInItsOrder)
{
    // The shift state is part of the key: code 81 exits the window with shift 2 but stops and
    // leaves with 0, and code 90 stops the shows with 1 but toggles the fit with 0. Step carries a
    // signed distance, 1 or 15 pictures either way. Codes without a command give None.
    struct Row {
        int code, shift;
        BrowserKeyCommand want;
    } rows[] = {
        {81, 2, {BrowserKey::ExitWindow}},    {81, 0, {BrowserKey::StopAndLeave}}, {27, 0, {BrowserKey::StopAndLeave}},
        {90, 1, {BrowserKey::StopShows}},     {90, 0, {BrowserKey::ToggleFit}},    {107, 0, {BrowserKey::ZoomIn}},
        {109, 0, {BrowserKey::ZoomOut}},      {82, 0, {BrowserKey::ToggleRandom}}, {190, 0, {BrowserKey::SpeedUp}},
        {77, 0, {BrowserKey::SpeedUp}},       {188, 0, {BrowserKey::SpeedDown}},   {70, 0, {BrowserKey::ToggleFullScreen}},
        {83, 0, {BrowserKey::SlideSequential}}, {68, 0, {BrowserKey::SlideRandom}}, {32, 0, {BrowserKey::NextShown}},
        {36, 0, {BrowserKey::First}},         {35, 0, {BrowserKey::Last}},         {39, 0, {BrowserKey::Step, 1}},
        {40, 0, {BrowserKey::Step, 1}},       {34, 0, {BrowserKey::Step, 15}},     {33, 0, {BrowserKey::Step, -15}},
        {37, 0, {BrowserKey::Step, -1}},      {79, 0, {BrowserKey::ToggleTopMost}}, {87, 0, {BrowserKey::GrowWindow}},
        {69, 0, {BrowserKey::ShrinkWindow}},  {65, 0, {BrowserKey::ToggleFullWindow}}, {85, 0, {BrowserKey::ApplyShape}},
        {88, 0, {BrowserKey::ApplyAutoSize}}, {80, 0, {BrowserKey::ToggleThumbs}}, {86, 0, {BrowserKey::OpenFile}},
        {13, 0, {BrowserKey::None}},          {71, 0, {BrowserKey::None}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(browserKeyCommand(r.code, r.shift), r.want) << r.code << " " << r.shift;
    // The digits of the main keyboard set the motion modes.
    const int modes[10] = {1, 2, 7, 8, 4, 5, 6, 3, 10, 11};
    // The mode is looked up by digit and does not follow its order: 0 gives mode 1, 2 gives 7 and
    // 9 gives 11. The extra parentheses around the braced value keep the macro from splitting it
    // at its comma.
    for (int d = 0; d <= 9; ++d)
        EXPECT_EQ(browserKeyCommand(48 + d, 0), (BrowserKeyCommand{BrowserKey::MotionMode, modes[d]})) << d;

    // A running Ken Burns show has its own map, and the same codes change meaning: 107 zooms in
    // the browser but slows the show, 77 speeds up there but picks the next mode here, and 13 does
    // nothing there but stops the show.
    EXPECT_EQ(kenBurnsKey(39), KenBurnsKey::Slower);
    EXPECT_EQ(kenBurnsKey(107), KenBurnsKey::Slower);
    EXPECT_EQ(kenBurnsKey(37), KenBurnsKey::Faster);
    EXPECT_EQ(kenBurnsKey(77), KenBurnsKey::NextMode);
    EXPECT_EQ(kenBurnsKey(82), KenBurnsKey::ToggleRandom);
    EXPECT_EQ(kenBurnsKey(13), KenBurnsKey::Stop);
    EXPECT_EQ(kenBurnsKey(27), KenBurnsKey::Stop);
    EXPECT_EQ(kenBurnsKey(190), KenBurnsKey::None);  // swallowed during a show
}

TEST(BrowserRules, MenuKeysLayersAndShape)
{
    EXPECT_EQ(motionModeOfMenuKey(QStringLiteral("双向移动演示")), 1);
    EXPECT_EQ(motionModeOfMenuKey(QStringLiteral("圆形滚动演示")), 3);
    EXPECT_EQ(motionModeOfMenuKey(QStringLiteral("透明演示")), 11);
    // The whole key has to match: with "(9)" appended it is no motion mode and gives 0.
    EXPECT_EQ(motionModeOfMenuKey(QStringLiteral("透明演示(9)")), 0);
    // Keys count from 1 and modes from 0, so "main1" is mode 0 and "main7" is mode 6. As 0 is a
    // real mode here, an unknown key gives -1, unlike the motion modes above.
    EXPECT_EQ(kenBurnsModeOfMenuKey(QStringLiteral("动画演示main1")), 0);
    EXPECT_EQ(kenBurnsModeOfMenuKey(QStringLiteral("动画演示main7")), 6);
    EXPECT_EQ(kenBurnsModeOfMenuKey(QStringLiteral("动画演示main8")), -1);
    EXPECT_EQ(kenBurnsModeOfMenuKey(QStringLiteral("循环播放main")), -1);

    // Numbers 001 to 200 are accepted; 000 and 201 lie just outside at either end.
    EXPECT_TRUE(isClassicalModeKey(QStringLiteral("txtreadClassicalMode_001")));
    EXPECT_TRUE(isClassicalModeKey(QStringLiteral("txtreadClassicalMode_200")));
    EXPECT_FALSE(isClassicalModeKey(QStringLiteral("txtreadClassicalMode_201")));
    EXPECT_FALSE(isClassicalModeKey(QStringLiteral("txtreadClassicalMode_000")));
    EXPECT_FALSE(isClassicalModeKey(QStringLiteral("textread普通模式")));
    // The number is padded to three digits, so 16 becomes "016", the form the check above accepts.
    EXPECT_EQ(classicalModeKey(16), QStringLiteral("txtreadClassicalMode_016"));

    // The text is split at the semicolon into layer and field, and the layer is lowered in case;
    // without a semicolon the whole text is the layer.
    EXPECT_EQ(pointLayerOf(QStringLiteral("ImageText;3")).layer, QStringLiteral("imagetext"));
    EXPECT_EQ(pointLayerOf(QStringLiteral("ImageText;3")).field, QStringLiteral("3"));
    EXPECT_EQ(pointLayerOf(QStringLiteral("DECORATOR")).layer, QStringLiteral("decorator"));

    // The ellipse keeps 3 pixels free on every side: 400 - 6 = 394 wide and 300 - 6 = 294 high.
    EXPECT_EQ(ellipseShapeRect(QSize(400, 300)), QRect(3, 3, 394, 294));
    EXPECT_EQ(slidePauseMs(0), 0);
    EXPECT_EQ(slidePauseMs(3), 3000);
    // The slider's lowest position still gives half a second, so a show never gets a duration of
    // zero there.
    EXPECT_DOUBLE_EQ(kenBurnsSecondsOfSlider(0), 0.5);
    EXPECT_DOUBLE_EQ(kenBurnsSecondsOfSlider(30), 10.5);
}

// Runs events until `done` or `ms` passed.
template <typename F>
bool waitFor(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before each pass, so one that already holds costs no time. Each pass
    // handles pending events for about 10 ms at most, which is what lets the show's timer fire.
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition that came true in the last pass counts even if the time is
    // up.
    return done();
}

TEST(BrowserSlideShow, StepsOnATimerAndEndsOnRequestOrStop)
{
    BrowserSlideShow show;
    int steps = 0, ended = 0;
    show.ended = [&] { ++ended; };
    // The first callable shows a picture and tells whether there was one; the second gives the
    // pause in milliseconds. Even with a pause of 0 the next step waits for the event loop, so
    // start() returns after one step.
    show.start([&] { ++steps; return true; }, [] { return 0; });
    EXPECT_TRUE(show.running());
    EXPECT_EQ(steps, 1);  // the first picture at once
    ASSERT_TRUE(waitFor([&] { return steps >= 4; }, 5000));
    // The request need not take effect at once, so the test waits for running() to turn false,
    // whereas stop() further down has ended the show when it returns.
    show.requestStop();
    ASSERT_TRUE(waitFor([&] { return !show.running(); }, 5000));
    EXPECT_EQ(ended, 1);
    // Taken after the end, because another step may have run between the fourth one and the stop.
    const int at = steps;
    QCoreApplication::processEvents();
    EXPECT_EQ(steps, at);  // nothing after the end

    // A step that shows nothing (an empty list) ends the show at once, and the next start begins a new show.
    show.start([] { return false; }, [] { return 0; });
    EXPECT_FALSE(show.running());
    EXPECT_EQ(ended, 2);
    // With a pause of a minute the show is surely waiting when stop() comes, so stopping must not
    // depend on the next step.
    show.start([&] { ++steps; return true; }, [] { return 60000; });
    EXPECT_TRUE(show.running());
    show.stop();
    EXPECT_FALSE(show.running());
    EXPECT_EQ(ended, 3);
}

TEST(BrowserSlideShow, APauseIsTimeNotEventPassesAndNothingRunsAfterTheOwnerIsGone)
{
    // Declared outside the block, because the step callback refers to it and it is read again
    // after the show is destroyed.
    int steps = 0;
    {
        BrowserSlideShow show;
        show.start([&] { ++steps; return true; }, [] { return 300; });
        QElapsedTimer t;
        t.start();
        // Many event passes inside the pause move nothing on.
        for (int i = 0; i < 2000 && t.elapsed() < 200; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(steps, 1);
        ASSERT_TRUE(waitFor([&] { return steps == 2; }, 5000));
        // The bound is below 300 because the clock was started after the pause had begun, and
        // timers are not exact.
        EXPECT_GE(t.elapsed(), 250);
    }
    // The show went with its owner while it waited: no step follows.
    QElapsedTimer t;
    // 400 ms is longer than the 300 ms pause that was pending when the show was destroyed, so a
    // surviving timer would have fired by now.
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(steps, 2);
}

}  // namespace

#include <QDir>

#include "common/AppGlobals.h"
#include "pictures/BrowserMenu.h"
#include "ui/cPopupMenu6.h"

namespace {

TEST(BrowserMenu, TheUserReadingModelsAndTheKeysOfTheBrowserMenu)
{
    // Makes the folders m01 to m16. Exactly 16 models are expected below, so the application
    // folder must hold no others.
    for (int i = 1; i <= 16; ++i)
        QDir().mkpath(appFolder + QStringLiteral("usermodels/m%1").arg(i, 2, 10, QLatin1Char('0')));
    cPopupMenu6 menu;
    ASSERT_EQ(Modmenus::buildFullPictureMenu(&menu), QStringLiteral("fullpicture_menu"));
    // indexOfKey gives 0 for a key that is not in the menu, so a found item is checked as greater
    // than 0.
    const int classical = menu.indexOfKey(QStringLiteral("textread经典模式"));
    ASSERT_GT(classical, 0);
    // The submenu's item carries the number of models as its data.
    EXPECT_EQ(menu.itemData(classical), 16);
    const QList<int> models = menu.childrenOf(classical);
    ASSERT_EQ(models.size(), 16);
    EXPECT_EQ(menu.keyOfItem(models[0]), QStringLiteral("txtreadClassicalMode_001"));
    EXPECT_EQ(menu.itemData(models[0]), 601);
    // Index 14 is the fifteenth model and index 15 the sixteenth: the new column begins after
    // fifteen entries.
    EXPECT_FALSE(menu.item(models[14])->startsColumn());
    EXPECT_TRUE(menu.item(models[15])->startsColumn());
    EXPECT_EQ(menu.itemCaption(models[15]), QStringLiteral("m16"));
    // The submenu "阅读模式" has no key; the shortcut in a caption is no part of the key.
    EXPECT_TRUE(menu.item(menu.indexOfKey(QStringLiteral("textread普通模式")))->parent > 0);
    EXPECT_EQ(menu.itemCaption(menu.indexOfKey(QStringLiteral("全屏幕显示"))), QStringLiteral("全屏幕显示(f)"));
    EXPECT_EQ(menu.indexOfKey(QStringLiteral("停止播放main")), 0);
    EXPECT_GT(menu.indexOfKey(QStringLiteral("退出")), 0);
    EXPECT_EQ(menu.indexOfKey(QStringLiteral("退出pic")), 0);
    // Every mode flag is a check item of the menu; only "图片适合窗口" starts checked.
    for (const QString& k : browserModeKeys()) {
        // The keys come from browserModeKeys(), so a mode added there without a check item in the
        // menu fails here.
        const int i = menu.indexOfKey(k);
        ASSERT_GT(i, 0) << k.toStdString();
        EXPECT_EQ(menu.itemChecked(i), k == QStringLiteral("图片适合窗口")) << k.toStdString();
    }
    // The layer, colour and scene submenus are there.
    for (const char* k : {"叠加图片", "动画演示main7", "透明演示", "设为桌面墙纸", "svg文件"})
        EXPECT_GT(menu.indexOfKey(QString::fromUtf8(k)), 0) << k;
}

}  // namespace
