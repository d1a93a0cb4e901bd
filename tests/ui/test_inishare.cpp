/*
 * Exercises the settings helpers on a real ini file in a fresh folder: font records, typed
 * variables, string lists, recent lists and remembered window data. Most helpers take no file
 * argument; they work on the ini registered by the fixture and, unless a section is given, on a
 * current section that is shared state and can be moved by other calls. Values are written, often
 * as raw text, and read back through the helper, so conversion rules and defaults show. The binary
 * form of the records is checked without any ini file.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "ui/FontRecord.h"
#include "ui/ModPubShare2.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"

namespace {
class IniShare : public ::testing::Test {
protected:
    // Registers the fixture's own ini and sets the section that calls without a section name use.
    // Tests rely on this start, since loading a font record changes the current section.
    void SetUp() override
    {
        dir = coffrel::test::freshDir(QStringLiteral("inishare"));
        ini.setPath(dir + QStringLiteral("Coffrel.ini"));
        coffrel::setIniForShare(&ini);
        setCurrentIniSection(QStringLiteral("系统设置"));
    }
    // The helpers hold a plain pointer to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    void TearDown() override { coffrel::setIniForShare(nullptr); }
    // Makes an empty file and returns its full path. The name is joined straight to dir, which
    // therefore has to end in a separator.
    QString touch(const QString& name)
    {
        QFile f(dir + name);
        f.open(QIODevice::WriteOnly);
        return f.fileName();
    }
    QString dir;
    cInifile ini;
};
}  // namespace

TEST_F(IniShare, FontRecordKeysReadBackByTheirRules)
{
    // A null stored text stands for a missing key. A missing or blank colour becomes -999, which
    // keeps it apart from a real 0. Bold drops the fraction, so "2.5" gives 2, and size takes the
    // leading number, so "12pt" gives 12.
    struct Case {
        const char* key;
        const char* stored;
        double want;
    } cases[] = {
        {"颜色", nullptr, -999}, {"颜色", "   ", -999}, {"颜色", "0", 0},   {"颜色", "255", 255},
        {"粗体", "-1", -1},      {"粗体", "1", 1},      {"粗体", "2.5", 2}, {"大小", "10.5", 10.5},
        {"大小", "12pt", 12},    {"大小", nullptr, 0},  {"斜体", "x", 0},
    };
    const QString sec = QStringLiteral("文本框字体");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.stored ? c.stored : "(missing)"));
        // Starting each case without the file keeps a key from the case before from answering for
        // a missing one.
        QFile::remove(ini.path());
        if (c.stored)
            ini.write(sec, QString::fromUtf8(c.key), QString::fromUtf8(c.stored));
        FontRecord r;
        loadFontRec(r, sec);
        const QString k = QString::fromUtf8(c.key);
        // Whatever is not colour, bold or size is taken as italic, so a new key in the table needs
        // its own branch here.
        const double got = k == QStringLiteral("颜色")   ? r.colour
                           : k == QStringLiteral("粗体") ? r.bold
                           : k == QStringLiteral("大小") ? r.size
                                                         : r.italic;
        EXPECT_DOUBLE_EQ(got, c.want);
    }
}

TEST_F(IniShare, FontRecordRoundTripsAndLeavesItsSectionCurrent)
{
    const FontRecord recs[] = {
        {QStringLiteral("微软雅黑"), 10.5f, -1, 0, -1, 0, 0x00FF00},
        {QStringLiteral("DejaVu Sans"), 9, 0, -1, 0, -1, -999},
        {QString(), 0, 0, 0, 0, 0, 0},
    };
    for (const FontRecord& r : recs) {
        saveFontRec(r, QStringLiteral("列表字体"));
        FontRecord back;
        // None of the records has colour 5, so a load that skipped the colour would fail the
        // comparison.
        back.colour = 5;
        loadFontRec(back, QStringLiteral("列表字体"));
        EXPECT_EQ(back, r);
        qsizetype pos = 0;
        FontRecord bin;
        ASSERT_TRUE(coffrel::fontRecordFromBytes(coffrel::fontRecordToBytes(r), pos, bin));
        EXPECT_EQ(bin, r);
    }
    // The last load left its section current. The call without a section therefore reads the name
    // there, which is empty because the last record saved had no name.
    EXPECT_EQ(currentIniSection(), QStringLiteral("列表字体"));
    EXPECT_EQ(getIniValue(QStringLiteral("名称")), QString());
    setCurrentIniSection(QStringLiteral("系统设置"));
    putIniValue(QStringLiteral("名称"), QStringLiteral("x"));
    EXPECT_EQ(ini.read(QStringLiteral("系统设置"), QStringLiteral("名称")), QStringLiteral("x"));
}

TEST_F(IniShare, VariablesKeepTheirValueWhenTheTextDoesNotConvert)
{
    putIniValue(QStringLiteral("n"), QStringLiteral("42"));
    putIniValue(QStringLiteral("bad"), QStringLiteral("4x"));
    putIniVar(QStringLiteral("flag"), true);
    putIniVar(QStringLiteral("colour"), qint64(16711680));
    // All three start at 7 to show which ones were written. The whole text has to be a number
    // here: "4x" leaves 7 in place, unlike a font size, where "12pt" is read as 12.
    qint32 n = 7, bad = 7, missing = 7;
    getIniVar(QStringLiteral("n"), n);
    getIniVar(QStringLiteral("bad"), bad);
    getIniVar(QStringLiteral("missing"), missing);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(bad, 7);
    EXPECT_EQ(missing, 7);
    bool flag = false;
    getIniVar(QStringLiteral("flag"), flag);
    EXPECT_TRUE(flag);
    // True is stored as -1, not 1.
    EXPECT_EQ(getIniValue(QStringLiteral("flag")), QStringLiteral("-1"));
    QString s = QStringLiteral("keep");
    getIniVar(QStringLiteral("missing"), s);
    EXPECT_EQ(s, QStringLiteral("keep"));
    // The calls that name a section leave the current one alone, as the last check of this test
    // confirms.
    putIniSectionValue(QStringLiteral("其它"), QStringLiteral("k"), QStringLiteral("12"));
    qint16 k = 0;
    getIniSectionVar(QStringLiteral("其它"), QStringLiteral("k"), k);
    EXPECT_EQ(k, 12);
    EXPECT_EQ(currentIniSection(), QStringLiteral("系统设置"));
}

TEST_F(IniShare, StringListsRoundTripAndDropMissingFiles)
{
    const QString a = touch(QStringLiteral("a.cfk")), b = touch(QStringLiteral("b.cfk"));
    const QString sec = QStringLiteral("历史保密库表");
    // Here written is the number of strings stored, not the number passed in. Of three entries the
    // empty one is skipped, and with onlyExisting set so is the file that is not there; both cases
    // give 2.
    struct Case {
        QStringList save;
        bool onlyExisting;
        int written;
        QStringList loaded;
    } cases[] = {
        {{QStringLiteral("一"), QString(), QStringLiteral("二")},
         false,
         2,
         {QStringLiteral("一"), QStringLiteral("二")}},
        {{a, dir + QStringLiteral("gone.cfk"), b}, true, 2, {a, b}},
        {{}, false, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saveStringList(sec, c.save, c.onlyExisting), c.written);
        // The old entry has to be gone afterwards, even when the stored list is empty: loading
        // replaces the list and does not append to it.
        QStringList got{QStringLiteral("old")};
        EXPECT_EQ(loadStringList(sec, got, c.onlyExisting), c.loaded.size());
        EXPECT_EQ(got, c.loaded);
    }
    // A shorter list leaves the old keys beyond its count; they are never read.
    saveStringList(
        sec, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")},
        false);
    saveStringList(sec, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}, false);
    EXPECT_EQ(ini.read(sec, QStringLiteral("字符串5")), QStringLiteral("5"));
    QStringList got;
    // Five string keys are present but the stored count is 3, so reading ends at "z".
    EXPECT_EQ(loadStringList(sec, got, false), 3);
    EXPECT_EQ(got.last(), QStringLiteral("z"));
    // Files deleted since saving are dropped when only existing files are wanted.
    saveStringList(sec, {a, b}, true);
    QFile::remove(b);
    // The saved count is still 2. The existence test is made again on loading, so only a is left.
    EXPECT_EQ(loadStringList(sec, got, true), 1);
    EXPECT_EQ(loadStringList(QStringLiteral("没有"), got, false), 0);
    // A count far beyond the keys there (a damaged file) reads what exists (five strings), at once.
    ini.write(sec, QStringLiteral("串数"), QStringLiteral("1e9"));
    QElapsedTimer t;
    t.start();
    // The five are a, b, "z", "4" and "5", left over from three saves. File b is gone from disk
    // but still counts, because existence is not asked for. The time limit would catch a loop that
    // ran through all 1e9 numbers.
    EXPECT_EQ(loadStringList(sec, got, false), 5);
    EXPECT_LT(t.elapsed(), 1000);
}

// Records read from a damaged file of 0xFF bytes: every length is held to a sane maximum, so nothing is read.
TEST(BinaryRecords, DamagedBytesGiveNoRecord)
{
    const QByteArray junk(1024 * 1024, char(0xFF));
    qsizetype pos = 0;
    FontRecord f;
    EXPECT_FALSE(coffrel::fontRecordFromBytes(junk, pos, f));
    ViewSettings v;
    EXPECT_FALSE(coffrel::viewSettingsFromBytes(junk, pos, v));
    // A failed read does not move the position, so the good record below can be read from the
    // start with the same variable.
    EXPECT_EQ(pos, 0);
    // The longest names that are written read back.
    f.name = QString(5000, QLatin1Char('n'));
    const QByteArray b = coffrel::fontRecordToBytes(f);
    FontRecord back;
    ASSERT_TRUE(coffrel::fontRecordFromBytes(b, pos, back));
    // Of the 5000 characters given, 1024 come back: the name is cut so that what is written stays
    // within what the reader accepts.
    EXPECT_EQ(back.name.size(), 1024);
}

TEST_F(IniShare, RecentListsDropTheOldestAndKeepPlaces)
{
    QStringList libs;
    QStringList files;
    // One file more than the list may hold, so the last one has to push another out. They must
    // exist on disk because the additions below ask for existing files.
    for (int i = 0; i < 46; ++i)
        files.append(touch(QStringLiteral("lib%1.cfk").arg(i)));
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(addRecentItem(files[i], libs, 45, true), 1);
    EXPECT_EQ(addRecentItem(files[45], libs, 45, true), 1);
    EXPECT_EQ(libs.size(), 45);
    // The list was full with files 0 to 44. Adding file 45 dropped file 0, so file 1 now leads.
    EXPECT_EQ(libs.first(), files[1]);
    EXPECT_EQ(libs.last(), files[45]);
    // Already present (under another spelling of the same file): not added, not moved.
    EXPECT_EQ(addRecentItem(QStringLiteral("  ") + files[3], libs, 45, true), 0);
    EXPECT_EQ(addRecentItem(dir + QStringLiteral("./x/../") + QFileInfo(files[3]).fileName(), libs, 45, true), 0);
    // File 3 sits at index 2 since file 0 was dropped, and the two refused additions have not
    // moved it.
    EXPECT_EQ(libs.indexOf(files[3]), 2);
    EXPECT_EQ(addRecentItem(dir + QStringLiteral("gone.cfk"), libs, 45, true), 0);
    // The file system tells letter cases apart: a name in its own case is kept as it is, so it opens again
    // and is written back to the settings (which keep only existing files).
    const QString mixed = touch(QStringLiteral("Mixed Case.cfk"));
    const QString lower = touch(QStringLiteral("mixed case.cfk"));
    EXPECT_EQ(addRecentItem(mixed, libs, 45, true), 1);
    EXPECT_EQ(addRecentItem(lower, libs, 45, true), 1);
    EXPECT_EQ(libs.at(libs.size() - 2), mixed);
    EXPECT_EQ(libs.last(), lower);

    QStringList folders{QStringLiteral("/data/Pics")};
    // With the last argument false no file or folder has to exist. The other letter case counts as
    // a new entry, a blank name is refused, and outer spaces are removed before comparing, which
    // leaves two entries.
    EXPECT_EQ(addRecentItem(QStringLiteral("/data/pics"), folders, 30, false), 1);
    EXPECT_EQ(addRecentItem(QStringLiteral("   "), folders, 30, false), 0);
    EXPECT_EQ(addRecentItem(QStringLiteral(" /data/Pics "), folders, 30, false), 0);
    EXPECT_EQ(folders.size(), 2);
}

TEST_F(IniShare, WindowMemoryDefaultsAndRoundTrip)
{
    // The window memory is global and outlives a single test, so it is emptied first to let the
    // defaults show.
    clearWindowMemory();
    const QString sec = QStringLiteral("目录浏览窗口定位");
    // The last argument gives the direction: false reads from the ini into memory, true writes
    // memory to the ini.
    coffrel::formMemorySettings(ini, sec, QStringLiteral("FormTreePath"), false);
    EXPECT_EQ(getFormWPID(QStringLiteral("FormTreePath")), 0);
    EXPECT_EQ(getSplitLeft(QStringLiteral("FormTreePath")), 200);
    coffrel::formMemorySettings(ini, sec, QStringLiteral("FormTreePath"), true);
    EXPECT_EQ(ini.read(sec, QStringLiteral("formWPID")), QStringLiteral("0"));
    EXPECT_EQ(ini.read(sec, QStringLiteral("splitLeft")), QStringLiteral("200"));

    // The same text is tried as a splitter position and as a picture id. Zero is a valid id, but
    // as a position it falls back to 200, just as text without a number does.
    struct Case {
        const char* stored;
        qint32 split;
        qint32 id;
    } cases[] = {{"abc", 200, 0}, {"0", 200, 0}, {"350", 350, 350}, {"", 200, 0}};
    for (const Case& c : cases) {
        ini.write(sec, QStringLiteral("splitLeft"), QString::fromUtf8(c.stored));
        ini.write(sec, QStringLiteral("picWPID"), QString::fromUtf8(c.stored));
        // Loaded under a lower-case name and read under the mixed-case one, so letter case must
        // not matter. Memory is not cleared between cases, so the final empty text also shows that
        // a load replaces the earlier 350.
        coffrel::formMemorySettings(ini, sec, QStringLiteral("formtreepath"), false);
        EXPECT_EQ(getSplitLeft(QStringLiteral("FormTreePath")), c.split) << c.stored;
        EXPECT_EQ(getPicWPID(QStringLiteral("FormTreePath")), c.id) << c.stored;
    }
    clearWindowMemory();
    collectionPut(rtWPID, QStringLiteral("W"), 5);
    collectionPut(rtWPID, QStringLiteral("w"), 6);
    // The second put has the same key in another letter case and replaces the value, so one entry
    // holding 6 is left.
    EXPECT_EQ(rtWPID.size(), 1);
    EXPECT_EQ(getRtWPID(QStringLiteral("W")), 6);
    setSplitLeft(QStringLiteral("W"), 420);
    coffrel::formMemorySettings(ini, QStringLiteral("w定位"), QStringLiteral("W"), true);
    // Emptied between saving and loading, so the values checked below can only come from the ini.
    clearWindowMemory();
    coffrel::formMemorySettings(ini, QStringLiteral("w定位"), QStringLiteral("W"), false);
    EXPECT_EQ(getRtWPID(QStringLiteral("W")), 6);
    EXPECT_EQ(getSplitLeft(QStringLiteral("W")), 420);
}

TEST_F(IniShare, CancellingThePictureChoiceKeepsTheRememberedId)
{
    clearWindowMemory();
    collectionPut(formWPID, QStringLiteral("FormA"), 12);
    coffrel::Dialogs::queueAnswer(QVariant());  // cancel
    EXPECT_EQ(chooseRememberedWallPaper(formWPID, QStringLiteral("FormA")), 12);
    EXPECT_EQ(getFormWPID(QStringLiteral("FormA")), 12);
    ASSERT_EQ(coffrel::Dialogs::asked().size(), 1);
    // The remembered id is offered as the starting choice, and a cancelled dialog returns it
    // unchanged.
    EXPECT_EQ(coffrel::Dialogs::asked()[0].initial.toInt(), 12);
    coffrel::Dialogs::queueAnswer(33);
    EXPECT_EQ(chooseRememberedWallPaper(formWPID, QStringLiteral("FormA")), 33);
    EXPECT_EQ(getFormWPID(QStringLiteral("FormA")), 33);
    EXPECT_EQ(chooseWallPaper(4), 0);  // nothing queued: cancelled
}
