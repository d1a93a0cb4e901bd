// The settings file as the program reads and writes it: defaults, the read rules with their clamps, the round
// trip, the view records' flags, the main window's keys, the per-library sections and the batch writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "TestSupport.h"
#include "app/AppValues.h"
#include "app/MainSettings.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/FileKindLists.h"
#include "common/cInifile.h"
#include "library/CompressTypes.h"
#include "library/TreeColors.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"

namespace {

// Section that put() writes to unless a test names another one. It has to match the section the
// loaders read, or a stored value would look like a missing key.
const QString kSys = QStringLiteral("系统设置");

// The settings under test live in process-wide globals that outlast a test, so each test begins
// with a fresh folder and with the globals put back to known values. Tests then go through put()
// and a loader, or through a save, a reset and a load, and look at the globals or at the file.
class SettingsFile : public ::testing::Test {
protected:
    // Only the path is settled here: until something is written, no file exists under it, which
    // the test of the defaults relies on. The file name is appended to the folder without a
    // separator, so the folder string has to end with one.
    void SetUp() override
    {
        dir = coffrel::test::freshDir(QStringLiteral("settings"));
        ini = std::make_unique<cInifile>(dir + QStringLiteral("Coffrel.ini"));
        resetAll();
    }
    // Stands in for a program start within a running test. A test that saves has to call it before
    // loading again, otherwise the values still in memory would satisfy the comparisons without
    // the file being read.
    void resetAll()
    {
        initPublicData();
        coffrel::resetSystemSettings();
        // 1 is neither the default nor a value that a test stores for these three colours, so a
        // load that left one of them alone would show.
        menuBackColor = statusBarBackColor = toolbarBackColor = 1;
        for (int i = 0; i < compressTypeCount(); ++i)
            compressTypes()[i].flag = 0;
        coffrel::treeColors() = coffrel::TreeColorSet();
        // 0xFFC0FF is 16761087, the selection colour that the tests of the main window's keys
        // expect when selectedCOLOR is missing or is not a number.
        coffrel::treeColors().selected = 0xFFC0FF;
        wSleep = 6;
        wScaleRate = 1;
        // Deliberately not the 0 that a missing key gives, so the tests can tell a load that set
        // the mode from one that skipped it.
        annotationMode = 2;
    }
    // The settings are split between two loaders. Tests that need just the kind lists, the
    // download folders or the view records call the first one alone; the other values are checked
    // after both have run.
    void loadAll()
    {
        Modini::loadAllSettings(*ini);
        Modtree3::loadSystemSettings(*ini);
    }
    // Hands the text to the file object unchanged, so a test can store blanks, units or broken
    // numbers that a save of the typed values would not produce.
    void put(const QString& key, const QString& value, const QString& section = kSys)
    {
        ini->write(section, key, value);
    }
    QString dir;
    std::unique_ptr<cInifile> ini;
};

// Loads twice on purpose: the second load must bring back values that were disturbed after the
// first one, not just leave the start-up values in place.
TEST_F(SettingsFile, DefaultsWithNoSettingsFile)
{
    loadAll();
    const SystemSettings& s = systemSettings();
    // 7 is a marker. With no file to read, the second load still has to set each flag to 0, so a
    // flag left over from an earlier state cannot survive a load.
    for (int i = 0; i < compressTypeCount(); ++i)
        compressTypes()[i].flag = 7;
    loadAll();
    for (int i = 0; i < int(LayoutFile::count); ++i)
        EXPECT_TRUE(s.layoutFiles[i].isEmpty()) << i;
    EXPECT_EQ(s.showPopupSrf, 0);
    EXPECT_EQ(s.picBorderMColor, 240);
    EXPECT_EQ(wordViewPercentage, 120);
    EXPECT_EQ(s.filmShowSpeed, 3);
    EXPECT_EQ(s.thumbnailWidth, 60);
    // 16777088 is 0xFFFF80, and the 15504317 shared by the status bar and the toolbar is 0xEC93BD.
    EXPECT_EQ(menuBackColor, 16777088);
    EXPECT_EQ(statusBarBackColor, 15504317);
    EXPECT_EQ(toolbarBackColor, 15504317);
    EXPECT_TRUE(s.toolbarShown);
    EXPECT_EQ(s.regShellEx, 0);
    EXPECT_EQ(s.ereaderAddress, QString::fromLatin1(coffrel::defaultEreaderAddress));
    EXPECT_TRUE(s.pictureDownloadFolders.isEmpty());
    for (int k = 1; k <= coffrel::fileKindCount; ++k)
        EXPECT_EQ(coffrel::fileKindLists()[size_t(k)], coffrel::defaultFileKindList(k));
    for (int i = 0; i < compressTypeCount(); ++i)
        EXPECT_EQ(compressTypes()[i].flag, 0) << compressTypes()[i].name.toStdString();
    // The panes keep the colours they were designed with (a black pane would hide the black entry texts).
    EXPECT_EQ(textBackColor, 16777215);
    EXPECT_EQ(libraryTreeBackColor, 16777215);
    EXPECT_EQ(fileListBackColor, 16777215);
    // Without a stored font, a record keeps an empty name and the noFontColour marker instead of
    // taking 0, which would be a real colour.
    for (const coffrel::FontSection& f : coffrel::fontSections()) {
        EXPECT_TRUE(f.font->name.isEmpty()) << f.section;
        EXPECT_EQ(f.font->colour, noFontColour) << f.section;
    }
    // Loading writes nothing.
    EXPECT_FALSE(QFileInfo::exists(ini->path()));
}

// Each row stores at most one key and checks one value after a full load. A number outside its
// range mostly gives the default and not the nearest bound: a thumbnail width of 9 or 201 becomes
// 60, while 10 and 200 are kept. The upper end of filmShowSpeed differs, since 1e9 is cut to
// maxFilmShowSpeed.
TEST_F(SettingsFile, StoredValuesFollowTheirRulesAndClamps)
{
    SystemSettings& s = systemSettings();
    // The value is a callable because it has to be read after the load of its own row, not when
    // the table is built. Whole numbers and flags are widened to double, so a shown toolbar
    // compares as 1. An empty text and a null pointer are different cases: the first writes the
    // key with nothing in it, the second writes no key.
    struct Case {
        const char* key;
        const char* stored;  // nullptr: the key is missing
        std::function<double()> value;
        double want;
    } cases[] = {
        {"缩略图宽度", "9", [&] { return s.thumbnailWidth; }, 60},
        {"缩略图宽度", "201", [&] { return s.thumbnailWidth; }, 60},
        {"缩略图宽度", "10", [&] { return s.thumbnailWidth; }, 10},
        {"缩略图宽度", "200", [&] { return s.thumbnailWidth; }, 200},
        {"picBorderMColor", "199", [&] { return s.picBorderMColor; }, 240},
        {"picBorderMColor", "200", [&] { return s.picBorderMColor; }, 200},
        {"picBorderMColor", "300", [&] { return s.picBorderMColor; }, 240},
        {"wordViewPercentage", "49", [] { return wordViewPercentage; }, 120},
        {"wordViewPercentage", "x", [] { return wordViewPercentage; }, 120},
        {"wordViewPercentage", "50", [] { return wordViewPercentage; }, 50},
        {"filmShowSpeed", "0", [&] { return s.filmShowSpeed; }, 3},
        {"filmShowSpeed", nullptr, [&] { return s.filmShowSpeed; }, 3},
        {"filmShowSpeed", "1.5", [&] { return s.filmShowSpeed; }, 1.5},
        {"filmShowSpeed", "2s", [&] { return s.filmShowSpeed; }, 2},  // its leading number, not 0
        {"filmShowSpeed", "-4", [&] { return s.filmShowSpeed; }, 3},
        {"filmShowSpeed", "1e9", [&] { return s.filmShowSpeed; }, coffrel::maxFilmShowSpeed},
        {"菜单背景颜色", "   ", [] { return menuBackColor; }, 16777088},
        {"菜单背景颜色", "abc", [] { return menuBackColor; }, 0},
        {"菜单背景颜色", "255 red", [] { return menuBackColor; }, 255},
        {"状态栏背景颜色", "&HFF00&", [] { return statusBarBackColor; }, 65280},
        {"工具条背景颜色", "1 6 7", [] { return toolbarBackColor; }, 167},
        {"文件框背景颜色", "12abc", [] { return fileListBackColor; }, 16777215},  // typed: not a number, kept
        {"scrollInfoBColor", "255", [] { return scrollInfoBColor; }, 255},
        {"工具条显示", "", [&] { return s.toolbarShown; }, 1},
        {"工具条显示", "0", [&] { return s.toolbarShown; }, 0},
        {"工具条显示", "abc", [&] { return s.toolbarShown; }, 0},
        {"工具条显示", "2", [&] { return s.toolbarShown; }, 1},
        {"regShellEx", "1", [&] { return s.regShellEx; }, 1},
        {"regShellEx", "", [&] { return s.regShellEx; }, 0},
        {"showPopupSrf  ", "1", [&] { return s.showPopupSrf; }, 1},
        {"showPopupSrf  ", "one", [&] { return s.showPopupSrf; }, 0},
    };
    // The rows also show that text is not read alike for each key. "255 red" gives the menu colour
    // 255 and "abc" gives it 0, while "12abc" leaves the file list colour at its default. Blanks
    // inside a number are skipped, so "1 6 7" is 167.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(missing)"));
        // Both the file and the globals are cleared for each row; otherwise a key or a value from
        // the row before could decide this one.
        QFile::remove(ini->path());
        resetAll();
        if (c.stored)
            put(QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
        loadAll();
        EXPECT_DOUBLE_EQ(c.value(), c.want);
    }
}

// The stored count alone sets the length of the list; the item keys merely fill it. A huge count
// is cut to maxDownloadFolders, so a damaged file cannot ask for a list of 999999999 entries, and
// a negative or missing count gives an empty list.
TEST_F(SettingsFile, DownloadFolderCountIsBounded)
{
    struct Case {
        const char* count;
        int want;
    } cases[] = {{"0", 0}, {"-3", 0}, {nullptr, 0}, {"2", 2}, {"999999999", coffrel::maxDownloadFolders}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count ? c.count : "(missing)");
        QFile::remove(ini->path());
        if (c.count)
            put(QStringLiteral("计数"), QString::fromUtf8(c.count), QStringLiteral("图片下载目录"));
        // Just the first item is stored. With a count of 2 the list is "/pics/a" followed by an
        // empty entry, and with a count of 0 the item is ignored. The globals are not reset
        // between rows, so each load has to replace the list and not append to it.
        put(QStringLiteral("下载项目1"), QStringLiteral("/pics/a"), QStringLiteral("图片下载目录"));
        Modini::loadAllSettings(*ini);
        const QStringList& l = systemSettings().pictureDownloadFolders;
        ASSERT_EQ(l.size(), c.want);
        if (c.want > 0) {
            EXPECT_EQ(l[0], QStringLiteral("/pics/a"));
            EXPECT_TRUE(l.last().isEmpty() || c.want == 1);
        }
    }
    // The list is written back as it was read.
    Modini::saveAllSettings(*ini);
    // The last row left 999999999 in the file, so finding the bounded number here shows that the
    // save replaced the count.
    EXPECT_EQ(ini->read(QStringLiteral("图片下载目录"), QStringLiteral("计数")),
              QString::number(coffrel::maxDownloadFolders));
}

