// The duplicate finder over real library files: the grouping, the search with its library list and locked
// categories, the deletes with their question and their checks, the parent-category delete's refusals, the
// cache, and the window driven from its menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "common/Dialogs.h"
#include "app/SystemSettings.h"
#include "common/ImageListControl.h"
#include "library/LibraryHooks.h"
#include "library/Modcrc32.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "common/cInifile.h"
#include "ui/ModPubShare2.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/CMediaShow.h"
#include "librarytools/DuplicateFinder.h"
#include "librarytools/widgets/EmbeddedViewer.h"
#include "librarytools/widgets/FormDuplicates.h"
#include "librarytools/widgets/Install.h"

using namespace coffrel::librarytools;
using coffrel::Dialogs;
using coffrel::test::TestLibrary;

namespace {

// Fills just the four fields that the grouping test works with. Title, format and the rest keep
// whatever a new NRInfo holds, so a check on those fields needs rows read from a library instead.
NRInfo row(qint16 lib, qint32 id, qint32 crc, qint32 size)
{
    NRInfo r;
    r.libNo = lib;
    r.id = id;
    r.crc = crc;
    r.size = size;
    return r;
}

// Groups as text: "lib:id" of the primary row, then its duplicates after '>'.
QStringList groupTexts(const QList<SameGroup>& groups)
{
    // One string per group, in group order, so a single list comparison covers the order of the
    // groups, which row comes first and the order of its duplicates. A group of one row has no '>'
    // at all, as in "2:23".
    QStringList out;
    for (const SameGroup& g : groups) {
        QString t = QStringLiteral("%1:%2").arg(g.first.libNo).arg(g.first.id);
        for (const NRInfo& d : g.sames)
            t += QStringLiteral(">%1:%2").arg(d.libNo).arg(d.id);
        out << t;
    }
    return out;
}

// Writes the crc column directly, past the code that stores content, so a row can carry a CRC that
// its bytes do not have. The book must still be open. A failed ASSERT here leaves only this
// helper: the test is marked failed but the caller runs on.
void setCrc(TestLibrary& lib, qint32 id, qint32 crc)
{
    ASSERT_TRUE(lib.book.myDB()->execute(
        QStringLiteral("UPDATE [") + lib.book.myNRTabName() + QStringLiteral("] SET crc = ?1 WHERE id = ?2"), {crc, id}));
}

// One key for the finders that write a cache and those that read it back. The cache test uses 32
// bytes of 'x' as the key that must not open the file.
const QByteArray kKey(32, 'k');

// The bytes with one bit of byte `at` turned over: always another file (a byte written over may already be the
// byte written).
QByteArray flipped(QByteArray b, qsizetype at)
{
    // XOR with 1 cannot give the old value back: 0x41 becomes 0x40 and 0x40 becomes 0x41. The
    // array came in by value, so the caller's bytes stay as they were. `at` must lie inside the
    // array.
    b[at] = char(b[at] ^ 0x01);
    return b;
}

// Two libraries: the same texts in both, a locked category in the second, look-alikes of equal CRC.
struct Rig {
    // Entries are added as id, parent, title, category or not, content, format, with 1 as the
    // root. The expected outcome of a search over both libraries is two pairs: 1:3=2:3 with the
    // same bytes, and 1:4=2:4, which agree only in CRC and size.
    Rig() : a(QStringLiteral("dup-a")), b(QStringLiteral("dup-b"))
    {
        install();
        // The queued answers outlive a test, so one left over from an earlier test would otherwise
        // answer this test's first question.
        Dialogs::clearAnswers();
        a.add(2, 1, QStringLiteral("文档"), true);
        a.add(3, 2, QStringLiteral("甲"), false, QByteArray("same text"), QStringLiteral("txt"));
        a.add(4, 2, QStringLiteral("乙"), false, QByteArray("other bytes"), QStringLiteral("txt"));
        b.add(2, 1, QStringLiteral("收件"), true);
        b.add(3, 2, QStringLiteral("甲"), false, QByteArray("same text"), QStringLiteral("txt"));
        // Equal CRC and equal size, other bytes: never deleted.
        b.add(4, 2, QStringLiteral("乙"), false, QByteArray("OTHER BYTES"), QStringLiteral("txt"));
        // Both texts are 11 bytes long, so with the CRC copied over nothing but a comparison of
        // the bytes can tell the two entries apart. This row must be changed before the book is
        // closed below.
        setCrc(b, 4, getCRC32(QByteArray("other bytes")));
        // Equal CRC, other size: never paired.
        b.add(5, 2, QStringLiteral("丙"), false, QByteArray("same text, longer"), QStringLiteral("txt"));
        // "same text" has 9 bytes and this entry 17, so a search that paired by CRC alone would
        // show up as a third pair.
        setCrc(b, 5, getCRC32(QByteArray("same text")));
        b.add(6, 1, QStringLiteral("私密"), true);
        b.add(7, 6, QStringLiteral("秘密"), false, QByteArray("same text"), QStringLiteral("txt"));
        qint32 six = 6;
        // The password sits on category 6, not on entry 7. Entry 7 has the very bytes of entry 3,
        // so if the lock were not respected it would appear among the duplicates.
        EXPECT_TRUE(b.book.putPasswd(QStringLiteral("pw"), six));
        // From here on the finder opens the two files itself, and what it finds is what was stored
        // on disk.
        a.book.closeDB();
        b.book.closeDB();
        finder.setCacheKey(kKey);
        // Panes are numbered 1 to 3 and kept at index 0 to 2, so panes[1] is the text of pane 2.
        // Other numbers are clamped: 0 lands in panes[0] and 7 in panes[2]. Each new text replaces
        // the last one of its pane, so tests that need all the texts install their own callback.
        // The lambda holds `this`, so a Rig must not be copied or moved.
        finder.status = [this](const QString& t, int pane) { panes[qBound(1, pane, 3) - 1] = t; };
        // Lets every library in without a question. This answers for the library as a whole; the
        // locked category in the second one stays out of the search all the same.
        finder.unlockLibrary = [](ctreebook*) { return true; };
        // The second library listed twice, the second time under another spelling.
        finder.setLibraries({a.path, b.path, b.dir + QStringLiteral("./../") + QFileInfo(b.dir).dir().dirName() +
                                                 QStringLiteral("/") + QFileInfo(b.path).fileName()});
    }
    QStringList pairTexts()
    {
        // Writes "kept=duplicate", as in "1:3=2:3", in the order of the finder's own list. The
        // position of a text is therefore also the index of its pair, which the parent delete test
        // relies on.
        QStringList out;
        for (const RowPair& p : finder.pairs())
            out << QStringLiteral("%1:%2=%3:%4").arg(p.left.libNo).arg(p.left.id).arg(p.right.libNo).arg(p.right.id);
        return out;
    }
    static bool has(const QString& path, qint32 id)
    {
        // Opens the file anew for each question, so the answer comes from the stored library and
        // not from the finder's list. It is false both for a missing entry and for a library that
        // cannot be opened.
        ctreebook c;
        return c.openDB(path) && c.LXexist(id);
    }
    // Members are destroyed in reverse order, so the finder goes before the two libraries whose
    // files it may still hold open. Keep it declared after them.
    TestLibrary a, b;
    DuplicateFinder finder;
    QString panes[3];
};

// Checks the three steps without any file: the sorted lists are merged into one, runs of equal CRC
// and size become groups, and each group gives one pair per duplicate. The CRCs include a negative
// one and the largest qint32, which catches an unsigned comparison or a use of that value as an
// end mark.
TEST(DuplicateGrouping, GroupsByCrcAndSizeWithTheFirstListedLibraryFirst)
{
    // Each library delivers its rows in CRC, then size, order.
    const QList<QList<NRInfo>> lists = {
        {row(1, 10, -5, 7), row(1, 11, 3, 4), row(1, 12, 3, 9), row(1, 13, 2147483647, 1)},
        {row(2, 20, -5, 7), row(2, 21, 3, 4), row(2, 22, 3, 4), row(2, 23, 8, 2)},
        {row(3, 30, -9, 1), row(3, 31, 3, 9), row(3, 32, 2147483647, 1)},
    };
    const struct {
        const char* group;
    } expected[] = {
        {"3:30"},                // negative CRCs first
        {"1:10>2:20"},           // across libraries: the first listed keeps it
        {"1:11>2:21>2:22"},      // one size of one CRC
        {"1:12>3:31"},           // the same CRC at another size is its own group
        {"2:23"},                // found once
        {"1:13>3:32"},           // the largest CRC like any other
    };
    QStringList want;
    for (const auto& e : expected)
        want << QString::fromLatin1(e.group);
    const QList<NRInfo> merged = mergeByCrc(lists);
    // 4 + 4 + 3 rows: merging drops none, not even those found once.
    EXPECT_EQ(merged.size(), 11);
    const QList<SameGroup> groups = buildGroups(merged);
    EXPECT_EQ(groupTexts(groups), want);
    const QList<RowPair> pairs = pairsOf(groups);
    // A group of n rows gives n - 1 pairs, each with the group's first row on the left. The seven
    // rows that are not first or alone... the groups of 2, 3, 2 and 2 rows give 1 + 2 + 1 + 1 = 5,
    // and index 2 is the second duplicate of 1:11.
    ASSERT_EQ(pairs.size(), 5);
    EXPECT_EQ(pairs[2].left.id, 11);
    EXPECT_EQ(pairs[2].right.id, 22);
    EXPECT_EQ(pairs[2].number, 3);
}

TEST(DuplicateSearch, ListsEachLibraryOnceAndLeavesLockedAndLookAlikeRowsOut)
{
    Rig r;
    // Three paths were given, and two of them name the same file.
    EXPECT_EQ(r.finder.libraries().size(), 2);
    // The doubled slash makes a third spelling of the second library's path, so comparing path
    // texts would not be enough to refuse it.
    EXPECT_FALSE(r.finder.addLibrary(r.b.dir + QStringLiteral("/") + QFileInfo(r.b.path).fileName()));
    ASSERT_TRUE(r.finder.search());
    // The look-alike of equal CRC and size pairs (its bytes are checked before a delete); the one of another
    // size and the locked entry do not.
    QStringList pairs = r.pairTexts();
    // Sorted because the list follows the CRCs, and this check is about which pairs exist, not
    // about their order.
    pairs.sort();
    EXPECT_EQ(pairs, (QStringList{QStringLiteral("1:3=2:3"), QStringLiteral("1:4=2:4")}))
        << pairs.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(r.finder.resultUnsaved());
    EXPECT_TRUE(r.panes[1].contains(QStringLiteral("1 条")));
    QByteArray bytes;
    QString gs;
    // There are exactly two pairs, with right ids 3 and 4, so if the first is not the one with id
    // 3 the second must be.
    const RowPair& same = r.finder.pairs()[r.finder.pairs()[0].right.id == 3 ? 0 : 1];
    EXPECT_TRUE(r.finder.contentOf(same.right, bytes, gs));
    EXPECT_EQ(bytes, QByteArray("same text"));
    // A row made by hand that points straight at the locked entry. Its CRC, size and bytes are
    // those of entry 3, so the refusal can only come from the lock, which contentOf has to check
    // for itself and not leave to the search.
    NRInfo locked = same.right;
    locked.id = 7;
    EXPECT_FALSE(r.finder.contentOf(locked, bytes, gs));
}

// One library file under two names (a hard link here; a bind mount or a path through a link alike) is one
// library: the list refuses the second name with the first, and a second name that became the same file after
// it was listed takes no part in the search, so no entry is ever paired with itself and deleted.
TEST(DuplicateSearch, OneLibraryUnderTwoNamesIsListedOnceAndNeverPairedWithItself)
{
    Rig r;
    const QString same = r.a.dir + QStringLiteral("same.cfk");
    // A hard link needs both names on one file system, which the shared directory provides.
    ASSERT_EQ(::link(QFile::encodeName(r.a.path).constData(), QFile::encodeName(same).constData()), 0);
    EXPECT_EQ(r.finder.addProblem(same),
              QStringLiteral("库<") + same + QStringLiteral(">与列表中的库<") + r.a.path + QStringLiteral(">是同一个文件."));
    // The two calls must agree: addProblem gives the reason as text, addLibrary only says no.
    // setLibraries below applies the same rule, so two names go in and one comes out.
    EXPECT_FALSE(r.finder.addLibrary(same));
    r.finder.setLibraries({r.a.path, same});
    EXPECT_EQ(r.finder.libraries(), QStringList{r.a.path});

    // Listed while it was another file, made the same file before the search.
    const QString later = r.a.dir + QStringLiteral("later.cfk");
    // Nothing exists under the second name at this moment, so there is no file to recognise as the
    // same and both names are listed. The check made while listing cannot catch this case; the
    // search has to look again.
    r.finder.setLibraries({r.a.path, later});
    ASSERT_EQ(r.finder.libraries().size(), 2);
    ASSERT_EQ(::link(QFile::encodeName(r.a.path).constData(), QFile::encodeName(later).constData()), 0);
    ASSERT_TRUE(r.finder.search());
    EXPECT_TRUE(r.finder.pairs().isEmpty()) << r.pairTexts().join(QLatin1Char(' ')).toStdString();
    // Books are numbered from 1 by their place in the list. The second name keeps its place, but
    // no book is open for it.
    EXPECT_EQ(r.finder.book(2), nullptr);
    EXPECT_TRUE(r.panes[1].contains(QStringLiteral("是同一个文件"))) << r.panes[1].toStdString();
    // With a Yes waiting, a wrongly found pair would really be deleted, and the two checks below
    // would then see it. The answer may remain unused, hence the clearing at the end.
    Dialogs::queueAnswer(coffrel::vbYes);
    r.finder.deletePairs(DeleteMode::All);
    EXPECT_TRUE(Rig::has(r.a.path, 3));
    EXPECT_TRUE(Rig::has(r.a.path, 4));
    Dialogs::clearAnswers();
}

TEST(DuplicateSearch, ALibraryWhosePasswordIsRefusedTakesNoPart)
{
    Rig r;
    // Refuses the second library only. The search still succeeds with the first, whose entries all
    // differ from each other, so no pair is left.
    r.finder.unlockLibrary = [&](ctreebook* b) { return b->myDBName() != r.b.path; };
    ASSERT_TRUE(r.finder.search());
    EXPECT_TRUE(r.finder.pairs().isEmpty());
    EXPECT_EQ(r.finder.book(2), nullptr);
}

// A library that takes no part says why: a file that is no library, a library another program holds.
TEST(DuplicateSearch, ALibraryThatCannotBeOpenedSaysWhy)
{
    Rig r;
    const QString text = r.a.dir + QStringLiteral("notes.cfk");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("plain text");
    t.close();
    // This replaces the Rig's list, so the plain text file becomes library 3.
    r.finder.setLibraries({r.a.path, r.b.path, text});
    // The messages name a library as it stands in the list, so the expected texts are built from
    // the list and not from the paths passed in.
    const QStringList listed = r.finder.libraries();
    ASSERT_EQ(listed.size(), 3);
    // Collects the texts of all panes, because a later message in the same pane would overwrite
    // the reason looked for here.
    QStringList said;
    r.finder.status = [&](const QString& m, int) { said << m; };
    // Another program holds the second library.
    const int fd = ::open(QFile::encodeName(r.b.path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // A flock belongs to the opened file, not to the process, so this second open conflicts with
    // the finder's just as another program's would. LOCK_NB makes the call fail at once instead of
    // waiting if somebody still holds the library. Closing fd releases the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_TRUE(r.finder.search());
    ::close(fd);
    EXPECT_TRUE(said.contains(QStringLiteral("文件 ") + listed[1] + QStringLiteral("不能载入: 库文件正在被使用")))
        << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("文件 ") + listed[2] + QStringLiteral("不是一个库！不能载入.")));
    EXPECT_EQ(r.finder.book(2), nullptr);
    EXPECT_NE(r.finder.book(1), nullptr);
}

// Covers the four commands that could start inside a running one: search, cache load, delete and
// removal of pairs. Each must leave the list alone, since the outer delete is still working
// through it.
TEST(DuplicateSearch, CommandsRunFromItsStatusTextsAreRefused)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    const int pairs = int(r.finder.pairs().size());
    int tried = 0;
    // The window lets events run at every status text: a command started then must not run inside another.
    r.finder.status = [&](const QString&, int) {
        // Texts sent outside a command are skipped, for then the calls below would really run. A
        // refused command must itself stay silent: a status text from it while the finder is busy
        // would enter this callback again without end.
        if (!r.finder.busy())
            return;
        ++tried;
        EXPECT_FALSE(r.finder.search());
        EXPECT_FALSE(r.finder.readCache(r.a.dir + QStringLiteral("none.bin")));
        EXPECT_FALSE(r.finder.deletePairs(DeleteMode::All).ran);
        // Gives no result to check, so its refusal shows only in the number of pairs left at the
        // end.
        r.finder.removePairs({0});
    };
    Dialogs::queueAnswer(coffrel::vbYes);
    const DeleteSummary s = r.finder.deletePairs(DeleteMode::All);
    EXPECT_GT(tried, 0);
    // Exactly one Yes was queued and the outer delete took it. An inner delete that got as far as
    // its question would have been competing for the same answer.
    EXPECT_EQ(Dialogs::pendingAnswers(), 0);
    // Only the delete's own pair left the list; the removal asked for meanwhile was refused.
    EXPECT_EQ(s.deleted, 1);
    // Two pairs before, one deleted. Had the removal gone through as well, none would be left.
    EXPECT_EQ(int(r.finder.pairs().size()), pairs - 1);
    EXPECT_TRUE(Rig::has(r.a.path, 3));
}

