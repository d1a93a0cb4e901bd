// The text splitter over a real folder: piece names and sizes, its own output never split again, unreadable
// files kept.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "TestSupport.h"
#include "batch/TextFiles.h"
#include "batch/TextSplitter.h"
#include "batch/widgets/ToolWindows.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"

using namespace coffrel::batch;

namespace {
using coffrel::test::writeFile;

// n lines of 99 characters and CR LF: 101 bytes each.
QByteArray lines(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += QByteArray(99, char('a' + i % 26)) + "\r\n";
    return b;
}
}  // namespace

TEST(TextSplitter, PiecesAreCutBeforeALineEnd)
{
    const QByteArray b = "ab\r\ncd\r\nef";
    // Window of 5 bytes: "ab\r\nc" -> cut at the LF (index 3), the CR stays in the piece.
    const QList<QByteArray> p = cutPieces(b, 5);
    ASSERT_EQ(p.size(), 3);
    EXPECT_EQ(p[0], QByteArray("ab\r"));
    EXPECT_EQ(p[1], QByteArray("cd\r"));
    EXPECT_EQ(p[2], QByteArray("ef"));
    EXPECT_EQ(cutPieces("abcdef", 3), (QList<QByteArray>{"abcdef"}));  // no line end: one piece
    EXPECT_EQ(cutPieces("abcd", 5), (QList<QByteArray>{"abcd"}));
    EXPECT_EQ(pieceName(QStringLiteral("/f"), QStringLiteral("t"), 1000, QStringLiteral("txt")),
              QStringLiteral("/f/t_1000.txt"));
}

TEST(TextSplitter, AFolderRunNeverSplitsItsOwnPieces)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split"));
    // 1500 lines of 101 bytes = about 148 K; pieces of 60 K are above the threshold of 50 K.
    writeFile(d + QStringLiteral("big.txt"), lines(1500));
    writeFile(d + QStringLiteral("small.txt"), lines(10));
    SplitSettings s;
    s.thresholdK = 50;
    s.pieceK = 60;
    s.withSubs = true;
    s.ownFolders = true;
    TextSplitter splitter(s);
    EXPECT_EQ(splitter.splitFolder(d), 1);
    const QStringList pieces = QDir(d + QStringLiteral("big")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("big_001.txt"), QStringLiteral("big_002.txt"),
                                   QStringLiteral("big_003.txt")}));
    qint64 total = 0;
    for (const QString& p : pieces) {
        const qint64 size = QFileInfo(d + QStringLiteral("big/") + p).size();
        EXPECT_LE(size, 60 * 1024 + 2);
        total += size;
    }
    // Each cut drops its LF; each piece gets a CR LF added by the writer.
    EXPECT_EQ(total, 1500 * 101 - 2 + 3 * 2);
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("big/big_001/big_001_001.txt")));
}

TEST(TextSplitter, UnreadableFilesStayAndUtf16BecomesLocalText)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split16"));
    const QString text = QString(QStringLiteral("中文行\r\n")).repeated(20000);  // 100,000 characters
    writeFile(d + QStringLiteral("u.txt"), encodeText(text, TextEncoding::Utf16LE));
    SplitSettings s;
    s.pieceK = 60;
    s.ownFolders = false;
    s.deleteAfter = true;
    TextSplitter splitter(s);
    const QStringList written = splitter.splitTextFile(d + QStringLiteral("u.txt"));
    ASSERT_FALSE(written.isEmpty());
    QFile f(written.first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    EXPECT_EQ(detectEncoding(first), TextEncoding::Local);
    EXPECT_TRUE(coffrel::fromGB(first).startsWith(QStringLiteral("中文行\r\n中文行")));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("u.txt")));  // every piece written: to the trash

    // A folder that only looks like a text file, and an empty file: no piece, nothing deleted.
    QDir().mkpath(d + QStringLiteral("notafile.txt"));
    writeFile(d + QStringLiteral("empty.txt"), QByteArray());
    EXPECT_TRUE(splitter.splitTextFile(d + QStringLiteral("notafile.txt")).isEmpty());
    EXPECT_TRUE(splitter.splitTextFile(d + QStringLiteral("empty.txt")).isEmpty());
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("notafile.txt")).isDir());
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("empty.txt")));
}

