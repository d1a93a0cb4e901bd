// The library object's names over its export, password and media families, and result lists shown in a
// window's list view.
#include "library/ctreebook.h"

using namespace coffrel::library;

// Returns the count m_search reports, whether or not a view was given. The rows are gathered in a
// local ListView first and only then handed to m_views.
qint32 ctreebook::search(const QString& key1, coffrel::IListView* lvw, qint32 searchType, qint32 pid, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = m_search.search(key1, rows, searchType, pid);
    m_views.showListRows(rows, lvw);
    // Formats that come after the rows go to the rows shown (a later list of this library drops them).
    if (rows.later && lvw && !rows.tag.isEmpty())
        rows.later->onGiven.push_back([this, lvw](const LaterFormats& f) { m_views.showLaterFormats(f, lvw); });
    return n;
}

// The same two steps as search(), fill and then show, but no handler for later formats is
// attached.
qint32 ctreebook::attrToLVWNR(qint32 pid, coffrel::IListView* lvw, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = m_search.attrToLVWNR(pid, rows);
    m_views.showListRows(rows, lvw);
    return n;
}

// The overload taking a ListView does the work. It empties the rows and tags them "bookmark", so a
// library without a bookmark table still hands an empty, tagged list to the view.
qint32 ctreebook::bookmarkToLVW(coffrel::IListView* lvw)
{
    ListView rows;
    const qint32 n = bookmarkToLVW(rows);
    m_views.showListRows(rows, lvw);
    return n;
}

// ---- Export --------------------------------------------------------------------------------------------

qint32 ctreebook::saveToFileUnder(qint32 pid, QString& path, bool addSequence)
{
    return m_export.saveToFileUnder(pid, path, addSequence);
}
qint32 ctreebook::saveToFileLX(qint32 pid, const QString& path)
{
    // closed() has already reported the refusal when it returns true, so the callers in this file
    // only return their own failure value. The test stands before the export call, which therefore
    // does not run for a locked entry.
    return closed(pid, QStringLiteral("saveToFileLX")) ? 0 : m_export.saveToFileLX(pid, path);
}
bool ctreebook::saveToFile(qint32 id, const QString& path, const QString& toFile)
{
    return !closed(id, QStringLiteral("saveToFile")) && m_export.saveToFile(id, path, toFile);
}
bool ctreebook::saveToFileByID(qint32 id, const QString& FName)
{
    return !closed(id, QStringLiteral("saveToFileByID")) && m_export.saveToFileByID(id, FName);
}
bool ctreebook::showShell(qint32 id, bool useBTName, qint32)
{
    // The unnamed third argument is accepted but has no effect.
    return !closed(id, QStringLiteral("showShell")) && m_export.showShell(id, useBTName);
}

// ---- Folder passwords: id 0 stands for the root and is answered as 1 -----------------------------------

bool ctreebook::putPasswd(const QString& pwd, qint32& id)
{
    // The id is a reference, so a caller that passes 0 finds 1 in its variable afterwards.
    if (id == 0)
        id = 1;
    // A locked folder must be opened before its password can be set or replaced.
    return !closed(id, QStringLiteral("putPasswd")) && m_passwords.putPasswd(pwd, id);
}
bool ctreebook::clearPasswd(qint32& id)
{
    if (id == 0)
        id = 1;
    return !closed(id, QStringLiteral("clearPasswd")) && m_passwords.clearPasswd(id);
}
bool ctreebook::hasPasswd(qint32& id)
{
    if (id == 0)
        id = 1;
    // No closed() test here: the question has to be answerable while the folder is still locked.
    return m_passwords.hasPasswd(id);
}
bool ctreebook::checkPasswd(qint32& id, const QString& typed)
{
    if (id == 0)
        id = 1;
    // Checking a typed password must work on a locked folder, so closed() would defeat the call.
    return m_passwords.checkPasswd(id, typed);
}
bool ctreebook::changePasswd(qint32& id, const QString& oldPwd, const QString& newPwd)
{
    if (id == 0)
        id = 1;
    // The folder's own password opens it to this change; a folder above it that is locked keeps it closed.
    if (hidden(id) && closed(id, QStringLiteral("changePasswd")))
        return false;
    return m_passwords.changePasswd(id, oldPwd, newPwd);
}
bool ctreebook::isFolderLocked(qint32 id)
{
    // Asks without side effect on the message; closed() is the variant that also reports.
    return m_passwords.isLocked(id);
}
qint32 ctreebook::lockedFolderAbove(qint32 id)
{
    return m_passwords.outermostLockAbove(id);
}
// True means "refuse", and the failure is then already recorded under the name op. With no library
// open the answer is false, so callers still need their own test for an open library.
bool ctreebook::closed(qint32 id, const QString& op)
{
    if (!m_tables.isOpen() || !m_passwords.isLocked(id))
        return false;
    fail(op, QStringLiteral("目录已加密"));
    return true;
}
bool ctreebook::holdsLocked(qint32 id)
{
    // The walk's callback returns false both when a locked folder turns up and when reading the
    // children fails. Only found tells the two apart, so a failed read does not count as a lock.
    bool found = false;
    eachFolderOnce(id, [&](qint32 f, QList<qint32>& more) {
        if (m_passwords.isLocked(f)) {
            found = true;
            return false;
        }
        return m_tables.children(f, &more, nullptr);
    });
    return found;
}
bool ctreebook::unpasswordedAllPath()
{
    return m_passwords.unpasswordAll();
}
void ctreebook::setPasswdHashLimits(quint64 opslimit, size_t memlimit)
{
    // The limits are set on the FolderPasswords class and not on m_passwords, so they are not tied
    // to this one library object.
    FolderPasswords::setHashLimits(opslimit, memlimit);
}

// ---- Media files kept outside --------------------------------------------------------------------------

bool ctreebook::encodeAmediaFile(qint32 id)
{
    if (closed(id, QStringLiteral("encodeAmediaFile")))
        return false;
    QString why;
    if (m_media.lock(id, &why))
        return true;
    // A failure without a reason stays silent; only one with a text goes through fail().
    return why.isEmpty() ? false : fail(QStringLiteral("encodeAmediaFile"), why);
}
QString ctreebook::restoreAMedia(qint32 id, bool noAgain)
{
    if (closed(id, QStringLiteral("restoreAMedia")))
        return QString();
    QString why;
    const QString path = m_media.restore(id, noAgain, &why);
    // An empty path is an error to report only when restore() gave a reason; otherwise the empty
    // path is returned as it is.
    if (path.isEmpty() && !why.isEmpty())
        return fail(QStringLiteral("restoreAMedia"), why);
    return path;
}
QString ctreebook::mediaFileName(qint32 id)
{
    return hidden(id) ? QString() : m_media.fileName(id);
}
