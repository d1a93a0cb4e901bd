// Tree walks of the library object: field look-ups, child collectors, counts and sizes, parent walks,
// outlines, marks and read flags. Every walk downwards remembers the folders it has entered and every walk
// upwards is bounded by the number of tree rows, so a library whose parent ids form a loop ends the walk
// instead of hanging it.
#include "common/ClsGSType.h"
#include "library/LibraryFields.h"
#include "library/Modcrc32.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

using coffrel::dao::Recordset;
using coffrel::dao::Transaction;

namespace {
// Capacity array: 1..200, grown by 200 whenever the count reaches the bound.
void capacityStart(ctreebook::IdArray& a)
{
    // Slot 0 is filler and slots 1 to 200 are free, so callers must rely on the returned count and
    // not on size().
    a = ctreebook::IdArray(201, 0);
}
void capacityAppend(ctreebook::IdArray& a, qint32& count, qint32 id)
{
    // The count goes up before the write, so the first id lands in slot 1. At count 200 the size
    // of 201 grows to 401, which gives the next id slot 201 to land in.
    ++count;
    a[count] = id;
    if (count == a.size() - 1)
        a.resize(a.size() + 200, 0);
}
}  // namespace

// Gives the content of an entry unless it is locked. A media entry is first tried as a restored
// file, any other goes straight to the codec.
bool ctreebook::Steps::readEntryBytes(qint32 id, QByteArray& bytes)
{
    bytes.clear();
    if (m_passwords.isLocked(id))
        return false;
    if (!cb.bookISAMedia(id))
        return m_codec.readPlain(id, bytes);
    // Only a file this user's import locked is restored; of any other the library holds the head alone.
    const QString file = m_media.restore(id, false);
    if (!file.isEmpty())
        cb.fp()->loadBinFile(file, bytes);
    // Reached when no file was restored or the file loaded no bytes; the entry then gives what the
    // library itself holds.
    if (bytes.isEmpty())
        return m_codec.readPlain(id, bytes);
    return true;
}

// Replaces an entry's content. Empty content is refused, so this cannot be used to blank an entry.
bool ctreebook::Steps::storeContent(qint32 id, const QByteArray& plain)
{
    if (!m_tables.seekNr(id) || plain.isEmpty())
        return false;
    // The encoded copy goes into the content field, while size and checksum are taken from the
    // plain bytes. Both must keep describing the plain form.
    QByteArray b = plain;
    bool zed = m_tables.nr()->value(F::zed).toBool();
    const qint32 n = qint32(plain.size());
    if (!cb.encodeData(b, n, zed))
        return false;
    // The content record and the size in the tree record change under one transaction; every
    // failure below returns before the commit.
    Transaction t(m_tables.db());
    if (!t.ok() || !m_tables.nr()->edit() || !m_tables.nr()->setValue(F::nr, b) ||
        !m_tables.nr()->setValue(F::size, n) || !m_tables.nr()->setValue(F::crc, getCRC32(plain)) ||
        !m_tables.nr()->setValue(F::zed, zed) || !m_tables.nr()->update()) {
        // Ends an edit that was begun but not updated, so the shared recordset is not left in edit
        // mode for its next user.
        if (m_tables.nr()->editMode() != Recordset::EditNone)
            m_tables.nr()->cancelUpdate();
        return false;
    }
    // The tree record's size follows its content.
    if (m_tables.seekTree(id) && !setCurrentField(m_tables.tree(), F::size, n))
        return false;
    // An entry without a tree row still gets here, since only a failed write to an existing row
    // returns early.
    return t.commit();
}

// Collects the direct entries of one folder. An empty gsType lets every format through; a result
// of 0 can mean no match or a failed query.
qint32 ctreebook::getNRSubID(qint32 pid, IdArray& dir_id, const QString& gsType)
{
    capacityStart(dir_id);
    QList<qint32> entries;
    if (!m_tables.children(pid, nullptr, &entries))
        return 0;
    qint32 n = 0;
    for (qint32 id : entries)
        if ((gsType.isEmpty() || formatLike(m_tables.format(id), gsType)))
            capacityAppend(dir_id, n, id);
    return n;
}

qint32 ctreebook::getSubID(qint32 pid, IdArray& dir_id)
{
    capacityStart(dir_id);
    QList<qint32> all;
    if (!m_tables.children(pid, nullptr, nullptr, &all))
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
    if (!m_tables.children(pid, &folders, nullptr))
        return 0;
    qint32 n = 0;
    for (qint32 id : folders)
        capacityAppend(dir_id, n, id);
    return n;
}