// The library holds 310 + 2 = 312 rows. The expected percentages fit a report at every 100 rows,
// rounded down: 100 of 312 is 32%, 200 is 64% and 300 is 96%. Another number of rows here means
// other texts below.
TEST(DuplicateSearch, ARowWithoutCrcCountsAsCrc0AndEveryStepTellsItsProgress)
{
    install();
    TestLibrary lib(QStringLiteral("dup-progress"));
    lib.add(2, 1, QStringLiteral("多"), true);
    // 310 rows of distinct content, two of them stored without a CRC but with the same bytes.
    for (qint32 id = 3; id < 313; ++id)
        lib.add(id, 2, QStringLiteral("条%1").arg(id), false, QByteArray::number(id * 7919), QStringLiteral("txt"));
    lib.add(313, 2, QStringLiteral("无校验一"), false, QByteArray("no crc"), QStringLiteral("txt"));
    lib.add(314, 2, QStringLiteral("无校验二"), false, QByteArray("no crc"), QStringLiteral("txt"));
    // NULL is written by SQL after the rows are stored. Both rows are then read as CRC 0, and
    // having the same size and bytes they must form the only pair.
    ASSERT_TRUE(lib.book.myDB()->execute(QStringLiteral("UPDATE [") + lib.book.myNRTabName() +
                                         QStringLiteral("] SET crc = NULL WHERE id >= 313")));
    lib.book.closeDB();
    DuplicateFinder f;
    f.unlockLibrary = [](ctreebook*) { return true; };
    QStringList said;
    f.status = [&](const QString& t, int) { said << t; };
    f.setLibraries({lib.path});
    ASSERT_TRUE(f.search());
    ASSERT_EQ(f.pairs().size(), 1);
    EXPECT_EQ(f.pairs()[0].left.id, 313);
    EXPECT_EQ(f.pairs()[0].right.id, 314);
    EXPECT_EQ(f.pairs()[0].left.crc, 0);
    // 312 rows: read and merged 312, grouped in 311 groups over the same 312 rows.
    for (const char* text : {"正在读入数据 ......已完成 32%。", "正在读入数据 ......已完成 96%。",
                             "正在重排数据 ......已完成 64%。", "正在转换数据 ......已完成 96%。"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(text))) << text << "\n" << said.join(QLatin1Char('\n')).toStdString();
}

