/*
 * Recognises library files by their tables and marks, and compacts them through a temporary copy.
 * compactDB, with wait messages and a text answer, and compactDB2, with a yes or no, both rest on
 * compactInPlace, which locks the file, copies it, flushes the copy and renames it over the
 * original, in that order. compactOpenDB serves a library that is open and closes it first,
 * because a file in use is refused.
 */
#include "library/clsDAODB.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "library/DaoEngine.h"
#include "library/LibraryFileLock.h"
#include "library/LibraryHooks.h"
#include "library/ctreebook.h"

using coffrel::dao::Database;

namespace coffrel {
clsDAODB* daoDB()
{
    static clsDAODB checker;
    return &checker;
}

static QString& kindWord()
{
    static QString k = QStringLiteral("机密库");
    return k;
}
QString libraryKindWord()
{
    return kindWord();
}
void setLibraryKindWord(const QString& k)
{
    kindWord() = k;
}
}  // namespace coffrel

// Opens the file anew for each question, so a check for several tables opens it several times; a
// file that does not open answers false.
bool clsDAODB::dbContainTab(const QString& FName, const QString& tabname)
{
    auto db = Database::open(FName);
    return db && db->tableExists(tabname);
}

// Looks at table names only, without the marks that openLibraryFile demands.
bool clsDAODB::isTreeBookDB(const QString& FName)
{
    if (!QFileInfo(FName).isFile())
        return false;
    return dbContainTab(FName, QStringLiteral("tree")) && dbContainTab(FName, QStringLiteral("nr"));
}

bool clsDAODB::isDualLXBookDB(const QString& FName)
{
    if (!QFileInfo(FName).isFile())
        return false;
    return dbContainTab(FName, QStringLiteral("zlx")) && dbContainTab(FName, QStringLiteral("lx")) &&
           dbContainTab(FName, QStringLiteral("分类文章"));
}

bool clsDAODB::isVORNFile(const QString& FName)
{
    return openLibraryFile(FName) != nullptr;
}

std::unique_ptr<Database> clsDAODB::openLibraryFile(const QString& FName)
{
    // One opening answers everything (a path that is no file opens nothing): both tables and their library marks.
    auto db = Database::open(FName);
    if (!db || !db->tableExists(QStringLiteral("tree")) || !db->tableExists(QStringLiteral("nr")))
        return nullptr;
    QVariant t = db->property(QStringLiteral("tree"), QStringLiteral("TamselLibID"));
    QVariant n = db->property(QStringLiteral("nr"), QStringLiteral("TamselLibID"));
    // A missing mark is refused like a wrong one: tree must carry 2018 and nr 3018, so 2018 on
    // both fails.
    if (!t.isValid() || !n.isValid() || t.toInt() != 2018 || n.toInt() != 3018)
        return nullptr;
    return db;
}

QString clsDAODB::compactInPlace(const QString& dbName, bool& empty)
{
    empty = false;
    QString err;
    // In the same folder the copy is on the same file system, which the rename below needs:
    // /d/a.db is copied to /d/a.db.compact~.
    const QString copy = dbName + QStringLiteral(".compact~");
    // A library open in a library object (here or in another process) is never replaced under it; the lock
    // keeps others out until the compacted copy has taken the library's name.
    coffrel::library::LibraryFileLock lock;
    if (coffrel::library::LibraryFileLock::inUse(dbName) || !lock.acquire(dbName).isEmpty())
        return QStringLiteral("文件正在被使用");
    // A leftover from an interrupted run would make the vacuum into that name fail.
    QFile::remove(copy);
    {
        auto db = Database::open(dbName, &err);
        if (!db)
            return err.isEmpty() ? QStringLiteral("无法打开数据库") : err;
        // Nobody else may use the file while it is copied and replaced.
        db->execute(QStringLiteral("PRAGMA busy_timeout=300"));
        // Exclusive locking mode takes hold only with the next transaction, so an empty one claims
        // the lock. After COMMIT the connection keeps it until it closes, and the vacuum, which
        // cannot run inside a transaction, can start.
        if (!db->execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")) ||
            !db->execute(QStringLiteral("BEGIN EXCLUSIVE")) || !db->execute(QStringLiteral("COMMIT"))) {
            return QStringLiteral("文件正在被使用: ") + db->lastError();
        }
        if (!db->vacuumInto(copy)) {
            QFile::remove(copy);
            return db->lastError().isEmpty() ? QStringLiteral("无法整理") : db->lastError();
        }
    }
    QFileInfo fi(copy);
    if (!fi.exists() || fi.size() <= 0) {
        empty = true;
        QFile::remove(copy);
        return QStringLiteral("整理后的文件是空的");
    }
    // The copy must be on disk before it takes the library's name.
    {
        QFile f(copy);
        if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0) {
            QFile::remove(copy);
            return QStringLiteral("无法写入整理后的文件");
        }
    }
    // SQLite removes the -wal file when the last connection closes, so one still present points to
    // another user or to unmerged changes; after the rename it would lie beside a database it does
    // not belong to.
    if (QFileInfo::exists(dbName + QStringLiteral("-wal"))) {
        QFile::remove(copy);
        return QStringLiteral("文件正在被使用");
    }
    // This rename replaces an existing target in one step, where QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(dbName).constData()) != 0) {
        QFile::remove(copy);
        return QStringLiteral("无法替换原文件");
    }
    QFile::remove(dbName + QStringLiteral("-shm"));
    return QString();
}

QString clsDAODB::compactDB(const QString& dbName)
{
    if (!QFileInfo(dbName).isFile())
        return QString();
    const QString K = coffrel::libraryKindWord();
    coffrel::LibraryHooks& hooks = coffrel::libraryHooks();
    if (hooks.beginWait)
        hooks.beginWait(QStringLiteral("正在整理") + K + QStringLiteral(" -- ") + dbName + QStringLiteral("，如果") + K +
                        QStringLiteral("较大（>500M），则需要较长时间，请等待......"));
    bool empty = false;
    const QString why = compactInPlace(dbName, empty);
    if (hooks.endWait)
        hooks.endWait();
    if (why.isEmpty())
        return K + QStringLiteral(" ") + dbName + QStringLiteral(" 整理完成。");
    fail(QStringLiteral("compactDB"), why);
    if (empty)
        return QStringLiteral("无法整理此") + K + QStringLiteral("！");
    return K + QStringLiteral("整理出错: ") + why;
}

bool clsDAODB::compactDB2(const QString& dbName)
{
    bool empty = false;
    const QString why = compactInPlace(dbName, empty);
    return why.isEmpty() || fail(QStringLiteral("compactDB2"), why);
}

QString compactOpenDB(ctreebook* cb)
{
    if (!cb)
        return QString();
    const QString name = cb->myDBName();
    cb->closeDB();
    QString text = coffrel::daoDB()->compactDB(name);
    // The library is reopened whether or not the compaction succeeded.
    cb->openDB(name, QString(), QString());
    return text;
}
