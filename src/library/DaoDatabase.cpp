// The connection: a database file created or opened (its header checked first), its pragmas and busy handler,
// closed with everything it holds; the copy of the log into the file in the background, and a compacted copy.
#include "library/DaoParts.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <chrono>

namespace coffrel::dao {

namespace {

// Header check: a file whose header promises more pages than it holds has been cut short.
bool headerLooksWhole(const QString& path, QString* err)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *err = QStringLiteral("无法打开文件 ") + path;
        return false;
    }
    QByteArray h = f.read(100);
    if (h.size() < 100 || !h.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *err = QStringLiteral("不是可识别的数据库文件");
        return false;
    }
    auto be32 = [&](int off) { return qFromBigEndian<quint32>(h.constData() + off); };
    quint32 pageSize = qFromBigEndian<quint16>(h.constData() + 16);
    if (pageSize == 1)
        pageSize = 65536;
    quint32 pages = be32(28);
    bool valid = pages != 0 && be32(24) == be32(92);
    if (valid && !QFileInfo::exists(path + QStringLiteral("-wal")) && qint64(pages) * qint64(pageSize) > f.size()) {
        *err = QStringLiteral("数据库文件不完整");
        return false;
    }
    return true;
}

}  // namespace

Database::~Database()
{
    close();
}

void Database::checkpointInBackground()
{
    if (!m_db)
        return;
    if (m_checkpoint.valid()) {
        if (m_checkpoint.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        m_checkpoint.get();
    }
    const QByteArray file = m_path.toUtf8();
    m_checkpoint = std::async(std::launch::async, [file] {
        sqlite3* db = nullptr;
        // A read first: a connection finds the log only when it first reads the file.
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (db)
            sqlite3_close_v2(db);
    });
}

void Database::close()
{
    // What a gathered transaction holds was done and reported by its writer: it is kept, without the work of
    // a savepoint still open inside it (closing ends that as it ends any open transaction).
    if (m_gathered && m_db) {
        if (m_depth > 1 && execute(QStringLiteral("ROLLBACK TO dao_2")))
            m_depth = 1;
        commitGathered();
    }
    // A copy of the log running in the background ends first: this connection is then the last and takes
    // the log with it.
    if (m_checkpoint.valid())
        m_checkpoint.get();
    for (Recordset* rs : m_cursors)
        rs->detach();
    m_cursors.clear();
    if (m_propertyRead) {
        sqlite3_finalize(m_propertyRead);
        m_propertyRead = nullptr;
    }
    for (sqlite3_stmt* st : std::as_const(m_control))
        sqlite3_finalize(st);
    m_control.clear();
    if (m_idle) {
        for (sqlite3_stmt* st : std::as_const(m_idle->bySql))
            sqlite3_finalize(st);
        m_idle.reset();
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
    endGathered();
}

void Database::forget(Recordset* rs)
{
    m_cursors.removeAll(rs);
}

void Database::setErrorFromDb(const QString& where)
{
    m_error = where + QStringLiteral(": ") + (m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString());
}

static sqlite3* openConnection(const QString& path, int flags, QString* err)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (err)
            *err = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("无法打开数据库");
        if (db)
            sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 3000);
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetLikeFn, nullptr, nullptr,
                               nullptr);
    return db;
}

std::unique_ptr<Database> Database::create(const QString& path, QString* error)
{
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("文件已存在: ") + path;
        return nullptr;
    }
    QString err;
    sqlite3* h = openConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &err);
    if (!h) {
        if (error)
            *error = err;
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database);
    db->m_db = h;
    db->m_path = path;
    sqlite3_busy_handler(h, &Database::waitForLock, db.get());
    if (!db->initCatalogue()) {
        if (error)
            *error = db->m_error;
        db->close();
        QFile::remove(path);
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> Database::openExisting(const QString& path, bool readOnly, QString* error)
{
    QString err;
    auto fail = [&](const QString& e) -> std::unique_ptr<Database> {
        if (error)
            *error = e;
        return nullptr;
    };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在: ") + path);
    if (!headerLooksWhole(path, &err))
        return fail(err);
    sqlite3* h = openConnection(path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE, &err);
    if (!h)
        return fail(err);
    std::unique_ptr<Database> db(new Database);
    db->m_db = h;
    db->m_path = path;
    sqlite3_busy_handler(h, &Database::waitForLock, db.get());
    if (!db->readCatalogue())
        return fail(db->m_error);
    if (!readOnly) {
        // WAL: a killed writer never leaves a half transaction, and readers do not block the writer.
        db->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    return db;
}

std::unique_ptr<Database> Database::openReadOnly(const QString& path, QString* error)
{
    return openExisting(path, true, error);
}

std::unique_ptr<Database> Database::open(const QString& path, QString* error)
{
    return openExisting(path, false, error);
}

bool Database::vacuumInto(const QString& target)
{
    if (QFileInfo::exists(target)) {
        m_error = QStringLiteral("文件已存在: ") + target;
        return false;
    }
    return execute(QStringLiteral("VACUUM INTO ?1"), {target});
}

}  // namespace coffrel::dao