// Values that differ from the defaults are saved, wiped from memory and loaded again. A few keys
// are also read as raw text in between, because a save and a load that shared the same mistake
// would still agree with each other.
TEST_F(SettingsFile, SaveThenLoadRoundTrips)
{
    SystemSettings& s = systemSettings();
    s.layoutFile(LayoutFile::mainBookLib) = QStringLiteral("/x/main.cfg");
    s.layoutFile(LayoutFile::openGL) = QStringLiteral("/x/gl.cfg");
    s.showPopupSrf = 1;
    s.picBorderMColor = 222;
    s.filmShowSpeed = 0.8;
    s.thumbnailWidth = 120;
    s.toolbarShown = false;
    s.regShellEx = 1;
    s.infoBarFont = {QStringLiteral("宋体"), 10.5f, -1, 0, 0, 0, 255};
    s.pictureDownloadFolders = {QStringLiteral("/d/1"), QStringLiteral("/d/2")};
    menuBackColor = 42;
    bookmarkBackColor = 43;
    scrollInfoBColor = 44;
    wordViewPercentage = 150;
    textFont = {QStringLiteral("黑体"), 12, 0, -1, 0, 0, 0x00FF00};
    coffrel::fileKindLists()[1] = QStringLiteral("txt;md");
    // This type serves as the fallback for types without an entry of their own, which the last two
    // checks use.
    setTypeCompress(QStringLiteral("其它"), 1);
    Modtree3::saveSystemSettings(*ini);
    Modini::saveAllSettings(*ini);
    EXPECT_EQ(ini->read(kSys, QStringLiteral("工具条显示")), QStringLiteral("0"));
    EXPECT_EQ(ini->read(kSys, QStringLiteral("filmShowSpeed")), QStringLiteral("0.8"));
    // The two blanks at the end belong to the key as it is spelled here, as they do for
    // showPopupSrf in the table of rules.
    EXPECT_EQ(ini->read(kSys, QStringLiteral("mainBookLibPicConfigFile  ")), QStringLiteral("/x/main.cfg"));

    // Has to be a copy: s refers to the live settings, which the next line resets.
    const SystemSettings saved = s;
    resetAll();
    // Cleared by hand so that the list saved above cannot simply still be in memory when it is
    // compared.
    coffrel::fileKindLists()[1].clear();
    loadAll();
    for (int i = 0; i < int(LayoutFile::count); ++i)
        EXPECT_EQ(s.layoutFiles[i], saved.layoutFiles[i]) << i;
    EXPECT_EQ(s.showPopupSrf, 1);
    EXPECT_EQ(s.picBorderMColor, 222);
    EXPECT_DOUBLE_EQ(s.filmShowSpeed, 0.8);
    EXPECT_EQ(s.thumbnailWidth, 120);
    EXPECT_FALSE(s.toolbarShown);
    EXPECT_EQ(s.regShellEx, 1);
    EXPECT_EQ(s.infoBarFont, saved.infoBarFont);
    EXPECT_EQ(s.pictureDownloadFolders, saved.pictureDownloadFolders);
    EXPECT_EQ(menuBackColor, 42);
    EXPECT_EQ(bookmarkBackColor, 43);
    EXPECT_EQ(scrollInfoBColor, 44);
    EXPECT_EQ(wordViewPercentage, 150);
    EXPECT_EQ(textFont, (FontRecord{QStringLiteral("黑体"), 12, 0, -1, 0, 0, 0x00FF00}));
    EXPECT_EQ(coffrel::fileKindLists()[1], QStringLiteral("txt;md"));
    EXPECT_TRUE(isTypeCompressed(QStringLiteral("bmp")));  // no entry of its own: the flag of "其它"
    // "txt" has an entry of its own with the flag 0, and that wins over the fallback.
    EXPECT_FALSE(isTypeCompressed(QStringLiteral("txt")));
}