// The streamed cut gives the pieces of the whole cut, however the bytes come in chunks: line ends of both kinds
// near and at the window's edges, a window without one, a piece size the file equals.
TEST(TextSplitter, AStreamedCutGivesThePiecesOfTheWholeCut)
{
    QRandomGenerator rnd(7);
    for (int round = 0; round < 60; ++round) {
        QByteArray b(int(rnd.bounded(1, 3000)), Qt::Uninitialized);
        const int breaks = int(rnd.bounded(0, 40));
        for (char& c : b)
            c = rnd.bounded(breaks + 1) == 0 && breaks ? (rnd.bounded(2) ? '\n' : '\r') : char('a' + rnd.bounded(26));
        const qint64 limit = round % 10 == 0 ? b.size() : rnd.bounded(1, 400);
        const int chunk = int(rnd.bounded(1, 700));
        qsizetype at = 0;
        auto next = [&](QByteArray& out) {
            if (at >= b.size())
                return false;
            out = b.mid(at, chunk);
            at += out.size();
            return true;
        };
        QList<QByteArray> got;
        PieceSink sink;
        sink.begin = [&] {
            got << QByteArray();
            return true;
        };
        sink.write = [&](QByteArrayView v) {
            got.last() += v.toByteArray();
            return true;
        };
        sink.end = [](bool ok) { return ok; };
        ASSERT_TRUE(cutStream(next, limit, sink));
        EXPECT_EQ(got, cutPieces(b, limit)) << "round " << round << " limit " << limit << " chunk " << chunk;
    }
}

// UTF-16 without its mark, and big-endian with or without one, is told as UTF-16 and cut between whole
// characters: every piece is local text holding whole lines, and the pieces hold the whole text.
TEST(TextSplitter, Utf16IsCutAtWholeCharactersWithOrWithoutItsMark)
{
    // Lines of Chinese (one of them "上", whose low byte is LF) and Latin text: 4,000 lines, about 150 KB.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("第%1行上中文 text 一二三\r\n").arg(i, 4, 10, QLatin1Char('0'));
    const QByteArray le = encodeText(text, TextEncoding::Utf16LE), be = encodeText(text, TextEncoding::Utf16BE);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"LE without mark", le.mid(2)}, {"BE without mark", be.mid(2)}, {"BE with mark", be}, {"LE with mark", le}};
    for (const auto& c : cases) {
        const QString d = coffrel::test::freshDir(QStringLiteral("split16-") + QString::number(&c - cases));
        writeFile(d + QStringLiteral("t.txt"), c.bytes);
        SplitSettings s;
        s.pieceK = 50;
        s.ownFolders = false;
        TextSplitter splitter(s);
        const QStringList written = splitter.splitTextFile(d + QStringLiteral("t.txt"));
        ASSERT_GE(written.size(), 2) << c.name;
        QString joined;
        for (const QString& p : written) {
            QFile f(p);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray piece = f.readAll();
            ASSERT_TRUE(piece.endsWith("\r\n"));
            piece.chop(2);
            const QString t = coffrel::fromGB(piece);
            EXPECT_TRUE(t.startsWith(QStringLiteral("第"))) << c.name << " " << p.toStdString();
            EXPECT_FALSE(t.contains(QChar(0))) << c.name;
            joined += t + (p == written.last() ? QString() : QStringLiteral("\n"));  // each cut drops one LF
        }
        EXPECT_EQ(joined, text) << c.name;
        EXPECT_TRUE(splitter.problems().isEmpty()) << c.name;
    }
}

