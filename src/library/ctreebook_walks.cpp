// Tree walks of the library object: field look-ups, child collectors, counts and sizes, parent walks,
// outlines, marks and read flags. Every walk downwards remembers the folders it has entered and every walk
// upwards is bounded by the number of tree rows, so a library whose parent ids form a loop ends the walk
// instead of hanging it.
#include "common/ClsGSType.h"
#include "library/Modcrc32.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

using coffrel::dao::Recordset;
using coffrel::dao::Transaction;

namespace {
const ClsGSType& kinds()
{
    if (ClsGSType* g = coffrel::gsType())
        return *g;
    static ClsGSType fallback;
    return fallback;
}

QString fieldText(const QVariant& v)
{
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

// Capacity array: 1..200, grown by 200 whenever the count reaches the bound.
void capacityStart(ctreebook::IdArray& a)
{
    a = ctreebook::IdArray(201, 0);
}
void capacityAppend(ctreebook::IdArray& a, qint32& count, qint32 id)
{
    ++count;
    a[count] = id;
    if (count == a.size() - 1)
        a.resize(a.size() + 200, 0);
}
}  // namespace

QString ctreebook::wTitle(qint32 id)
{
    return seekTree(id) ? fieldText(m_treeRS->value(F::bt)) : QString();
}

qint32 ctreebook::wPid(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::pid).toInt() : 0;
}

bool ctreebook::wIsPath(qint32 id)
{
    return seekTree(id) && m_treeRS->value(F::path).toBool();
}

qint32 ctreebook::wAttr(qint32 id)
{
    return seekTree(id) ? m_treeRS->value(F::attr).toInt() : 0;
}

QString ctreebook::wFormat(qint32 id)
{
    return seekNr(id) ? fieldText(m_nrRS->value(F::gs)).toLower() : QString();
}

qint32 ctreebook::wContentSize(qint32 id)
{
    return seekNr(id) ? m_nrRS->value(F::size).toInt() : 0;
}

bool ctreebook::wReadContent(qint32 id, QByteArray& plain)
{
    plain.clear();
    if (!seekNr(id))
        return false;
    const qint32 sz = m_nrRS->value(F::size).toInt();
    if (sz <= 0)
        return false;
    QByteArray b = m_nrRS->value(F::nr).toByteArray();
    if (!decodeData(b, sz, m_nrRS->value(F::zed).toBool()) || b.size() < sz)
        return false;
    b.truncate(sz);
    plain = b;
    return true;
}

bool ctreebook::wReadEntryBytes(qint32 id, QByteArray& bytes)
{
    bytes.clear();
    if (!bookISAMedia(id))
        return wReadContent(id, bytes);
    const QString file = restoreAMedia(id, false);
    if (!file.isEmpty())
        fp()->loadBinFile(file, bytes);
    return !bytes.isEmpty();
}

bool ctreebook::wStoreContent(qint32 id, const QByteArray& plain)
{
    if (!seekNr(id) || plain.isEmpty())
        return false;
    QByteArray b = plain;
    bool zed = m_nrRS->value(F::zed).toBool();
    const qint32 n = qint32(plain.size());
    if (!encodeData(b, n, zed))
        return false;
    Transaction t(m_db.get());
    if (!t.ok() || !m_nrRS->edit() || !m_nrRS->setValue(F::nr, b) ||
        !m_nrRS->setValue(F::size, n) || !m_nrRS->setValue(F::crc, getCRC32(plain)) ||
        !m_nrRS->setValue(F::zed, zed) || !m_nrRS->update()) {
        if (m_nrRS->editMode() != Recordset::EditNone)
            m_nrRS->cancelUpdate();
        return false;
    }
    // The tree record's size follows its content.
    if (seekTree(id) && (!m_treeRS->edit() || !m_treeRS->setValue(F::size, n) || !m_treeRS->update())) {
        m_treeRS->cancelUpdate();
        return false;
    }
    return t.commit();
}

bool ctreebook::wPassFilterGs(const QString& gs, const QString& gsType)
{
    return gsType.isEmpty() || (!gs.isEmpty() && kinds().gsIsLiked(gs, gsType));
}

bool ctreebook::wPassFilter(qint32 id, const QString& gsType)
{
    if (gsType.isEmpty())
        return true;
    const QString gs = wFormat(id);
    return !gs.isEmpty() && kinds().gsIsLiked(gs, gsType);
}