// One key serves two variables, so a save meets two values for it and must keep the one that was
// changed. The test changes the plain colour in one pair and the view record in the other, so a
// fixed preference for either side would fail.
TEST_F(SettingsFile, ColoursSharingAKeyWithAViewRecordKeepTheLastChange)
{
    // "工具条背景颜色" is both the toolbar colour and record 10 ("工具条")'s back colour.
    loadAll();
    // After a load both holders of the key agree; the changes below make them differ before the
    // save.
    EXPECT_EQ(viewSettings[10].backColor, toolbarBackColor);
    toolbarBackColor = 111;  // changed in the settings
    viewSettings[9].backColor = 222;  // changed as the menu part's background
    Modtree3::saveSystemSettings(*ini);
    Modini::saveAllSettings(*ini);
    resetAll();
    loadAll();
    EXPECT_EQ(toolbarBackColor, 111);
    EXPECT_EQ(viewSettings[10].backColor, 111);
    EXPECT_EQ(menuBackColor, 222);
    EXPECT_EQ(viewSettings[9].backColor, 222);
}

// Reading turns what a user may type into one form: "*." or "." before a type is dropped, commas
// and blanks part the types, letters become lower case and ";" joins them.
TEST_F(SettingsFile, KindListsAreNormalisedWhenRead)
{
    put(QStringLiteral("定义文本类型"), QStringLiteral("*.TXT, .Doc"));
    put(QStringLiteral("定义pdf类型"), QString());
    Modini::loadAllSettings(*ini);
    EXPECT_EQ(coffrel::fileKindLists()[1], QStringLiteral("txt;doc"));
    EXPECT_EQ(coffrel::fileKindLists()[7], QStringLiteral("pdf"));  // empty: the default stays
}

