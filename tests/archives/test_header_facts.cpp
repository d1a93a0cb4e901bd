// What the archives' own headers tell beside libarchive (CRC, packed size, method, compression factor, rar
// versions and attributes, the archive comment), and the data of every entry tested or extracted checked
// against its stored CRC: archives made here, one data byte changed where the fault is shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cmath>

#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveHeaders.h"
#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "common/TextCodec.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {
// The bytes with one bit changed in the middle of `data` (which occurs once in them).
QByteArray damaged(QByteArray bytes, const QByteArray& data)
{
    // The data has to lie unpacked in the archive and occur once, otherwise the search finds
    // nothing or the bit may change in another place. Sizes, headers and the stored CRC stay as
    // they were, so only a check of the data itself can notice. For a 30-byte entry the byte at
    // index 15 changes: the 'e' of "the" (0x65) becomes 'd' (0x64).
    const qsizetype at = bytes.indexOf(data);
    EXPECT_GE(at, 0);
    EXPECT_EQ(bytes.indexOf(data, at + 1), -1);
    bytes[at + data.size() / 2] = char(bytes[at + data.size() / 2] ^ 0x01);
    return bytes;
}

// A zip written by the fixture with an archive comment in its end record.
QByteArray withZipComment(QByteArray zip, const QByteArray& comment)
{
    // The zip must have no comment yet: its last two bytes are then the comment length of the end
    // record, low byte first, and the comment follows directly. A length of 300 (0x012C) is
    // written as 2C 01. Two bytes hold at most 65535.
    zip[zip.size() - 2] = char(comment.size() & 0xFF);
    zip[zip.size() - 1] = char(comment.size() >> 8);
    return zip + comment;
}

// The fixture writes to a path, so the bytes take a detour through a temporary file. The process
// id in its name keeps test programs running side by side from overwriting each other's file;
// calls within one process reuse the name, which is free again after the removal.
QByteArray zipBytes(const QList<ZipItem>& items)
{
    const QString file = QDir::temp().filePath(QStringLiteral("coffrel-facts-%1.zip").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(writeZipFile(file, items));
    const QByteArray b = readBytes(file);
    QFile::remove(file);
    return b;
}
}  // namespace

TEST(ZipHeaderFacts, ListsCrcPackedSizeFactorMethodAndTheArchiveComment)
{
    const QString dir = freshDir(QStringLiteral("zipfacts"));
    const QByteArray text("stored text, not packed");
    ZipItem packed = zipFile("z.bin", QByteArray(4000, 'z'));
    // 4000 equal bytes shrink to a small fraction, which puts the factor above 900 further down;
    // the other entries stay stored.
    packed.deflate = true;
    const QString zip = dir + QStringLiteral("facts.zip");
    // The comment goes in as GB bytes and is expected back as the same Unicode text, so Comment()
    // has to decode it.
    const QByteArray comment = toGB(QStringLiteral("备注 comment"));
    // The order of the items matters: the entries are asked for below by their position, counted
    // from 1.
    ASSERT_TRUE(writeBytes(zip, withZipComment(zipBytes({zipFile("a.txt", text), packed, zipFolder("d")}), comment)));

    cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    ASSERT_EQ(z.FileCount(), 3);
    EXPECT_EQ(quint32(z.FileCRC(1)), crcOf(text));
    EXPECT_EQ(z.FilePackedSize(1), text.size());
    EXPECT_EQ(z.FileCompressionRatio(1), 0);
    EXPECT_EQ(z.FileCompressionMethod(1), QStringLiteral("Stored"));

    const qint64 deflated = deflateRaw(QByteArray(4000, 'z')).size();
    EXPECT_EQ(quint32(z.FileCRC(2)), crcOf(QByteArray(4000, 'z')));
    EXPECT_EQ(z.FilePackedSize(2), deflated);
    // The zip factor is the share saved, in thousandths and rounded: were the 4000 bytes packed to
    // 20, it would be 1000 * 3980 / 4000 = 995. A stored entry saves nothing and gives 0.
    EXPECT_EQ(z.FileCompressionRatio(2), qint32(std::llround(1000.0 * double(4000 - deflated) / 4000.0)));
    EXPECT_GT(z.FileCompressionRatio(2), 900);
    EXPECT_EQ(z.FileCompressionMethod(2), QStringLiteral("Defl:N"));
    EXPECT_TRUE(z.FileIsFolder(3));
    EXPECT_EQ(z.Comment(), QStringLiteral("备注 comment"));

    // An archive without a comment answers an empty one.
    cUnzip plain;
    // The path is set before the file exists and read back as the place to write it; the file only
    // has to be there by the time Directory() runs.
    plain.ZipFile(dir + QStringLiteral("plain.zip"));
    ASSERT_TRUE(writeZipFile(plain.ZipFile(), {zipFile("a.txt", text)}));
    plain.Directory();
    EXPECT_EQ(plain.Comment(), QString());
}