TEST(DuplicateWindow, ADoubleClickPreviewsEachSideOnceAndASingleClickNone)
{
    Rig r;
    TestLibrary c(QStringLiteral("dup-dbl-media")), d(QStringLiteral("dup-dbl-media2"));
    // The pattern written over the fill makes the bytes vary. Both libraries get the same movie,
    // so the search gives exactly one pair, with the first library's a.mp4 on the left.
    QByteArray movie(6000, 'm');
    for (int i = 0; i < movie.size(); ++i)
        movie[i] = char(i * 3);
    const QString f1 = c.writeFile(QStringLiteral("a.mp4"), movie), f2 = d.writeFile(QStringLiteral("b.mp4"), movie);
    ASSERT_GT(c.book.insertAMediaFile(1, f1), 0);
    ASSERT_GT(d.book.insertAMediaFile(1, f2), 0);
    c.book.closeDB();
    d.book.closeDB();
    QStringList opened;
    // The hook is shared by the whole process, and the replacement refers to a local of this test.
    // It has to be put back before the test ends.
    auto keep = coffrel::libraryHooks().openFile;
    coffrel::libraryHooks().openFile = [&](const QString& file) {
        opened << QFileInfo(file).fileName();
        return true;
    };
    // A style under which a single click activates a row, as some desktops set it.
    struct SingleClick : QProxyStyle {
        int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override
        {
            return h == SH_ItemView_ActivateItemOnSingleClick ? 1 : QProxyStyle::styleHint(h, o, w, r);
        }
    };
    auto* w = new Form处理相同内容;
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    w->finder().setLibraries({c.path, d.path});
    // The finder's list and the window's list box are filled separately here, so they must be
    // given the same paths in the same order.
    w->List1->addItems(w->finder().libraries());
    w->resize(900, 700);
    w->show();
    w->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(w->lvw2->topLevelItemCount(), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Gives a point in viewport coordinates, which is why the clicks go to the viewport and not to
    // the tree. The rows must be laid out first, so it is used only after the window is exposed.
    const auto centreOf = [](QTreeWidget* t) { return t->visualItemRect(t->topLevelItem(0)).center(); };

    // A real double click on the right row (press, release, then the second press that the system reports as
    // the double click): the right side, then the left, each once.
    QTest::mouseClick(w->lvw2->viewport(), Qt::LeftButton, {}, centreOf(w->lvw2));
    QTest::mouseDClick(w->lvw2->viewport(), Qt::LeftButton, {}, centreOf(w->lvw2));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("b.mp4"), QStringLiteral("a.mp4")}));
    EXPECT_EQ(w->lvw1->topLevelItem(0)->data(0, Qt::UserRole).toString(), QStringLiteral("1k"));
    // Enter released in the left list: the left side first.
    opened.clear();
    w->lvw1->setFocus();
    w->lvw1->setCurrentItem(w->lvw1->topLevelItem(0));
    QTest::keyClick(w->lvw1, Qt::Key_Return);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    // Single clicks preview nothing, also where a single click activates.
    opened.clear();
    // setStyle does not take ownership. The style therefore has to outlive the list that uses it
    // and is deleted after the window.
    auto* style = new SingleClick;
    w->lvw1->setStyle(style);
    QTest::mouseClick(w->lvw1->viewport(), Qt::LeftButton, {}, centreOf(w->lvw1));
    QTest::mouseClick(w->lvw2->viewport(), Qt::LeftButton, {}, centreOf(w->lvw2));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();
    // Enter in empty lists does nothing.
    w->lvw1->clear();
    w->lvw2->clear();
    QTest::keyClick(w->lvw2, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    coffrel::libraryHooks().openFile = keep;
    // The result was never saved, so closing asks. The window is deleted by hand afterwards, which
    // relies on it not deleting itself when closed.
    Dialogs::queueAnswer(coffrel::vbNo);
    w->close();
    delete w;
    delete style;
}