bool ctreebook::wChildren(qint32 pid, QList<qint32>* folders, QList<qint32>* entries, QList<qint32>* all)
{
    if (!m_openOK || !m_treeRS)
        return false;
    if (m_treeRS->index().compare(F::byParent, Qt::CaseInsensitive) != 0 &&
        !m_treeRS->setIndex(F::byParent))
        return false;
    if (!m_treeRS->seek(QStringLiteral("="), QVariantList{pid}))
        return false;
    if (m_treeRS->noMatch())
        return true;
    while (!m_treeRS->eof() && m_treeRS->value(F::pid).toInt() == pid) {
        const qint32 id = m_treeRS->value(F::id).toInt();
        const bool path = m_treeRS->value(F::path).toBool();
        if (id != pid) {  // a record that is its own parent is no child of itself
            if (all)
                all->append(id);
            if (path && id > 0) {
                if (folders)
                    folders->append(id);
            } else if (entries && !path) {
                entries->append(id);
            }
        }
        if (!m_treeRS->moveNext())
            break;
    }
    return true;
}

qint32 ctreebook::wWalkBound()
{
    if (!m_treeRS)
        return 0;
    return qint32(qMin<qint64>(m_treeRS->recordCount(), 0x7fffffff)) + 1;
}

qint32 ctreebook::getNRSubID(qint32 pid, IdArray& dir_id, const QString& gsType)
{
    capacityStart(dir_id);
    QList<qint32> entries;
    if (!wChildren(pid, nullptr, &entries))
        return 0;
    qint32 n = 0;
    for (qint32 id : entries)
        if (wPassFilter(id, gsType))
            capacityAppend(dir_id, n, id);
    return n;
}

qint32 ctreebook::getSubID(qint32 pid, IdArray& dir_id)
{
    capacityStart(dir_id);
    QList<qint32> all;
    if (!wChildren(pid, nullptr, nullptr, &all))
        return 0;
    qint32 n = 0;
    for (qint32 id : all)
        capacityAppend(dir_id, n, id);
    return n;
}

qint32 ctreebook::getLXSubID(qint32 pid, IdArray& dir_id)
{
    capacityStart(dir_id);
    QList<qint32> folders;
    if (!wChildren(pid, &folders, nullptr))
        return 0;
    qint32 n = 0;
    for (qint32 id : folders)
        capacityAppend(dir_id, n, id);
    return n;
}

qint32 ctreebook::getAllSubID(qint32 pid, IdArray& dir_id, IdArray& file_id, qint32& dn, qint32& fn)
{
    capacityStart(dir_id);
    capacityStart(file_id);
    QList<qint32> all;
    if (!wChildren(pid, nullptr, nullptr, &all))
        return 0;
    qint32 d = 0, f = 0;
    for (qint32 id : all) {
        if (id > 0 && wIsPath(id))
            capacityAppend(dir_id, d, id);
        else
            capacityAppend(file_id, f, id);
    }
    dn = d;
    fn = f;
    return dn;
}

void ctreebook::wAllEntries(qint32 pid, QList<qint32>& out, const QString& gsType, QSet<qint32>& seen, bool skipLocked)
{
    if (seen.contains(pid))
        return;
    seen.insert(pid);
    if (skipLocked && isFolderLocked(pid))
        return;
    QList<qint32> folders, entries;
    if (!wChildren(pid, &folders, &entries))
        return;
    for (qint32 id : entries)
        if (wPassFilter(id, gsType))
            out.append(id);
    for (qint32 f : folders)
        wAllEntries(f, out, gsType, seen, skipLocked);
}

qint32 ctreebook::getAllNRSubID(qint32 pid, IdArray& fid, const QString& gsType)
{
    if (!m_openOK)
        return 0;
    QList<qint32> found;
    QSet<qint32> seen;
    wAllEntries(pid, found, gsType, seen, true);
    if (fid.isEmpty())
        fid.append(0);  // slot 0 of a 1-based array
    fid.append(found);
    return qint32(fid.size() - 1);
}

qint32 ctreebook::getAllNRSubID2(qint32 pid, QList<qint32>& fids, const QString& gsType)
{
    if (!m_openOK)
        return 0;
    QSet<qint32> seen;
    wAllEntries(pid, fids, gsType, seen, true);
    return qint32(fids.size());
}

qint32 ctreebook::getAllNRID(IdArray& dir_id, const QString& gsType)
{
    capacityStart(dir_id);
    if (!m_openOK || !m_nrRS)
        return 0;
    QList<qint32> ids;
    m_nrRS->setIndex(F::primaryKey);
    if (!m_nrRS->moveFirst())
        return 0;
    while (!m_nrRS->eof()) {
        ids.append(m_nrRS->value(F::id).toInt());
        if (!m_nrRS->moveNext())
            break;
    }
    qint32 n = 0;
    for (qint32 id : ids)
        if (id > 0 && wPassFilter(id, gsType))
            capacityAppend(dir_id, n, id);
    return n;
}

