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
    return m_views.changePid(id, pid);
}
qint32 ctreebook::getParentIDs(qint32 id, QList<qint32>& ids)
{
    return m_views.getParentIDs(id, ids);
}
bool ctreebook::zlxTVW(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    return m_views.zlxTVW(tvw1, pid, BKColor);
}
bool ctreebook::book2TVWzlx(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor)
{
    return m_views.book2TVWzlx(tvw1, pid, BKColor);
}
bool ctreebook::addNode(coffrel::ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt,
                        bool readed, qint32 BKColor, bool selected)
{
    return m_views.addNode(tvw1, id, ispath, pkey, bt, readed, BKColor, selected);
}
bool ctreebook::book2TVWsub(coffrel::ITreeView* tvw1, const QString& Key, bool dofiles, qint32 BKColor)
{
    return m_views.book2TVWsub(tvw1, Key, dofiles, BKColor);
}
qint32 ctreebook::FilesToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return m_views.FilesToListView(pid, List1, keep);
}
bool ctreebook::zedByID(qint32 id)
{
    return m_views.zedByID(id);
}
qint32 ctreebook::btToListView(qint32 pid, coffrel::IListView* List1, bool keep)
{
    return m_views.btToListView(pid, List1, keep);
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
    return m_export.saveToFileLX(pid, path);
}
bool ctreebook::saveToFile(qint32 id, const QString& path, const QString& toFile)
{
    return m_export.saveToFile(id, path, toFile);
}
bool ctreebook::saveToFileByID(qint32 id, const QString& FName)
{
    return m_export.saveToFileByID(id, FName);
}
bool ctreebook::showShell(qint32 id, bool useBTName, qint32)
{
    return m_export.showShell(id, useBTName);
}

// ---- Folder passwords: id 0 stands for the root and is answered as 1 -----------------------------------

bool ctreebook::putPasswd(const QString& pwd, qint32& id)
{
    if (id == 0)
        id = 1;
    return m_passwords.putPasswd(pwd, id);
}
bool ctreebook::clearPasswd(qint32& id)
{
    if (id == 0)
        id = 1;
    return m_passwords.clearPasswd(id);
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
    return m_passwords.changePasswd(id, oldPwd, newPwd);
}
bool ctreebook::isFolderLocked(qint32 id)
{
    return m_passwords.isLocked(id);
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
    return m_media.lock(id);
}
QString ctreebook::restoreAMedia(qint32 id, bool noAgain)
{
    return m_media.restore(id, noAgain);
}
QString ctreebook::mediaFileName(qint32 id)
{
    return m_media.fileName(id);
}
