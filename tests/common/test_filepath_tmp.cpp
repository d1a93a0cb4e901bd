/*
 * Checks clsFilePath against a real file system: its per-run temporary folder, its conversion of
 * database values, and its renaming, copying, moving, deleting and naming of files. The
 * temporary-folder cases steer it through TMPDIR, read the result from the globals tmpFolder and
 * appFolder, and hold flock locks to stand in for other running programs. The file cases work in a
 * fresh folder each, and several redirect XDG_DATA_HOME so that trashed files stay inside the test
 * area. Besides the return value, the disk itself is usually read back, because a refused
 * operation must also leave its files alone.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/StoredPath.h"
#include "common/clsFilePath.h"

namespace {

// An ASSERT in a helper returns from the helper only, so the calling case goes on after a failed
// open. WriteOnly truncates, so writing to an existing name replaces its content, and the data
// reaches the disk when f closes at the end.
void writeRaw(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The "<missing>" text keeps a file that cannot be opened apart from an empty one, so a comparison
// fails with a readable reason.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

int modeOf(const QString& p)
{
    // stat follows links, so the mode is that of the target. The mask keeps the nine permission
    // bits, and -1 can never equal a real mode such as 0700.
    struct stat st;
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Holds a lock file the way a running program does.
struct HeldLock {
    explicit HeldLock(const QString& file)
    {
        // flock belongs to the open file description, not to the process. A second open of the
        // same file therefore conflicts with this one even inside the test program, which lets one
        // process play two runs. O_CREAT makes the lock file when it is not there yet.
        fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
    }
    // Closing the descriptor releases the lock but leaves the lock file on disk, just as a program
    // that has ended would.
    ~HeldLock() { ::close(fd); }
    int fd;
};

// Every case gets its own system temporary folder and leaves no per-run folder behind.
class TmpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These variables belong to the whole process, so the old value is kept for TearDown. fp
        // is already constructed at this point, so the cases rely on TMPDIR being read when a
        // method is called.
        oldTmp = qgetenv("TMPDIR");
        sys = coffrel::test::freshDir(QStringLiteral("systmp"));
        // freshDir returns its path with a closing slash. Without it, sys + "/vorn_tmp-" has a
        // single slash and sys can be compared directly with getTmpPath().
        sys.chop(1);
        qputenv("TMPDIR", QFile::encodeName(sys));
        // The global outlives a case, and createTmpFilePath keeps using a folder it has already
        // set up, so a path from an earlier case must not remain here.
        tmpFolder.clear();
    }
    void TearDown() override
    {
        // Clearing comes before TMPDIR is put back, so that the clean-up still sees the
        // environment the folder was made in.
        fp.clearTmpFilePath();
        qputenv("TMPDIR", oldTmp);
    }
    QByteArray oldTmp;
    QString sys;
    clsFilePath fp;
};

// Follows one run through create, a second create and clear. The messages fp signals are
// collected, because a problem during creation would be reported there.
TEST_F(TmpTest, PerRunFolderIsPrivateAndStartsEmpty)
{
    QStringList msgs;
    QObject::connect(&fp, &clsFilePath::showMsg, [&msgs](const QString& m) { msgs << m; });
    fp.createTmpFilePath();
    EXPECT_TRUE(msgs.isEmpty()) << msgs.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(tmpFolder.startsWith(sys + QStringLiteral("/vorn_tmp-"))) << tmpFolder.toStdString();
    ASSERT_TRUE(tmpFolder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(modeOf(tmpFolder), 0700);
    EXPECT_TRUE(QFileInfo(tmpFolder + QStringLiteral("tmp")).isDir());
    EXPECT_TRUE(QFileInfo(tmpFolder + QStringLiteral("tmpfile")).isDir());
    EXPECT_TRUE(QFileInfo(appFolder + QStringLiteral("tmp")).isDir());

    // A second create within the same run keeps the folder name but empties it: left.dat has to
    // vanish while the tmpfile subfolder is there again.
    const QString first = tmpFolder;
    writeRaw(tmpFolder + QStringLiteral("tmp/left.dat"));
    fp.createTmpFilePath();
    EXPECT_EQ(tmpFolder, first);
    EXPECT_FALSE(QFile::exists(tmpFolder + QStringLiteral("tmp/left.dat")));
    EXPECT_TRUE(QFileInfo(tmpFolder + QStringLiteral("tmpfile")).isDir());

    // With no other run holding a lock, clearing removes the per-run folder and also the tmp
    // folder beside the program.
    fp.clearTmpFilePath();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("tmp")));
}

TEST_F(TmpTest, OtherRunsFilesAreNeverWiped)
{
    // A run that ended (its lock no longer held), a running one, a link planted under our name and a
    // folder that is not ours.
    const QString dead = sys + QStringLiteral("/vorn_tmp-dead1"), live = sys + QStringLiteral("/vorn_tmp-live1");
    QDir().mkpath(dead);
    QDir().mkpath(live);
    // The lock file exists but nobody holds a lock on it. It is the held lock, not the presence of
    // the file, that marks a run as alive.
    writeRaw(dead + QStringLiteral("/.lock"), QByteArray());
    writeRaw(dead + QStringLiteral("/old.tmp"));
    writeRaw(live + QStringLiteral("/busy.tmp"));
    // Must be held before createTmpFilePath below, since that call sweeps away the folders of
    // ended runs.
    HeldLock liveLock(live + QStringLiteral("/.lock"));
    const QString outside = coffrel::test::freshDir(QStringLiteral("outside"));
    writeRaw(outside + QStringLiteral("precious.txt"));
    // The link carries the per-run prefix, so the sweep may consider it, but precious.txt behind
    // it has to survive. Following the link while deleting would empty the outside folder.
    ASSERT_TRUE(QFile::link(outside, sys + QStringLiteral("/vorn_tmp-link1")));
    // This name lacks the "-" that follows vorn_tmp in a per-run folder name, so it counts as
    // somebody else's folder and keeps its content.
    QDir().mkpath(sys + QStringLiteral("/vorn_tmp"));
    writeRaw(sys + QStringLiteral("/vorn_tmp/foreign.txt"));

    fp.createTmpFilePath();
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_TRUE(QFile::exists(live + QStringLiteral("/busy.tmp")));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("precious.txt")));
    EXPECT_TRUE(QFile::exists(sys + QStringLiteral("/vorn_tmp/foreign.txt")));

    // A second run on the same program folder keeps appFolder + "tmp" alive at our shut-down.
    const QString shared = appFolder + QStringLiteral("tmp");
    writeRaw(shared + QStringLiteral("/shared.dat"));
    {
        // A held ".run-...lock" in the shared folder announces another user of it. Clearing then
        // removes only this run's own folder and leaves shared.dat in place.
        HeldLock otherRun(shared + QStringLiteral("/.run-vorn_tmp-other.lock"));
        const QString mine = tmpFolder;
        fp.clearTmpFilePath();
        EXPECT_FALSE(QFileInfo::exists(mine));
        EXPECT_TRUE(QFile::exists(shared + QStringLiteral("/shared.dat")));
        EXPECT_TRUE(QFile::exists(live + QStringLiteral("/busy.tmp")));
    }
    // The other lock went with the inner block, although its file is still on disk. A fresh create
    // and clear now makes this the last run, so the shared folder goes too.
    fp.createTmpFilePath();
    fp.clearTmpFilePath();
    EXPECT_FALSE(QFileInfo::exists(shared));
}

TEST_F(TmpTest, FallsBackToTheProgramFolder)
{
    // TMPDIR names a folder that does not exist, so the per-run folder has to be made below
    // appFolder + "tmp" instead, with the same owner-only mode and subfolders.
    qputenv("TMPDIR", QFile::encodeName(sys + QStringLiteral("/missing")));
    fp.createTmpFilePath();
    EXPECT_TRUE(tmpFolder.startsWith(appFolder + QStringLiteral("tmp/vorn_tmp-"))) << tmpFolder.toStdString();
    EXPECT_EQ(modeOf(tmpFolder), 0700);
    EXPECT_TRUE(QFileInfo(tmpFolder + QStringLiteral("tmpfile")).isDir());
}

TEST_F(TmpTest, RotatingAndTitledTemporaryNames)
{
    fp.createTmpFilePath();
    const QString base = tmpFolder + QStringLiteral("tmpfile/");
    // Untitled names take their number from a counter that starts at 4301 for a new fp.
    EXPECT_EQ(fp.tmpFileName(QStringLiteral("txt")), base + QStringLiteral("tmp4301.txt"));
    EXPECT_EQ(fp.tmpFileName(QStringLiteral(" txt ")), base + QStringLiteral("tmp4302.txt"));
    // A title replaces the numbered name and uses up no number: the next untitled call gets 4303,
    // not 4304. An empty extension becomes "dat".
    EXPECT_EQ(fp.tmpFileName(QStringLiteral("doc"), QStringLiteral("abc")), base + QStringLiteral("abc.doc"));
    EXPECT_EQ(fp.tmpFileName(QString()), base + QStringLiteral("tmp4303.dat"));
    // These 97 calls take the numbers 4304 to 4400. With the three before them, 100 numbers are
    // used, so the next call wraps round to 4301 and an old name comes back.
    for (int i = 4; i <= 100; ++i)
        fp.tmpFileName(QStringLiteral("x"));
    EXPECT_EQ(fp.tmpFileName(QStringLiteral("jpg")), base + QStringLiteral("tmp4301.jpg"));
    // An entry title never leads out of the folder.
    EXPECT_EQ(fp.tmpFileName(QStringLiteral("txt"), QStringLiteral("../../x")), base + QStringLiteral(".._.._x.txt"));
    // A run folder removed behind our back is made again, private as before.
    QDir(tmpFolder).removeRecursively();
    EXPECT_TRUE(fp.tmpFileName(QStringLiteral("a")).startsWith(tmpFolder + QStringLiteral("tmpfile/")));
    EXPECT_TRUE(QFileInfo(tmpFolder + QStringLiteral("tmpfile")).isDir());
    // The rebuilt folder must get its restricted mode again and not the default one that the
    // process umask would give.
    EXPECT_EQ(modeOf(tmpFolder), 0700);
}

TEST_F(TmpTest, UniqueFilesInTheSystemFolder)
{
    EXPECT_EQ(fp.getTmpPath(), sys);
    // The returned name is built from a reserved name plus ".txt". Only the name without the
    // extension is reserved, so the returned file does not exist yet, and chopped(4) leads back to
    // the reserved one.
    const QString a = fp.GetTmpFile(QStringLiteral("txt"));
    ASSERT_TRUE(a.startsWith(sys + QStringLiteral("/vorn"))) << a.toStdString();
    ASSERT_TRUE(a.endsWith(QStringLiteral(".txt")));
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(QFileInfo(a.chopped(4)).size(), 0);
    const QString b = fp.GetTempName(QStringLiteral("abc"));
    EXPECT_TRUE(b.startsWith(sys + QStringLiteral("/abc")));
    EXPECT_TRUE(QFile::exists(b));
    // The first file still exists, so asking again with the same prefix has to give another name.
    EXPECT_NE(fp.GetTempName(QStringLiteral("abc")), b);
}

TEST(FilePathValues, DatabaseValuesTable)
{
    // One row per input: the value, the number convTnum must give and the text convTx must give.
    struct Case {
        QVariant v;
        qint32 num;
        QString text;
    };
    // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text that is no number
    // gives 0, and so does 1 << 40, which does not fit 32 bits, though its text form stays whole.
    // True counts as -1, and surrounding blanks are dropped from text.
    const Case cases[] = {
        {QVariant(), 0, QString()},
        {QVariant::fromValue(nullptr), 0, QString()},
        {QVariant(2.5), 2, QStringLiteral("2.5")},
        {QVariant(3.5), 4, QStringLiteral("3.5")},
        {QVariant(QStringLiteral("12")), 12, QStringLiteral("12")},
        {QVariant(QStringLiteral("  x  ")), 0, QStringLiteral("x")},
        {QVariant(qint64(1) << 40), 0, QStringLiteral("1099511627776")},
        {QVariant(true), -1, QStringLiteral("true")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clsFilePath::convTnum(c.v), c.num) << c.v.toString().toStdString();
        EXPECT_EQ(clsFilePath::convTx(c.v), c.text);
    }
}

// Gives each case its own folder. dir ends with a slash, so file names are appended to it
// directly.
class FileOps : public ::testing::Test {
protected:
    void SetUp() override { dir = coffrel::test::freshDir(QStringLiteral("ops")); }
    QString dir;
    clsFilePath fp;
};

TEST_F(FileOps, RenamesAndMovesNeverOverwriteSilently)
{
    writeRaw(dir + QStringLiteral("a.txt"), "A");
    writeRaw(dir + QStringLiteral("b.txt"), "B");
    // A file rename replaces the target in one step.
    EXPECT_TRUE(fp.renameFile(dir + QStringLiteral("a.txt"), dir + QStringLiteral("b.txt")));
    EXPECT_EQ(readAll(dir + QStringLiteral("b.txt")), QByteArray("A"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("a.txt")));
    // Renaming a file to its own name succeeds and must not lose the content, which a "remove the
    // target first" step would do.
    EXPECT_TRUE(fp.renameFile(dir + QStringLiteral("b.txt"), dir + QStringLiteral("b.txt")));
    EXPECT_EQ(readAll(dir + QStringLiteral("b.txt")), QByteArray("A"));
    EXPECT_FALSE(fp.renameFile(dir + QStringLiteral("none"), dir + QStringLiteral("c.txt")));

    // Folder renames and moves into a folder fail over an existing name and keep both.
    QDir().mkpath(dir + QStringLiteral("d1"));
    QDir().mkpath(dir + QStringLiteral("d2"));
    writeRaw(dir + QStringLiteral("d1/f"), "1");
    // d2 is empty, and the system's own rename would replace an empty folder without complaint.
    // The refusal therefore depends on renamePath looking for the target first.
    EXPECT_FALSE(fp.renamePath(dir + QStringLiteral("d1"), dir + QStringLiteral("d2")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("d1/f")));
    // A closing slash on the new name is accepted and does not mean "move into that folder".
    EXPECT_TRUE(fp.renamePath(dir + QStringLiteral("d1"), dir + QStringLiteral("d3/")));
    EXPECT_EQ(readAll(dir + QStringLiteral("d3/f")), QByteArray("1"));

    writeRaw(dir + QStringLiteral("d2/b.txt"), "old");
    writeRaw(dir + QStringLiteral("x.log"), "log");
    // The second argument is the folder, and the file keeps its name, so the clash is with
    // d2/b.txt.
    EXPECT_FALSE(fp.moveFileToPath(dir + QStringLiteral("b.txt"), dir + QStringLiteral("d2")));
    EXPECT_EQ(readAll(dir + QStringLiteral("d2/b.txt")), QByteArray("old"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("b.txt")));
    EXPECT_TRUE(fp.moveFileToPath(dir + QStringLiteral("x.log"), dir + QStringLiteral("d2")));
    EXPECT_EQ(readAll(dir + QStringLiteral("d2/x.log")), QByteArray("log"));
}

TEST_F(FileOps, CopiesIntoFoldersAndReplacesOnlyWhenAsked)
{
    writeRaw(dir + QStringLiteral("x.txt"), "new");
    QDir().mkpath(dir + QStringLiteral("into"));
    // When the target is an existing folder, the copy goes inside it under the source's name.
    EXPECT_TRUE(fp.copyFile(dir + QStringLiteral("x.txt"), dir + QStringLiteral("into"), false));
    EXPECT_EQ(readAll(dir + QStringLiteral("into/x.txt")), QByteArray("new"));
    writeRaw(dir + QStringLiteral("y.txt"), "old");
    EXPECT_FALSE(fp.copyFile(dir + QStringLiteral("x.txt"), dir + QStringLiteral("y.txt"), false));
    EXPECT_EQ(readAll(dir + QStringLiteral("y.txt")), QByteArray("old"));
    EXPECT_TRUE(fp.copyFile(dir + QStringLiteral("x.txt"), dir + QStringLiteral("y.txt"), true));
    EXPECT_EQ(readAll(dir + QStringLiteral("y.txt")), QByteArray("new"));
    // Copying a file onto itself must leave it whole. Opening the target for writing first would
    // truncate the source before it was read.
    EXPECT_TRUE(fp.copyFile(dir + QStringLiteral("x.txt"), dir + QStringLiteral("x.txt"), true));
    EXPECT_EQ(readAll(dir + QStringLiteral("x.txt")), QByteArray("new"));

    QDir().mkpath(dir + QStringLiteral("tree/sub"));
    writeRaw(dir + QStringLiteral("tree/sub/z"), "z");
    // The folder itself is copied, not just its content, so the result is into/tree. That is why
    // the second call without replacing fails and the third, with it, succeeds.
    EXPECT_TRUE(fp.copyPath(dir + QStringLiteral("tree"), dir + QStringLiteral("into"), false));
    EXPECT_EQ(readAll(dir + QStringLiteral("into/tree/sub/z")), QByteArray("z"));
    EXPECT_FALSE(fp.copyPath(dir + QStringLiteral("tree"), dir + QStringLiteral("into"), false));
    EXPECT_TRUE(fp.copyPath(dir + QStringLiteral("tree"), dir + QStringLiteral("into"), true));
    // A copy into its own subfolder is refused even with replacing allowed, since the copy would
    // otherwise keep finding its own output.
    EXPECT_FALSE(fp.copyPath(dir + QStringLiteral("tree"), dir + QStringLiteral("tree/sub"), true));
}

TEST_F(FileOps, DeletingKeepsReadOnlyFilesAndNeverFollowsLinks)
{
    EXPECT_FALSE(fp.deletePath(dir + QStringLiteral("missing"), true));
    QDir().mkpath(dir + QStringLiteral("p/q"));
    writeRaw(dir + QStringLiteral("p/q/ro.txt"));
    // On Linux, removing a file depends on the rights of its folder, not on its own mode. Keeping
    // a read-only file is thus a decision of deletePath, and the second argument overrides it.
    QFile::setPermissions(dir + QStringLiteral("p/q/ro.txt"), QFileDevice::ReadOwner);
    const QString outside = coffrel::test::freshDir(QStringLiteral("outside"));
    writeRaw(outside + QStringLiteral("keep.txt"));
    ASSERT_TRUE(QFile::link(outside, dir + QStringLiteral("p/link")));
    EXPECT_FALSE(fp.deletePath(dir + QStringLiteral("p"), false));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("p/q/ro.txt")));
    // The link inside p is removed as a link, so keep.txt in the folder it points to stays. A
    // closing slash on the path is accepted.
    EXPECT_TRUE(fp.deletePath(dir + QStringLiteral("p/"), true));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("p")));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("keep.txt")));

    // The parent comes back without a closing slash. The root has no parent and a path that does
    // not exist gives none either, so both yield the empty text.
    EXPECT_EQ(fp.parentPath(outside), coffrel::test::home().chopped(1));
    EXPECT_EQ(fp.parentPath(QStringLiteral("/")), QString());
    EXPECT_EQ(fp.parentPath(dir + QStringLiteral("missing")), QString());
}

TEST_F(FileOps, DeleteGoesToTheTrashUnlessForced)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString data = coffrel::test::freshDir(QStringLiteral("xdg"));
    // The desktop trash of the home folder lives under this variable's folder, so the test looks
    // for Trash/files there and the user's own trash is left alone.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    writeRaw(dir + QStringLiteral("t.txt"));
    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("t.txt"), false));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("t.txt")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("Trash/files/t.txt")));
    EXPECT_FALSE(fp.delFile(dir + QStringLiteral("t.txt"), false));

    writeRaw(dir + QStringLiteral("a.log"));
    writeRaw(dir + QStringLiteral("b.log"));
    writeRaw(dir + QStringLiteral("c.txt"));
    // The list is built once before the loop starts, so deleting the files does not disturb the
    // iteration.
    for (const QString& f : coffrel::fileops::filesMatching(dir + QStringLiteral("*.log")))
        EXPECT_TRUE(fp.delFile(f, true));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("c.txt")});
    qputenv("XDG_DATA_HOME", oldData);
}

// "*", "?" and "[" are characters of a Linux file name: each operation touches the one file named, and only
// filesMatching reads a pattern.
TEST_F(FileOps, ANameIsNeverAPattern)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(coffrel::test::freshDir(QStringLiteral("xdg-names"))));
    // Names that look like patterns stand beside names those patterns would match: "a?.txt" beside
    // "ab.txt", "[a].txt" beside "a.txt", "*.log" beside "x.log". An operation that expanded its
    // argument would take the neighbour as well.
    for (const char* n : {"a?.txt", "ab.txt", "*.txt", "c.txt", "[a].txt", "a.txt", "*.log", "x.log"})
        writeRaw(dir + QString::fromLatin1(n), n);
    auto left = [&] { return QDir(dir).entryList(QDir::Files, QDir::Name); };

    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("a?.txt"), true));
    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("*.txt"), false));  // to the trash, alone
    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("[a].txt"), true));
    // Read as a pattern this would match a.txt and c.txt, both still there, so a false result
    // shows that the name was taken literally.
    EXPECT_FALSE(fp.delFile(dir + QStringLiteral("?.txt"), true));   // no file of that name
    EXPECT_EQ(left(), (QStringList{"*.log", "a.txt", "ab.txt", "c.txt", "x.log"}));

    QDir().mkpath(dir + QStringLiteral("into"));
    EXPECT_TRUE(fp.moveFileToPath(dir + QStringLiteral("*.log"), dir + QStringLiteral("into")));
    EXPECT_EQ(QDir(dir + QStringLiteral("into")).entryList(QDir::Files), QStringList{"*.log"});
    EXPECT_FALSE(fp.moveFileToPath(dir + QStringLiteral("?.log"), dir + QStringLiteral("into")));
    // a?.txt was deleted above while ab.txt remains, so a true result could only come from pattern
    // matching.
    EXPECT_FALSE(fp.fileExist(dir + QStringLiteral("a?.txt")));
    EXPECT_FALSE(fp.copyFile(dir + QStringLiteral("?b.txt"), dir + QStringLiteral("into"), false));
    EXPECT_EQ(QDir(dir + QStringLiteral("into")).entryList(QDir::Files), QStringList{"*.log"});

    // A caller that means a pattern names it.
    EXPECT_EQ(coffrel::fileops::filesMatching(dir + QStringLiteral("?b.txt")), QStringList{dir + "ab.txt"});
    EXPECT_EQ(coffrel::fileops::filesMatching(dir + QStringLiteral("*.log")), QStringList{dir + "x.log"});
    // Matching is case-sensitive, as Linux file names are: x.log does not answer to "*.LOG".
    EXPECT_TRUE(coffrel::fileops::filesMatching(dir + QStringLiteral("*.LOG")).isEmpty());
    qputenv("XDG_DATA_HOME", oldData);
}

// "\" is a character of a Linux file name, as a line break or a leading "." are: a name the folder listing gave
// reaches the disk as it stands, its parts read as they are, and only a path from a library's own records is
// read with "\" between its parts (coffrel::storedPath).
TEST_F(FileOps, ABackslashIsACharacterOfAName)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(coffrel::test::freshDir(QStringLiteral("xdg-backslash"))));
    QDir().mkpath(dir + QStringLiteral("a"));
    QDir().mkpath(dir + QStringLiteral("into"));
    // This is the file that "a\b.txt" would reach if the backslash were taken for a separator. Its
    // content is checked again after each row.
    writeRaw(dir + QStringLiteral("a/b.txt"), "neighbour");
    writeRaw(dir + QStringLiteral("keep.txt"), "keep");
    // The file name and the title and extension expected from it.
    struct Case {
        const char* name;
        const char* title;
        const char* ext;
    };
    // The extension is what follows the last dot, and dots left in the title come out as "_":
    // "q\..\..\z.htm" gives the extension "htm" and the title "q\__\__\z". A name without a dot
    // has an empty extension.
    const Case cases[] = {
        {"a\\b.txt", "a\\b", "txt"},
        {"\\", "\\", ""},
        {"q\\..\\..\\z.htm", "q\\__\\__\\z", "htm"},
        {"line\nbreak.txt", "line\nbreak", "txt"},
        {"*.txt", "*", "txt"},
        {"c:\\x.doc", "c:\\x", "doc"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const QString path = dir + name;
        SCOPED_TRACE(c.name);
        writeRaw(path, c.name);
        EXPECT_EQ(fp.GetFileName(path), name);
        EXPECT_EQ(fp.getFilePathName(path), dir);
        EXPECT_EQ(fp.getFileExtName(path), QString::fromLatin1(c.ext));
        EXPECT_EQ(fp.getFileTitleName(path), QString::fromUtf8(c.title));
        EXPECT_EQ(fp.justPath(path), path);
        EXPECT_TRUE(fp.fileExist(path));

        EXPECT_TRUE(fp.copyFile(path, dir + QStringLiteral("into"), false));
        EXPECT_EQ(readAll(dir + QStringLiteral("into/") + name), QByteArray(c.name));
        EXPECT_TRUE(fp.delFile(dir + QStringLiteral("into/") + name, true));
        EXPECT_TRUE(fp.moveFileToPath(path, dir + QStringLiteral("into")));
        EXPECT_EQ(readAll(dir + QStringLiteral("into/") + name), QByteArray(c.name));
        // Moves the file back, because the trash check that follows needs it at its first place.
        EXPECT_TRUE(fp.moveFileToPath(dir + QStringLiteral("into/") + name, dir));

        // To the trash, then for good: the one file goes, its folder and its neighbours stay.
        EXPECT_TRUE(fp.delFile(path, false));
        EXPECT_FALSE(QFileInfo::exists(path));
        // The trash took the file, so it is written again for the permanent delete.
        writeRaw(path, c.name);
        EXPECT_TRUE(fp.delFile(path, true));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(readAll(dir + QStringLiteral("a/b.txt")), QByteArray("neighbour"));
        EXPECT_EQ(readAll(dir + QStringLiteral("keep.txt")), QByteArray("keep"));
    }
    // One folder named "x\y" must appear, not a folder x holding a folder y.
    EXPECT_TRUE(fp.createPath(dir + QStringLiteral("x\\y")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("x\\y")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("x")));
    QStringList none;
    EXPECT_EQ(fp.AllFiles(dir + QStringLiteral("x\\y"), none, false), 0);
    EXPECT_TRUE(fp.deletePath(dir + QStringLiteral("x\\y"), true));
    // Nothing but the starting entries may remain. A stray file here would mean that some step had
    // split a name at its backslash.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"a", "into", "keep.txt"}));

    // A path from a library's records, written on the old system.
    EXPECT_EQ(coffrel::storedPath(QStringLiteral("C:\\书\\第01章.txt")), QStringLiteral("C:/书/第01章.txt"));
    // storedPath has to run before the path is taken apart. After it the title is just the last
    // part, whereas the unconverted "c:\x.doc" in the table keeps "c:\x" as its title.
    EXPECT_EQ(fp.getFileTitleName(coffrel::storedPath(QStringLiteral("C:\\书\\第01章.txt"))), QStringLiteral("第01章"));
    qputenv("XDG_DATA_HOME", oldData);
}

// Where the trash cannot take a file (no home trash can be made, as on a desktop without one; a file system
// without a trash of its own falls back to it), delFile asks before it deletes for good; a No, or nobody to answer,
// keeps the file, and nothing is "trashed" into the current folder.
TEST_F(FileOps, DeleteWithoutATrashAsksFirst)
{
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString oldCwd = QDir::currentPath();
    QDir().mkpath(dir + QStringLiteral("cwd"));
    // The current folder is an empty one of its own, so a file wrongly trashed into it shows up at
    // once. It is process-wide and is put back at the end.
    ASSERT_TRUE(QDir::setCurrent(dir + QStringLiteral("cwd")));
    writeRaw(dir + QStringLiteral("not-a-folder"));
    // A data folder that is a file, and one that is missing.
    for (const QString& data : {dir + QStringLiteral("not-a-folder"), dir + QStringLiteral("missing")}) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        writeRaw(dir + QStringLiteral("t.txt"));
        // Forgets the questions of the previous pass, so that the count of two below covers just
        // the unanswered call and the one answered No.
        coffrel::Dialogs::clearAsked();
        EXPECT_FALSE(fp.delFile(dir + QStringLiteral("t.txt"), false));  // nobody answers: no
        coffrel::Dialogs::queueAnswer(coffrel::vbNo);
        EXPECT_FALSE(fp.delFile(dir + QStringLiteral("t.txt"), false));
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("t.txt")));
        ASSERT_EQ(coffrel::Dialogs::asked().size(), 2);
        EXPECT_TRUE(coffrel::Dialogs::asked().last().text.startsWith(QStringLiteral("无法移到回收站，要永久删除吗？")));
        EXPECT_TRUE(coffrel::Dialogs::asked().last().text.contains(dir + QStringLiteral("t.txt")));
        coffrel::Dialogs::queueAnswer(coffrel::vbYes);
        EXPECT_TRUE(fp.delFile(dir + QStringLiteral("t.txt"), false));
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("t.txt")));
        EXPECT_TRUE(QDir(dir + QStringLiteral("cwd")).isEmpty()) << data.toStdString();
    }
    // XDG_DATA_HOME still names the missing folder here, so this delete has to ask as well. One
    // Yes covers the folder with everything below it.
    QDir().mkpath(dir + QStringLiteral("sub/deeper"));
    writeRaw(dir + QStringLiteral("sub/deeper/f"));
    coffrel::Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("sub"), false));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("sub")));
    EXPECT_FALSE(fp.moveToTrash(dir + QStringLiteral("not-a-folder")));

    // A forced delete asks nothing.
    writeRaw(dir + QStringLiteral("u.txt"));
    coffrel::Dialogs::clearAsked();
    EXPECT_TRUE(fp.delFile(dir + QStringLiteral("u.txt"), true));
    EXPECT_TRUE(coffrel::Dialogs::asked().isEmpty());
    // Queued answers are shared by later cases, so none may be left over.
    coffrel::Dialogs::clearAnswers();
    QDir::setCurrent(oldCwd);
    qputenv("XDG_DATA_HOME", oldData);
}

TEST_F(FileOps, MovesAcrossFileSystems)
{
    struct stat a, b;
    // A rename cannot cross file systems, so the moves below need two different devices to reach
    // the copy-and-delete way. Where /dev/shm is missing or on the same device, the case is
    // skipped.
    if (::stat("/dev/shm", &b) != 0 || ::stat(QFile::encodeName(dir).constData(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    QTemporaryDir other(QStringLiteral("/dev/shm/coffrel-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString far = other.path() + QLatin1Char('/');
    writeRaw(dir + QStringLiteral("f.txt"), "F");
    writeRaw(far + QStringLiteral("g.txt"), "old");
    // moveFile replaces an existing target file, here across devices, and the source is gone
    // afterwards.
    EXPECT_TRUE(fp.moveFile(dir + QStringLiteral("f.txt"), far + QStringLiteral("g.txt")));
    EXPECT_EQ(readAll(far + QStringLiteral("g.txt")), QByteArray("F"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("f.txt")));

    QDir().mkpath(dir + QStringLiteral("tree/sub"));
    writeRaw(dir + QStringLiteral("tree/sub/z"), "z");
    QDir().mkpath(far + QStringLiteral("taken"));
    // A folder move refuses an existing target even when it is empty, and the source tree stays
    // complete.
    EXPECT_FALSE(fp.movePath(dir + QStringLiteral("tree"), far + QStringLiteral("taken")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("tree/sub/z")));
    EXPECT_TRUE(fp.movePath(dir + QStringLiteral("tree"), far + QStringLiteral("tree")));
    EXPECT_EQ(readAll(far + QStringLiteral("tree/sub/z")), QByteArray("z"));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("tree")));
}

TEST_F(FileOps, CreatesPathsAndEmptyFiles)
{
    // Each part of the path is trimmed and empty parts are dropped, so " a //b" becomes a/b.
    EXPECT_TRUE(fp.createPath(dir + QStringLiteral(" a //b")));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("a/b")).isDir());
    writeRaw(dir + QStringLiteral("f"), "keep");
    // The result is true although f is a file and no folder can be made below it. A true result
    // from createPath therefore does not prove that the folder exists.
    EXPECT_TRUE(fp.createPath(dir + QStringLiteral("f/g")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("f/g")));
    // An existing file counts as success and keeps its content.
    EXPECT_TRUE(fp.createFilex(dir + QStringLiteral("f")));
    EXPECT_EQ(readAll(dir + QStringLiteral("f")), QByteArray("keep"));
    EXPECT_TRUE(fp.createNullFile(dir + QStringLiteral("new")));
    EXPECT_EQ(QFileInfo(dir + QStringLiteral("new")).size(), 0);
    // Missing parent folders are not created along the way, so the call fails.
    EXPECT_FALSE(fp.createFilex(dir + QStringLiteral("no/such/folder/x")));
}

}  // namespace
