// The library object's names over its view, search, export, password and media families, and result lists
// shown in a window's list view.
#include "library/ctreebook.h"

using namespace coffrel::library;

void ctreebook::showListRows(const ListView& rows, coffrel::IListView* lvw)
{
    m_views.showListRows(rows, lvw);
}

qint32 ctreebook::search(const QString& key1, coffrel::IListView* lvw, qint32 searchType, qint32 pid, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = search(key1, rows, searchType, pid);
    showListRows(rows, lvw);
    return n;
}

qint32 ctreebook::attrToLVWNR(qint32 pid, coffrel::IListView* lvw, int viewWidth)
{
    ListView rows;
    rows.width = viewWidth;
    const qint32 n = attrToLVWNR(pid, rows);
    showListRows(rows, lvw);
    return n;
}

qint32 ctreebook::bookmarkToLVW(coffrel::IListView* lvw)
{
    ListView rows;
    const qint32 n = bookmarkToLVW(rows);
    showListRows(rows, lvw);
    return n;
}

// ---- Views ---------------------------------------------------------------------------------------------

qint32 ctreebook::addImgList(qint32 sz, coffrel::IImageList* img, const QString& path, qint32 itype)
{
    return m_views.addImgList(sz, img, path, itype);
}
coffrel::IImageList* ctreebook::getImgList(qint32 sz)
{
    return m_views.getImgList(sz);
}
qint32 ctreebook::iconType16()
{
    return m_views.iconType16();
}
qint32 ctreebook::iconType32()
{
    return m_views.iconType32();
}
QString ctreebook::imgPath16()
{
    return m_views.imgPath16();
}
QString ctreebook::imgPath32()
{
    return m_views.imgPath32();
}
QString ctreebook::imgPath(qint32 sz)
{
    return m_views.imgPath(sz);
}
QString ctreebook::iconIndex(const QString& gs, qint32 sz, const QString& path)
{
    return m_views.iconIndex(gs, sz, path);
}
bool ctreebook::changePid(qint32 id, qint32 pid)
{
    // Nothing moves out of, into or with a locked folder.
    if (closed(id, QStringLiteral("changePid")) || closed(pid, QStringLiteral("changePid")))
        return false;
    if (m_tables.isFolder(id) && holdsLocked(id))
        return fail(QStringLiteral("changePid"), QStringLiteral("目录已加密"));
    return m_views.changePid(id, pid);
}
qint32 ctreebook::getParentIDs(qint32 id, QList<qint32>& ids)
{
    return hidden(id) ? 0 : m_views.getParentIDs(id, ids);
}
bool ctreebook::zlxTVW(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    return book2TVWzlx(tvw1, pid, BKColor);
}
bool ctreebook::book2TVWzlx(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    if (pid > 0 && closed(pid, QStringLiteral("book2TVWzlx")))
        return false;
    return m_views.book2TVWzlx(tvw1, pid, BKColor);
}
bool ctreebook::addNode(coffrel::ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt,
                        bool readed, qint32 BKColor, bool selected)
{
    return m_views.addNode(tvw1, id, ispath, pkey, bt, readed, BKColor, selected);
}
bool ctreebook::book2TVWsub(coffrel::ITreeView* tvw1, const QString& Key, bool dofiles, qint32 BKColor)
{
    // A locked folder shows its children once its password has been entered (checkPasswd).
    if (closed(coffrel::idFromKey(Key), QStringLiteral("book2TVWsub")))
        return false;
    return m_views.book2TVWsub(tvw1, Key, dofiles, BKColor);
}
qint32 ctreebook::FilesToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return closed(pid, QStringLiteral("FilesToListView")) ? 0 : m_views.FilesToListView(pid, List1, keep);
}
bool ctreebook::zedByID(qint32 id)
{
    return !hidden(id) && m_views.zedByID(id);
}
qint32 ctreebook::btToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return closed(pid, QStringLiteral("btToListView")) ? 0 : m_views.btToListView(pid, List1, keep);
}

// ---- Search --------------------------------------------------------------------------------------------

qint32 ctreebook::search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid)
{
    return m_search.search(key1, lvw, searchType, pid);
}
qint32 ctreebook::attrToLVWNR(qint32 pid, ListView& lvw)
{
    return m_search.attrToLVWNR(pid, lvw);
}
qint32 ctreebook::searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs)
{
    return m_search.searchKeyToLVWNR(key1, lvw, id, gs);
}
qint32 ctreebook::searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid)
{
    return m_search.searchPYCodeToLVW2(key1, lvw, pid);
}
void ctreebook::readTitlesAhead()
{
    m_search.readTitlesAhead();
}
qint32 ctreebook::searchPYCodeToLVW(const QString& key1, ListView& lvw)
{
    return m_search.searchPYCodeToLVW(key1, lvw);
}
qint32 ctreebook::searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath)
{
    return m_search.searchKeyToLVW(key1, lvw, searchForPath);
}
qint32 ctreebook::searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType)
{
    return m_search.searchKeyToLVWByType(key1, lvw, searchType);
}

// ---- Export --------------------------------------------------------------------------------------------

qint32 ctreebook::saveToFileUnder(qint32 pid, QString& path, bool addSequence)
{
    return m_export.saveToFileUnder(pid, path, addSequence);
}
qint32 ctreebook::saveToFileLX(qint32 pid, const QString& path)
{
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
    return !closed(id, QStringLiteral("showShell")) && m_export.showShell(id, useBTName);
}

// ---- Folder passwords: id 0 stands for the root and is answered as 1 -----------------------------------

bool ctreebook::putPasswd(const QString& pwd, qint32& id)
{
    if (id == 0)
        id = 1;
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
    return m_passwords.hasPasswd(id);
}
bool ctreebook::checkPasswd(qint32& id, const QString& typed)
{
    if (id == 0)
        id = 1;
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
    return m_passwords.isLocked(id);
}
qint32 ctreebook::lockedFolderAbove(qint32 id)
{
    return m_passwords.outermostLockAbove(id);
}
bool ctreebook::closed(qint32 id, const QString& op)
{
    if (!m_tables.isOpen() || !m_passwords.isLocked(id))
        return false;
    fail(op, QStringLiteral("目录已加密"));
    return true;
}
bool ctreebook::holdsLocked(qint32 id)
{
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
    return why.isEmpty() ? false : fail(QStringLiteral("encodeAmediaFile"), why);
}
QString ctreebook::restoreAMedia(qint32 id, bool noAgain)
{
    if (closed(id, QStringLiteral("restoreAMedia")))
        return QString();
    QString why;
    const QString path = m_media.restore(id, noAgain, &why);
    if (path.isEmpty() && !why.isEmpty())
        return fail(QStringLiteral("restoreAMedia"), why);
    return path;
}
QString ctreebook::mediaFileName(qint32 id)
{
    return hidden(id) ? QString() : m_media.fileName(id);
}
