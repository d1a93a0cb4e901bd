// Export of entries and folders to disk, and opening an entry with its program.
//
// Every title becomes one safe file name (no separators, no "." or "..", no control characters) and an
// export never replaces a file that is already there: the entry gets the next free numbered name instead.
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/StoredPath.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "library/ContentCodec.h"
#include "library/FolderPasswords.h"
#include "library/LibraryExport.h"
#include "library/LibraryFields.h"
#include "library/LibraryHooks.h"
#include "library/LibraryTables.h"
#include "library/MappedReads.h"
#include "library/MediaLock.h"
#include "library/Modcrc32.h"
#include "library/OpenEntryRules.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

namespace coffrel::library {

namespace {
// What a failed export shows before the reason.
const QString kExportError = QStringLiteral("导出错误: ");

bool openWithProgram(const QString& file)
{
    if (const auto& open = coffrel::libraryHooks().openFile)
        return open(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// One path component made of a title: separators, control characters and characters Windows file systems
// refuse become "_"; a name of dots only, or empty, becomes "_"; at most 200 UTF-8 bytes.
QString safeComponent(const QString& t)
{
    QString s;
    s.reserve(t.size());
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') ||
            c == QLatin1Char('>') || c == QLatin1Char('|'))
            s += QLatin1Char('_');
        else
            s += c;
    }
    s = s.trimmed();
    bool dotsOnly = true;
    for (QChar c : s)
        if (c != QLatin1Char('.'))
            dotsOnly = false;
    if (s.isEmpty() || dotsOnly)
        s = QStringLiteral("_");
    // At most 200 UTF-8 bytes, cut between whole characters in one pass (a title may be very long).
    qsizetype bytes = 0, keep = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char32_t u = s.at(i).unicode();
        int len = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        qsizetype step = 1;
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            len = 4, step = 2;
        if (bytes + len > 200)
            break;
        bytes += len;
        i += step - 1;
        keep = i + 1;
    }
    s.truncate(keep);
    return s;
}

QString numberedName(const QString& folder, const QString& base, const QString& e, int i)
{
    return i < 2 ? folder + QLatin1Char('/') + base + e
                 : folder + QLatin1Char('/') + base + QStringLiteral(" (") + QString::number(i) + QLatin1Char(')') + e;
}

// folder/base.ext, or folder/base (2).ext, ... when that name is taken.
QString freeName(const QString& folder, const QString& base, const QString& ext)
{
    const QString e = ext.isEmpty() ? QString() : QLatin1Char('.') + safeComponent(ext.left(16));
    QString name = numberedName(folder, base, e, 1);
    for (int i = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++i)
        name = numberedName(folder, base, e, i);
    return name;
}

// The bytes an entry becomes on disk: its content, or for "url" an Internet shortcut to the stored address.
QByteArray fileBytes(const QByteArray& content, const QString& gs)
{
    if (gs != QLatin1String("url"))
        return content;
    QString target = coffrel::fromGB(content);
    target = target.left(target.indexOf(QChar(0)) < 0 ? target.size() : target.indexOf(QChar(0))).trimmed();
    return "[InternetShortcut]\r\nURL=" + target.toUtf8() + "\r\n";
}

bool writeAll(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, size_t(qMin<qsizetype>(n, qsizetype(1) << 30)));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= w;
    }
    return true;
}

// Writes the bytes to a new file folder/base.ext (or the first free "base (n).ext"). The file is created
// exclusively under its final name, owner read and write only, never through a link and never over anything
// that is there; a failed write removes it again, so no half file stays behind under that name.
bool writeFreshFile(const QString& folder, const QString& base, const QString& ext, const QByteArray& bytes)
{
    const QString e = ext.isEmpty() ? QString() : QLatin1Char('.') + safeComponent(ext.left(16));
    for (int i = 1; i < 100000; ++i) {
        const QByteArray name = QFile::encodeName(numberedName(folder, base, e, i));
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool ok = writeAll(fd, bytes.constData(), bytes.size());
        if (::close(fd) != 0 || !ok) {
            ::unlink(name.constData());
            return false;
        }
        return true;
    }
    return false;
}

bool isShortcutKind(const QString& gs)
{
    return gs == QLatin1String("lnk") || gs == QLatin1String("link");
}