// Covers the flag of each view record from 1 to 30, first without a file and then after a change
// in both directions.
TEST_F(SettingsFile, UsePictureFlagsComeBackAtTheNextStart)
{
    // No file: the picture windows use their skin pictures, the others their colours.
    Modini::loadAllSettings(*ini);
    for (int n = 1; n <= 30; ++n) {
        // The records that start with their picture are 7, 17 and 19 to 22.
        const bool on = n == 7 || n == 17 || (n >= 19 && n <= 22);
        EXPECT_EQ(viewSettings[size_t(n)].useWallpaper, on ? 1 : 0) << n;
    }
    // One flag goes from on to off and another from off to on, so neither the defaults nor a save
    // that wrote just the set flags could pass. Record 17 stays untouched and must still be on.
    viewSettings[7].useWallpaper = 0;
    viewSettings[1].useWallpaper = 1;
    Modini::saveAllSettings(*ini);
    resetAll();
    Modini::loadAllSettings(*ini);
    EXPECT_EQ(viewSettings[7].useWallpaper, 0);
    EXPECT_EQ(viewSettings[1].useWallpaper, 1);
    EXPECT_EQ(viewSettings[17].useWallpaper, 1);
}

// Calls the parser directly, without a file or the shared settings. Blanks are skipped even inside
// a number, reading stops at the first character that does not fit, and text without a leading
// number gives 0.
TEST(LeadingNumber, ReadsAsTheSettingsFileWritesNumbers)
{
    // Four hexadecimal digits are taken as a signed 16-bit number, so &HFFFF is -1; a closing "&"
    // widens it, so &HFF00& is 65280, and six digits need no mark. &O17 and &17 are octal, 1 * 8 +
    // 7 = 15. "d" marks an exponent as "e" does, and 1e999, too large for a double, gives 0.
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        {"12abc", 12},       {" 1 2 3", 123},         {"-1.5e2", -150},    {"1d2", 100},   {"+.5", 0.5},
        {"&H1F", 31},        {"&HFFFF", -1},          {"&HFF00&", 65280},  {"&HFFFF80", 16777088},
        {"&O17", 15},        {"&17", 15},             {"&H", 0},           {"&Hxyz", 0},   {"abc", 0},
        {"", 0},             {"- 4", -4},             {"3.", 3},           {"1e999", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(coffrel::leadingNumber(QString::fromUtf8(c.text)), c.want) << c.text;
}

// This loader fills the passed structure and also sets globals such as wSleep, wScaleRate,
// annotationMode and the tree colours, so both places are checked.
TEST_F(SettingsFile, MainWindowKeysDefaultsAndRules)
{
    MainWindowSettings m;
    coffrel::loadMainWindowKeys(*ini, m);
    const coffrel::TreeColorSet& c = coffrel::treeColors();
    EXPECT_EQ(c.top, 255);
    EXPECT_EQ(c.category, 16711680);
    EXPECT_EQ(c.entry, 0);
    EXPECT_EQ(c.readed, 65280);
    EXPECT_EQ(c.selected, 16761087);
    EXPECT_EQ(m.currIconType, 3);
    EXPECT_EQ(m.currIconSize, 16);
    EXPECT_EQ(wScaleRate, 1);
    EXPECT_EQ(wSleep, 6);
    EXPECT_EQ(annotationMode, 0);  // the start-up's 2 gives way to the missing key
    EXPECT_EQ(m.explainPath, appFolder + QStringLiteral("data"));
    EXPECT_EQ(m.textWinBackPicShowTime, 0);
    EXPECT_TRUE(m.currentLibrary.isEmpty());

    // Each callable gets the freshly loaded structure, and those that read a global ignore it. The
    // colours follow two rules: "123x" gives clnrCOLOR 123, whereas "12x" leaves selectedCOLOR at
    // the value it had before the load.
    struct Case {
        const char* key;
        const char* stored;
        std::function<double(const MainWindowSettings&)> value;
        double want;
    } cases[] = {
        {"currIconType", "0", [](auto& s) { return s.currIconType; }, 3},
        {"currIconType", "-3", [](auto& s) { return s.currIconType; }, 3},
        {"currIconType", "5", [](auto& s) { return s.currIconType; }, 5},
        {"currIconSize", "", [](auto& s) { return s.currIconSize; }, 16},
        {"currIconSize", "32", [](auto& s) { return s.currIconSize; }, 32},
        {"wSleep", "0", [](auto&) { return wSleep; }, 6},
        {"wSleep", "10", [](auto&) { return wSleep; }, 10},
        {"wScaleRate", "0", [](auto&) { return wScaleRate; }, 1},
        {"wScaleRate", "1.25", [](auto&) { return wScaleRate; }, 1.25},
        {"注解方式", "2", [](auto&) { return annotationMode; }, 2},
        {"注解方式", "abc", [](auto&) { return annotationMode; }, 0},
        {"clnrCOLOR", "123x", [](auto&) { return coffrel::treeColors().entry; }, 123},
        {"clnrCOLOR", "", [](auto&) { return coffrel::treeColors().entry; }, 0},
        {"selectedCOLOR", "12x", [](auto&) { return coffrel::treeColors().selected; }, 16761087},
        {"TextWinBackPicSHowTime", "30s", [](auto& s) { return s.textWinBackPicShowTime; }, 30},
        {"spliterLeft", "180.5", [](auto& s) { return s.spliterLeft; }, 180.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.key) + " = " + k.stored);
        QFile::remove(ini->path());
        resetAll();
        put(QString::fromUtf8(k.key), QString::fromUtf8(k.stored));
        // A new structure for each row, so no value carries over from the row before.
        MainWindowSettings s;
        coffrel::loadMainWindowKeys(*ini, s);
        EXPECT_DOUBLE_EQ(k.value(s), k.want);
    }
}

