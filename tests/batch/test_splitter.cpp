// The text splitter over a real folder: piece names and sizes, its own output never split again, unreadable
// files kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "batch/TextSplitter.h"
#include "batch/TextFiles.h"
#include "common/TextCodec.h"

using namespace coffrel::batch;

namespace {
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    put(d + QStringLiteral("big.txt"), lines(1500));
    put(d + QStringLiteral("small.txt"), lines(10));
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
    put(d + QStringLiteral("u.txt"), encodeText(text, TextEncoding::Utf16LE));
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
    put(d + QStringLiteral("empty.txt"), QByteArray());
    EXPECT_TRUE(splitter.splitTextFile(d + QStringLiteral("notafile.txt")).isEmpty());
    EXPECT_TRUE(splitter.splitTextFile(d + QStringLiteral("empty.txt")).isEmpty());
    EXPECT_TRUE(QFileInfo(d + QStringLiteral("notafile.txt")).isDir());
    EXPECT_TRUE(QFileInfo::exists(d + QStringLiteral("empty.txt")));
}

// "完成后删除原文件" deletes the file split, by its name: a source named "*.txt" takes neither the folder's other
// texts nor the pieces just written with it.
TEST(TextSplitter, DeletingTheSourceTakesThatFileOnly)
{
    const QString d = coffrel::test::freshDir(QStringLiteral("split-star"));
    put(d + QStringLiteral("*.txt"), lines(1500));
    put(d + QStringLiteral("other.txt"), lines(10));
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