// A file of half a gigabyte is read in chunks: the process grows by far less than the file. Nothing but zero
// bytes is no text: no piece, and the splitter says so, also in the window's last word.
TEST(TextSplitter, ALargeFileIsReadInBoundedMemoryAndNothingToSplitIsSaid)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split-large"));
    const QString path = d + QStringLiteral("zeros.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(512) << 20));  // sparse: no disk is used
    }
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    SplitSettings s;
    s.ownFolders = false;
    TextSplitter splitter(s);
    EXPECT_TRUE(splitter.splitTextFile(path).isEmpty());
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KB grown while splitting a 512 MB file";
    ASSERT_EQ(splitter.problems().size(), 1);
    EXPECT_TRUE(splitter.problems()[0].contains(QStringLiteral("没有可分解的内容")))
        << splitter.problems()[0].toStdString();
    EXPECT_EQ(QDir(d).entryList(QDir::Files), QStringList{QStringLiteral("zeros.txt")}) << "no piece written";

    // A text that ends at a zero byte before the file does: its piece is written, the rest is named and the file
    // stays, also when it was to go to the trash.
    writeFile(d + QStringLiteral("nul.txt"), QByteArray("abc\r\n\0def", 9));
    SplitSettings del;
    del.ownFolders = false;
    del.deleteAfter = true;
    TextSplitter nul(del);
    const QStringList written = nul.splitTextFile(d + QStringLiteral("nul.txt"));
    ASSERT_EQ(written.size(), 1);
    QFile piece(written[0]);
    ASSERT_TRUE(piece.open(QIODevice::ReadOnly));
    EXPECT_EQ(piece.readAll(), QByteArray("abc\r\n\r\n"));
    ASSERT_EQ(nul.problems().size(), 1);
    EXPECT_TRUE(nul.problems()[0].contains(QStringLiteral("第 6 字节"))) << nul.problems()[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("nul.txt")));

    writeFile(d + QStringLiteral("empty.txt"), QByteArray());
    Form批量分解文件 w;
    w.setPath(d + QStringLiteral("empty.txt"));
    w.run();
    EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("分解文件完成！")));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("没有可分解的内容"))) << w.statusText().toStdString();
}

// A file of several megabytes, read and converted a chunk at a time, gives the pieces that converting it whole and
// cutting it gives: characters of three and four bytes (and UTF-16 surrogate pairs) wherever a chunk ends, shifted
// by one to three leading characters so that some of them straddle each chunk's end.
TEST(TextSplitter, PiecesOfALargeFileAreThoseOfTheWholeFileConverted)
{
    QString line;
    for (int i = 0; i < 60; ++i)
        line += (i % 3 == 0) ? QStringLiteral("\U00020000") : QStringLiteral("中");
    QString body;
    for (int i = 0; body.size() < 1500000; ++i)
        body += line.left(30 + i % 31) + (i % 2 ? QStringLiteral("\r\n") : QStringLiteral("\n"));
    clsFilePath fp;
    const struct {
        const char* name;
        TextEncoding encoding;
    } encodings[] = {{"utf8", TextEncoding::Utf8},
                     {"utf8bom", TextEncoding::Utf8Bom},
                     {"utf16le", TextEncoding::Utf16LE},
                     {"utf16be", TextEncoding::Utf16BE},
                     {"local", TextEncoding::Local}};
    const QString d = coffrel::test::freshDir(QStringLiteral("split-chunks"));
    for (const auto& e : encodings) {
        for (int shift = 0; shift < 3; ++shift) {
            const QString name = QString::fromLatin1(e.name) + QString::number(shift);
            SCOPED_TRACE(name.toStdString());
            const QByteArray bytes = encodeText(QString(shift, QLatin1Char('a')) + body, e.encoding);
            ASSERT_GT(bytes.size(), 2 << 20);  // more than two of the reader's chunks
            writeFile(d + name + QStringLiteral(".txt"), bytes);
            QByteArray whole = bytes;
            if (e.encoding == TextEncoding::Utf16LE || e.encoding == TextEncoding::Utf16BE)
                fp.unicode2ANSI(whole);
            else if (e.encoding != TextEncoding::Local)
                fp.UTF82ANSI(whole);
            const QList<QByteArray> expected = cutPieces(whole, 300 * 1024);
            SplitSettings s;
            s.pieceK = 300;
            TextSplitter splitter(s);
            const QStringList written = splitter.splitTextFile(d + name + QStringLiteral(".txt"));
            ASSERT_EQ(written.size(), expected.size());
            for (qsizetype i = 0; i < written.size(); ++i) {
                QFile f(written[i]);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_TRUE(f.readAll() == expected[i] + "\r\n") << "piece " << i + 1;
            }
        }
    }
}