// The stored path is tried first, then its file name in the program folder, and if neither exists
// the result is empty.
TEST_F(SettingsFile, LastLibraryKeepsItsLetterCaseOrIsFoundInTheProgramFolder)
{
    const QString lib = dir + QStringLiteral("My Books/Lib.cfk");
    QDir().mkpath(dir + QStringLiteral("My Books"));
    // Opening for writing creates an empty file, and the temporary closes it at once. The lookup
    // needs no more than a file that exists.
    QFile(lib).open(QIODevice::WriteOnly);
    // The blanks around the path must be dropped, while the one inside "My Books" and the capital
    // letters must stay.
    put(QStringLiteral("currDB"), QStringLiteral("  ") + lib + QStringLiteral(" "));
    MainWindowSettings m;
    coffrel::loadMainWindowKeys(*ini, m);
    EXPECT_EQ(m.currentLibrary, lib);
    // Moved into the program folder: found there by its name.
    QFile(appFolder + QStringLiteral("Moved.cfk")).open(QIODevice::WriteOnly);
    put(QStringLiteral("currDB"), QStringLiteral("/gone/Moved.cfk"));
    coffrel::loadMainWindowKeys(*ini, m);
    EXPECT_EQ(m.currentLibrary, appFolder + QStringLiteral("Moved.cfk"));
    // The same structure is used again, so this also checks that a failed lookup clears the
    // library found before.
    put(QStringLiteral("currDB"), QStringLiteral("/gone/none.cfk"));
    coffrel::loadMainWindowKeys(*ini, m);
    EXPECT_TRUE(m.currentLibrary.isEmpty());
    // The program folder is not the fresh folder of this test, so the file has to be removed here
    // or it would stay for later tests.
    QFile::remove(appFolder + QStringLiteral("Moved.cfk"));
}