// Each picture is one plain colour, so a single pixel tells which one a widget shows: 10 is red,
// 20 green, 30 blue. The test goes from stored settings to widgets, then from menu choices to
// memory, and last through the settings file back to a new window.
TEST(DuplicateWindow, TheRememberedPicturesOfTheWindowAndEachListComeBackWhenItOpensAgain)
{
    install();
    struct Pictures : SkinPictureStore {
        QMap<qint32, QByteArray> pics;
        Pictures()
        {
            const struct {
                qint32 id;
                QRgb colour;
            } made[] = {{10, qRgb(255, 0, 0)}, {20, qRgb(0, 255, 0)}, {30, qRgb(0, 0, 255)}};
            for (const auto& m : made) {
                QImage img(64, 64, QImage::Format_RGB32);
                img.fill(m.colour);
                // Asking the map for the id creates its entry, and the buffer writes the PNG
                // straight into it. The buffer is gone before the next entry is made.
                QBuffer buf(&pics[m.id]);
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "PNG");
            }
        }
        qint32 pictureCount() override { return qint32(pics.size()); }
        // A fixed answer makes the random choice testable: red on the right list after a cancel
        // means that the random picture was used.
        qint32 randomPictureId(const QString&) override { return 10; }
        QByteArray pictureBytes(qint32 id) override { return pics.value(id); }
        QString pictureFormat(qint32 id) override { return pics.contains(id) ? QStringLiteral("png") : QString(); }
    };
    coffrel::setSkinLibrary(std::make_unique<Pictures>());
    cInifile ini(coffrel::test::freshDir(QStringLiteral("dup-skins")) + QStringLiteral("Coffrel.ini"));
    // Only a pointer is handed over, and ini is a local, so it is taken back at the end. The skin
    // library, by contrast, is passed with its ownership.
    coffrel::setIniForShare(&ini);
    const QString name = QStringLiteral("Form处理相同内容");
    // What an earlier run left in the window's settings section.
    const QString section = QStringLiteral("重复处理窗口定位");
    // Three separate keys: formWPID for the window itself, rtWPID for the left list and picWPID
    // for the right one. The left list gets a different picture from the other two so that
    // mixed-up keys show.
    ASSERT_TRUE(ini.write(section, QStringLiteral("formWPID"), QStringLiteral("30")));
    ASSERT_TRUE(ini.write(section, QStringLiteral("rtWPID"), QStringLiteral("20")));
    ASSERT_TRUE(ini.write(section, QStringLiteral("picWPID"), QStringLiteral("30")));
    const auto colourOf = [](const QWidget* list) {
        const QImage img = coffrel::widgetPicture(list);
        // No picture gives an invalid colour, which equals none of the expected ones, so a missing
        // picture fails the check instead of passing by chance.
        return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
    };
    const auto open = [] {
        auto* w = new Form处理相同内容;
        w->resize(900, 700);
        w->show();
        // The width must differ from the one before show(), because resizing to the same size
        // sends no resize event.
        w->resize(920, 700);
        return w;
    };
    Form处理相同内容* w = open();
    EXPECT_EQ(colourOf(w->lvw1), QColor(0, 255, 0));
    EXPECT_EQ(colourOf(w->lvw2), QColor(0, 0, 255));
    EXPECT_EQ(colourOf(w), QColor(0, 0, 255));
    // "结果表1皮肤" is the left list's: its choice goes to the left list and to "rtWPID" only.
    Dialogs::queueAnswer(10);
    w->runMenu(QStringLiteral("menu_结果表1皮肤"));
    EXPECT_EQ(getRtWPID(name), 10);
    EXPECT_EQ(getPicWPID(name), 30);
    EXPECT_EQ(colourOf(w->lvw1), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(w->lvw2), QColor(0, 0, 255));
    // "结果表2皮肤" cancelled: 0 remembered, a random picture drawn.
    Dialogs::queueAnswer(QVariant());
    w->runMenu(QStringLiteral("menu_结果表2皮肤"));
    // The cancel is remembered as 0, while the picture drawn is 10. The random id must not be
    // stored as if the user had chosen it.
    EXPECT_EQ(getPicWPID(name), 0);
    EXPECT_EQ(colourOf(w->lvw2), QColor(255, 0, 0));
    Dialogs::queueAnswer(20);
    w->runMenu(QStringLiteral("menu_结果表2皮肤"));
    w->close();
    delete w;
    // The memory as the settings file gives it back.
    clearWindowMemory();
    // With the memory emptied, the new window can know the choices only from the settings file: 10
    // for the left list and 20 for the right one, both made by menu and not among the values
    // written at the start.
    w = open();
    EXPECT_EQ(getRtWPID(name), 10);
    EXPECT_EQ(colourOf(w->lvw1), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(w->lvw2), QColor(0, 255, 0));
    w->close();
    delete w;
    coffrel::setSkinLibrary(nullptr);
    clearWindowMemory();
    coffrel::setIniForShare(nullptr);
}