// The path a link entry points to: its text up to the first NUL, "\" read as "/".
QString shortcutTarget(const QByteArray& content)
{
    QString t = coffrel::fromGB(content);
    const qsizetype nul = t.indexOf(QChar(0));
    if (nul >= 0)
        t.truncate(nul);
    return coffrel::storedPath(t.trimmed());
}

// A symbolic link to `target` under the first free numbered name; an existing name is never replaced.
bool writeFreshLink(const QString& folder, const QString& base, const QString& ext, const QString& target)
{
    const QString e = ext.isEmpty() ? QString() : QLatin1Char('.') + safeComponent(ext.left(16));
    const QByteArray to = QFile::encodeName(target);
    for (int i = 1; i < 100000; ++i) {
        const QByteArray name = QFile::encodeName(numberedName(folder, base, e, i));
        if (::symlink(to.constData(), name.constData()) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// An entry written as a new file beside what is there: a link entry as a shortcut (a symbolic link) to its
// target, any other with its bytes.
bool writeFreshEntry(const QString& folder, const QString& base, const QString& gs, const QByteArray& content)
{
    if (isShortcutKind(gs)) {
        const QString target = shortcutTarget(content);
        if (!target.isEmpty())
            return writeFreshLink(folder, base, gs, target);
    }
    return writeFreshFile(folder, base, gs, fileBytes(content, gs));
}

// A folder's children as the export walks them, in id order, read with one query: the entries with their
// title and content row, the sub-folders by id.
struct ExportEntry {
    qint32 id = 0;
    QString title, gs;
    qint32 size = 0;
    bool zed = false;
    qint64 nrRow = 0;  // the content row's row id; 0 without a content row
};

bool exportChildren(LibraryTables& cb, qint32 pid, QList<ExportEntry>* entries, QList<qint32>* folders)
{
    coffrel::dao::Database* db = cb.db();
    if (!db)
        return false;
    auto q =
        db->openQuery(QStringLiteral("SELECT t.id, t.path, t.bt, n.gs, n.size, n.zed, n.rowid FROM %1 t "
                                     "LEFT JOIN %2 n ON n.id = t.id WHERE t.pid = ?1 ORDER BY t.pid, t.id, t.rowid")
                          .arg(dao::quotedName(cb.treeTab()), dao::quotedName(cb.nrTab())),
                      {pid});
    if (!q)
        return false;
    auto text = [](const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString(); };
    while (q->next()) {
        if (q->value(0).isNull())
            continue;  // a damaged row: its id is no 32-bit number
        const qint32 id = q->value(0).toInt();
        const bool path = q->value(1).toBool();
        if (id == pid)
            continue;  // a record that is its own parent is no child of itself
        if (path) {
            if (folders && id > 0)
                folders->append(id);
        } else if (entries) {
            ExportEntry e;
            e.id = id;
            e.title = text(q->value(2));
            e.gs = text(q->value(3)).toLower();
            e.size = q->value(4).toInt();
            e.zed = q->value(5).toBool();
            e.nrRow = q->value(6).isNull() ? 0 : q->value(6).toLongLong();
            entries->append(e);
        }
    }
    return true;
}

// An entry's plain content: the stored bytes read straight into `b` (whose room is used again), decoded in place.
bool readExportContent(LibraryTables& cb, ContentCodec& codec, const ExportEntry& e, QByteArray& b)
{
    if (e.size <= 0 || e.nrRow == 0 || !cb.db())
        return false;
    sqlite3_blob* blob = nullptr;
    const QByteArray tab = cb.nrTab().toUtf8();
    if (sqlite3_blob_open(cb.db()->handle(), "main", tab.constData(), "nr", e.nrRow, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    const int n = sqlite3_blob_bytes(blob);
    b.resize(n);
    const bool read = n > 0 && sqlite3_blob_read(blob, b.data(), n, 0) == SQLITE_OK;
    sqlite3_blob_close(blob);
    if (!read || !codec.decode(b, e.size, e.zed) || b.size() < e.size)
        return false;
    b.truncate(e.size);
    return true;
}

// The plain bytes of the entries in a folder and all folders below it, from the rows.
qint64 subtreeBytes(LibraryTables& cb, qint32 pid)
{
    coffrel::dao::Database* db = cb.db();
    if (!db)
        return 0;
    const QString tree = dao::quotedName(cb.treeTab()), nr = dao::quotedName(cb.nrTab());
    auto q = db->openQuery(QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT t.id FROM %1 t JOIN sub "
                                          "ON t.pid = sub.id WHERE t.path <> 0 AND t.id <> t.pid) "
                                          "SELECT total(n.size) FROM %1 t JOIN %2 n ON n.id = t.id "
                                          "WHERE t.pid IN (SELECT id FROM sub) AND NOT coalesce(t.path, 0)")
                               .arg(tree, nr),
                           {pid});
    return q && q->next() ? qint64(q->value(0).toDouble()) : 0;
}

QString trimSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

bool ensureFolder(const QString& p)
{
    return QFileInfo(p).isDir() || QDir().mkpath(p);
}
}  // namespace

QString LibraryExport::cleanTitleForFile(const QString& t)
{
    QString s = t;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QChar(0));
    s.remove(QLatin1Char('\t'));
    return s.trimmed();
}

bool LibraryExport::isNumberedTitle(const QString& t)
{
    const QStringList parts = t.split(QLatin1Char('_'));
    if (parts.size() < 2)
        return false;
    auto numeric = [](const QString& p) {
        bool ok = false;
        p.trimmed().toDouble(&ok);
        return ok && !p.trimmed().isEmpty();
    };
    return numeric(parts.first()) || numeric(parts.last());
}

// Writes an entry's content to exactly fileName, replacing what is there in one step: a link entry as a shortcut
// when the name has the shortcut extension (else as the text of its target), an Internet shortcut for "url";
// nothing is ever made executable.
bool LibraryExport::writeEntryFile(const QString& fileName, const QByteArray& content, const QString& gs)
{
    if (isShortcutKind(gs) && QFileInfo(fileName).suffix().toLower() == QLatin1String("lnk")) {
        const QString target = shortcutTarget(content);
        if (!target.isEmpty() && m_book.fp()->createPathLink(fileName, QStringLiteral("lnk"), target))
            return true;
    }
    const QByteArray bytes = fileBytes(content, gs);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(bytes) == bytes.size() && f.commit();
}

qint32 LibraryExport::saveToFileUnder(qint32 pid, QString& path, bool addSequence)
{
    if (path.isEmpty() || !m_tables.isOpen())
        return 0;
    path = trimSlash(path);
    if (!ensureFolder(path))
        return 0;
    if (m_passwords.isLocked(pid)) {
        return m_book.fail(kExportError, QStringLiteral("目录已加密"));
    }
    QList<ExportEntry> entries;
    if (!exportChildren(m_tables, pid, &entries, nullptr)) {
        return m_book.fail(kExportError, m_tables.db()->lastError());
    }
    const qint32 n = qint32(entries.size());
    qint64 bytes = 0;
    for (const ExportEntry& e : entries)
        bytes += qMax(0, e.size);
    coffrel::library::mapForBulkRead(m_tables.db(), bytes);
    QByteArray content;  // one buffer for every entry: fresh memory costs a page fault per page
    for (qint32 k = 1; k <= n; ++k) {
        const ExportEntry& e = entries[k - 1];
        const QString title = cleanTitleForFile(e.title);
        if (!readExportContent(m_tables, m_codec, e, content) && !(e.size > 0 && m_codec.readPlain(e.id, content))) {
            m_book.fail(QStringLiteral("导出 "), QLatin1Char('<') + title + QStringLiteral("> 失败。 "));
            continue;
        }
        m_book.raiseShowMsg(QStringLiteral("正在导出 <") + title + QStringLiteral(">"));
        QString base = safeComponent(title);
        if (addSequence && !isNumberedTitle(title))
            base = QString::number(k).rightJustified(3, QLatin1Char('0')) + QLatin1Char('_') + base;
        writeFreshEntry(path, base, e.gs, content);
    }
    m_book.raiseShowMsg(QStringLiteral("导出完成."));
    return n;
}

qint32 LibraryExport::saveToFileLX(qint32 pid, const QString& path)
{
    if (path.isEmpty() || !m_tables.isOpen())
        return 0;
    const QString root = trimSlash(path);
    if (!ensureFolder(root))
        return 0;
    qint32 total = 0;
    QSet<qint32> seen;
    coffrel::library::mapForBulkRead(m_tables.db(), subtreeBytes(m_tables, pid));
    QByteArray content;  // one buffer for every entry: fresh memory costs a page fault per page
    std::function<void(qint32, const QString&)> walk = [&](qint32 f, const QString& into) {
        if (seen.contains(f) || m_passwords.isLocked(f))
            return;
        seen.insert(f);
        QList<ExportEntry> entries;
        QList<qint32> subs;
        if (!exportChildren(m_tables, f, &entries, &subs)) {
            m_book.fail(kExportError, m_tables.db()->lastError());
            return;
        }
        // The folder's own folder, made when missing; an existing real folder of that name is written into (its
        // files are never overwritten), anything else there gets a fresh name beside it.
        QString target = into + QLatin1Char('/') + safeComponent(m_tables.title(f));
        const QFileInfo there(target);
        const bool reuse = there.isDir() && !there.isSymLink();
        if (!reuse && (there.exists() || there.isSymLink()))
            target = freeName(into, safeComponent(m_tables.title(f)), QString());
        if (!reuse && !QDir().mkdir(target)) {
            m_book.fail(kExportError, target);
            return;
        }
        for (const ExportEntry& e : entries) {
            const QString title = cleanTitleForFile(e.title);
            if (!readExportContent(m_tables, m_codec, e, content) &&
                !(e.size > 0 && m_codec.readPlain(e.id, content))) {
                m_book.fail(QStringLiteral("导出 "), QLatin1Char('<') + title + QStringLiteral("> 失败。 "));
                continue;
            }
            m_book.raiseShowMsg(QStringLiteral("正在导出 <") + title + QStringLiteral(">"));
            writeFreshEntry(target, safeComponent(title), e.gs, content);
        }
        total += qint32(entries.size());
        for (qint32 sub : subs)
            walk(sub, target);
        m_book.raiseShowMsg(QStringLiteral("导出完成."));
    };
    walk(pid, root);
    return total;
}

bool LibraryExport::saveToFile(qint32 id, const QString& path, const QString& toFile)
{
    if (!m_tables.isOpen() || m_passwords.isLocked(id))
        return false;
    QString folder;
    if (toFile.isEmpty()) {
        folder = trimSlash(path);
        if (folder.isEmpty() || !ensureFolder(folder))
            return false;
    }
    const QString title = cleanTitleForFile(m_tables.title(id));
    const QString gs = m_tables.format(id);
    QByteArray content;
    if (!m_codec.readPlain(id, content)) {
        m_book.fail(QStringLiteral("导出 "), QLatin1Char('<') + title + QStringLiteral("> 失败。 "));
        return false;
    }
    if (toFile.isEmpty())
        writeFreshEntry(folder, safeComponent(title), gs, content);
    else
        writeEntryFile(toFile, content, gs);
    m_book.raiseShowMsg(QStringLiteral("导出 <") + title + QStringLiteral("> 成功。 "));
    return true;
}

bool LibraryExport::saveToFileByID(qint32 id, const QString& FName)
{
    QByteArray content;
    if (!m_tables.isOpen() || m_passwords.isLocked(id) || !m_codec.readPlain(id, content))
        return false;
    writeEntryFile(FName, content, m_tables.format(id));
    return true;
}

bool LibraryExport::showShell(qint32 id, bool useBTName)
{
    if (!m_tables.isOpen() || m_passwords.isLocked(id))
        return false;
    const QString gs = m_tables.format(id);
    if (coffrel::isExecutableFormat(gs))
        return false;
    QString file;
    if (m_tables.attr(id) & 0x400) {
        // A media file kept outside the library: restored in place and opened where it lies.
        QString why;
        file = m_media.restore(id, false, &why);
        if (file.isEmpty())
            return why.isEmpty() ? false : m_book.fail(QStringLiteral("showShell"), why);
        return openWithProgram(file);
    }
    QByteArray content;
    if (!m_codec.readPlain(id, content) || coffrel::startsLikeProgram(content))
        return false;
    file = m_book.fp()->tmpFileName(gs, useBTName ? cleanTitleForFile(m_tables.title(id)) : QString());
    if (file.isEmpty())
        return false;
    if (useBTName && QFileInfo::exists(file)) {
        const QFileInfo fi(file);
        file = freeName(fi.absolutePath(), fi.completeBaseName(), gs);
    }
    if (!writeEntryFile(file, content, gs))
        return false;
    // The copy as the desktop will see it: a launcher or script under a harmless format is not handed on.
    if (QString why; !coffrel::mayOpenWithDesktop(file, gs, &why)) {
        QFile::remove(file);
        return m_book.fail(QStringLiteral("showShell"), file + QLatin1Char(' ') + why);
    }
    return openWithProgram(file);
}

}  // namespace coffrel::library