// Splits the direct children into folders and the rest. Only the folder count is returned; the
// other count comes back through fn.
qint32 ctreebook::getAllSubID(qint32 pid, IdArray& dir_id, IdArray& file_id, qint32& dn, qint32& fn)
{
    capacityStart(dir_id);
    capacityStart(file_id);
    QList<qint32> all;
    // On a failed query both arrays are already reset, but dn and fn keep whatever the caller had
    // in them.
    if (!m_tables.children(pid, nullptr, nullptr, &all))
        return 0;
    qint32 d = 0, f = 0;
    for (qint32 id : all) {
        // An id of zero or below is not looked up as a folder and goes to the file list.
        if (id > 0 && m_tables.isFolder(id))
            capacityAppend(dir_id, d, id);
        else
            capacityAppend(file_id, f, id);
    }
    dn = d;
    fn = f;
    return dn;
}

// Adds a folder's own entries before those of its sub-folders, depth first. The list is appended
// to, never cleared, and a failed query ends only the branch it happens in.
void ctreebook::Steps::allEntries(qint32 pid, QList<qint32>& out, const QString& gsType, QSet<qint32>& seen,
                                  bool skipLocked)
{
    if (seen.contains(pid))
        return;
    seen.insert(pid);
    // The test covers the starting folder too, so a walk begun at a locked folder finds nothing
    // when skipLocked is set.
    if (skipLocked && m_passwords.isLocked(pid))
        return;
    QList<qint32> folders, entries;
    if (!m_tables.children(pid, &folders, &entries))
        return;
    for (qint32 id : entries)
        if ((gsType.isEmpty() || formatLike(m_tables.format(id), gsType)))
            out.append(id);
    for (qint32 f : folders)
        allEntries(f, out, gsType, seen, skipLocked);
}

// Appends to what the caller's array already holds and returns the new total. With two ids in
// slots 1 and 2 and three more found, the size is 6 and the result 5.
qint32 ctreebook::getAllNRSubID(qint32 pid, IdArray& fid, const QString& gsType)
{
    if (!m_tables.isOpen())
        return 0;
    QList<qint32> found;
    QSet<qint32> seen;
    Steps(*this).allEntries(pid, found, gsType, seen, true);
    if (fid.isEmpty())
        fid.append(0);  // slot 0 of a 1-based array
    fid.append(found);
    return qint32(fid.size() - 1);
}

// Same walk into a 0-based list without a filler slot; the result again includes ids that were in
// the list before the call.
qint32 ctreebook::getAllNRSubID2(qint32 pid, QList<qint32>& fids, const QString& gsType)
{
    if (!m_tables.isOpen())
        return 0;
    QSet<qint32> seen;
    Steps(*this).allEntries(pid, fids, gsType, seen, true);
    return qint32(fids.size());
}

// Lists entries from the content records rather than by walking folders, so a record is considered
// whatever its parent is.
qint32 ctreebook::getAllNRID(IdArray& dir_id, const QString& gsType)
{
    capacityStart(dir_id);
    if (!m_tables.isOpen() || !m_tables.nr())
        return 0;
    // All ids are read before any is tested, so the look-ups of the filter do not run in the
    // middle of the scan over the recordset.
    QList<qint32> ids;
    m_tables.nr()->setIndex(F::primaryKey);
    if (!m_tables.nr()->moveFirst())
        return 0;
    while (!m_tables.nr()->eof()) {
        ids.append(m_tables.nr()->value(F::id).toInt());
        if (!m_tables.nr()->moveNext())
            break;
    }
    qint32 n = 0;
    for (qint32 id : ids)
        if (id > 0 && !m_tables.isFolder(id) && !hidden(id) &&
            (gsType.isEmpty() || formatLike(m_tables.format(id), gsType)))
            capacityAppend(dir_id, n, id);
    return n;
}

QString ctreebook::getBTByID(qint32 id)
{
    return hidden(id) ? QString() : m_tables.title(id);
}