TEST(DuplicateWindow, AnArrowMovesTheMarkWithTheTextAndARefusedPasswordStopsACacheLoad)
{
    Rig r;
    auto* w = new Form处理相同内容;
    w->List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One line for the whole list, with '*' after each selected entry, so "b* a c d" checks the
    // order and the marks together.
    const auto lines = [&] {
        QStringList out;
        for (int i = 0; i < w->List1->count(); ++i)
            out << w->List1->item(i)->text() + (w->List1->item(i)->isSelected() ? QStringLiteral("*") : QString());
        return out.join(QLatin1Char(' '));
    };
    // Each case starts again from a b c d. With a and b selected, 上移 lifts b over a, and b alone
    // keeps its mark. 移到最前 exchanges places instead of pushing the others down: with b and d
    // selected, b changes with a and then d with b, giving d a c b.
    const struct {
        const char* button;  // the arrow's tool tip
        QList<int> selected;
        const char* after;
    } moves[] = {
        {"上移", {0, 1}, "b* a c d"},
        {"下移", {2, 3}, "a b d c*"},
        {"上移", {2}, "a c* b d"},
        {"移到最前", {1, 3}, "d* a c b"},
        {"移到最后", {0, 1}, "a* d c b*"},
        {"移到最后", {3}, "a b c d*"},
    };
    for (const auto& m : moves) {
        w->List1->clear();
        w->List1->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        for (int i : m.selected)
            w->List1->item(i)->setSelected(true);
        // The arrow buttons are found by their tool tips, so a changed tip text stops the test at
        // the ASSERT below.
        QPushButton* b = nullptr;
        for (QPushButton* c : w->findChildren<QPushButton*>())
            if (c->toolTip() == QString::fromUtf8(m.button))
                b = c;
        ASSERT_NE(b, nullptr) << m.button;
        b->click();
        EXPECT_EQ(lines(), QString::fromLatin1(m.after)) << m.button << " " << m.selected.size();
    }

    // A cache whose second library's password is refused at the load: no result, the cache's libraries
    // listed, the password's refusal told.
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    w->finder().setLibraries({r.a.path, r.b.path});
    w->List1->clear();
    w->List1->addItems(w->finder().libraries());
    w->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(w->lvw2->topLevelItemCount(), 2);
    const QString file = r.a.dir + QStringLiteral("refused.bin");
    // Written while both passwords are still accepted. The refusal is put in place only
    // afterwards, so it meets the load and not the search.
    ASSERT_TRUE(w->finder().writeCache(file));
    w->finder().unlockLibrary = [&](ctreebook* b) { return b->myDBName() != r.b.path; };
    // Emptied so that the two entries counted after the load can only have come from the cache.
    w->List1->clear();
    // This answer goes to the menu's question for a file, so it is a path and not a button.
    Dialogs::queueAnswer(file);
    w->runMenu(QStringLiteral("menu_载入缓存数据"));
    EXPECT_EQ(w->lvw1->topLevelItemCount(), 0);
    EXPECT_EQ(w->lvw2->topLevelItemCount(), 0);
    EXPECT_TRUE(w->finder().pairs().isEmpty());
    EXPECT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->panelText(1), QStringLiteral("口令不正确或操作取消!"));
    // Even the first library, whose password was accepted, is not left open. This is stricter than
    // a search, where a refused library drops out and the others go on.
    EXPECT_EQ(w->finder().book(1), nullptr);
    w->close();
    delete w;
}

// A cache saved without a result names its libraries: loading it replaces the list and then says that no
// result could be read.
TEST(DuplicateWindow, ACacheWithoutAResultReplacesTheListAndSaysSo)
{
    Rig r;
    const QString file = r.a.dir + QStringLiteral("noresult.bin");
    {
        // No search has run in this finder, so the cache holds a list of libraries and nothing
        // else. Writing it still counts as a success.
        DuplicateFinder saver;
        saver.setCacheKey(kKey);
        saver.setLibraries({r.a.path});
        ASSERT_TRUE(saver.writeCache(file));
    }
    auto* w = new Form处理相同内容;
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    // The window starts with the other library, so finding only the first one afterwards proves
    // that the list was replaced and not added to.
    w->finder().setLibraries({r.b.path});
    w->List1->addItems(w->finder().libraries());
    Dialogs::queueAnswer(file);
    w->runMenu(QStringLiteral("menu_载入缓存数据"));
    EXPECT_EQ(w->finder().libraries(), QStringList{r.a.path});
    ASSERT_EQ(w->List1->count(), 1);
    EXPECT_EQ(w->List1->item(0)->text(), r.a.path);
    EXPECT_EQ(w->panelText(1), QStringLiteral("读入缓存数据出错."));
    EXPECT_TRUE(w->finder().pairs().isEmpty());
    EXPECT_EQ(w->lvw2->topLevelItemCount(), 0);
    w->close();
    delete w;
}

// The left entry of a pair is the copy that stays and the right one goes. A Yes covers the whole
// run, but each pair is checked on its own, so one refused pair does not stop the next.
TEST(DuplicateDelete, AsksFirstAndDeletesOnlyWhatStillMatchesByIdCrcSizeAndBytes)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    Dialogs::queueAnswer(coffrel::vbNo);
    DeleteSummary s = r.finder.deletePairs(DeleteMode::All);
    EXPECT_FALSE(s.ran);
    EXPECT_TRUE(Rig::has(r.b.path, 3));
    // After a No the list must be untouched too, since the second run below works on the same two
    // pairs.
    ASSERT_EQ(r.finder.pairs().size(), 2);

    Dialogs::queueAnswer(coffrel::vbYes);
    s = r.finder.deletePairs(DeleteMode::All);
    EXPECT_TRUE(s.ran);
    EXPECT_EQ(s.deleted, 1);
    EXPECT_EQ(s.refused, 1);  // the look-alike's bytes differ
    EXPECT_EQ(s.left, 1);
    EXPECT_FALSE(Rig::has(r.b.path, 3));
    EXPECT_TRUE(Rig::has(r.b.path, 4));
    EXPECT_TRUE(Rig::has(r.a.path, 3));
    // A refused pair stays in the list, and only the deleted one leaves it.
    EXPECT_EQ(r.pairTexts(), QStringList{QStringLiteral("1:4=2:4")});
}

