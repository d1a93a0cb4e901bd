/*
 * Runs the list, sorting, dialog and file-name helpers of clsFilePathLists against small inputs
 * with known results. The box helpers work through the ComboItems interface, so tests can use the
 * in-memory ComboList, and ComboContract runs one test body over that box and both widget
 * adapters. The sort calls work on lists whose entry 0 is unused and take the number of the last
 * entry to sort. Dialog tests queue an answer beforehand and afterwards look at the request that
 * was recorded. One object, fp, is shared by the tests.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QDesktopServices>
#include <QUrl>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/cInifile.h"
#include "UrlCatcher.h"
#include "common/clsFilePath.h"
#include "common/clsFilePathLists.h"
#include "common/widgets/ComboFill.h"

namespace {

using coffrel::ComboList;
using coffrel::Dialogs;

clsFilePathLists fp;

// ASSERT_TRUE returns from the function it stands in, which must be void; on failure the calling
// test goes on. The file is closed, and so written out, when f goes away.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

ComboList boxOf(int n)
{
    ComboList b;
    for (int i = 0; i < n; ++i)
        b.addItem(QStringLiteral("item%1").arg(i));
    return b;
}

TEST(ComboIni, SavedAndLoadedWithStaleKeysIgnored)
{
    cInifile ini(coffrel::test::freshDir("comboini") + "Coffrel.ini");
    ComboList a = boxOf(3);
    a.setText("item1");
    EXPECT_FALSE(fp.comboSaveToIni(a, ini, "批量处理文件目录表"));
    EXPECT_EQ(ini.read("批量处理文件目录表", "条数"), "3");
    // Keys count from 1 and box positions from 0, so the third key holds item2.
    EXPECT_EQ(ini.read("批量处理文件目录表", "条目3"), "item2");

    ComboList small = boxOf(1);
    small.setText("typed");
    fp.comboSaveToIni(small, ini, "批量处理文件目录表");
    EXPECT_EQ(ini.read("批量处理文件目录表", "条目3"), "item2");  // older keys stay in the file

    // Five items are there first, so a count of 1 shows that loading clears the box. The typed
    // text is restored though it matches no item.
    ComboList b = boxOf(5);
    fp.comboLoadFromIni(b, ini, "批量处理文件目录表");
    ASSERT_EQ(b.count(), 1);
    EXPECT_EQ(b.itemText(0), "item0");
    EXPECT_EQ(b.text(), "typed");

    ini.write("gaps", "条数", "3");
    ini.write("gaps", "条目1", "x");
    ini.write("gaps", "条目3", "z");
    fp.comboLoadFromIni(b, ini, "gaps");
    EXPECT_EQ(b.count(), 2);
    ini.write("nocount", "条目1", "x");
    fp.comboLoadFromIni(b, ini, "nocount");
    EXPECT_EQ(b.count(), 0);
    // A count far beyond the keys there (a damaged file) reads the items that exist, at once.
    ini.write("huge", "条数", "1000000000");
    ini.write("huge", "条目2", "y");
    QElapsedTimer t;
    t.start();
    fp.comboLoadFromIni(b, ini, "huge");
    EXPECT_LT(t.elapsed(), 1000);
    ASSERT_EQ(b.count(), 1);
    EXPECT_EQ(b.itemText(0), "y");
}

TEST(ComboRecent, AddSelectAndCycleWithALimit)
{
    ComboList b = boxOf(20);
    // A text already in the box is found and selected: its data stays 55 instead of taking the 99
    // passed, and the tag holds the position as text.
    b.setItemData(5, 55);
    EXPECT_EQ(fp.comboAddItem(b, "item5", 20, 99), 5);
    EXPECT_EQ(b.itemData(5), 55);
    EXPECT_EQ(b.tag(), "5");
    EXPECT_EQ(b.text(), "item5");

    struct Case {
        int selected;
        int replaced;
    };
    // Full box of 20: the entry after the current one is overwritten, cycling over 0..18, never 19.
    const Case cases[] = {{18, 0}, {-1, 0}, {17, 18}, {3, 4}};
    int k = 0;
    for (const Case& c : cases) {
        // With 17 current the next entry is 18; with 18 the next would be 19, so the cycle starts
        // again at 0; with nothing current, -1 + 1 gives 0.
        b.setCurrentIndex(c.selected);
        const QString s = QStringLiteral("new%1").arg(k++);
        EXPECT_EQ(fp.comboAddItem(b, s, 20, 7), c.replaced) << c.selected;
        EXPECT_EQ(b.itemText(c.replaced), s);
        EXPECT_EQ(b.itemData(c.replaced), 7);
        EXPECT_EQ(b.count(), 20);
    }
    // A limit of 0 lets the box grow, here to a third entry.
    ComboList open = boxOf(2);
    EXPECT_EQ(fp.comboAddItem(open, "more", 0, 3), 2);
    EXPECT_EQ(open.itemData(2), 3);
    EXPECT_EQ(fp.getItemDatafromCombo(open, "more"), 3);
    EXPECT_EQ(fp.getItemDatafromCombo(open, "MORE"), 0);
}

TEST(ComboRecent, RemoveListAddAndCollections)
{
    ComboList b = boxOf(9);
    // The text now stands at 2 and 7; the later one is removed, and its position is the result.
    b.setItemText(7, "item2");
    EXPECT_EQ(fp.comboRemoveItem(b, "item2"), 7);
    EXPECT_EQ(b.count(), 8);
    EXPECT_EQ(b.itemText(2), "item2");
    EXPECT_EQ(fp.comboRemoveItem(b, "absent"), 0);

    EXPECT_EQ(fp.listboxAddItem(b, "item3"), 3);
    EXPECT_EQ(fp.listboxAddItem(b, "fresh"), 8);

    QStringList coll{"old"};
    EXPECT_EQ(fp.comboSaveToCollection(b, &coll), 9);
    EXPECT_EQ(coll.first(), "item0");
    EXPECT_EQ(fp.comboSaveToCollection(b, nullptr), 0);
    EXPECT_EQ(fp.comboLoadFromCollection(b, {"/a/b.txt", "c/d.doc"}, true), 2);
    EXPECT_EQ(b.itemText(1), "d.doc");
}

TEST(ComboFiles, LinesInTheStoredCodePage)
{
    const QString file = coffrel::test::freshDir("combofile") + "list.txt";
    ComboList b;
    b.addItem("书库一");
    b.addItem("");
    b.addItem("lib two");
    EXPECT_EQ(fp.comboSaveToFile(b, file), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), coffrel::toGB("书库一\r\n\r\nlib two\r\n"));

    // Loading from a file adds to the box, unlike loading from the ini: 1 item and 3 lines make 4,
    // the blank line being one of them.
    ComboList c = boxOf(1);
    EXPECT_EQ(fp.comboLoadFromFile(c, file), 3);
    ASSERT_EQ(c.count(), 4);
    EXPECT_EQ(c.itemText(1), "书库一");
    EXPECT_EQ(c.itemText(2), "");

    // Loading a file that is not there gives 0 and creates it.
    const QString missing = file + ".new";
    EXPECT_EQ(fp.comboLoadFromFile(c, missing), 0);
    EXPECT_TRUE(QFile::exists(missing));
}

TEST(ComboWidgets, RealBoxesThroughTheAdapters)
{
    QComboBox box;
    box.setEditable(true);
    coffrel::ComboBoxItems items(&box);
    for (int i = 0; i < 3; ++i)
        fp.comboAddItem(items, QStringLiteral("路径%1").arg(i), 3, 10 + i);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), "路径2");
    EXPECT_EQ(fp.comboAddItem(items, "路径9", 3, 42), 0);  // current 2 + 1 reaches the limit: wraps to 0
    EXPECT_EQ(box.itemText(0), "路径9");
    EXPECT_EQ(box.itemData(0).toInt(), 42);
    EXPECT_EQ(box.property("tag").toString(), "0");

    QListWidget list;
    coffrel::ListWidgetItems litems(&list);
    EXPECT_EQ(fp.listboxAddItem(litems, "a"), 0);
    EXPECT_EQ(fp.listboxAddItem(litems, "b"), 1);
    EXPECT_EQ(fp.listboxAddItem(litems, "a"), 0);
    EXPECT_EQ(fp.comboRemoveItem(litems, "b"), 1);
    EXPECT_EQ(list.count(), 1);
}

// The one combo-box interface behind the in-memory box and both widget adapters: all three keep the same
// contract, so logic tested against ComboList holds for the windows.
struct MemoryCombo {
    ComboList v;
    coffrel::ComboItems& view() { return v; }
};
struct WidgetCombo {
    QComboBox w;
    // Declared after w because members are built in order and v is given the address of w.
    coffrel::ComboBoxItems v{&w};
    coffrel::ComboItems& view() { return v; }
};
struct WidgetList {
    QListWidget w;
    coffrel::ListWidgetItems v{&w};
    coffrel::ComboItems& view() { return v; }
};
// T owns a box and hands out its interface through view(). The fixture is built anew for each test
// and type, so every box starts empty.
template <class T>
class ComboContract : public ::testing::Test {
protected:
    T h;
};
using ComboKinds = ::testing::Types<MemoryCombo, WidgetCombo, WidgetList>;
TYPED_TEST_SUITE(ComboContract, ComboKinds);

TYPED_TEST(ComboContract, ItemsDataAndCurrent)
{
    coffrel::ComboItems& c = this->h.view();
    EXPECT_EQ(c.addItem("b"), 0);
    c.addItem("c");
    EXPECT_EQ(c.addItem("a", 0), 0);
    // A position past the end appends: b, c, then a in front, then z at 3 instead of 10.
    EXPECT_EQ(c.addItem("z", 10), 3);
    ASSERT_EQ(c.count(), 4);
    EXPECT_EQ(c.itemText(0), "a");
    EXPECT_EQ(c.itemText(3), "z");
    c.setItemData(1, 77);
    EXPECT_EQ(c.itemData(1), 77);
    c.setItemText(1, "B");
    EXPECT_EQ(c.itemText(1), "B");
    c.setCurrentIndex(2);
    EXPECT_EQ(c.text(), "c");
    c.setText("a");
    EXPECT_EQ(c.currentIndex(), 0);
    c.removeItem(0);
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.itemText(0), "B");
    c.setTag("recent");
    EXPECT_EQ(c.tag(), "recent");
    c.clear();
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.currentIndex(), -1);
}

TEST(Sorts, NumbersDatesAndNames)
{
    // Largest first, over entries 1 to 3; the 0 in front is outside the range and stays.
    QList<qint16> s{0, 3, 1, 2};
    fp.sortInteger(s, 3);
    EXPECT_EQ(s, (QList<qint16>{0, 3, 2, 1}));
    QList<qint32> l{9, 1, 5, 3, -1};
    fp.sortLong(l, 3);  // only positions 1..3
    EXPECT_EQ(l, (QList<qint32>{9, 5, 3, 1, -1}));

    const QDateTime t0(QDate(2020, 1, 1), QTime(10, 5));
    QList<QDateTime> d{QDateTime(), t0, t0.addDays(1), t0.addSecs(-3600)};
    fp.sortDate(d, 3);
    EXPECT_EQ(d[1], t0.addDays(1));
    EXPECT_EQ(d[3], t0.addSecs(-3600));

    // Numbers inside names are compared by value, so 9 comes before 10; compared character by
    // character, 10 would be first.
    QStringList names{"", "/x/第10集.mp4", "/x/第9集.mp4", "/x/a.txt"};
    fp.sortfnamesByStr(names, 3);
    EXPECT_EQ(names, (QStringList{"", "/x/第9集.mp4", "/x/第10集.mp4", "/x/a.txt"}));

    // Compares the names without folder and without regard to case; by character code Beta would
    // come before alpha.
    QStringList byTitle{"", "/p/Beta.txt", "/q/alpha.doc", "/r/gamma"};
    fp.sortfnamesByStr2(byTitle, 3);
    EXPECT_EQ(byTitle, (QStringList{"", "/q/alpha.doc", "/p/Beta.txt", "/r/gamma"}));
}

TEST(Sorts, NumberedTitlesStopAtTheFirstNonNumber)
{
    QStringList a{"", "1-2.txt", "1-1.txt"};
    fp.sortfnames3(a, 2, "-");
    EXPECT_EQ(a, (QStringList{"", "1-1.txt", "1-2.txt"}));

    // ab is no number, so sorting ends there: 5 and 3 change places and the 1 behind it stays
    // last.
    QStringList b{"", "5.txt", "3.txt", "ab.txt", "1.txt"};
    fp.sortfnames3(b, 4, "");
    EXPECT_EQ(b, (QStringList{"", "3.txt", "5.txt", "ab.txt", "1.txt"}));
}

TEST(Sorts, ByFileTimeOldestFirstMissingFirst)
{
    const QString dir = coffrel::test::freshDir("times");
    writeFile(dir + "new.txt", "n");
    writeFile(dir + "old.txt", "o");
    {
        // The time can be set only on an open file. The block closes it before the sort looks at
        // the times.
        QFile f(dir + "old.txt");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    QStringList names{"", dir + "new.txt", dir + "gone.txt", dir + "old.txt"};
    EXPECT_TRUE(fp.sortfnamesByWriteDate(names, 3));
    EXPECT_EQ(names, (QStringList{"", dir + "gone.txt", dir + "old.txt", dir + "new.txt"}));
    // The list has entries 0 to 3, so a count of 9 is refused.
    EXPECT_FALSE(fp.sortfnamesByWriteDate(names, 9));
    EXPECT_TRUE(fp.sortfnamesByCreateDate(names, 3));
    // Only the modification time was set back, so the order of the two existing files by creation
    // is left unchecked.
    EXPECT_EQ(names[1], dir + "gone.txt");

    EXPECT_EQ(fp.getFileIndex(dir + "gone.txt"), "00");
    EXPECT_NE(fp.getFileIndex(dir + "new.txt"), fp.getFileIndex(dir + "old.txt"));
}

TEST(FileDialogs, GetAfileProposesExtensionAndFolder)
{
    const QString dir = coffrel::test::freshDir("dlg");
    writeFile(dir + "lib.cfk", "x");
    coffrel::CommonDialog cmg;

    Dialogs::queueAnswer(QString("  " + dir + "chosen.cfk "));
    EXPECT_EQ(fp.getAfile(cmg, "打开", true, dir + "lib.cfk", "机密库文件(cfk)|*.cfk"), dir + "chosen.cfk");
    ASSERT_EQ(Dialogs::asked().size(), 1);
    const auto req = Dialogs::asked()[0];
    EXPECT_EQ(req.kind, coffrel::DialogKind::OpenFile);
    EXPECT_EQ(req.title, "打开");
    EXPECT_EQ(req.dir, QDir::cleanPath(dir));
    EXPECT_EQ(req.defaultText, "lib");
    EXPECT_EQ(req.filter, "机密库文件(cfk) (*.cfk)");
    EXPECT_EQ(cmg.DefaultExt, "cfk");

    // Cancelled: empty; a filter without dot proposes "urk"; a typed name without extension gets it.
    EXPECT_EQ(fp.getAfile(cmg, "保存", false, dir + "sub", "书库"), "");
    EXPECT_EQ(cmg.DefaultExt, "urk");
    EXPECT_EQ(Dialogs::asked().last().kind, coffrel::DialogKind::SaveFile);
    // sub has no extension and is proposed as the folder, while lib.cfk above was split into
    // folder and name.
    EXPECT_EQ(Dialogs::asked().last().dir, dir + "sub");
    Dialogs::queueAnswer(QString(dir + "book"));
    EXPECT_EQ(fp.getAfile(cmg, "保存", false, "", "书库|*.urk"), dir + "book.urk");
    EXPECT_EQ(coffrel::dialogFilterToQt("文本文件(txt)|*.txt|图片|*.jpg;*.png"),
              "文本文件(txt) (*.txt);;图片 (*.jpg *.png)");
}

TEST(FileNames, NumberedNamesAndJoinedFolderTexts)
{
    const QString dir = coffrel::test::freshDir("numbered");
    EXPECT_EQ(fp.getNewFileNameByNum(dir + "05_a.txt", 3), dir + "05_a.txt");
    writeFile(dir + "05_a.txt", "x");
    // The name is taken, so the leading number and underscore go and a counter of three digits
    // follows the rest.
    EXPECT_EQ(fp.getNewFileNameByNum(dir + "05_a.txt", 3), dir + "a001.txt");
    writeFile(dir + "a001.txt", "x");
    EXPECT_EQ(fp.getNewFileNameByNum(dir + "05_a.txt", 3), dir + "a002.txt");
    writeFile(dir + "12_.txt", "x");
    // Nothing is left once 12_ is cut off, so the whole name stays and _01 is added.
    EXPECT_EQ(fp.getNewFileNameByNum(dir + "12_.txt", 2), dir + "12__01.txt");

    const QString texts = coffrel::test::freshDir("joined");
    writeFile(texts + "第10节.txt", coffrel::toGB("十"));
    writeFile(texts + "第2节.txt", coffrel::toGB("二"));
    writeFile(texts + "skip.doc", "no");
    // Files come in the order of the numbers in their names, 2 before 10, each under a counted
    // heading; the other extension is passed over.
    EXPECT_EQ(fp.getAllNRInPath(texts, "txt"), "《1》第2节\r\n\r\n二\r\n\r\n《2》第10节\r\n\r\n十\r\n\r\n");
    EXPECT_EQ(fp.getAllNRInPath(texts + "none", "txt"), "");
}

}  // namespace

TEST(ShellText, WrittenIntoThePrivateTemporaryFolderAndOpened)
{
    clsFilePath files;
    coffrel::setFilePath(&files);
    UrlCatcher c;
    QDesktopServices::setUrlHandler("file", &c, "open");
    // As with ShellExecute, a result above 32 means success.
    EXPECT_GT(fp.shellShowText(QStringLiteral("第一段")), 32);
    EXPECT_GT(fp.shellShowText(QStringLiteral("second")), 32);
    // Both global hooks are taken back before the assertions, as a failed one leaves the test at
    // once and files and c are local to it.
    QDesktopServices::unsetUrlHandler("file");
    coffrel::setFilePath(nullptr);
    ASSERT_EQ(c.urls.size(), 2);
    const QString first = c.urls[0].toLocalFile(), second = c.urls[1].toLocalFile();
    // Checked first, because every text starts with an empty one.
    ASSERT_FALSE(tmpFolder.isEmpty());
    EXPECT_TRUE(first.startsWith(tmpFolder)) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral(".txt")));
    EXPECT_NE(first, second) << "each text gets a file of its own";
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), coffrel::toGB(QStringLiteral("第一段\r\n")));
}