// A stop asked for while a file is cut ends it between two pieces: the pieces written stay, and so does the file.
TEST(TextSplitter, AStopEndsTheSplitBetweenPiecesAndKeepsTheFile)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split-stop"));
    writeFile(d + QStringLiteral("big.txt"), lines(3000));  // about 296 K: five pieces of 60 K
    SplitSettings s;
    s.pieceK = 60;
    s.ownFolders = false;
    s.deleteAfter = true;
    TextSplitter splitter(s);
    int asked = 0;
    splitter.keepGoing = [&] { return ++asked <= 2; };
    EXPECT_EQ(splitter.splitTextFile(d + QStringLiteral("big.txt")).size(), 2);
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("big.txt")));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("big_003.txt")));
    ASSERT_EQ(splitter.problems().size(), 1);
    EXPECT_TRUE(splitter.problems()[0].contains(QStringLiteral("已中止"))) << splitter.problems()[0].toStdString();
}

// "完成后删除原文件" deletes the file split, by its name: a source named "*.txt" takes neither the folder's other
// texts nor the pieces just written with it.
TEST(TextSplitter, DeletingTheSourceTakesThatFileOnly)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split-star"));
    writeFile(d + QStringLiteral("*.txt"), lines(1500));
    writeFile(d + QStringLiteral("other.txt"), lines(10));
    SplitSettings s;
    s.pieceK = 60;
    s.ownFolders = false;
    s.deleteAfter = true;
    TextSplitter splitter(s);
    EXPECT_EQ(splitter.splitTextFile(d + QStringLiteral("*.txt")).size(), 3);
    EXPECT_EQ(QDir(d).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("*_001.txt"), QStringLiteral("*_002.txt"), QStringLiteral("*_003.txt"),
                           QStringLiteral("other.txt")}));
}

// A source named with "\" or a line break is split and deleted by its own name: the pieces lie beside it, and
// a file "a/b.txt" the name would read as, were "\" a separator, stays.
TEST(TextSplitter, ASourceNameIsTakenAsItStands)
{
    struct Case {
        const char* name;
        const char* piece;
    };
    const Case cases[] = {
        {"a\\b.txt", "a\\b_001.txt"},
        {"q\\..\\..\\z.txt", "q\\__\\__\\z_001.txt"},
        {"line\nbreak.txt", "line\nbreak_001.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString d = coffrel::test::freshDir(QStringLiteral("split-names"));
        writeFile(d + QString::fromUtf8(c.name), lines(1000));
        writeFile(d + QStringLiteral("a/b.txt"), "neighbour");
        writeFile(d + QStringLiteral("../z.txt"), "above");
        SplitSettings s;
        s.pieceK = 60;
        s.ownFolders = false;
        s.deleteAfter = true;
        TextSplitter splitter(s);
        const QStringList pieces = splitter.splitTextFile(d + QString::fromUtf8(c.name));
        ASSERT_EQ(pieces.size(), 2);
        EXPECT_EQ(pieces.first(), d + QString::fromUtf8(c.piece));
        EXPECT_FALSE(QFileInfo::exists(d + QString::fromUtf8(c.name)));
        EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 2);
        QFile n(d + QStringLiteral("a/b.txt")), above(d + QStringLiteral("../z.txt"));
        EXPECT_TRUE(n.open(QIODevice::ReadOnly) && n.readAll() == "neighbour");
        EXPECT_TRUE(above.open(QIODevice::ReadOnly) && above.readAll() == "above");
    }
}