// The finder's rows date from the search, and the files are changed behind its back. A delete
// therefore has to compare with what is stored now, for both the duplicate and the copy to be
// kept.
TEST(DuplicateDelete, AStaleRowOrAMissingKeptCopyIsRefused)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    // After the search: the duplicate's content changes and the kept copy of the other pair goes.
    {
        ctreebook c;
        ASSERT_TRUE(c.openDB(r.b.path));
        // The list still has the CRC and size of "same text" for this entry, which its content no
        // longer matches.
        ASSERT_TRUE(c.putNR(3, QByteArray("changed since")));
    }
    {
        ctreebook c;
        ASSERT_TRUE(c.openDB(r.a.path));
        // Removes the left side of the second pair. Deleting its right side would now take away an
        // entry with no other copy left to stand for it.
        ASSERT_TRUE(c.deleteNRRecWithBT(4));
    }
    {
        // No longer the look-alike either.
        ctreebook c;
        ASSERT_TRUE(c.openDB(r.b.path));
        ASSERT_TRUE(c.myDB()->execute(QStringLiteral("UPDATE [") + c.myNRTabName() +
                                          QStringLiteral("] SET crc = ?1 WHERE id = 4"),
                                      {getCRC32(QByteArray("OTHER BYTES"))}));
    }
    Dialogs::queueAnswer(coffrel::vbYes);
    // The changes do not cancel the run as a whole: both pairs are tried and both are counted as
    // refused.
    const DeleteSummary s = r.finder.deletePairs(DeleteMode::SameSize);
    EXPECT_EQ(s.deleted, 0);
    EXPECT_EQ(s.refused, 2);
    EXPECT_TRUE(Rig::has(r.b.path, 3));
    EXPECT_TRUE(Rig::has(r.b.path, 4));
}

// Entry 4 passes each of these modes by its data, but its bytes never match, so what is deleted
// depends on entry 3 alone.
TEST(DuplicateDelete, ModesCompareSizeTitleAndFormatWithCase)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    ASSERT_FALSE(r.finder.pairs().isEmpty());
    // Changes only the row in the finder's list, not the library. The left side still says "txt",
    // so the two modes that compare the format must see a difference in case as a difference.
    for (RowPair& p : r.finder.pairs())
        if (p.right.id == 3)
            p.right.gs = QStringLiteral("TXT");
    // The order matters: the one case that deletes comes last, since it takes entry 3's pair out
    // of the list that the others need. With library 1 nothing is chosen because both duplicates
    // lie in library 2.
    const struct {
        DeleteMode mode;
        int libNo;
        bool deletes;
    } cases[] = {
        {DeleteMode::SameSizeFormat, 0, false},
        {DeleteMode::SameSizeTitleFormat, 0, false},
        {DeleteMode::SameSizeTitle, 1, false},  // only duplicates in library 1: none
        {DeleteMode::SameSizeTitle, 2, true},
    };
    for (const auto& c : cases) {
        // A case that selects no pair may never ask, and its Yes would then be left over for the
        // next one.
        Dialogs::clearAnswers();
        Dialogs::queueAnswer(coffrel::vbYes);
        const int before = int(r.finder.pairs().size());
        const DeleteSummary s = r.finder.deletePairs(c.mode, {}, -1, c.libNo);
        EXPECT_EQ(s.deleted > 0 && int(r.finder.pairs().size()) < before, c.deletes) << int(c.mode);
    }
    EXPECT_FALSE(Rig::has(r.b.path, 3));
}

TEST(DuplicateDelete, TheParentDeleteRefusesTheRootAndTheKeptCopysCategory)
{
    Rig r;
    // A third library holding one copy directly under the root, and one copy beside the kept one.
    TestLibrary c(QStringLiteral("dup-c"));
    c.add(2, 1, QStringLiteral("同类"), true);
    c.add(3, 2, QStringLiteral("原"), false, QByteArray("twin"), QStringLiteral("txt"));
    c.add(4, 2, QStringLiteral("副"), false, QByteArray("twin"), QStringLiteral("txt"));
    c.add(5, 1, QStringLiteral("根下"), false, QByteArray("same text"), QStringLiteral("txt"));
    c.add(6, 1, QStringLiteral("别类"), true);
    c.add(7, 6, QStringLiteral("另"), false, QByteArray("other bytes"), QStringLiteral("txt"));
    c.book.closeDB();
    // Replaces the Rig's second library, so c is now number 2 in the texts below.
    r.finder.setLibraries({r.a.path, c.path});
    ASSERT_TRUE(r.finder.search());
    const QStringList pairs = r.pairTexts();
    // indexOf gives -1 for a missing pair, and the ASSERTs below stop that value from being passed
    // on as an index.
    const int underRoot = int(pairs.indexOf(QStringLiteral("1:3=2:5")));
    const int beside = int(pairs.indexOf(QStringLiteral("2:3=2:4")));
    const int other = int(pairs.indexOf(QStringLiteral("1:4=2:7")));
    ASSERT_GE(underRoot, 0) << pairs.join(QLatin1Char(' ')).toStdString();
    ASSERT_GE(beside, 0);
    ASSERT_GE(other, 0);
    // Entry 5 lies directly under the root, so its parent is the root itself. Entries 3 and 4
    // share category 2, and deleting that would take the kept copy along. No answer is queued,
    // since both must be refused before any question. The list stays unchanged, so the index in
    // `other` remains valid.
    for (int refused : {underRoot, beside}) {
        const DeleteSummary s = r.finder.deletePairs(DeleteMode::Parent, {}, refused);
        EXPECT_FALSE(s.ran);
        EXPECT_TRUE(r.panes[0].startsWith(QStringLiteral("删除失败：")));
    }
    EXPECT_TRUE(Rig::has(c.path, 5));
    EXPECT_TRUE(Rig::has(c.path, 3));
    Dialogs::queueAnswer(coffrel::vbYes);
    const DeleteSummary s = r.finder.deletePairs(DeleteMode::Parent, {}, other);
    // Category 6 goes together with its entry 7, and the count is 1. Category 2 of the same
    // library stays.
    EXPECT_EQ(s.deleted, 1);
    EXPECT_FALSE(Rig::has(c.path, 6));
    EXPECT_FALSE(Rig::has(c.path, 7));
    EXPECT_TRUE(Rig::has(c.path, 2));
}

