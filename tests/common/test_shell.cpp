/*
 * Checks clsFilePathShell against real files in a fresh folder for each test: reading and writing
 * shortcuts, copying, moving and deleting with progress, opening files and addresses, and the
 * colour, font and folder dialogs. Shortcut files are built byte by byte in memory, so that they
 * can also be cut short or damaged. Questions to the user go through Dialogs: a test queues the
 * answer before the call that asks, and reads afterwards what was asked. With no answer queued,
 * the question counts as not agreed to. Lists of paths travel in one string, separated by NUL
 * characters.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtEndian>

#include "TestSupport.h"
#include "UrlCatcher.h"
#include "common/Dialogs.h"
#include "common/TextCodec.h"
#include "common/clsFilePathShell.h"

using coffrel::Dialogs;

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper alone: the
// calling test goes on. The bytes reach the disk when f is closed at the end of the scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a Windows shortcut by the published layout: header, optional item list, link info with a local
// base path (code page text), then string data.
struct LnkBuilder {
    QByteArray base = "C:\\Users\\\xd5\xc5\\doc.txt";  // "张" in code page 936
    QString workDir = QStringLiteral("C:\\Users\\张");
    QString relPath;
    bool unicode = true;
    bool withIdList = true;
    bool withLinkInfo = true;

    static void put16(QByteArray& b, quint16 v)
    {
        uchar x[2];
        qToLittleEndian(v, x);
        b.append(reinterpret_cast<char*>(x), 2);
    }
    static void put32(QByteArray& b, quint32 v)
    {
        uchar x[4];
        qToLittleEndian(v, x);
        b.append(reinterpret_cast<char*>(x), 4);
    }
    // The leading count is in characters for UTF-16 text but in bytes for code page text, and no
    // NUL follows. The default working folder has 10 characters: count 10 and 20 bytes as UTF-16,
    // count 11 and 11 bytes in the code page, where the Chinese character takes two.
    void putString(QByteArray& b, const QString& s) const
    {
        put16(b, quint16(unicode ? s.size() : coffrel::toGB(s).size()));
        if (unicode)
            b.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        else
            b.append(coffrel::toGB(s));
    }
    // Appends the parts in the fixed order a reader expects; nothing but the flags tells it which
    // of them are present, so each flag and its part must depend on the same condition.
    QByteArray build() const
    {
        QByteArray b;
        put32(b, 0x4C);
        const uchar clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
        b.append(reinterpret_cast<const char*>(clsid), 16);
        // The default settings give 0x1 + 0x2 + 0x10 + 0x80 = 0x93; the relative path is empty and
        // its bit stays clear.
        quint32 flags = (withIdList ? 0x1 : 0) | (withLinkInfo ? 0x2 : 0) | (relPath.isEmpty() ? 0 : 0x8) |
                        (workDir.isEmpty() ? 0 : 0x10) | (unicode ? 0x80 : 0);
        put32(b, flags);
        // 4 + 16 + 4 = 24 bytes are written so far, so 52 zero bytes fill the header up to 0x4C.
        b.append(QByteArray(0x4C - b.size(), '\0'));
        if (withIdList) {
            // The count leaves out its own two bytes: the list takes 6 bytes in all, which puts
            // the link info at 0x4C + 6.
            put16(b, 4);
            b.append("\x02\x00\x00\x00", 4);
        }
        if (withLinkInfo) {
            // Built apart from b because its offsets count from its own start. With the default
            // base of 19 bytes they are 28 for the volume part, 28 + 17 = 45 for the base path and
            // 45 + 19 + 1 = 65 for the suffix, 66 bytes in total.
            QByteArray li;
            // The seven 32-bit fields written below take exactly these 28 bytes; another field
            // would need a larger header size.
            const quint32 headerSize = 0x1C;
            const quint32 volOff = headerSize;
            // The length is given because the text holds NUL bytes, at the first of which a plain
            // C string would end.
            const QByteArray vol = QByteArray("\x11\0\0\0\3\0\0\0\0\0\0\0\x10\0\0\0\0", 17);
            const quint32 baseOff = volOff + quint32(vol.size());
            const quint32 suffixOff = baseOff + quint32(base.size()) + 1;
            const quint32 total = suffixOff + 1;
            put32(li, total);
            put32(li, headerSize);
            put32(li, 1);
            put32(li, volOff);
            put32(li, baseOff);
            put32(li, 0);
            put32(li, suffixOff);
            li.append(vol);
            li.append(base);
            // This NUL ends the base path; the next one, at suffixOff, is an empty suffix.
            li.append('\0');
            li.append('\0');
            b.append(li);
        }
        // The strings carry no mark of their own, so their order tells them apart: the relative
        // path comes before the working folder.
        if (!relPath.isEmpty())
            putString(b, relPath);
        if (!workDir.isEmpty())
            putString(b, workDir);
        return b;
    }
};

}  // namespace

TEST(ShellLinks, WindowsShortcutGivesTargetAndWorkingFolder)
{
    const QString dir = coffrel::test::freshDir("lnk");
    clsFilePathShell sh;
    LnkBuilder lb;
    writeFile(dir + "a.lnk", lb.build());
    QString wpath;
    // The link text is the target, a NUL and the working folder; getLinkPath splits it again and
    // hands the folder out through wpath.
    const QString link = sh.getPathLink(dir + "a.lnk");
    EXPECT_EQ(sh.getLinkPath(link, wpath), QStringLiteral("C:/Users/张/doc.txt"));
    EXPECT_EQ(wpath, QStringLiteral("C:/Users/张"));

    // Without a working folder the link text ends with its NUL.
    lb.workDir.clear();
    lb.unicode = false;
    writeFile(dir + "b.LNK", lb.build());
    EXPECT_EQ(sh.getPathLink(dir + "b.LNK"), QStringLiteral("C:/Users/张/doc.txt") + QChar(0));
    // Only a relative path: that is the target.
    lb = LnkBuilder();
    // The builder was reset just before, so this file has its working folder and UTF-16 strings
    // again.
    lb.withLinkInfo = false;
    lb.relPath = QStringLiteral("..\\docs\\x.doc");
    writeFile(dir + "c.lnk", lb.build());
    EXPECT_EQ(sh.getLinkPath(sh.getPathLink(dir + "c.lnk"), wpath), QStringLiteral("../docs/x.doc"));

    // Broken shortcuts give nothing: every cut of a good file, a wrong class id, a plain text file.
    const QByteArray good = LnkBuilder().build();
    coffrel::WindowsShortcut sc;
    // A cut file may still parse, but not with the whole working folder, since that string ends
    // the file. The good file has 170 bytes, and cuts of 0 to 168 are tried.
    for (int n = 0; n < good.size() - 1; ++n)
        EXPECT_FALSE(coffrel::parseWindowsShortcut(good.left(n), sc) && sc.workingDir == QStringLiteral("C:/Users/张"))
            << n;
    QByteArray wrong = good;
    // Byte 4 is the first of the class id, right after the four bytes of the header size.
    wrong[4] = 0x7f;
    EXPECT_FALSE(coffrel::parseWindowsShortcut(wrong, sc));
    QByteArray badSize = good;
    // Overwrites the total size of the link info, which follows the 0x4C header bytes and the 6 of
    // the item list. The value is far beyond the end of the file, and -256 if read as a signed
    // number.
    qToLittleEndian<quint32>(0xFFFFFF00u, reinterpret_cast<uchar*>(badSize.data()) + 0x4C + 6);
    EXPECT_FALSE(coffrel::parseWindowsShortcut(badSize, sc));
    writeFile(dir + "d.lnk", "not a shortcut");
    EXPECT_EQ(sh.getPathLink(dir + "d.lnk"), QString());
    EXPECT_EQ(sh.getPathLink(dir + "missing.lnk"), QString());
    EXPECT_EQ(sh.getPathLink(dir + "a.txt"), QString());
}

TEST(ShellLinks, ShortcutsWrittenAndReadBack)
{
    const QString dir = coffrel::test::freshDir("mklink");
    clsFilePathShell sh;
    writeFile(dir + "target.txt", "x");
    // A shortcut is a symbolic link; its working folder cannot be kept.
    ASSERT_TRUE(sh.createPathLink(dir + "t.lnk", "lnk", dir + "target.txt" + QChar(0) + dir));
    EXPECT_TRUE(QFileInfo(dir + "t.lnk").isSymLink());
    // The folder given after the NUL is gone: the text read back ends with the NUL, as for a
    // shortcut without a working folder.
    EXPECT_EQ(sh.getPathLink(dir + "t.lnk"), dir + "target.txt" + QChar(0));
    // Written again over the old one.
    writeFile(dir + "other.txt", "y");
    ASSERT_TRUE(sh.createPathLink(dir + "t.lnk", "link", dir + "other.txt"));
    // Opening the link opens its target, so "y" shows that it now leads to other.txt.
    EXPECT_EQ(readFile(dir + "t.lnk"), QByteArray("y"));

    // The kinds "lnk" and "link" need a file name ending in .lnk; with another ending the call
    // fails and creates nothing.
    EXPECT_FALSE(sh.createPathLink(dir + "x.link", "link", dir + "target.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "x.link"));
    // An unknown kind is answered with true although nothing is written, so true alone does not
    // prove that a shortcut exists.
    EXPECT_TRUE(sh.createPathLink(dir + "x.txt", "txt", "anything"));
    EXPECT_FALSE(QFileInfo::exists(dir + "x.txt"));
    EXPECT_TRUE(sh.createPathLink(dir + "t2.lnk", "LNK", dir + "target.txt"));  // letter case counts
    EXPECT_FALSE(QFileInfo(dir + "t2.lnk").exists());

    ASSERT_TRUE(sh.createPathLink(dir + "site.url", "url", "http://example.com/a?b=1"));
    EXPECT_EQ(sh.getPathLink(dir + "site.url"), QStringLiteral("http://example.com/a?b=1"));
    EXPECT_FALSE(sh.createPathLink(dir + "site.lnk", "url", "http://example.com/"));
    // The line break would let the address add lines of its own to the file, here a section [x],
    // so it is refused.
    EXPECT_FALSE(sh.createPathLink(dir + "evil.url", "url", "http://a/\r\n[x]"));
    // Internet shortcuts written elsewhere: other sections, letter case, code page 936 text.
    writeFile(dir + "w.url", "[DEFAULT]\r\nBASEURL=http://wrong/\r\n[internetshortcut]\r\nurl=http://\xd6\xd0.cn/\r\n");
    EXPECT_EQ(sh.getPathLink(dir + "w.url"), QStringLiteral("http://中.cn/"));
}

TEST(ShellLinks, LinkTextsAndSmallHelpers)
{
    clsFilePathShell sh;
    QString w = "old";
    EXPECT_EQ(sh.getLinkPath(QStringLiteral("/a/b") + QChar(0) + "/a", w), "/a/b");
    EXPECT_EQ(w, "/a");
    // Text without a NUL is all target, and the working folder left from the call before is
    // cleared.
    EXPECT_EQ(sh.getLinkPath("http://x/", w), "http://x/");
    EXPECT_EQ(w, "");
    // The prefix may stand anywhere in the text and in either letter case, but https does not
    // count.
    EXPECT_TRUE(sh.isURL("see HTTP://x"));
    EXPECT_FALSE(sh.isURL("https://x"));
    EXPECT_EQ(sh.getFnameDrivePath("C:\\dir\\f"), "C:\\");
    EXPECT_EQ(sh.toDate(2020, 2, 29), QDate(2020, 2, 29));
    EXPECT_TRUE(sh.toDate(2021, 2, 29).isNull());
}

TEST(ShellFiles, CopyWithProgressNamesAndReplaceQuestion)
{
    const QString dir = coffrel::test::freshDir("copy");
    clsFilePathShell sh;
    QDir().mkpath(dir + "src/sub");
    writeFile(dir + "src/a.txt", "aaaa");
    writeFile(dir + "src/b.jpg", "bb");
    writeFile(dir + "src/sub/c.txt", "c");
    qint64 last = 0, total = 0;
    // Returning true lets the copy go on; the captured variables keep the numbers of the latest
    // call.
    auto progress = [&](qint64 done, qint64 all, const QString&) {
        last = done;
        total = all;
        return true;
    };
    // A folder with its contents, into a new folder.
    ASSERT_TRUE(sh.ShellCopy(dir + "src", dir + "out/", progress));
    EXPECT_EQ(readFile(dir + "out/src/sub/c.txt"), "c");
    // 4 + 2 + 1 = 7 bytes for the three files, subfolder included, and the last call reports them
    // all as done.
    EXPECT_EQ(total, 7);
    EXPECT_EQ(last, 7);
    // A name is one file's name: "a?.txt" copies that file, not "ab.txt" beside it; "*" names nothing here.
    writeFile(dir + "src/a?.txt", "q");
    writeFile(dir + "src/ab.txt", "ab");
    ASSERT_TRUE(sh.ShellCopy(dir + "src/a?.txt", dir + "flat/"));
    EXPECT_EQ(QDir(dir + "flat").entryList(QDir::Files), QStringList{"a?.txt"});
    EXPECT_FALSE(sh.ShellCopy(dir + "src/*", dir + "none/"));
    EXPECT_FALSE(QFileInfo::exists(dir + "none/a.txt"));
    QFile::remove(dir + "src/a?.txt");
    QFile::remove(dir + "src/ab.txt");
    // Several sources, several targets.
    ASSERT_TRUE(sh.ShellCopy(dir + "src/a.txt" + QChar(0) + dir + "src/b.jpg" + QChar(0) + QChar(0),
                             dir + "one.txt" + QChar(0) + dir + "two.jpg"));
    // The second source went to the second target: the two lists are paired by position.
    EXPECT_EQ(readFile(dir + "two.jpg"), "bb");
    // An existing target is replaced only with the user's yes; no answer keeps it.
    writeFile(dir + "one.txt", "keep");
    // Keeping the old file is no failure: the answer is still true, so the content has to be
    // checked as well.
    EXPECT_TRUE(sh.ShellCopy(dir + "src/a.txt", dir + "one.txt"));
    EXPECT_EQ(readFile(dir + "one.txt"), "keep");
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(sh.ShellCopy(dir + "src/a.txt", dir + "one.txt"));
    EXPECT_EQ(readFile(dir + "one.txt"), "aaaa");
    // Onto itself, into itself, a missing source, a stop from the progress.
    EXPECT_FALSE(sh.ShellCopy(dir + "src/a.txt", dir + "src/a.txt"));
    // The refusal must come before the target is opened for writing, which would empty the source.
    EXPECT_EQ(readFile(dir + "src/a.txt"), "aaaa");
    EXPECT_FALSE(sh.ShellCopy(dir + "src", dir + "src/sub"));
    EXPECT_FALSE(sh.ShellCopy(dir + "nothing.txt", dir + "out"));
    // The progress is asked before the first file is in place, so a stop at once leaves no a.txt
    // behind.
    EXPECT_FALSE(sh.ShellCopy(dir + "src", dir + "stopped/", [](qint64, qint64, const QString&) { return false; }));
    EXPECT_FALSE(QFileInfo::exists(dir + "stopped/src/a.txt"));
}

TEST(ShellFiles, MoveDeleteAndTrash)
{
    const QString dir = coffrel::test::freshDir("move");
    clsFilePathShell sh;
    QDir().mkpath(dir + "f/g");
    writeFile(dir + "f/g/x.txt", "x");
    writeFile(dir + "y.txt", "y");
    // The slash at the end makes the target a folder to move into: f becomes to/f.
    ASSERT_TRUE(sh.ShellMove(dir + "f", dir + "to/"));
    EXPECT_FALSE(QFileInfo::exists(dir + "f"));
    EXPECT_EQ(readFile(dir + "to/f/g/x.txt"), "x");
    ASSERT_TRUE(sh.ShellMove(dir + "y.txt", dir + "z.txt"));
    EXPECT_EQ(readFile(dir + "z.txt"), "y");
    // A folder cannot go into its own subfolder.
    EXPECT_FALSE(sh.ShellMove(dir + "to", dir + "to/f"));
    // A target the user keeps: both files stay, also inside a moved folder.
    writeFile(dir + "k1.txt", "1");
    writeFile(dir + "k2.txt", "2");
    EXPECT_TRUE(sh.ShellMove(dir + "k1.txt", dir + "k2.txt"));
    EXPECT_EQ(readFile(dir + "k1.txt"), "1");
    EXPECT_EQ(readFile(dir + "k2.txt"), "2");
    QDir().mkpath(dir + "m/f/g");
    writeFile(dir + "m/f/g/x.txt", "other");
    // m/f exists already, so the two folders are merged. The clash is over x.txt alone, and with
    // no answer queued both copies stay while the move still answers true.
    ASSERT_TRUE(sh.ShellMove(dir + "to/f", dir + "m/"));
    EXPECT_EQ(readFile(dir + "m/f/g/x.txt"), "other");
    EXPECT_EQ(readFile(dir + "to/f/g/x.txt"), "x");
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(sh.ShellMove(dir + "k1.txt", dir + "k2.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "k1.txt"));
    EXPECT_EQ(readFile(dir + "k2.txt"), "1");

    int steps = 0;
    ASSERT_TRUE(sh.ShellDelete(dir + "to" + QChar(0) + dir + "z.txt", false, [&](qint64, qint64, const QString&) {
        ++steps;
        return true;
    }));
    // One call for each of the two sources; to holds a single file, the x.txt that the move above
    // left there.
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(QFileInfo::exists(dir + "to"));
    EXPECT_FALSE(sh.ShellDelete(dir + "to"));

    // A real file named "*.tmp" goes alone; so do the names a move or a delete is given.
    writeFile(dir + "*.tmp", "*");
    writeFile(dir + "r1.tmp", "1");
    writeFile(dir + "r2.tmp", "2");
    sh.RecycleFile(dir + "*.tmp");
    EXPECT_FALSE(QFileInfo::exists(dir + "*.tmp"));
    EXPECT_TRUE(QFileInfo::exists(dir + "r1.tmp"));
    writeFile(dir + "?1.tmp", "?");
    ASSERT_TRUE(sh.ShellMove(dir + "?1.tmp", dir + "moved/"));
    EXPECT_EQ(QDir(dir + "moved").entryList(QDir::Files), QStringList{"?1.tmp"});
    // No file has this very name, so the delete fails, and the two files it would match as a
    // pattern remain.
    EXPECT_FALSE(sh.ShellDelete(dir + "r?.tmp"));
    EXPECT_TRUE(QFileInfo::exists(dir + "r1.tmp"));
    EXPECT_TRUE(QFileInfo::exists(dir + "r2.tmp"));
    EXPECT_FALSE(sh.moveToTrash(dir + "missing.txt"));
}

// A move counts the bytes of all its sources before the first goes, as a copy does, and stops where the
// progress says so: what is not moved yet stays where it was.
TEST(ShellFiles, MoveReportsItsProgressAndStops)
{
    const QString dir = coffrel::test::freshDir("movestop");
    clsFilePathShell sh;
    writeFile(dir + "p1.txt", "111");
    writeFile(dir + "p2.txt", "22");
    const QString both = dir + "p1.txt" + QChar(0) + dir + "p2.txt" + QChar(0) + QChar(0);
    qint64 total = 0;
    int calls = 0;
    EXPECT_FALSE(sh.ShellMove(both, dir + "pm/", [&](qint64, qint64 all, const QString&) {
        total = all;
        ++calls;
        return false;
    }));
    // 3 + 2 = 5 bytes, known at the first call although that call already stops the move.
    EXPECT_EQ(total, 5);
    EXPECT_EQ(calls, 1);
    // Only the second file is checked; what becomes of the first when its own progress call says
    // stop is left open.
    EXPECT_TRUE(QFileInfo::exists(dir + "p2.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir + "pm/p2.txt"));
}

TEST(ShellFiles, OpeningGoesToTheDesktopOnly)
{
    const QString dir = coffrel::test::freshDir("open");
    clsFilePathShell sh;
    UrlCatcher c;
    // From here on Qt hands addresses of these two schemes to the open slot of c instead of
    // starting a program.
    QDesktopServices::setUrlHandler("file", &c, "open");
    QDesktopServices::setUrlHandler("https", &c, "open");
    writeFile(dir + "a b.txt", "x");
    EXPECT_TRUE(sh.openWithDefaultProgram(dir + "a b.txt"));
    EXPECT_FALSE(sh.openWithDefaultProgram(dir + "missing.txt"));
    EXPECT_TRUE(sh.openAddress("https://example.com/x"));
    EXPECT_FALSE(sh.openAddress("javascript:alert(1)"));
    EXPECT_FALSE(sh.openAddress("file:///etc/passwd"));
    // Unset before the first ASSERT, which may leave the test early: the handlers must not outlive
    // c.
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    // Just the two accepted calls arrived. Had the file: address been let through, the handler
    // would have caught it as a third; the exact count also guards the indexes below.
    ASSERT_EQ(c.urls.size(), 2);
    EXPECT_EQ(c.urls[0].toLocalFile(), dir + "a b.txt");

    // An empty path gives 0 and asks nothing, whereas a real file gives a value above 32 and one
    // question naming it.
    EXPECT_EQ(sh.ShowPropertyWindow(QString()), 0);
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_GT(sh.ShowPropertyWindow(dir + "a b.txt"), 32);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_TRUE(Dialogs::asked()[0].text.contains("a b.txt"));
}

TEST(ShellDialogs, ColourAndFontGoThroughTheDialogService)
{
    clsFilePathShell sh;
    qint32 clr = qint32(0xFF0000FFu);  // high byte set: the dialog gets the low 24 bits
    // With no answer queued the dialog counts as cancelled, and the colour keeps even its high
    // byte.
    EXPECT_FALSE(sh.setColor("颜色", clr));
    EXPECT_EQ(clr, qint32(0xFF0000FFu));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].initial.value<QColor>(), QColor(255, 0, 0));
    Dialogs::queueAnswer(QColor(1, 2, 3));
    EXPECT_TRUE(sh.setColor("颜色", clr));
    // Red sits in the lowest byte: 1, 2, 3 becomes 3 * 65536 + 2 * 256 + 1 = 0x030201.
    EXPECT_EQ(clr, 0x030201);

    QFont f("DejaVu Sans", 10);
    EXPECT_FALSE(sh.setfont("字体", f, clr));
    EXPECT_EQ(f.pointSize(), 10);
    QFont chosen("DejaVu Serif", 14);
    chosen.setBold(true);
    Dialogs::queueAnswer(chosen);
    EXPECT_TRUE(sh.setfont("字体", f, clr));
    EXPECT_EQ(f.pointSize(), 14);
    EXPECT_TRUE(f.bold());
    // An answer holding a font alone leaves the colour as it was; the list of font and colour
    // below changes both, and pure blue becomes 0xFF0000.
    EXPECT_EQ(clr, 0x030201);
    Dialogs::queueAnswer(QVariantList{QFont("DejaVu Sans", 9), QColor(0, 0, 255)});
    EXPECT_TRUE(sh.setfont("字体", f, clr));
    EXPECT_EQ(clr, 0xFF0000);

    Dialogs::queueAnswer(QStringLiteral("/x"));
    EXPECT_EQ(sh.getAPath2(0, "t", "/start"), "/x");
    // The start folder passed to getAPath2 is the one the dialog was opened with.
    EXPECT_EQ(Dialogs::asked().last().dir, "/start");
}