QString ctreebook::getBTByID(qint32 id)
{
    return wTitle(id);
}

qint32 ctreebook::getIDByPath(const QString& bt)
{
    // Titles from a child of the root downwards, separated by "\" or "/".
    QString p = bt;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 0;
    qint32 cur = 1;
    for (const QString& part : parts) {
        QList<qint32> all;
        if (!wChildren(cur, nullptr, nullptr, &all))
            return 0;
        qint32 next = 0;
        for (qint32 id : all)
            if (wTitle(id) == part.trimmed()) {
                next = id;
                break;
            }
        if (!next)
            return 0;
        cur = next;
    }
    return cur;
}

qint32 ctreebook::sizePid(qint32 pid, bool dosubs)
{
    if (pid <= 0 || !m_openOK)
        return 0;
    // Entries count their plain content size, a media file kept outside its recorded file size.
    if (!wIsPath(pid))
        return sizeByidNR(pid);
    qint64 total = 0;
    QList<qint32> stack{pid};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 f = stack.takeLast();
        if (seen.contains(f))
            continue;
        seen.insert(f);
        QList<qint32> folders, entries;
        if (!wChildren(f, &folders, &entries))
            break;
        for (qint32 id : entries)
            total += sizeByidNR(id);
        if (dosubs)
            stack.append(folders);
    }
    return qint32(qMin<qint64>(total, 0x7fffffff));
}

qint32 ctreebook::treeRecCount()
{
    return m_openOK && m_treeRS ? qint32(m_treeRS->recordCount()) : 0;
}

bool ctreebook::btExist(qint32 pid, const QString& bt, const QString& gs)
{
    QList<qint32> all;
    if (!wChildren(pid, nullptr, nullptr, &all))
        return false;
    for (qint32 id : all) {
        if (wTitle(id) != bt)
            continue;
        if (gs.isEmpty() || wIsPath(id) || wFormat(id) == gs.toLower())
            return true;
    }
    return false;
}

bool ctreebook::pathExist(qint32 pid, const QString& bt)
{
    QList<qint32> folders;
    if (!wChildren(pid, &folders, nullptr))
        return false;
    for (qint32 id : folders)
        if (wTitle(id) == bt)
            return true;
    return false;
}

bool ctreebook::isMyBrother(qint32 myid, qint32 desid)
{
    return wPid(myid) == wPid(desid);
}

bool ctreebook::isMyChild(qint32 myid, qint32 desid)
{
    qint32 cur = desid;
    QSet<qint32> seen;
    while (cur > 0) {
        if (cur == myid)
            return true;
        if (seen.contains(cur)) {
            setMSG(QStringLiteral("父类关系出现循环"));
            return false;
        }
        seen.insert(cur);
        cur = wPid(cur);
    }
    return false;
}

bool ctreebook::wFacts(qint32 id, TreeFacts& out)
{
    if (!seekTree(id))
        return false;
    out.pid = m_treeRS->value(F::pid).toInt();
    out.attr = m_treeRS->value(F::attr).toInt();
    out.path = m_treeRS->value(F::path).toBool();
    out.title = fieldText(m_treeRS->value(F::bt));
    return true;
}

QString ctreebook::getPPathName(qint32 id, bool includeme)
{
    if (!m_openOK)
        return {};
    return pathFrom(includeme ? id : wPid(id), [this](qint32 i, TreeFacts& f) { return wFacts(i, f); });
}