// Two libraries with the same file name must not share a reading position, so the section is named
// by the full path and the title is just a fallback for reading.
TEST_F(SettingsFile, LibraryPositionsAreKeptPerFullPath)
{
    const QString a = QStringLiteral("/books/a/lib.cfk"), b = QStringLiteral("/books/b/lib.cfk");
    // The last suffix is dropped and the other dots become underscores, so my.lib.cfk and
    // my_lib.cfk end up with the same title.
    EXPECT_EQ(coffrel::legacyLibrarySection(QStringLiteral("/x/my.lib.cfk")), QStringLiteral("my_lib"));
    EXPECT_EQ(coffrel::legacyLibrarySection(QStringLiteral("/y/my_lib.cfk")), QStringLiteral("my_lib"));
    // The path is tidied before it names a section, so "//" and "/./" do not give one library two
    // sections.
    EXPECT_EQ(coffrel::librarySection(QStringLiteral("/books//a/./lib.cfk")), a);

    // An older file keeps the position under the title: read while the library has no section of its own.
    put(QStringLiteral("currBookID"), QStringLiteral("7id"), QStringLiteral("lib"));
    put(QStringLiteral("bookPos"), QStringLiteral("40"), QStringLiteral("lib"));
    coffrel::LibraryPosition p = coffrel::readLibraryPosition(*ini, a);
    EXPECT_EQ(p.currBookID, QStringLiteral("7id"));
    EXPECT_EQ(p.bookPos, QStringLiteral("40"));

    // From here on library a has its own section, which takes precedence over the title. b is
    // written with position 0, which has to come back as "0" and not as a missing value.
    coffrel::writeLibraryPosition(*ini, a, QStringLiteral("12id"), 5);
    coffrel::writeLibraryPosition(*ini, b, QStringLiteral("99id"), 0);
    p = coffrel::readLibraryPosition(*ini, a);
    EXPECT_EQ(p.currBookID, QStringLiteral("12id"));
    EXPECT_EQ(p.bookPos, QStringLiteral("5"));
    p = coffrel::readLibraryPosition(*ini, b);
    EXPECT_EQ(p.currBookID, QStringLiteral("99id"));
    EXPECT_EQ(p.bookPos, QStringLiteral("0"));
    // Writing by full path leaves the old title section as it was, so another library with that
    // title can still fall back to it.
    EXPECT_EQ(ini->read(QStringLiteral("lib"), QStringLiteral("currBookID")), QStringLiteral("7id"));
}

