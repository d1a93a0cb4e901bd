/*
 * Exercises the display settings kept in global variables: how they load from an ini file, take
 * defaults, are saved and come back. The viewSettings records are keyed by their own names, so a
 * record's name decides where its values are stored. Most tests write keys or globals, call a load
 * or save function, and compare the globals afterwards. As that state outlives a test, the fixture
 * resets the records first, and round trips wipe what they check before loading. A separate test
 * covers the binary form of one record.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/cInifile.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"

namespace {
const QString sys = QStringLiteral("系统设置");

// Gives each test a fresh folder, an ini path inside it and reset records. Without the reset,
// values left by one test would pass for loaded ones in the next.
class ViewSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = coffrel::test::freshDir(QStringLiteral("viewsettings"));
        ini.setPath(dir + QStringLiteral("Coffrel.ini"));
        initPublicData();
    }
    QString dir;
    cInifile ini;
};
}  // namespace

TEST_F(ViewSettingsFile, WithoutKeysRecordsTakeTheirDefaults)
{
    coffrel::loadViewSettings(ini);
    // The records under test are numbered from 1, so index 0 is left out.
    for (int i = 1; i <= 30; ++i) {
        const ViewSettings& v = viewSettings[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(v.wallpaperId, 0);
        EXPECT_EQ(v.backColor, 0);
        EXPECT_EQ(v.filterThreshold, 0);
        EXPECT_TRUE(v.backFile.isEmpty());
        EXPECT_DOUBLE_EQ(v.backAlpha, 0.8);
        // Records 7, 17 and 19 to 22 have their skin switched on by default; the others start with
        // it off.
        const bool skin = i == 7 || i == 17 || (i >= 19 && i <= 22);
        EXPECT_EQ(v.useWallpaper, skin ? 1 : 0);
    }
    EXPECT_EQ(viewSettings[1].name, QStringLiteral("文本浏览窗口"));
    EXPECT_EQ(viewSettings[22].name, QStringLiteral("公共使用数据"));
    // Names stop after record 22. Blank names matter below, where they make several records share
    // keys.
    EXPECT_TRUE(viewSettings[23].name.isEmpty());
    EXPECT_EQ(pictureFilter.name, QStringLiteral("图片本身"));
}

TEST_F(ViewSettingsFile, StoredValuesFollowTheKeyRules)
{
    // The wanted value is a double so that one table serves both whole-number and fractional
    // fields. An opacity of 0.05 is under the lowest accepted value, 0.1, and gives the default
    // 0.8. A colour that is not a number gives 0, and a direction of 2.5 ends as 2.
    struct Case {
        const char* key;
        const char* stored;
        double want;  // the field after loading
    } cases[] = {
        {"文本浏览窗口背景透明度", "0.05", 0.8},        {"文本浏览窗口背景透明度", "0.1", 0.1},
        {"文本浏览窗口背景透明度", "0.65", 0.65},       {"文本浏览窗口背景颜色", "abc", 0},
        {"文本浏览窗口背景颜色", "16711680", 16711680}, {"文本浏览窗口背景颜色", "", 0},
        {"文本浏览窗口背景墙纸ID", "-5", -5},           {"文本浏览窗口过滤方向", "2.5", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::string("=") + c.stored);
        // Both the globals and the file are cleared, or a row could pass on the value left by the
        // row before.
        initPublicData();
        QFile::remove(ini.path());
        ini.write(sys, QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
        coffrel::loadViewSettings(ini);
        const ViewSettings& v = viewSettings[1];
        const QString k = QString::fromUtf8(c.key);
        // The end of the key tells which field to compare. The whole expression is a double
        // because backAlpha is one, so the integer fields convert without loss.
        const double got = k.endsWith(QStringLiteral("透明度"))   ? v.backAlpha
                           : k.endsWith(QStringLiteral("颜色"))   ? v.backColor
                           : k.endsWith(QStringLiteral("墙纸ID")) ? v.wallpaperId
                                                                  : v.filterDirection;
        EXPECT_DOUBLE_EQ(got, c.want);
    }
}

TEST_F(ViewSettingsFile, SaveThenLoadRoundTripsEveryField)
{
    // The numbers set here all differ from one another, so two fields stored under each other's
    // keys would show up.
    ViewSettings& v = viewSettings[12];
    v.useWallpaper = 1;
    v.wallpaperId = 77;
    v.backColor = 0x123456;
    v.filterThreshold = 128;
    v.backAlpha = 0.35;
    v.filterStartColor = 255;
    v.filterEndColor = 65280;
    v.filterDirection = 3;
    v.backMode = 7;
    v.borderColor = 42;
    v.borderWidth = 6;
    v.borderTile = 9;
    // The folder and the file must really exist, since loading replaces paths it cannot find.
    QDir().mkpath(dir + QStringLiteral("models/blue"));
    v.userBackFolder = dir + QStringLiteral("models/blue");
    QFile f(dir + QStringLiteral("back.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    v.backFile = f.fileName();
    pictureFilter.filterThreshold = 90;
    // Both flags are set against their defaults, 0 for record 9 and 1 for record 7, so loading
    // defaults cannot satisfy the checks.
    viewSettings[9].useWallpaper = 1;  // the menu skin switched on by the user
    viewSettings[7].useWallpaper = 0;  // the picture window's switched off
    // This has to be a copy: v refers into the global table, which initPublicData resets before
    // the comparison.
    const ViewSettings saved = v;
    coffrel::saveViewSettings(ini);

    initPublicData();
    coffrel::loadViewSettings(ini);
    EXPECT_EQ(viewSettings[12], saved);
    EXPECT_EQ(viewSettings[9].useWallpaper, 1);
    EXPECT_EQ(viewSettings[7].useWallpaper, 0);
    EXPECT_EQ(pictureFilter.filterThreshold, 90);
    EXPECT_EQ(ini.read(sys, QStringLiteral("使用书库列表窗口背景墙纸")), QStringLiteral("1"));
}

TEST_F(ViewSettingsFile, UnnamedRecordsShareTheKeysOfTheLastOne)
{
    // Records 23 to 30 have blank names and so build identical keys. Saving runs through them in
    // order, and each overwrites the one before: 111 from record 24 is lost, 333 from record 30
    // remains, and loading hands it to all eight.
    viewSettings[24].backColor = 111;
    viewSettings[30].backColor = 333;
    coffrel::saveViewSettings(ini);
    initPublicData();
    coffrel::loadViewSettings(ini);
    for (int i = 23; i <= 30; ++i)
        EXPECT_EQ(viewSettings[size_t(i)].backColor, 333) << i;
}

TEST_F(ViewSettingsFile, MissingFoldersAndFilesAreLookedUpInTheProgramFolder)
{
    QDir().mkpath(appFolder + QStringLiteral("背景图片/sub"));
    QFile pic(appFolder + QStringLiteral("背景图片/sub/moved.jpg"));
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.close();
    // Only the last part of a missing path is used, and backslashes count as separators on every
    // platform. The file moved.jpg is searched for below the picture folder, subfolders included;
    // the folder blue is expected under usermodels. A file found nowhere leaves an empty path.
    ini.write(sys, QStringLiteral("文本浏览窗口背景文件"), QStringLiteral("C:\\old\\moved.jpg"));
    ini.write(sys, QStringLiteral("文本浏览窗口用户背景目录"), QStringLiteral("D:\\gone\\blue"));
    ini.write(sys, QStringLiteral("全屏幕文本背景文件"), QStringLiteral("/nowhere/none.jpg"));
    coffrel::loadViewSettings(ini);
    EXPECT_EQ(viewSettings[1].backFile, pic.fileName());
    EXPECT_EQ(viewSettings[1].userBackFolder, appFolder + QStringLiteral("usermodels/blue"));
    EXPECT_TRUE(viewSettings[2].backFile.isEmpty());
}

TEST(ViewSettingsBytes, RecordRoundTripsAndShortDataFails)
{
    ViewSettings v;
    v.name = QStringLiteral("图片窗口");
    v.useWallpaper = 1;
    v.wallpaperId = -3;
    v.backAlpha = 0.25;
    v.backFile = QStringLiteral("背景/a.jpg");
    v.canvasBackFlag = 2;
    v.borderTile = 8;
    v.reservedText = QStringLiteral("r");
    QByteArray b = coffrel::viewSettingsToBytes(v);
    // name: 2 + 8 bytes of GB text; flag 2; eight 32-bit fields and a double before backFile.
    EXPECT_EQ(quint8(b[0]), 8);
    // The extra bytes stand for data that follows the record. Reading must stop at the record's
    // end, so pos ends 4 short of the size.
    b += "tail";
    qsizetype pos = 0;
    ViewSettings back;
    ASSERT_TRUE(coffrel::viewSettingsFromBytes(b, pos, back));
    EXPECT_EQ(back, v);
    EXPECT_EQ(pos, b.size() - 4);
    pos = 0;
    // Name and flag take 2 + 8 + 2 = 12 bytes, so 20 bytes end after two of the eight 32-bit
    // fields. A failed read has to leave pos where it was.
    EXPECT_FALSE(coffrel::viewSettingsFromBytes(b.left(20), pos, back));
    EXPECT_EQ(pos, 0);
}

TEST_F(ViewSettingsFile, ColourSettingsTakeTheirDefaultsAndRanges)
{
    // Before loading, each field is set to 777, which tells a default from a value left untouched.
    // The bar colours read a leading number and skip blanks, so " 12 34 " gives 1234 and "abc"
    // gives 0, while a missing or empty key gives the default. The tree colour keeps 777 when its
    // text is not a number.
    struct Case {
        const char* key;
        const char* stored;  // nullptr: missing
        qint32* field;
        qint32 want;
    } cases[] = {
        {"菜单背景颜色", nullptr, &menuBackColor, 16777088},
        {"菜单背景颜色", "255", &menuBackColor, 255},
        {"菜单背景颜色", "255abc", &menuBackColor, 255},  // the three bar colours take their leading number
        {"状态栏背景颜色", "abc", &statusBarBackColor, 0},
        {"工具条背景颜色", " 12 34 ", &toolbarBackColor, 1234},
        {"状态栏背景颜色", "", &statusBarBackColor, 15504317},
        {"工具条背景颜色", "0", &toolbarBackColor, 0},
        {"文本框背景颜色", "12345", &textBackColor, 12345},
        {"私密库框背景颜色", "abc", &libraryTreeBackColor, 777},  // not a number: unchanged
        {"目录框背景颜色", "-2147483643", &folderTreeBackColor, -2147483643},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QFile::remove(ini.path());
        if (c.stored)
            ini.write(sys, QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
        *c.field = 777;
        coffrel::loadSharedDisplaySettings(ini);
        EXPECT_EQ(*c.field, c.want);
    }
    // The zoom is accepted from 50 upwards: 49, empty text and text without a number all give 120.
    struct Zoom {
        const char* stored;
        qint16 want;
    } zooms[] = {{"49", 120}, {"50", 50}, {"200", 200}, {"", 120}, {"x", 120}};
    for (const Zoom& z : zooms) {
        ini.write(sys, QStringLiteral("wordViewPercentage"), QString::fromUtf8(z.stored));
        coffrel::loadSharedDisplaySettings(ini);
        EXPECT_EQ(wordViewPercentage, z.want) << z.stored;
    }
    // Everything written comes back, the text font included.
    menuBackColor = 1;
    textBackColor = 0xABCDEF;
    textWinBackPicStretch = true;
    wordViewPercentage = 150;
    textFont = {QStringLiteral("宋体"), 12.5f, -1, 0, 0, -1, 0x00FF00};
    coffrel::saveSharedDisplaySettings(ini);
    // Cleared after saving, so the values checked below can only come from the file.
    menuBackColor = textBackColor = 0;
    textWinBackPicStretch = false;
    textFont = FontRecord();
    coffrel::loadSharedDisplaySettings(ini);
    EXPECT_EQ(menuBackColor, 1);
    EXPECT_EQ(textBackColor, 0xABCDEF);
    EXPECT_TRUE(textWinBackPicStretch);
    EXPECT_EQ(wordViewPercentage, 150);
    EXPECT_EQ(textFont, (FontRecord{QStringLiteral("宋体"), 12.5f, -1, 0, 0, -1, 0x00FF00}));
}