TEST(ZipHeaderFacts, AnEntryWhoseDataDoesNotMatchItsCrcFailsAndLeavesNoFile)
{
    const QString dir = freshDir(QStringLiteral("zipcrc"));
    const QByteArray bad("the bytes of the damaged entry");
    const QString zip = dir + QStringLiteral("crc.zip");
    // The sound entry comes first, so a run over the whole archive can write it before it meets
    // the damaged one.
    ASSERT_TRUE(writeBytes(zip, damaged(zipBytes({zipFile("good.txt", "fine data"), zipFile("bad.txt", bad)}), bad)));

    struct Case {
        const char* what;
        // Gives the result of the extracting or testing call, which has to be false in each case.
        std::function<bool(cUnzip&)> run;
    };
    const QList<Case> cases{
        {"every entry", [](cUnzip& z) { return z.unzipAll(); }},
        {"the entry alone, read through its record", [](cUnzip& z) {
             // The directory is read first, so that the single entry is looked up in the list
             // already loaded.
             z.Directory();
             return z.unzipOne(QStringLiteral("bad.txt"));
         }},
        {"tested", [](cUnzip& z) {
             // The call is the same unzipAll() as in the first case; only the test switch set
             // before it differs.
             z.TestZip(true);
             return z.unzipAll();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, so that files of an earlier run cannot be mistaken
        // for output of this one.
        const QString out = dir + QStringLiteral("out%1").arg(++n);
        cUnzip z;
        z.ZipFile(zip);
        z.UseFolderNames(true);
        z.OverwriteExisting(true);
        z.UnzipFolder(out);
        EXPECT_FALSE(c.run(z));
        EXPECT_TRUE(z.lastError().contains(QStringLiteral("CRC错误"))) << z.lastError().toStdString();
        EXPECT_FALSE(pathsBelow(out).contains(QStringLiteral("bad.txt")));
        // The loop also passes with nothing written, as when only bad.txt was asked for. What it
        // rejects is a path other than the sound entry, such as a half-written file under another
        // name.
        for (const QString& f : pathsBelow(out))
            EXPECT_EQ(f, QStringLiteral("good.txt")) << "no temporary file stays";
    }
}

TEST(RarHeaderFacts, ListsCrcRatioMethodVersionAndAttributesOfRar4AndRar5)
{
    const QString dir = freshDir(QStringLiteral("rarfacts"));
    const QByteArray data("the data of a stored entry");
    struct Case {
        const char* what;
        QByteArray bytes;
        qint16 major, minor;
    };
    const QList<Case> cases{
        {"RAR 4", rarBytes({RarItem{"a.txt", data}, RarItem{"zero.bin", QByteArray()}}), 2, 0},
        {"RAR 5", rar5Bytes({{"a.txt", data}, {"zero.bin", QByteArray()}}), 5, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rar = dir + QStringLiteral("f%1.rar").arg(++n);
        ASSERT_TRUE(writeBytes(rar, c.bytes));
        CTKUnrar r;
        struct Started {
            qint16 major, minor;
            qint32 method, attr;
        };
        QList<Started> started;
        // Set before Directory(), which reports the entries through it while listing. The count is
        // checked before the testing and extracting below, since those may report entries too.
        r.onProcessingFile = [&](const QString&, double, const QDateTime&, qint16 major, qint16 minor, qint32 method,
                                 qint32 attr) { started.append({major, minor, method, attr}); };
        r.ZipFile(rar);
        r.Directory();
        ASSERT_EQ(r.FileCount(), 2) << r.strLastErrorMsg().toStdString();
        EXPECT_EQ(quint32(r.FileCRC(1)), crcOf(data));
        // This ratio runs the other way from the one of cUnzip: a stored entry gives 100 here and
        // 0 there.
        EXPECT_EQ(r.FileCompressionRatio(1), 100);  // stored: as large packed as unpacked
        EXPECT_EQ(r.FilePackedSize(1), data.size());
        // The method is the decimal text of the number the callback delivers: 0x30 is 48. Both
        // formats have to give the same number for stored data.
        EXPECT_EQ(r.FileCompressionMethod(1), QStringLiteral("48"));
        // With an unpacked size of 0 there is nothing to divide by, so the ratio has to be a plain
        // 0.
        EXPECT_EQ(r.FileCompressionRatio(2), 0);  // an empty entry
        EXPECT_EQ(r.FilePackedSize(2), 0);
        ASSERT_EQ(started.size(), 2);
        EXPECT_EQ(started[0].major, c.major);
        EXPECT_EQ(started[0].minor, c.minor);
        EXPECT_EQ(started[0].method, 0x30);
        EXPECT_EQ(started[0].attr, 0x20);
        // Sound data tests and extracts as before.
        EXPECT_TRUE(r.TestRarFiles(rar, QString())) << r.strLastErrorMsg().toStdString();
        r.UnzipFolder(dir + QStringLiteral("out%1").arg(n));
        ASSERT_TRUE(r.unzip(QStringLiteral("a.txt"), QString())) << r.strLastErrorMsg().toStdString();
        EXPECT_EQ(readBytes(dir + QStringLiteral("out%1/a.txt").arg(n)), data);
    }
}

TEST(RarHeaderFacts, TheArchiveCommentIsFoundOrItsFaultReported)
{
    const QString dir = freshDir(QStringLiteral("rarcomment"));
    const QByteArray comment = toGB(QStringLiteral("压缩文件的备注"));
    const QList<RarItem> items{RarItem{"a.txt", "entry"}};
    struct Case {
        const char* what;
        QByteArray bytes;
        QString found;  // the comment CommentFound gives, or empty
        QString error;  // the message, or empty
    };
    // The RAR 4 comments are GB bytes and their CRC is taken over those bytes, while the RAR 5
    // comment is UTF-8; both must arrive as the same kind of decoded text. Each faulty case
    // departs from the sound one in a single argument, so its message can only come from that: one
    // bit of the CRC, the method 0x33 in place of 0x30, or the size 20000.
    const QList<Case> cases{
        {"stored", rarBytesWithComment(items, comment, crcOf(comment)), QStringLiteral("压缩文件的备注"), {}},
        {"its CRC wrong", rarBytesWithComment(items, comment, crcOf(comment) ^ 1), {}, QStringLiteral("备注损坏。")},
        {"packed", rarBytesWithComment(items, comment, crcOf(comment), 0x33), {}, QStringLiteral("未知备注格式。")},
        {"longer than the buffer", rarBytesWithComment(items, comment, crcOf(comment), 0x30, 20000), {},
         QStringLiteral("缓存太小，备注不能读完。")},
        {"RAR 5", rar5Bytes({{"a.txt", "entry"}}, QStringLiteral("RAR 5 备注").toUtf8()), QStringLiteral("RAR 5 备注"), {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rar = dir + QStringLiteral("c%1.rar").arg(++n);
        ASSERT_TRUE(writeBytes(rar, c.bytes));
        CTKUnrar r;
        QStringList found, msgs;
        // Both callbacks have to be in place before Directory(), because the comment and its
        // faults are reported during the listing.
        r.onCommentFound = [&](const QString& file, const QString& text) {
            EXPECT_EQ(file, rar);
            found << text;
        };
        r.onShowmsgA = [&](qint64, const QString& m, qint32) { msgs << m; };
        r.ZipFile(rar);
        r.Directory();
        EXPECT_EQ(r.FileCount(), 1);  // the listing goes on after a comment fault
        // An empty expected text means that the callback must not be called at all, not that it is
        // called with an empty comment.
        EXPECT_EQ(found, c.found.isEmpty() ? QStringList() : QStringList{c.found});
        EXPECT_EQ(msgs, c.error.isEmpty() ? QStringList() : QStringList{c.error});
    }
}

TEST(RarHeaderFacts, AStoredEntryWhoseDataDoesNotMatchItsCrcIsACrcError)
{
    const QString dir = freshDir(QStringLiteral("rarcrc"));
    const QByteArray bad("the bytes of the damaged entry");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The damaged entry stands first, so that after.txt shows whether a run stops at the fault or
    // goes on.
    const QList<Case> cases{
        {"RAR 4", damaged(rarBytes({RarItem{"bad.txt", bad}, RarItem{"after.txt", "after"}}), bad)},
        {"RAR 5", damaged(rar5Bytes({{"bad.txt", bad}, {"after.txt", "after"}}), bad)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString rar = dir + QStringLiteral("b%1.rar").arg(++n);
        ASSERT_TRUE(writeBytes(rar, c.bytes));
        CTKUnrar r;
        QStringList msgs;
        r.onShowmsgA = [&](qint64, const QString& m, qint32) { msgs << m; };
        r.ZipFile(rar);
        r.Directory();
        // Listing succeeds because only entry data was changed: the headers still match their own
        // checksums.
        ASSERT_EQ(r.FileCount(), 2);
        // The stored text is the table's alone; the entry was named as it began.
        QStringList processing;
        // Attached only after Directory(), so the names reported by the listing are not collected.
        // The single name expected below then proves that testing ended at bad.txt and never began
        // after.txt.
        r.onProcessingFile = [&](const QString& f, double, const QDateTime&, qint16, qint16, qint32, qint32) {
            processing << f;
        };
        EXPECT_FALSE(r.TestRarFiles(rar, QString()));
        EXPECT_EQ(r.strLastErrorMsg(), QStringLiteral("CRC错误"));
        // The list has been collecting since before Directory(), so one message also means that
        // the listing reported none.
        EXPECT_EQ(msgs, QStringList{QStringLiteral("CRC错误")});
        EXPECT_EQ(processing, QStringList{QStringLiteral("bad.txt")});

        // Extracting every entry stops at it, extracting it alone fails: no file of it either way.
        const QString out = dir + QStringLiteral("out%1").arg(n);
        r.UnzipFolder(out);
        // An empty name asks for every entry.
        EXPECT_FALSE(r.unzip(QString(), QString()));
        EXPECT_EQ(r.strLastErrorMsg(), QStringLiteral("CRC错误"));
        EXPECT_TRUE(pathsBelow(out).isEmpty()) << pathsBelow(out).join(',').toStdString();
        EXPECT_FALSE(r.unzip(QStringLiteral("bad.txt"), QString()));
        EXPECT_EQ(r.strLastErrorMsg(), QStringLiteral("CRC错误"));
        EXPECT_TRUE(pathsBelow(out).isEmpty());
        // Done after the checks for an empty folder, since it writes a file there. An entry behind
        // the damaged one can still be extracted alone, so the data passed over on the way must
        // not cause a failure.
        EXPECT_TRUE(r.unzip(QStringLiteral("after.txt"), QString())) << r.strLastErrorMsg().toStdString();

        // After a password prompt the text names the password too.
        r.onMissingPassword = [](QString& pw) { pw.clear(); };
        // Having asked is enough for the longer text, even though the handler leaves the password
        // empty.
        r.MissingPassword();
        msgs.clear();
        EXPECT_FALSE(r.TestRarFiles(rar, QString()));
        EXPECT_EQ(msgs, QStringList{QStringLiteral("CRC错误 - 或密码错误?")});
        EXPECT_EQ(r.strLastErrorMsg(), QStringLiteral("CRC错误 - 或密码错误?"));
    }
}

TEST(RarHeaderFacts, ADamagedArchiveHeaderDoesNotOpen)
{
    const QString dir = freshDir(QStringLiteral("rarmain"));
    QByteArray bytes = rarBytes({RarItem{"a.txt", "entry"}});
    // The 7 skips the signature. Index 8 in the header lies behind its CRC, type, flags and size,
    // so the header can still be parsed and the checksum alone gives the change away.
    bytes[7 + 8] = char(bytes[7 + 8] ^ 0x10);  // a reserved byte of the archive header: its CRC no longer fits
    const QString rar = dir + QStringLiteral("main.rar");
    ASSERT_TRUE(writeBytes(rar, bytes));
    CTKUnrar r;
    EXPECT_FALSE(r.ListRarFiles(rar, QString()));
    EXPECT_EQ(r.FileCount(), 0);
    EXPECT_EQ(r.strLastErrorMsg(), rar + QStringLiteral(": 数据损坏。"));
}

// Headers cut anywhere or with sizes and offsets pointing past the file read what they can, within the file.
TEST(HeaderReaders, CutOrLyingHeadersAreReadWithinTheFile)
{
    const QString dir = freshDir(QStringLiteral("hostileheaders"));
    const QString file = dir + QStringLiteral("x");
    const QByteArray zip = zipBytes({zipFile("a.txt", "aaaa"), zipFile("b.txt", "bbbb")});
    const QByteArray rar4 = rarBytes({RarItem{"a.txt", "aaaa"}, RarItem{"b.txt", "bbbb"}});
    const QByteArray rar5 = rar5Bytes({{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    // Cut: the entries whose headers are whole, more the longer the cut; all of them only at the end.
    for (const QByteArray& rar : {rar4, rar5}) {
        // Starts again at 0 for each format. A longer cut may never give fewer entries than a
        // shorter one, so a header once whole has to stay counted.
        qsizetype before = 0;
        for (qsizetype cut = 0; cut <= rar.size(); ++cut) {
            ASSERT_TRUE(writeBytes(file, rar.left(cut)));
            const ArchiveFacts f = readRarHeaders({file});
            EXPECT_GE(f.entries.size(), before) << cut;
            EXPECT_LE(f.entries.size(), 2) << cut;
            before = f.entries.size();
            if (cut == rar.size())
                EXPECT_TRUE(f.complete && f.entries.size() == 2);
        }
    }
    // The end record is the last thing in the file, so the loss of a single byte already makes it
    // unusable. The loop stops short of the full size, where the entries would be found.
    for (qsizetype cut = 0; cut < zip.size(); ++cut) {
        ASSERT_TRUE(writeBytes(file, zip.left(cut)));
        EXPECT_TRUE(readZipDirectory(file).entries.isEmpty()) << cut;  // no end record: nothing
    }
    // The end record's directory size, offset and count, and a record's name length, past the file.
    const qsizetype end = zip.size() - 22;
    // Each patch starts from a fresh copy of the sound zip and replaces as many bytes as it
    // writes, so the offsets of everything else stay valid.
    auto patched = [&](qsizetype at, QByteArray v) {
        QByteArray b = zip;
        b.replace(at, v.size(), v);
        return b;
    };
    // The first central directory record, that of a.txt. The length is given explicitly so that
    // the bytes are taken as binary data.
    const qsizetype firstRecord = zip.indexOf(QByteArray("PK\x01\x02", 4));
    // The values are little-endian: FF FF FF 7F is 2147483647, the largest positive 32-bit number,
    // which shows up sums that overflow. The third patch covers two neighbouring 16-bit counts at
    // once, and the last one claims a name of 65535 bytes.
    for (const QByteArray& b : {patched(end + 12, QByteArray("\xff\xff\xff\x7f", 4)),
                                patched(end + 16, QByteArray("\xff\xff\xff\x7f", 4)),
                                patched(end + 8, QByteArray("\xff\xff\xff\xff", 4)),
                                patched(firstRecord + 28, QByteArray("\xff\xff", 2))}) {
        ASSERT_TRUE(writeBytes(file, b));
        const ArchiveFacts f = readZipDirectory(file);
        // How many entries survive depends on the field that lies, so only the upper bound is
        // checked.
        EXPECT_LE(f.entries.size(), 2);
    }
    // A rar block whose sizes point past the file ends the reading there.
    QByteArray lying = rar4;
    // The signature takes 7 bytes and the archive header 13, so the first file header starts at
    // 20.
    const qsizetype fileHeader = 7 + 13;
    lying.replace(fileHeader + 7, 4, QByteArray("\xff\xff\xff\x7f", 4));  // packed size of the first file
    const qsizetype headSize = quint8(lying[fileHeader + 5]) | (quint8(lying[fileHeader + 6]) << 8);
    // The header checksum is the low half of a CRC-32 over everything behind the checksum field
    // itself. It is computed anew after the size was changed; otherwise the header would be
    // rejected for its CRC and the false size never tried.
    const quint32 headCrc = crcOf(lying.mid(fileHeader + 2, headSize - 2)) & 0xFFFF;
    lying[fileHeader] = char(headCrc & 0xFF);
    lying[fileHeader + 1] = char(headCrc >> 8);
    ASSERT_TRUE(writeBytes(file, lying));
    EXPECT_FALSE(readRarHeaders({file}).complete);
}