// The entry is what makes the outside file readable again. If it went first, the user would be
// left with a file that no longer holds the plain movie.
TEST(DuplicateDelete, AMediumKeptOutsideIsWrittenBackBeforeItsEntryGoes)
{
    Rig r;
    TestLibrary c(QStringLiteral("dup-media")), d(QStringLiteral("dup-media2"));
    QByteArray movie(6000, 'm');
    for (int i = 0; i < movie.size(); ++i)
        movie[i] = char(i * 7);
    const QString f1 = c.writeFile(QStringLiteral("a.mp4"), movie), f2 = d.writeFile(QStringLiteral("b.mp4"), movie);
    ASSERT_GT(c.book.insertAMediaFile(1, f1), 0);
    // The first library's medium is the kept one, so the id remembered is that of the second,
    // which is to be deleted.
    const qint32 id = d.book.insertAMediaFile(1, f2);
    ASSERT_GT(id, 0);
    {
        QFile f(f2);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Proves that storing the medium changed the file on disk. Without this, the comparison at
        // the end would pass even if nothing were written back.
        ASSERT_NE(f.readAll(), movie);  // kept locked
    }
    c.book.closeDB();
    d.book.closeDB();
    r.finder.setLibraries({c.path, d.path});
    ASSERT_TRUE(r.finder.search());
    ASSERT_EQ(r.finder.pairs().size(), 1);
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_EQ(r.finder.deletePairs(DeleteMode::All).deleted, 1);
    EXPECT_FALSE(Rig::has(d.path, id));
    QFile f(f2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), movie);
}

TEST(DuplicateCache, RoundTripsWithoutClearTextAndRefusesACutOrForeignFile)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    const QStringList before = r.pairTexts();
    // Takes one pair off the list before saving. The loaded cache must still have both pairs, so
    // what is saved is the search's result and not the shortened list.
    r.finder.removePairs({0});
    const QString file = r.a.dir + QStringLiteral("datacompare.bin");
    ASSERT_TRUE(r.finder.writeCache(file));
    EXPECT_FALSE(r.finder.resultUnsaved());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // Looks for a library's file name and for an entry's title as they would stand in an
    // unencrypted file.
    EXPECT_FALSE(bytes.contains(QFileInfo(r.a.path).fileName().toUtf8()));
    EXPECT_FALSE(bytes.contains(QStringLiteral("甲").toUtf8()));

    DuplicateFinder other;
    other.setCacheKey(kKey);
    // Loading opens the libraries again, so the reading finder needs its own unlock callback as
    // well as the key.
    other.unlockLibrary = [](ctreebook*) { return true; };
    ASSERT_TRUE(other.readCache(file));
    // The search's arrangement comes back, titles read again.
    EXPECT_EQ(other.libraries(), r.finder.libraries());
    ASSERT_EQ(other.pairs().size(), before.size());
    QStringList titles, wantTitles{QStringLiteral("甲"), QStringLiteral("乙")};
    for (const RowPair& p : other.pairs())
        titles << p.right.bt;
    titles.sort();
    wantTitles.sort();
    EXPECT_EQ(titles, wantTitles);

    // Two damaged files, one wrong key and one empty file. The finder has a list of its own before
    // the load, and a refused file must leave it as it was, unlike a readable cache without a
    // result, which replaces it.
    const struct {
        const char* what;
        QByteArray content;
        QByteArray key;
    } refused[] = {
        {"cut", bytes.left(bytes.size() - 3), kKey},
        {"changed", flipped(bytes, bytes.size() - 5), kKey},
        {"other key", bytes, QByteArray(32, 'x')},
        {"empty", QByteArray(), kKey},
    };
    for (const auto& c : refused) {
        const QString bad = r.a.dir + QStringLiteral("bad.bin");
        QFile w(bad);
        // The same file name serves all the cases, so the previous content has to be cut off
        // first.
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(c.content);
        w.close();
        DuplicateFinder x;
        x.setCacheKey(c.key);
        x.unlockLibrary = [](ctreebook*) { return true; };
        x.setLibraries({r.a.path});
        EXPECT_FALSE(x.readCache(bad)) << c.what;
        EXPECT_EQ(x.libraries(), QStringList{r.a.path}) << c.what;
    }
}

TEST(DuplicateCache, RowsOfALibraryReplacedSinceAreDropped)
{
    Rig r;
    ASSERT_TRUE(r.finder.search());
    const QString file = r.a.dir + QStringLiteral("datacompare.bin");
    ASSERT_TRUE(r.finder.writeCache(file));
    // The finder still has the libraries open from the search and must let go of them before the
    // file is replaced.
    r.finder.closeBooks();
    // Another library under the second one's name.
    const QString path = r.b.path;
    QFile::remove(path);
    {
        ctreebook maker;
        ASSERT_TRUE(maker.createBookMDB(path));
    }
    {
        // Sets the property to a fixed day long past, so its value cannot happen to equal one
        // given to a library made during this test.
        ctreebook c;
        ASSERT_TRUE(c.openDB(path));
        c.myDB()->setProperty(c.myTabName(), QStringLiteral("TamselLibDT"), coffrel::dao::PropType::Date,
                              QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)));
    }
    DuplicateFinder other;
    other.setCacheKey(kKey);
    other.unlockLibrary = [](ctreebook*) { return true; };
    // The cache itself is sound, so the load succeeds. Only the rows of the replaced library are
    // left out, and with them both pairs, since each had its right side there.
    ASSERT_TRUE(other.readCache(file));
    EXPECT_TRUE(other.pairs().isEmpty());
    EXPECT_EQ(other.book(2), nullptr);
}

TEST(DuplicateWindow, SearchesSelectsAndDeletesFromItsMenus)
{
    Rig r;
    auto* w = new Form处理相同内容;
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    w->finder().setLibraries({r.a.path, r.b.path});
    w->List1->addItems(w->finder().libraries());
    w->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(w->lvw2->topLevelItemCount(), 2);
    EXPECT_EQ(w->panelText(3), QStringLiteral("共2条."));
    EXPECT_EQ(w->libDeleteMenu->actions().size(), 2);
    // A row previews its entry in the side's own viewer host.
    w->resize(900, 700);
    w->show();
    // The top row is the pair of entry 4 and not of entry 3, as the text checked below shows: the
    // rows are not in the order of their ids.
    w->lvw1->setCurrentItem(w->lvw1->topLevelItem(0));
    w->previewSide(1);
    // The preview is not filled by the time previewSide returns, so the test waits for it instead
    // of checking at once.
    ASSERT_TRUE(coffrel::test::waitUntil([&] { return !w->preview(1).shown().isEmpty(); }));
    ASSERT_NE(w->preview(1).textPane(), nullptr);
    EXPECT_EQ(w->preview(1).textPane()->toPlainText(), QStringLiteral("other bytes"));
    w->runMenu(QStringLiteral("menu_选中大小相同"));
    // Both pairs agree in size, and the selection has to be the same in the two lists. The delete
    // then removes one pair and refuses the look-alike, which is why one row remains.
    EXPECT_EQ(w->lvw2->selectedItems().size(), 2);
    EXPECT_EQ(w->lvw1->selectedItems().size(), 2);
    Dialogs::queueAnswer(coffrel::vbYes);
    w->runMenu(QStringLiteral("menu_删除所选"));
    EXPECT_EQ(w->lvw2->topLevelItemCount(), 1);
    EXPECT_EQ(w->panelText(2), QStringLiteral("共删除1条记录."));
    EXPECT_EQ(w->panelText(3), QStringLiteral("共剩余1条记录."));
    EXPECT_FALSE(Rig::has(r.b.path, 3));
    // Closing with an unsaved result asks; No closes without it.
    Dialogs::queueAnswer(coffrel::vbNo);
    w->close();
    delete w;
}

