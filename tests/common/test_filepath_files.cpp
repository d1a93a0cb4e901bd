/*
 * Checks how clsFilePath and the helpers below it tell text encodings apart, convert bytes, and
 * read, write and back up files. The encoding tests run over fixed sample files, most of which
 * hold the same text in different encodings, so one expected string serves for them. The file
 * tests work in a folder made fresh for each test and look at the raw bytes through readAll, not
 * through the class under test. Much of what they pin down is failure: a refused read leaves the
 * caller's buffer as it was, and a refused save leaves the old file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "NonRegularFiles.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "common/TextCodec.h"
#include "common/TextSniff.h"
#include "common/clsFilePath.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers that need
// the sample must check for emptiness themselves.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A failed ASSERT leaves only this helper, not the test that
// called it; the test goes on with the failure recorded.
void writeRaw(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Mixes Chinese, ASCII and CRLF line ends, so a wrong byte order, a wrong code page or a changed
// line end each shows up as a different string.
const QString kSample = QStringLiteral("中文书库 text 第一章\r\n二行\r\n");

TEST(FilePathEncoding, DetectsFromTheStartAndValidates)
{
    clsFilePath fp;
    struct Case {
        const char* file;
        bool unicode;
        bool utf8;
        bool utf8Bom;
    };
    // Pure ASCII counts as UTF-8, since its bytes are valid there too. The mark decides only at
    // the start of the data: FF FE further inside a GBK file does not make it UTF-16.
    const Case cases[] = {
        {"utf16le_bom.txt", true, false, false},
        {"utf16be_bom.txt", true, false, false},
        {"utf8_bom.txt", false, true, true},
        {"utf8_plain.txt", false, true, false},
        {"gbk.txt", false, false, false},
        {"gbk_liantong.txt", false, false, false},
        {"gbk_after_ascii.txt", false, false, false},
        {"gbk_fffe_inside.txt", false, false, false},
        {"ascii.txt", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray b = readAll(coffrel::test::dataDir() + QString::fromLatin1(c.file));
        ASSERT_FALSE(b.isEmpty());
        EXPECT_EQ(fp.binIsUnicode(b), c.unicode);
        EXPECT_EQ(fp.binIsUTF8(b), c.utf8);
        EXPECT_EQ(fp.binIsUTF8_3(b), c.utf8Bom);
    }
    // Empty data belongs to neither encoding here, and half of a two-byte mark is not a mark.
    EXPECT_FALSE(fp.binIsUTF8(QByteArray()));
    EXPECT_FALSE(fp.binIsUnicode(QByteArray("\xFF", 1)));
    // An unpaired surrogate is not UTF-16 text.
    EXPECT_FALSE(fp.binIsUnicode(QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6)));
}

// UTF-16 without its mark is told by its zero bytes and line ends, and nothing else is taken for it; the UTF-8
// check gives the same answer fed in pieces of any size as fed whole.
TEST(FilePathEncoding, Utf16WithoutAMarkIsToldAndUtf8IsCheckedInPieces)
{
    using coffrel::text::Utf16Order;
    clsFilePath fp;
    const QByteArray le = readAll(coffrel::test::dataDir() + QStringLiteral("utf16le_bom.txt"));
    const QByteArray be = readAll(coffrel::test::dataDir() + QStringLiteral("utf16be_bom.txt"));
    // Cutting off the first two bytes removes the mark, so the byte order has to be found from the
    // text alone.
    EXPECT_EQ(coffrel::text::utf16WithoutMark(le.mid(2)), Utf16Order::LittleEndian);
    EXPECT_EQ(coffrel::text::utf16WithoutMark(be.mid(2)), Utf16Order::BigEndian);
    EXPECT_EQ(coffrel::text::utf16WithoutMark(QByteArray(4096, '\0')), Utf16Order::None);
    EXPECT_EQ(coffrel::text::utf16WithoutMark(QByteArray("\n\0", 2)), Utf16Order::None) << "too short to tell";
    // Drops the last two bytes, one whole UTF-16 unit, and appends D800 followed by an "A". The
    // high surrogate then lacks its partner, which must outweigh all the good text before it.
    EXPECT_EQ(coffrel::text::utf16WithoutMark(le.mid(2).left(le.size() - 4) + QByteArray("\x00\xD8\x41\x00", 4)),
              Utf16Order::None)
        << "a broken surrogate pair";
    for (const char* f : {"utf16le_bom.txt", "utf16be_bom.txt", "utf8_bom.txt", "utf8_plain.txt", "gbk.txt",
                          "gbk_liantong.txt", "gbk_after_ascii.txt", "gbk_fffe_inside.txt", "ascii.txt"}) {
        SCOPED_TRACE(f);
        const QByteArray b = readAll(coffrel::test::dataDir() + QString::fromLatin1(f));
        EXPECT_EQ(coffrel::text::utf16WithoutMark(b), Utf16Order::None);
        // The three variants are the whole text, the text with two bytes of a three-byte character
        // hanging at the end, and the text one byte short. The last two test whether an unfinished
        // sequence is noticed at the end of input and not only inside a piece.
        const QByteArray plain = b.startsWith("\xEF\xBB\xBF") ? b.mid(3) : b;
        for (const QByteArray& sample : {plain, plain + "\xE4\xB8", plain.left(plain.size() - 1)}) {
            for (int piece : {1, 2, 3, 5, 64}) {
                coffrel::text::Utf8Check check;
                // The last piece is often shorter than the others, and sliced must not reach past
                // the end, so its length is capped at what remains. Pieces of 1 and 2 bytes split
                // each three-byte character, so the check has to carry its state from one feed to
                // the next.
                for (qsizetype at = 0; at < sample.size(); at += piece)
                    check.feed(QByteArrayView(sample).sliced(at, std::min<qsizetype>(piece, sample.size() - at)));
                EXPECT_EQ(check.valid(), fp.binIsUTF8(sample)) << piece;
            }
        }
    }
}

TEST(FilePathEncoding, LoadsEveryEncodingToTheSameText)
{
    clsFilePath fp;
    for (const char* f : {"utf16le_bom.txt", "utf16be_bom.txt", "utf8_bom.txt", "utf8_plain.txt", "gbk.txt"})
        EXPECT_EQ(fp.loadTxtFileWithConv(coffrel::test::dataDir() + QString::fromLatin1(f)), kSample) << f;
    // In GBK these two characters are C1 AA CD A8, which has the bit pattern of two-byte UTF-8
    // sequences. Only a strict check turns it down, because C1 can never start a valid sequence.
    EXPECT_EQ(fp.loadTxtFileWithConv(coffrel::test::dataDir() + QStringLiteral("gbk_liantong.txt")),
              QStringLiteral("联通"));
    // The first 1200 bytes are plain ASCII, so a decision made from an opening sample of that size
    // would not see the GBK that follows.
    EXPECT_EQ(fp.loadTxtFileWithConv(coffrel::test::dataDir() + QStringLiteral("gbk_after_ascii.txt")),
              QString(1200, QLatin1Char('a')) + kSample);
    EXPECT_TRUE(
        fp.loadTxtFileWithConv(coffrel::test::dataDir() + QStringLiteral("gbk_fffe_inside.txt")).startsWith(kSample));
    EXPECT_EQ(fp.loadTxtFile(coffrel::test::dataDir() + QStringLiteral("gbk.txt")), kSample);

    const QString dir = coffrel::test::freshDir(QStringLiteral("enc"));
    writeRaw(dir + QStringLiteral("empty.txt"), QByteArray());
    EXPECT_EQ(fp.loadTxtFileWithConv(dir + QStringLiteral("empty.txt")), QString());
    EXPECT_EQ(fp.loadTxtFileWithConv(dir + QStringLiteral("missing.txt")), QString());
    // A short UTF-16 file is still UTF-16.
    writeRaw(dir + QStringLiteral("short.txt"), QByteArray("\xFF\xFE\x2D\x4E", 4));
    // The bytes 2D 4E are U+4E2D with the low byte first; four bytes, mark included, are enough to
    // decide.
    EXPECT_EQ(fp.loadTxtFileWithConv(dir + QStringLiteral("short.txt")), QStringLiteral("中"));
}

TEST(FilePathEncoding, ByteConversionsAndCodePageMeasures)
{
    clsFilePath fp;
    QByteArray b = QByteArray("\xEF\xBB\xBF") + QStringLiteral("书a").toUtf8();
    // Converts in place and returns the new length: the three-byte mark goes, 书 takes two bytes
    // and "a" one, which makes 3.
    EXPECT_EQ(fp.UTF82ANSI(b), 3);
    EXPECT_EQ(b, coffrel::toGB(QStringLiteral("书a")));
    // Plain ASCII keeps its bytes, without the mark and what follows a NUL, as the text with a 书 does.
    const struct {
        QByteArray utf8, gb;
    } cases[] = {
        {"plain\r\ntext", "plain\r\ntext"},
        {"\xEF\xBB\xBFmarked", "marked"},
        {QByteArray("cut\0after", 9), "cut"},
        {QByteArray("\xEF\xBB\xBF") + QByteArray("both\0x", 6), "both"},
        {QByteArray("\0", 1), ""},
        {"a\xE4\xB9\xA6", coffrel::toGB(QStringLiteral("a书"))},
    };
    for (const auto& c : cases) {
        // Works on a copy because the conversion overwrites its argument, and the original bytes
        // are still needed for the failure message.
        QByteArray t = c.utf8;
        EXPECT_EQ(fp.UTF82ANSI(t), c.gb.size()) << c.utf8.toHex().constData();
        EXPECT_EQ(t, c.gb) << c.utf8.toHex().constData();
    }
    // Big-endian input this time: FE FF, then 4E2D and 0041. The mark is dropped, leaving two GB
    // bytes for 中 and one for A.
    QByteArray u = QByteArray("\xFE\xFF\x4E\x2D\x00\x41", 6);
    EXPECT_EQ(fp.unicode2ANSI(u), 3);
    EXPECT_EQ(coffrel::fromGB(u), QStringLiteral("中A"));
    EXPECT_EQ(fp.EncodeToBytes(QStringLiteral("中")), QByteArray("\xE4\xB8\xAD"));
    // 中 comes out as UTF-16 with the low byte first, followed by one zero byte. The length is
    // given explicitly since a plain literal would stop at that zero.
    EXPECT_EQ(fp.DecodeToBytes(QByteArray("\xE4\xB8\xAD")), QByteArray("\x2D\x4E\x00", 3));
    // Lengths count code page bytes, not characters: 2 + 2 + 1 = 5. Taking 3 from the right
    // therefore yields one Chinese character and the "a".
    EXPECT_EQ(fp.ddStrlen(QStringLiteral("中文a")), 5);
    EXPECT_EQ(fp.ddStrLeft(QStringLiteral("中文a"), 2), QStringLiteral("中"));
    EXPECT_EQ(fp.ddStrRight(QStringLiteral("中文a"), 3), QStringLiteral("文a"));
    EXPECT_EQ(fp.ddStrLeft(QStringLiteral("中文a"), 0), QString());
}

class FilePathFiles : public ::testing::Test {
protected:
    // Tests count and list what is in the folder, so none may find files left by another.
    void SetUp() override { dir = coffrel::test::freshDir(QStringLiteral("files")); }
    QString dir;
    clsFilePath fp;
};

TEST_F(FilePathFiles, BackupsTakeTheFirstFreeNumber)
{
    struct Case {
        const char* file;
        const char* expected;
    };
    // The backup name drops a leading number with its underscore, turns inner dots into
    // underscores and adds a two-digit counter. Row order matters: the second row gets 02 only
    // because the first has already taken 01. For "01_.txt" nothing would remain after the number,
    // so "01_" itself is kept as the stem.
    const Case cases[] = {
        {"01_notes.txt", "notes01.bak"},
        {"01_notes.txt", "notes02.bak"},
        {"01_.txt", "01_01.bak"},
        {"报告.final.doc", "报告_final01.bak"},
    };
    for (const Case& c : cases) {
        const QString src = dir + QString::fromUtf8(c.file);
        // The first two rows share a source, which must stay in place between them.
        if (!QFile::exists(src))
            writeRaw(src, "content");
        EXPECT_EQ(fp.backupFile(src), dir + QString::fromUtf8(c.expected)) << c.file;
        EXPECT_EQ(readAll(dir + QString::fromUtf8(c.expected)), QByteArray("content"));
    }
    EXPECT_EQ(fp.backupFile(dir + QStringLiteral("missing.txt")), QString());
}

TEST_F(FilePathFiles, WholeAndSegmentReadsAndWrites)
{
    const QString f = dir + QStringLiteral("bin.dat");
    // Saving nothing is reported as 0 and does not even create the file.
    EXPECT_EQ(fp.saveBinFile(f, QByteArray()), 0);
    EXPECT_FALSE(QFile::exists(f));
    ASSERT_EQ(fp.saveBinFile(f, QByteArray("0123456789")), 1);
    QByteArray b;
    EXPECT_EQ(fp.loadBinFile(f, b), 10);

    struct Seg {
        qint64 spos, len, count;
        const char* bytes;
    };
    // Positions count from 1, and 0 is treated as 1. A length past the end is cut: from position 8
    // of 10 bytes, asking for 10 gives "789". Position 11 lies outside, so the count is 0 and the
    // buffer keeps its old content.
    const Seg segs[] = {{0, 3, 3, "012"}, {1, 3, 3, "012"}, {8, 10, 3, "789"}, {10, 5, 1, "9"}, {11, 5, 0, ""}};
    for (const Seg& s : segs) {
        QByteArray out("unchanged");
        EXPECT_EQ(fp.loadBinFileSegment(f, out, s.spos, s.len), s.count) << s.spos;
        EXPECT_EQ(out, s.count ? QByteArray(s.bytes) : QByteArray("unchanged")) << s.spos;
    }

    // Writing at position 3 overwrites the third and fourth bytes without shortening the file.
    // Position 13 lies beyond the 10 bytes present, so positions 11 and 12 are filled with zeros.
    EXPECT_EQ(fp.saveBinFileSegment(f, QByteArray("ab"), 3), 1);
    EXPECT_EQ(fp.saveBinFileSegment(f, QByteArray("Z"), 13), 1);
    EXPECT_EQ(readAll(f), QByteArray("01ab456789\0\0Z", 13));

    QVector<qint32> words;
    // The 13 bytes fill three words and a quarter, so there are four words although 3 is returned;
    // the last is padded with zeros and equals 'Z'. The first word is the bytes 30 31 61 62 read
    // with the low byte first.
    EXPECT_EQ(fp.loadBinFileLong(f, words), 3);
    ASSERT_EQ(words.size(), 4);
    EXPECT_EQ(words[0], 0x62613130);
    EXPECT_EQ(words[3], 'Z');

    QByteArray empty;
    writeRaw(dir + QStringLiteral("empty"), QByteArray());
    EXPECT_EQ(fp.loadBinFile(dir + QStringLiteral("empty"), empty), 0);
    EXPECT_EQ(fp.loadBinFile(dir + QStringLiteral("missing"), empty), 0);
}

TEST_F(FilePathFiles, OnlyRegularFilesAreReadAndTheOthersAreNamed)
{
    // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to
    // be found out before any open. That is why the test asks the FIFO whether it was released and
    // does not rely on the return values alone.
    coffrel::test::TestFifo fifo(dir + QStringLiteral("pipe.txt"));
    ASSERT_TRUE(fifo.ok());
    QByteArray b("unchanged");
    EXPECT_EQ(fp.loadBinFile(dir + QStringLiteral("pipe.txt"), b), 0);
    EXPECT_EQ(fp.loadBinFileSegment(dir + QStringLiteral("pipe.txt"), b, 1, 10), 0);
    EXPECT_EQ(fp.loadTxtFileWithConv(dir + QStringLiteral("pipe.txt")), QString());
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened";
    EXPECT_TRUE(fp.lastError().contains(dir + QStringLiteral("pipe.txt 不是普通文件 (命名管道)"))) << fp.lastError().toStdString();
    EXPECT_EQ(fp.loadBinFile(QStringLiteral("/dev/null"), b), 0);
    EXPECT_TRUE(fp.lastError().contains(QStringLiteral("字符设备")));
    EXPECT_EQ(fp.loadBinFile(dir, b), 0);
    EXPECT_EQ(b, QByteArray("unchanged"));

    QString why;
    QByteArray data;
    // This device never reports an end, so reading it to the end would not return.
    EXPECT_FALSE(coffrel::fileops::readRegularFile(QStringLiteral("/dev/zero"), data, &why));
    EXPECT_EQ(why, QStringLiteral("/dev/zero 不是普通文件 (字符设备)"));
    writeRaw(dir + QStringLiteral("some"), QByteArray("some bytes"));
    ASSERT_TRUE(coffrel::fileops::readRegularFile(dir + QStringLiteral("some"), data, &why));
    EXPECT_EQ(data, QByteArray("some bytes"));
}

// A folder whose listing names regular files and folders alone is told from one that holds anything else
// (a link, a FIFO) or cannot be listed. A file the caller looked at is read as it was then: a link or a FIFO put
// in its place is refused, never followed or waited on; by its name in an open folder as by its path.
TEST_F(FilePathFiles, KindsInAFolderAndAFileReadAsItWasLookedAt)
{
    using coffrel::fileops::mayHoldOtherKinds;
    using coffrel::fileops::readLookedAtFile;
    const QString kinds = dir + QStringLiteral("kinds");
    QDir().mkpath(kinds + QStringLiteral("/sub"));
    writeRaw(kinds + QStringLiteral("/a.txt"), "a");
    // A subfolder is allowed beside a regular file; only the link and the FIFO added below change
    // the answer.
    EXPECT_FALSE(mayHoldOtherKinds(kinds));
    ASSERT_TRUE(QFile::link(kinds + QStringLiteral("/a.txt"), kinds + QStringLiteral("/l.txt")));
    EXPECT_TRUE(mayHoldOtherKinds(kinds));
    QFile::remove(kinds + QStringLiteral("/l.txt"));
    {
        coffrel::test::TestFifo fifo(kinds + QStringLiteral("/p.txt"));
        ASSERT_TRUE(fifo.ok());
        EXPECT_TRUE(mayHoldOtherKinds(kinds));
        QByteArray b("unchanged");
        EXPECT_FALSE(readLookedAtFile(kinds + QStringLiteral("/p.txt"), b));
        EXPECT_EQ(b, QByteArray("unchanged"));
        EXPECT_FALSE(fifo.released()) << "the FIFO was waited on";
    }
    EXPECT_FALSE(mayHoldOtherKinds(kinds));
    // A folder that cannot be listed counts as possibly holding other kinds, so a caller falls
    // back to the careful answer.
    EXPECT_TRUE(mayHoldOtherKinds(dir + QStringLiteral("missing")));

    // O_DIRECTORY makes the open fail if the name is not a folder.
    const int folder = ::open(QFile::encodeName(kinds).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // Runs the same checks by path alone (-1) and relative to the open folder, since both ways
    // must refuse a link.
    for (const int fd : {-1, folder}) {
        SCOPED_TRACE(fd);
        QByteArray b;
        ASSERT_TRUE(readLookedAtFile(kinds + QStringLiteral("/a.txt"), b, nullptr, fd));
        EXPECT_EQ(b, QByteArray("a"));
        // A link put where the file was looked at.
        writeRaw(dir + QStringLiteral("secret"), "secret");
        ASSERT_TRUE(QFile::link(dir + QStringLiteral("secret"), kinds + QStringLiteral("/b.txt")));
        QString why;
        EXPECT_FALSE(readLookedAtFile(kinds + QStringLiteral("/b.txt"), b, &why, fd));
        // Still the content of a.txt from the read above: the refused read neither cleared the
        // buffer nor let the linked file's bytes in.
        EXPECT_EQ(b, QByteArray("a"));
        EXPECT_TRUE(why.contains(kinds + QStringLiteral("/b.txt"))) << why.toStdString();
        QFile::remove(kinds + QStringLiteral("/b.txt"));
    }
    ::close(folder);
}

TEST_F(FilePathFiles, SavingReplacesInOneStepAndKeepsTheOldFileOnFailure)
{
    const QString f = dir + QStringLiteral("keep.txt");
    // The text is stored in the GB code page and gains a line end that was not passed in, as the
    // next two checks show.
    ASSERT_EQ(fp.saveTxtFile(f, QStringLiteral("旧内容")), 1);
    EXPECT_EQ(fp.loadTxtFile(f), QStringLiteral("旧内容\r\n"));
    EXPECT_EQ(readAll(f), coffrel::toGB(QStringLiteral("旧内容\r\n")));
    // The folder refuses new files: the save fails and the old file is untouched.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root may write despite the permission bits, so the saves would succeed and the checks on
    // failure are skipped.
    const bool asRoot = QFileInfo(dir).isWritable();
    if (!asRoot) {
        EXPECT_EQ(fp.saveTxtFile(f, QStringLiteral("新")), 0);
        EXPECT_EQ(fp.saveBinFile(f, QByteArray("new")), 0);
        EXPECT_EQ(fp.loadTxtFile(f), QStringLiteral("旧内容\r\n"));
    }
    // Write permission must be back before the next step, which creates a folder in here.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A folder of that name is never replaced by a file.
    QDir().mkpath(dir + QStringLiteral("adir"));
    EXPECT_EQ(fp.saveBinFile(dir + QStringLiteral("adir"), QByteArray("x")), 0);
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("adir")).isDir());
    // Hidden files are listed as well, so a temporary file left behind by a failed save would show
    // up.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(FilePathFiles, LineListsAndHtml)
{
    const QString f = dir + QStringLiteral("list.txt");
    writeRaw(f, coffrel::toGB(QStringLiteral("  一 \r\n\r\n   \r\ntwo\nthree\rfour  \r\n")));
    // Entries start at index 1 behind an empty slot 0, so 4 is returned for a list of size 5.
    // CRLF, LF and CR all end a line, blank lines are skipped, outer spaces are trimmed, and the
    // old content of the list is discarded.
    QStringList lines{QStringLiteral("old")};
    EXPECT_EQ(fp.loadTxtListFile(f, lines), 4);
    EXPECT_EQ(lines, (QStringList{QString(), QStringLiteral("一"), QStringLiteral("two"), QStringLiteral("three"),
                                  QStringLiteral("four")}));
    // Writes entries 1 to 2; the empty slot 0 does not become a line.
    EXPECT_EQ(fp.saveTxtListFile(f, lines, 2), 1);
    EXPECT_EQ(readAll(f), coffrel::toGB(QStringLiteral("一\r\ntwo\r\n")));
    // Asking for 9 of 4 entries is refused as a whole, and the file keeps what it had.
    EXPECT_EQ(fp.saveTxtListFile(f, lines, 9), 0);
    EXPECT_EQ(readAll(f), coffrel::toGB(QStringLiteral("一\r\ntwo\r\n")));
    lines = QStringList{QStringLiteral("kept")};
    EXPECT_EQ(fp.loadTxtListFile(dir + QStringLiteral("missing"), lines), 0);
    EXPECT_EQ(lines, QStringList{QStringLiteral("kept")});

    const QString h = dir + QStringLiteral("page.htm");
    // The page names gbk in its meta tag, and the paragraph is written in GB bytes to match.
    writeRaw(h, QByteArray("<html><head><meta charset=\"gbk\"><title>t</title></head><body><p>") +
                    coffrel::toGB(QStringLiteral("第一段")) + "</p><p>two</p></body></html>");
    const QString text = fp.loadHtmToTxt(h);
    EXPECT_TRUE(text.contains(QStringLiteral("第一段"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("two")));
}

// A page turned into text loads nothing it names: a style sheet on a FIFO or a background picture on /dev/zero
// would hold the conversion for ever.
TEST_F(FilePathFiles, APageTurnedIntoTextLoadsNothingItNames)
{
    auto fifo = std::make_shared<coffrel::test::TestFifo>(dir + QStringLiteral("style.css"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());
    const QString zero = dir + QStringLiteral("zero.png");
    // The link has the name of a picture but leads to a device without an end, so loading it as an
    // image would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString h = dir + QStringLiteral("named.htm");
    writeRaw(h, (QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1style.css\"></head>"
                                "<body background=\"%2\"><p>正文</p><img src=\"%1style.css\"></body></html>")
                     .arg(dir, zero))
                    .toUtf8());
    auto text = std::make_shared<QString>();
    // The closure holds its own copy of the path and shares ownership of the result, so it refers
    // to no local variable of the test.
    coffrel::test::finishesWithin(
        std::chrono::seconds(5), [h, text] { *text = clsFilePath().loadHtmToTxt(h); }, "a page naming a FIFO");
    EXPECT_TRUE(text->contains(QStringLiteral("正文"))) << text->toStdString();
    EXPECT_FALSE(fifo->released());
}

TEST_F(FilePathFiles, RandomFillUsesTheGenerator)
{
    {
        // 0.999 of 256 is 255.7, which cuts down to 0xFF. The inner scope ends this generator
        // before the next one is set up.
        coffrel::test::SequenceRandom rnd({0.999});
        QByteArray b(4096, '\0');
        fp.rndBinData(b);
        EXPECT_EQ(b.count('\xFF'), 4096);
    }
    QByteArray part(4, 'x');
    coffrel::test::SequenceRandom rnd({0.0});
    // With a count of 2 only the first two bytes are filled; the rest of the buffer must stay as
    // it was.
    fp.rndBinData(part, 2);
    EXPECT_EQ(part, QByteArray("\0\0xx", 4));
}

}  // namespace
