// One entry of a listed archive opened from the archive window: found where the listing saw it (a zip entry
// through its central-directory record, a rar entry from its header on), so nothing before it is walked
// and nothing after it is read; the entry found is the one the walk from the start takes (the first of
// repeated names, the file where a folder has its name), with the same bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../library/FakeControls.h"
#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveTree.h"
#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "common/clsFilePath.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {
// Overwrites bytes of the file at `at`.
bool spoil(const QString& file, qint64 at, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

struct Case {
    const char* path;  // as the window asks for it
    QByteArray bytes;  // what the walk from the start extracts for it
};
}  // namespace

TEST(EntryLookup, ZipEntryReadThroughItsRecordAlone)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("lookupzip"));
    const QString zip = dir + QStringLiteral("a.zip");
    const QByteArray gbName = QByteArray("\xcb\xb5\xc3\xf7.txt");  // "说明.txt" in GB18030, no UTF-8 flag
    ASSERT_TRUE(writeZipFile(zip, {zipFile("pad.txt", "first entry"), zipFile("a.txt", "one"), zipFolder("d"),
                                   zipFile("d", "the file d"), zipFile("d/x.txt", "in d"), zipFile("a.txt", "two"),
                                   zipFile(gbName, "gb"), zipFile("\xff\xfe.bin", "bad utf8", true),
                                   zipFile("last.txt", "the last")}));
    ArchiveWindow<CTreeZip> w;
    ASSERT_EQ(w.t.settvw(zip), QStringLiteral("k"));
    // The first entry's local header damaged after the listing: a walk from the start fails at once, so
    // every open below reads its own entry only.
    ASSERT_TRUE(spoil(zip, 0, "XXXX"));
    const Case cases[] = {
        {"a.txt", "one"},  // the first of two entries of one name
        {"d", "the file d"},  // the file, not the folder "d/"
        {"d\\x.txt", "in d"},
        {"说明.txt", "gb"},
        {"??.bin", "bad utf8"},  // marked UTF-8 and none: the name read from the record
        {"last.txt", "the last"},
    };
    for (const Case& c : cases) {
        w.msgs.clear();
        const QString got = w.t.extractFile(QString::fromUtf8(c.path), QString());
        EXPECT_EQ(readBytes(got), c.bytes) << c.path << ": " << w.msgs.join(QLatin1Char('\n')).toStdString();
    }
    // An entry the listing does not hold walks from the start, which the damage stops.
    EXPECT_FALSE(w.t.reader().unzipOne(QStringLiteral("nothere.txt")));
}

TEST(EntryLookup, ZipRecordsFollowTheWalkWhenNamesRepeat)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("lookuprepeat"));
    const QString zip = dir + QStringLiteral("r.zip");
    // Names repeat in a different letter case and as folder and file: each row keeps the record of its own
    // entry, so the entry a row opens is the walk's.
    ASSERT_TRUE(writeZipFile(zip, {zipFile("pad.txt", "first"), zipFile("x/A.txt", "upper"), zipFile("x/a.txt", "lower"), zipFolder("x/a.txt"),
                                   zipFile("x/a.txt", "again"), zipFile("y", "y file"), zipFolder("y")}));
    cUnzip z;
    z.ZipFile(zip);
    z.Directory();
    ASSERT_EQ(z.FileCount(), 7);
    z.UnzipFolder(dir + QStringLiteral("out"));
    z.OverwriteExisting(true);
    z.CaseSensitiveFileNames(true);
    ASSERT_TRUE(spoil(zip, 0, "XXXX"));
    const Case cases[] = {{"x/a.txt", "lower"}, {"x/A.txt", "upper"}, {"y", "y file"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(z.unzipOne(QString::fromUtf8(c.path))) << c.path << ": " << z.lastError().toStdString();
        const QString name = QString::fromUtf8(c.path).section(QLatin1Char('/'), -1);
        EXPECT_EQ(readBytes(dir + QStringLiteral("out/") + name), c.bytes) << c.path;
    }
}

TEST(EntryLookup, RarEntryReadFromItsHeaderOnAndNoFurther)
{
    useTmpFolder();
    const QString dir = freshDir(QStringLiteral("lookuprar"));
    const QString rar = dir + QStringLiteral("a.rar");
    const QList<RarItem> items{RarItem{"a.txt", "first"}, RarItem{"sub", {}, true}, RarItem{"sub\\a.txt", "in sub"},
                               RarItem{"b.txt", "bee"}, RarItem{"tail.txt", "after"}};
    const QByteArray bytes = rarBytes(items);
    ASSERT_TRUE(writeBytes(rar, bytes));
    FakeTreeView tree;
    CtreeRAR t;
    t.initTVW(&tree, nullptr);
    ASSERT_EQ(t.settvw(rar), QStringLiteral("k"));
    // The archive cut inside the last entry's header (a walk to the archive's end fails there) and the first
    // entry's header damaged (a walk from the start fails there).
    QByteArray cut = bytes.left(bytes.indexOf("tail.txt") - 4);
    cut.replace(cut.indexOf("a.txt"), 5, "q.txt");
    ASSERT_TRUE(writeBytes(rar, cut));
    const Case cases[] = {{"sub\\a.txt", "in sub"}, {"b.txt", "bee"}};
    for (const Case& c : cases) {
        const QString got = t.extractFile(QString::fromUtf8(c.path), QString());
        EXPECT_EQ(readBytes(got), c.bytes) << c.path << ": " << t.reader().strLastErrorMsg().toStdString();
    }
    EXPECT_EQ(t.extractFile(QStringLiteral("tail.txt"), QString()), QString());
    EXPECT_EQ(t.extractFile(QStringLiteral("a.txt"), QString()), QString());
}