// A batch holds writes in memory until its scope ends, and the braces below decide when that
// happens. The batch gets a plain pointer, so the file object has to outlive it.
TEST_F(SettingsFile, BatchWritesOnceAndOnlyWhenSomethingChanged)
{
    const QString path = ini->path();
    {
        coffrel::IniBatch outer(ini.get());
        for (int i = 0; i < 200; ++i)
            put(QStringLiteral("k") + QString::number(i), QString::number(i));
        {
            // The end of this nested batch must not write the file; just the end of the outer one
            // does.
            coffrel::IniBatch inner(ini.get());
            put(QStringLiteral("inner"), QStringLiteral("x"));
        }
        EXPECT_FALSE(QFileInfo::exists(path));  // nothing on disk before the outer batch ends
        EXPECT_EQ(ini->read(kSys, QStringLiteral("k150")), QStringLiteral("150"));  // reads see the batch
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ini->read(kSys, QStringLiteral("k199")), QStringLiteral("199"));
    EXPECT_EQ(ini->read(kSys, QStringLiteral("inner")), QStringLiteral("x"));
    // Time and content are both kept, because a rewrite with the same bytes would show in the time
    // alone.
    const QDateTime written = QFileInfo(path).lastModified();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        // Loading inside a batch changes no value, so the end of the batch has to leave the file
        // untouched.
        coffrel::IniBatch readOnly(ini.get());
        loadAll();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
}

}  // namespace