// For "\A/B" the parts are A and B: A is sought among the children of record 1, then B among the
// children of A. A path without parts gives 0, not the root.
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
        if (!m_tables.children(cur, nullptr, nullptr, &all))
            return 0;
        qint32 next = 0;
        // The first child with the title wins if several share it. The comparison is
        // case-sensitive, and only the path part is trimmed, not the stored title.
        for (qint32 id : all)
            if (m_tables.title(id) == part.trimmed()) {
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
    if (pid <= 0 || !m_tables.isOpen() || closed(pid, QStringLiteral("sizePid")))
        return 0;
    // Entries count their plain content size, a media file kept outside its recorded file size.
    if (!m_tables.isFolder(pid))
        return sizeByidNR(pid);
    // The sum is kept in 64 bits, so many large files cannot overflow it before the cap at the
    // end.
    qint64 total = 0;
    // One query per folder gives its children with their content sizes.
    QList<ChildSize> rows;
    eachFolderOnce(pid, [&](qint32 f, QList<qint32>& more) {
        if (!m_tables.childSizes(f, rows))
            return false;
        for (const ChildSize& r : std::as_const(rows)) {
            // Sub-folders add no size of their own; they are queued only with dosubs, otherwise
            // just the direct entries count.
            if (r.path) {
                if (dosubs && r.id > 0)
                    more.append(r.id);
            } else {
                total += (r.attr & 0x400) ? m_media.fileSize(r.id) : r.contentSize;
            }
        }
        return true;
    });
    // Caps the result at the largest qint32: a sum of 3,000,000,000 is returned as 2,147,483,647.
    return qint32(qMin<qint64>(total, 0x7fffffff));
}

qint32 ctreebook::treeRecCount()
{
    return m_tables.isOpen() && m_tables.tree() ? qint32(m_tables.tree()->recordCount()) : 0;
}

// A folder with the title matches whatever gs says. An entry must also have that format, and one
// of another format does not end the search.
bool ctreebook::btExist(qint32 pid, const QString& bt, const QString& gs)
{
    QList<qint32> all;
    if (!m_tables.children(pid, nullptr, nullptr, &all))
        return false;
    for (qint32 id : all) {
        if (m_tables.title(id) != bt)
            continue;
        if (gs.isEmpty() || m_tables.isFolder(id) || m_tables.format(id) == gs.toLower())
            return true;
    }
    return false;
}

bool ctreebook::pathExist(qint32 pid, const QString& bt)
{
    QList<qint32> folders;
    if (!m_tables.children(pid, &folders, nullptr))
        return false;
    for (qint32 id : folders)
        if (m_tables.title(id) == bt)
            return true;
    return false;
}

// Compares parents only, so an id that is not hidden counts as its own brother.
bool ctreebook::isMyBrother(qint32 myid, qint32 desid)
{
    if (hidden(myid) || hidden(desid))
        return false;
    return m_tables.parent(myid) == m_tables.parent(desid);
}

// Climbs from desid towards the top until it meets myid, so any depth counts and an id counts as
// its own child.
bool ctreebook::isMyChild(qint32 myid, qint32 desid)
{
    if (hidden(desid))
        return false;
    qint32 cur = desid;
    QSet<qint32> seen;
    while (cur > 0) {
        if (cur == myid)
            return true;
        // A second visit to the same id means the parents form a loop; without this test the climb
        // would not end.
        if (seen.contains(cur)) {
            setMSG(QStringLiteral("父类关系出现循环"));
            return false;
        }
        seen.insert(cur);
        cur = m_tables.parent(cur);
    }
    return false;
}

QString ctreebook::getPPathName(qint32 id, bool includeme)
{
    if (!m_tables.isOpen() || hidden(id))
        return {};
    bool looped = false;
    const QString p = pathFrom(
        includeme ? id : m_tables.parent(id), [this](qint32 i, TreeFacts& f) { return m_tables.facts(i, f); }, looped);
    // A loop is reported, but the path built up to then is still returned.
    if (looped)
        setMSG(QStringLiteral("父类关系出现循环"));
    return p;
}