TEST(DuplicateWindow, ListsAndPreviewsWearTheSettingsLookAndTheCallersIcons)
{
    Rig r;
    // The display settings the window reads when it is made.
    const qint32 keepBack = fileListBackColor, keepTextBack = textBackColor, keepMenu = menuBackColor;
    const FontRecord keepList = systemSettings().fileListFont, keepText = textFont, keepBar = systemSettings().statusBarFont;
    const ViewSettings keepRecord = viewSettings[9];
    fileListBackColor = 0x00E0FFFF;  // BGR: a pale yellow
    // The colours are stored as blue, green, red: 0x000000C0 is a red of C0, and 0x00800000
    // further down is a blue of 80. The QColor checks below list them the other way round.
    systemSettings().fileListFont.colour = 0x000000C0;
    textBackColor = 0x00FFE0E0;
    textFont.colour = 0x00800000;
    menuBackColor = 0x0000FF00;
    viewSettings[9].useWallpaper = 0;
    systemSettings().statusBarFont.name = QStringLiteral("DejaVu Serif");
    systemSettings().statusBarFont.size = 11;
    // The caller's library, with its image lists.
    auto host = std::make_unique<ctreebook>();
    ASSERT_TRUE(host->openDB(r.a.path));
    coffrel::ImageList small(16, 16), large(32, 32);
    // The host is given pointers to these two locals, so it has to be gone before they are.
    // Resetting it further down takes care of that.
    host->views().addImgList(16, &small, QString(), 1);
    host->views().addImgList(32, &large, QString(), 1);
    host->views().setUseImgSize(16);

    auto* w = new Form处理相同内容;
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    w->finder().setLibraries({r.a.path, r.b.path});
    w->List1->addItems(w->finder().libraries());
    w->setCbook(host.get());
    w->resize(900, 700);
    w->show();
    w->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(w->lvw2->topLevelItemCount(), 2);
    for (QTreeWidget* t : {w->lvw1, w->lvw2}) {
        EXPECT_EQ(t->viewport()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE0));
        EXPECT_EQ(t->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
        EXPECT_FALSE(t->topLevelItem(0)->icon(0).isNull()) << "the format icon of the caller's list";
    }
    EXPECT_EQ(w->preview(1).textPane()->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    EXPECT_TRUE(w->menuBar->styleSheet().contains(QStringLiteral("QMenuBar")));
    // A second search over the same libraries must replace the rows; if it added to them, the pane
    // would count more than two.
    w->runMenu(QStringLiteral("menu_开始搜索"));
    EXPECT_EQ(w->panelText(3), QStringLiteral("共2条."));
    QLabel* pane = w->findChild<QLabel*>(QStringLiteral("panel1"));
    ASSERT_NE(pane, nullptr);
    // QFont gives back the family that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(pane->font().family(), QStringLiteral("DejaVu Serif"));

    // The popups in the menu skin as it stands when they pop up: the delete menu over a filled right list,
    // the library list's always.
    const QString before = w->deleteMenu->styleSheet();
    EXPECT_TRUE(before.contains(QStringLiteral("QMenu")));
    // Changed after the window was made, so a menu that took its skin only at creation would still
    // show the old one.
    menuBackColor = 0x00FF0000;
    emit w->lvw2->customContextMenuRequested(QPoint(4, 4));
    EXPECT_TRUE(w->deleteMenu->isVisible());
    EXPECT_NE(w->deleteMenu->styleSheet(), before);
    w->deleteMenu->hide();
    // The library list's menu has not popped up since the change and still has the old skin, so
    // each menu is dressed at its own popup.
    EXPECT_EQ(w->listMenu->styleSheet(), before);
    emit w->List1->customContextMenuRequested(QPoint(4, 4));
    EXPECT_TRUE(w->listMenu->isVisible());
    EXPECT_EQ(w->listMenu->styleSheet(), w->deleteMenu->styleSheet());
    w->listMenu->hide();

    // The caller closed its library object: the lists go on without icons.
    host.reset();
    // Refilling the lists after the host is gone shows that the window does not go on using a
    // pointer to a closed library.
    w->fillLists();
    EXPECT_TRUE(w->lvw1->topLevelItem(0)->icon(0).isNull());
    w->lvw2->clear();
    emit w->lvw2->customContextMenuRequested(QPoint(4, 4));
    // With no row in the right list there is nothing to delete, so the menu does not appear.
    EXPECT_FALSE(w->deleteMenu->isVisible());

    Dialogs::queueAnswer(coffrel::vbNo);
    w->close();
    delete w;
    fileListBackColor = keepBack;
    textBackColor = keepTextBack;
    menuBackColor = keepMenu;
    systemSettings().fileListFont = keepList;
    textFont = keepText;
    systemSettings().statusBarFont = keepBar;
    viewSettings[9] = keepRecord;
}

TEST(DuplicateWindow, AMediumKeptOutsideOpensInTheDesktopsProgramInsteadOfThePreview)
{
    Rig r;
    TestLibrary c(QStringLiteral("dup-view-media")), d(QStringLiteral("dup-view-media2"));
    QByteArray movie(6000, 'm');
    for (int i = 0; i < movie.size(); ++i)
        movie[i] = char(i * 5);
    const QString f1 = c.writeFile(QStringLiteral("a.mp4"), movie), f2 = d.writeFile(QStringLiteral("b.mp4"), movie);
    ASSERT_GT(c.book.insertAMediaFile(1, f1), 0);
    ASSERT_GT(d.book.insertAMediaFile(1, f2), 0);
    c.book.closeDB();
    d.book.closeDB();
    QStringList opened;
    QByteArray seen;
    auto keep = coffrel::libraryHooks().openFile;
    // The file is read inside the hook because what counts is its content at the moment the
    // desktop's program is called.
    coffrel::libraryHooks().openFile = [&](const QString& file) {
        opened << file;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            seen = f.readAll();
        return true;
    };
    auto* w = new Form处理相同内容;
    w->finder().setCacheKey(kKey);
    w->finder().unlockLibrary = [](ctreebook*) { return true; };
    w->finder().setLibraries({c.path, d.path});
    w->List1->addItems(w->finder().libraries());
    w->resize(900, 700);
    w->show();
    w->runMenu(QStringLiteral("menu_开始搜索"));
    ASSERT_EQ(w->lvw2->topLevelItemCount(), 1);
    w->lvw2->setCurrentItem(w->lvw2->topLevelItem(0));
    // Side 2 alone is previewed, so only the second library's file is opened, unlike a double
    // click, which opens both sides.
    w->previewSide(2);
    EXPECT_EQ(opened, QStringList({f2}));
    EXPECT_EQ(seen, movie) << "the desktop gets the file whole";
    EXPECT_TRUE(w->preview(2).shown().isEmpty()) << "the preview is not used";
    coffrel::libraryHooks().openFile = keep;
    Dialogs::queueAnswer(coffrel::vbNo);
    w->close();
    delete w;
}

}  // namespace