QString ctreebook::pathFrom(qint32 start, const TreeFetch& fetch)
{
    TreeFacts f;
    if (start == 1)
        return fetch(1, f) ? f.title : QString();
    QString text;
    QSet<qint32> seen;
    for (qint32 cur = start; cur > 1; cur = f.pid) {
        if (seen.contains(cur)) {
            setMSG(QStringLiteral("父类关系出现循环"));
            return {};
        }
        if (!fetch(cur, f))
            break;
        seen.insert(cur);
        text.prepend(f.title + QLatin1Char('/'));
    }
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString ctreebook::listLX(qint32 id, qint32 skipn)
{
    if (!m_openOK || !seekTree(id) || isFolderLocked(id))
        return {};
    // Each folder block is its title, its children, then the blocks of its sub-folders; every folder once.
    QString out;
    QSet<qint32> seen;
    std::function<bool(qint32, qint32)> block = [&](qint32 f, qint32 indent) -> bool {
        if (seen.contains(f))
            return false;
        seen.insert(f);
        const QString pad(qMax(indent, 0), QLatin1Char(' '));
        out += pad + wTitle(f) + QStringLiteral("\r\n");
        if (isFolderLocked(f))
            return true;  // what lies in a folder the user has not unlocked stays hidden
        QList<qint32> folders, all;
        if (!wChildren(f, &folders, nullptr, &all))
            return false;
        const QString childPad(qMax(indent, 0) + 8, QLatin1Char(' '));
        for (qint32 c : all)
            out += childPad + wTitle(c) + QStringLiteral("\r\n");
        for (qint32 sub : folders)
            if (!block(sub, indent + 8))
                return false;
        return true;
    };
    if (!block(id, skipn))
        return {};
    return out;
}

qint32 ctreebook::getNRIDByAttr(qint32 pid, qint32 a, IdArray& ids)
{
    ids = IdArray(1, 0);
    QList<qint32> entries;
    if (!wChildren(pid, nullptr, &entries))
        return 0;
    for (qint32 id : entries)
        if (wAttr(id) & a)
            ids.append(id);
    return qint32(ids.size() - 1);
}

qint32 ctreebook::getAllNRIDByAttr(qint32 pid, qint32 a, IdArray& fid)
{
    if (fid.isEmpty())
        fid.append(0);
    if (!m_openOK)
        return qint32(fid.size() - 1);
    QList<qint32> all;
    QSet<qint32> seen;
    wAllEntries(pid, all, QString(), seen, true);
    for (qint32 id : all)
        if (wAttr(id) & a)
            fid.append(id);
    return qint32(fid.size() - 1);
}

qint32 ctreebook::ExportAllByAttr(qint32 pid, const QString& path, qint32 a)
{
    IdArray ids;
    const qint32 n = getAllNRIDByAttr(pid, a, ids);
    qint32 saved = 0;
    for (qint32 i = 1; i <= n; ++i)
        if (saveToFile(ids[i], path, QString()))
            ++saved;
    return saved;
}

qint32 ctreebook::clearAllattr(qint32 pid, qint32 a)
{
    IdArray ids;
    const qint32 n = getAllNRIDByAttr(pid, a, ids);
    qint32 cleared = 0;
    for (qint32 i = 1; i <= n; ++i) {
        if (!seekTree(ids[i]))
            continue;
        const qint32 at = m_treeRS->value(F::attr).toInt();
        if (m_treeRS->edit() && m_treeRS->setValue(F::attr, at & ~a) && m_treeRS->update())
            ++cleared;
        else
            m_treeRS->cancelUpdate();
    }
    return cleared;
}

bool ctreebook::changeReaded(qint32 id, bool readed)
{
    if (!m_openOK)
        return false;
    QList<qint32> stack{id};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 cur = stack.takeLast();
        if (seen.contains(cur))
            continue;
        seen.insert(cur);
        if (cur != id && isFolderLocked(cur))
            continue;  // a folder the user has not unlocked is left as it is
        if (seekTree(cur)) {
            const bool path = m_treeRS->value(F::path).toBool();
            if (!m_treeRS->edit() || !m_treeRS->setValue(F::readed, readed) || !m_treeRS->update()) {
                m_treeRS->cancelUpdate();
                return false;
            }
            if (!path)
                continue;
        } else if (cur != id) {
            continue;
        }
        QList<qint32> folders, entries;
        if (!wChildren(cur, &folders, &entries))
            return false;
        for (qint32 e : entries) {
            if (!seekTree(e) || !m_treeRS->edit() || !m_treeRS->setValue(F::readed, readed) ||
                !m_treeRS->update()) {
                m_treeRS->cancelUpdate();
                return false;
            }
        }
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            stack.append(*it);
    }
    return true;
}

qint32 ctreebook::deleteAllByAttr(qint32 pid, qint32 a)
{
    IdArray ids;
    const qint32 n = getAllNRIDByAttr(pid, a, ids);
    qint32 deleted = 0;
    for (qint32 i = 1; i <= n; ++i)
        if (deleteNRRecWithBT(ids[i]))
            ++deleted;
    return deleted;
}

bool ctreebook::delNullPath(qint32 id)
{
    if (!m_openOK)
        return false;
    // Bottom up, every folder once (a looping chain ends the walk).
    QList<qint32> order;
    QList<qint32> stack{id};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 f = stack.takeLast();
        if (seen.contains(f))
            continue;
        seen.insert(f);
        if (isFolderLocked(f))
            continue;
        order.prepend(f);
        QList<qint32> folders;
        if (!wChildren(f, &folders, nullptr))
            return false;
        for (qint32 sub : folders)
            stack.append(sub);
    }
    for (qint32 f : order) {
        if (!seekTree(f))
            continue;  // already gone with its parent
        const qint32 n = countPid(f, true, true);
        if (n < 0)
            return false;
        if (n == 0) {
            raiseShowMsg(wTitle(f) + QStringLiteral(" 已被删除！"));
            if (!deletePath(f))
                return false;
        }
    }
    return true;
}