QString ctreebook::listLX(qint32 id, qint32 skipn)
{
    if (!m_tables.isOpen() || !m_tables.seekTree(id) || closed(id, QStringLiteral("listLX")))
        return {};
    // Each folder block is its title, its children, then the blocks of its sub-folders; every folder once.
    QString out;
    QSet<qint32> seen;
    std::function<bool(qint32, qint32)> block = [&](qint32 f, qint32 indent) -> bool {
        // A folder met twice gives false, which passes up through every level and makes the whole
        // listing empty rather than partial.
        if (seen.contains(f))
            return false;
        seen.insert(f);
        const QString pad(qMax(indent, 0), QLatin1Char(' '));
        out += pad + m_tables.title(f) + QStringLiteral("\r\n");
        if (m_passwords.isLocked(f))
            return true;  // what lies in a folder the user has not unlocked stays hidden
        QList<qint32> folders, all;
        if (!m_tables.children(f, &folders, nullptr, &all))
            return false;
        const QString childPad(qMax(indent, 0) + 8, QLatin1Char(' '));
        // Sub-folders are listed here among the children and again as headings of their own
        // blocks. With skipn 0 the children stand at 8 spaces, a sub-folder's heading at 8 and its
        // children at 16.
        for (qint32 c : all)
            out += childPad + m_tables.title(c) + QStringLiteral("\r\n");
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
    if (!m_tables.children(pid, nullptr, &entries))
        return 0;
    // One shared bit is enough: a mask of 6 matches an attribute of 2. A mask of 0 matches
    // nothing.
    for (qint32 id : entries)
        if (m_tables.attr(id) & a)
            ids.append(id);
    return qint32(ids.size() - 1);
}

// Like getAllNRSubID, this appends to the caller's array and returns the total with earlier ids
// included, so pass an empty one to count only this walk.
qint32 ctreebook::getAllNRIDByAttr(qint32 pid, qint32 a, IdArray& fid)
{
    if (fid.isEmpty())
        fid.append(0);
    if (!m_tables.isOpen())
        return qint32(fid.size() - 1);
    QList<qint32> all;
    QSet<qint32> seen;
    Steps(*this).allEntries(pid, all, QString(), seen, true);
    for (qint32 id : all)
        if (m_tables.attr(id) & a)
            fid.append(id);
    return qint32(fid.size() - 1);
}

// Returns how many files were saved; one that fails is left out of the count and does not stop the
// rest.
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
        if (!m_tables.seekTree(ids[i]))
            continue;
        // Only the bits in the mask are dropped: attribute 7 with mask 2 becomes 5.
        const qint32 at = m_tables.tree()->value(F::attr).toInt();
        if (setCurrentField(m_tables.tree(), F::attr, at & ~a))
            ++cleared;
    }
    return cleared;
}

bool ctreebook::changeReaded(qint32 id, bool readed)
{
    if (!m_tables.isOpen() || closed(id, QStringLiteral("changeReaded")))
        return false;
    return eachFolderOnce(id, [&](qint32 cur, QList<qint32>& more) {
        // The starting id is exempt here because closed() has already decided about it above.
        if (cur != id && m_passwords.isLocked(cur))
            return true;  // a folder the user has not unlocked is left as it is
        if (m_tables.seekTree(cur)) {
            const bool path = m_tables.tree()->value(F::path).toBool();
            if (!setCurrentField(m_tables.tree(), F::readed, readed))
                return false;
            // An entry has no children to visit, so setting its own flag completes it.
            if (!path)
                return true;
        } else if (cur != id) {
            // A queued folder whose row is not found is skipped, whereas a starting id without a
            // row still has its children processed.
            return true;
        }
        QList<qint32> folders, entries;
        if (!m_tables.children(cur, &folders, &entries))
            return false;
        for (qint32 e : entries)
            if (!m_tables.seekTree(e) || !setCurrentField(m_tables.tree(), F::readed, readed))
                return false;
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            more.append(*it);
        return true;
    });
}

// The ids are gathered in full before the first deletion, so removing records cannot disturb the
// walk that finds them.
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
    if (!m_tables.isOpen() || closed(id, QStringLiteral("delNullPath")))
        return false;
    // Bottom up, every folder once (a looping chain ends the walk).
    QList<qint32> order;
    const bool walked = eachFolderOnce(id, [&](qint32 f, QList<qint32>& more) {
        // A locked folder is neither recorded for deletion nor entered.
        if (m_passwords.isLocked(f))
            return true;
        // Prepending puts sub-folders ahead of their parent: visiting 1, 2, 5 leaves 5, 2, 1. A
        // folder holding only empty folders is therefore empty itself when its turn comes.
        order.prepend(f);
        return m_tables.children(f, &more, nullptr);
    });
    if (!walked)
        return false;
    for (qint32 f : order) {
        if (!m_tables.seekTree(f) || holdsLocked(f))
            continue;  // already gone with its parent, or a locked folder is kept below it
        // A negative count is treated as a failure and stops the run, so that it is never mistaken
        // for an empty folder.
        const qint32 n = countPid(f, true, true);
        if (n < 0)
            return false;
        if (n == 0) {
            // The title has to be read before deletePath removes the record.
            raiseShowMsg(m_tables.title(f) + QStringLiteral(" 已被删除！"));
            if (!deletePath(f))
                return false;
        }
    }
    return true;
}
