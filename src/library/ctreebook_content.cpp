// Entry content: reading it decoded with its facts, writing new content into an existing row, looking up
// children by title, the record buffer that carries rows into another library, and re-encoding a library.
#include <QCoreApplication>

#include "common/TextCodec.h"
#include "library/LibraryFields.h"
#include "library/Modcrc32.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

// The rows under the cursors as the record buffer and the current-row readers see them, and re-encoding.
struct ctreebook::RowSteps : Steps {
    using Steps::Steps;
    // The record buffer loaded from the row under the tree / content cursor, whatever it is (the whole-table
    // copies); getCurrRec and getCurrRec2 refuse what lies in a locked folder.
    bool loadTreeRow();
    bool loadNrRow();
    qint32 currentOpenRow();
    QString reencodeAll(qint32 entype);  // empty on success, else the reason
};

// Returns the stored size, which is 0 for an entry without content, or -1 when the library is not
// open, the record is locked, it is a folder, it has no content row or its content came back
// short. The output arguments are written only as far as their source was read, so callers should
// give them starting values.
qint32 ctreebook::getNRfull(qint32 id, QByteArray& b, QString& gs, bool& readed, QDateTime& dt, qint32& pid,
                            qint32& crc)
{
    qint32 result = -1;
    if (!m_tables.isOpen())
        return result;
    // The lock rule's look-ups, the content row and the tree record in one read transaction rather than one
    // each.
    coffrel::dao::Transaction read(m_tables.db(), coffrel::dao::Transaction::Read);
    if (closed(id, QStringLiteral("getNRfull")))
        return result;
    if (m_tables.seekNr(id) && !m_tables.isFolder(id)) {
        // The content first: the format and CRC stored behind it come in the same pass over the row.
        QByteArray content;
        const qint32 got = m_codec.readRow(id, content);
        // Size, format and CRC are taken from the content cursor, so this relies on readRow
        // leaving that cursor on id's row.
        const qint32 size = m_tables.nr()->value(F::size).toInt();
        // A short read is a failure: with a stored size of 500 and 300 bytes read, result stays -1
        // and b, gs and crc keep what the caller put there. With a size of 0 the read count does
        // not matter; format and CRC are still handed out and b is left alone.
        if (size <= 0 || got == size) {
            result = size;
            gs = fieldText(m_tables.nr()->value(F::gs));
            crc = m_tables.nr()->value(F::crc).toInt();
            if (size > 0)
                b = std::move(content);
        }
    }
    // Done whatever became of the content, so pid, dt and readed are filled for a folder too,
    // although the result is then -1.
    if (m_tables.seekTree(id)) {
        pid = m_tables.tree()->value(F::pid).toInt();
        dt = m_tables.tree()->value(F::dt).toDateTime();
        readed = m_tables.tree()->value(F::readed).toBool();
    }
    read.commit();
    return result;
}

// Returns 0 for a library that is not open and for a locked record, otherwise whatever readRow
// answers.
qint32 ctreebook::getNR(qint32 id, QByteArray& b)
{
    if (!m_tables.isOpen() || closed(id, QStringLiteral("getNR")))
        return 0;
    return m_codec.readRow(id, b);
}

// Drops getNR's count, so an empty array may mean no content as well as a refused read.
QByteArray ctreebook::nrByid(qint32 id)
{
    QByteArray b;
    getNR(id, b);
    return b;
}

// Replaces the content of an existing entry with the first n bytes of b; it never adds a row. An n
// of zero or below, or one beyond the end of b, is refused, so this cannot be used to empty an
// entry.
bool ctreebook::updateTxtNR(qint32 id, const QByteArray& b, qint32 n)
{
    if (!m_tables.isOpen() || n <= 0 || n > b.size() || !m_tables.db() || closed(id, QStringLiteral("updateTxtNR")))
        return false;
    // The second seek puts the content cursor on id's row again after the folder look-up, because
    // the zed flag is read from that cursor next.
    if (!m_tables.seekNr(id) || m_tables.isFolder(id) || !m_tables.seekNr(id))
        return false;
    QByteArray enc = b.left(n);
    // The CRC describes the plain bytes, so it has to be taken before encodeData changes enc in
    // place. The size stored below is likewise the plain length n, not the length of the encoded
    // bytes.
    const qint32 crc = getCRC32(enc);
    bool zed = m_tables.nr()->value(F::zed).toBool();
    encodeData(enc, n, zed);
    // Content row and the tree record's size together.
    coffrel::dao::Transaction tx(m_tables.db());
    // Seeks again inside the transaction, so the edit below starts from id's row there.
    if (!tx.ok() || !m_tables.seekNr(id))
        return false;
    // The chain stops at the first step that fails; cancelUpdate then drops the half-filled edit,
    // and leaving without a commit undoes the transaction.
    if (!m_tables.nr()->edit() || !m_tables.nr()->setValue(F::crc, crc) || !m_tables.nr()->setValue(F::size, n) ||
        !m_tables.nr()->setValue(F::zed, zed) || !m_tables.nr()->setValue(F::nr, enc) || !m_tables.nr()->update()) {
        m_tables.nr()->cancelUpdate();
        return false;
    }
    // A missing tree record or one marked as a folder is passed over and the content is still
    // committed; only a failed write of the size gives up both changes.
    if (m_tables.seekTree(id) && !m_tables.tree()->value(F::path).toBool() &&
        !setCurrentField(m_tables.tree(), F::size, n))
        return false;
    return tx.commit();
}

// The entry's own content is the path of another file in GB encoding, and b receives that file's
// bytes. An entry whose format is neither link nor lnk gives 0, as do a locked one and one without
// content.
qint32 ctreebook::getLinkNR(qint32 id, QByteArray& b)
{
    if (closed(id, QStringLiteral("getLinkNR")))
        return 0;
    const QString gs = gsByid(id);
    if (gs != QLatin1String("link") && gs != QLatin1String("lnk"))
        return 0;
    QByteArray c;
    if (getNR(id, c) == 0)
        return 0;
    QString target = coffrel::fromGB(c);
    // Only the text before the first zero character is the path: "a.txt", a zero and further bytes
    // give "a.txt". Trimming comes afterwards, so blanks in front of the zero go as well.
    const qsizetype nul = target.indexOf(QChar(0));
    if (nul >= 0)
        target.truncate(nul);
    return loadLinkedFile(target.trimmed(), b);
}

// ---- Look-ups by parent and title -------------------------------------------------------------------------

namespace {
// What findChildRow accepts besides an equal title. Entry wants a row that is no folder, Folder
// wants a folder, and Either takes both. AnyLater takes either kind too, and is the one that does
// not stop at the end of pid's children.
enum class Find { AnyLater, Entry, Either, Folder };
}

// Records inside a locked folder are never found (hidden answers for them).
static qint32 findChildRow(ctreebook::Recordset* rs, qint32 pid, const QString& bt, const QString& gs, int kind,
                           const std::function<QString(qint32)>& gsOf, const std::function<bool(qint32)>& hidden)
{
    if (!rs || !rs->setIndex(F::byParent))
        return 0;
    // Lands on the first row whose parent is pid or greater; the walk then follows the parent
    // index, where one parent's rows lie together. With parents 3, 5, 5, 8 and pid 5 it starts at
    // the first 5.
    if (!rs->seek(QStringLiteral(">="), QVariantList{pid}) || rs->noMatch())
        return 0;
    const Find k = Find(kind);
    while (!rs->eof()) {
        const qint32 p = rs->value(F::pid).toInt();
        // In that example the walk ends at 8, except for AnyLater, which goes on through the
        // greater parents until the table ends.
        if (k == Find::AnyLater ? p < pid : p != pid)
            break;
        const QVariant t = rs->value(F::bt);
        // The title must match exactly, case included, and a Null title matches nothing, not even
        // an empty bt.
        if (!t.isNull() && t.toString() == bt) {
            const bool isPath = rs->value(F::path).toBool();
            const qint32 id = rs->value(F::id).toInt();
            bool ok = false;
            switch (k) {
                case Find::AnyLater:
                    ok = true;
                    break;
                case Find::Folder:
                    ok = isPath;
                    break;
                case Find::Entry:
                    // An empty gs accepts every format without calling gsOf. The AnyLater and
                    // Folder cases do not call it at all, which is why findbtlx2 and findPidPath
                    // can pass a null function.
                    ok = !isPath && (gs.isEmpty() || gsOf(id) == gs);
                    break;
                case Find::Either:
                    ok = isPath || gs.isEmpty() || gsOf(id) == gs;
                    break;
            }
            if (ok) {
                // The hidden check looks up other records and may move this very cursor, so the
                // place is kept first and restored on both outcomes.
                const qint64 here = rs->bookmark();
                if (!hidden(id))
                    return rs->setBookmark(here) ? id : 0;  // the cursor stays on the row found
                // A hidden match does not end the search, as a later row may carry the same title.
                // The index is chosen again before the bookmark because moveNext must continue in
                // parent order.
                if (!rs->setIndex(F::byParent) || !rs->setBookmark(here))
                    return 0;
            }
        }
        if (!rs->moveNext())
            break;
    }
    return 0;
}

// Not limited to pid's children: the match may lie under any parent with a number above pid.
qint32 ctreebook::findbtlx2(qint32 pid, const QString& bt)
{
    if (!m_tables.isOpen())
        return 0;
    return findChildRow(m_tables.tree(), pid, bt, QString(), int(Find::AnyLater), nullptr,
                        [this](qint32 id) { return hidden(id); });
}

// Spaces are taken out of the stored format before the comparison but not out of gs, so gs has to
// be given without them. An empty gs matches any format.
qint32 ctreebook::findNrBT(qint32 pid, const QString& bt, const QString& gs)
{
    if (!m_tables.isOpen())
        return 0;
    return findChildRow(
        m_tables.tree(), pid, bt, gs, int(Find::Entry),
        [this](qint32 id) { return m_tables.format(id).remove(QLatin1Char(' ')); },
        [this](qint32 id) { return hidden(id); });
}

// A folder matches by title alone; gs is tested on entries only. Whichever comes first in the
// parent index wins, and the tree cursor stays on it, which getRec depends on.
qint32 ctreebook::findPidBT(qint32 pid, const QString& bt, const QString& gs)
{
    if (!m_tables.isOpen())
        return 0;
    return findChildRow(
        m_tables.tree(), pid, bt, gs, int(Find::Either),
        [this](qint32 id) { return m_tables.format(id).remove(QLatin1Char(' ')); },
        [this](qint32 id) { return hidden(id); });
}

qint32 ctreebook::findPidPath(qint32 pid, const QString& bt)
{
    if (!m_tables.isOpen())
        return 0;
    return findChildRow(m_tables.tree(), pid, bt, QString(), int(Find::Folder), nullptr,
                        [this](qint32 id) { return hidden(id); });
}

// The lock check comes before the seek, since the value is read from the tree cursor and the check
// may move it. A hidden or missing record gives 0, the same as a record of size 0.
qint32 ctreebook::getSize(qint32 id)
{
    return !hidden(id) && m_tables.seekTree(id) ? m_tables.tree()->value(F::size).toInt() : 0;
}

// ---- The current content row -------------------------------------------------------------------------------

// The id of the content row under the cursor when it may be read; 0 otherwise (the cursor stays).
qint32 ctreebook::RowSteps::currentOpenRow()
{
    if (!m_tables.isOpen() || !m_tables.nr() || !m_tables.nr()->hasCurrent())
        return 0;
    const qint64 here = m_tables.nr()->bookmark();
    const qint32 id = m_tables.nr()->value(F::id).toInt();
    const bool shut = cb.hidden(id);
    // The bookmark is restored before shut is looked at, so the cursor is back in place for a
    // locked row too. The getCurr readers take their fields straight from the cursor after this
    // call and depend on that.
    if (!m_tables.nr()->setBookmark(here) || shut)
        return 0;
    return id;
}

qint32 ctreebook::getCurrNR(QByteArray& b)
{
    const qint32 id = RowSteps(*this).currentOpenRow();
    // Passing the hidden check is not enough for content: closed is asked about the record as well
    // before its bytes are read.
    return id && !closed(id, QStringLiteral("getCurrNR")) ? m_codec.readRow(id, b) : 0;
}

QString ctreebook::getCurr格式()
{
    return RowSteps(*this).currentOpenRow() ? fieldText(m_tables.nr()->value(F::gs)) : QString();
}

qint32 ctreebook::getCurrCRC()
{
    return RowSteps(*this).currentOpenRow() ? m_tables.nr()->value(F::crc).toInt() : 0;
}

qint32 ctreebook::getCurr长度()
{
    return RowSteps(*this).currentOpenRow() ? m_tables.nr()->value(F::size).toInt() : 0;
}

// ---- The record buffer -------------------------------------------------------------------------------------

bool ctreebook::getCurrRec()
{
    // Without a current row there is nothing to check, and loadTreeRow then answers true with the
    // buffer unchanged.
    if (!m_tables.isOpen() || !m_tables.tree())
        return false;
    if (m_tables.tree()->hasCurrent()) {
        const qint64 here = m_tables.tree()->bookmark();
        const qint32 id = m_tables.tree()->value(F::id).toInt();
        // closed is asked only about a hidden record, so one that is not hidden loads its tree
        // fields even where closed would refuse it. getCurrRec2, which loads content, asks closed
        // every time.
        const bool shut = hidden(id) && closed(id, QStringLiteral("getCurrRec"));
        if (!m_tables.tree()->setBookmark(here) || shut)
            return false;
    }
    return RowSteps(*this).loadTreeRow();
}

bool ctreebook::RowSteps::loadTreeRow()
{
    if (!m_tables.isOpen() || !m_tables.tree())
        return false;
    // True here does not mean a record was loaded: the buffer still holds the earlier one.
    if (!m_tables.tree()->hasCurrent())
        return true;
    // A Null text field reads as the empty text (a folder's password row has no format).
    if (!m_tables.tree()->hasField(F::bt))
        return false;
    const QVariant bt = m_tables.tree()->value(F::bt);
    m_records.tree.id = m_tables.tree()->value(F::id).toInt();
    m_records.tree.bt = bt.isNull() ? QString() : bt.toString();
    m_records.tree.attr = m_tables.tree()->value(F::attr).toInt();
    m_records.tree.dt = m_tables.tree()->value(F::dt).toDateTime();
    m_records.tree.path = m_tables.tree()->value(F::path).toBool();
    m_records.tree.pid = m_tables.tree()->value(F::pid).toInt();
    m_records.tree.readed = m_tables.tree()->value(F::readed).toBool();
    m_records.tree.size = m_tables.tree()->value(F::size).toInt();
    return true;
}

bool ctreebook::getCurrRec2()
{
    if (!m_tables.isOpen() || !m_tables.nr())
        return false;
    if (m_tables.nr()->hasCurrent()) {
        const qint64 here = m_tables.nr()->bookmark();
        const qint32 id = m_tables.nr()->value(F::id).toInt();
        const bool shut = closed(id, QStringLiteral("getCurrRec2"));
        if (!m_tables.nr()->setBookmark(here) || shut)
            return false;
    }
    return RowSteps(*this).loadNrRow();
}

bool ctreebook::RowSteps::loadNrRow()
{
    if (!m_tables.isOpen() || !m_tables.nr())
        return false;
    // The bytes are buffered as stored, still encoded, so the type they were encoded with travels
    // with them; saveRec2 needs it to decode them for a library of another type. It is set even
    // when no row is current.
    m_records.nr.encodeType = cb.getEncodeType();
    if (!m_tables.nr()->hasCurrent())
        return true;
    if (!m_tables.nr()->hasField(F::gs))
        return false;
    const QVariant gs = m_tables.nr()->value(F::gs);
    m_records.nr.id = m_tables.nr()->value(F::id).toInt();
    m_records.nr.crc = m_tables.nr()->value(F::crc).toInt();
    m_records.nr.gs = gs.isNull() ? QString() : gs.toString();
    m_records.nr.size = m_tables.nr()->value(F::size).toInt();
    m_records.nr.zed = m_tables.nr()->value(F::zed).toBool();
    m_records.nr.nr = m_tables.nr()->value(F::nr).toByteArray();
    return true;
}

// Relies on findPidBT leaving the tree cursor on the row it found, as getCurrRec loads whatever
// stands there.
bool ctreebook::getRec(qint32 pid, const QString& bt, const QString& gs)
{
    return m_tables.isOpen() && findPidBT(pid, bt, gs) != 0 && getCurrRec();
}

bool ctreebook::getRecByID(qint32 id)
{
    return m_tables.seekTree(id) && getCurrRec();
}

bool ctreebook::getRecByID2(qint32 id)
{
    return m_tables.seekNr(id) && getCurrRec2();
}

// Writes the buffered tree record into rs: an existing row with that id is overwritten, a missing
// one is added, and an id of 0 asks for a new number.
bool ctreebook::saveRec(Recordset* rs)
{
    if (!rs || !rs->setIndex(F::primaryKey))
        return false;
    if (m_records.tree.id != 0) {
        if (!rs->seek(QStringLiteral("="), m_records.tree.id))
            return false;
        if (rs->noMatch()) {
            if (!rs->addNew() || !rs->setValue(F::id, m_records.tree.id))
                return false;
        } else if (!rs->edit()) {
            return false;
        }
    } else {
        // In primary key order the last row holds the highest id, so a highest id of 41 makes the
        // new record 42. A table without rows has no last row, and the save fails.
        if (!rs->moveLast() || !rs->hasCurrent())
            return false;
        // At the largest 32-bit value, adding one would overflow, so the save is refused.
        const qint32 top = rs->value(F::id).toInt();
        if (top >= 0x7FFFFFFF || !rs->addNew() || !rs->setValue(F::id, top + 1))
            return false;
        // The number stays in the buffer: saving the same buffer again updates this row instead of
        // adding another.
        m_records.tree.id = top + 1;
    }
    // An invalid date is stored as Null. The first field that fails ends the chain, and the
    // pending edit is cancelled.
    bool ok = rs->setValue(F::bt, m_records.tree.bt) && rs->setValue(F::attr, m_records.tree.attr) &&
              rs->setValue(F::readed, m_records.tree.readed) &&
              rs->setValue(F::dt, m_records.tree.dt.isValid() ? QVariant(m_records.tree.dt) : QVariant()) &&
              rs->setValue(F::path, m_records.tree.path) && rs->setValue(F::pid, m_records.tree.pid) &&
              rs->setValue(F::size, m_records.tree.size) && rs->update();
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

// Writes the buffered content row into rs under its own id, added or overwritten. An entype of -1
// keeps the bytes as they are; another value names the encoding the target should hold.
bool ctreebook::saveRec2(Recordset* rs, qint32 entype)
{
    // noMatch further down still answers for this seek, so nothing in between may seek on rs.
    if (!rs || !rs->setIndex(F::primaryKey) || !rs->seek(QStringLiteral("="), m_records.nr.id))
        return false;
    // Works on copies of the bytes and the flag, so the buffer keeps its original encoding and can
    // be saved again with a different entype.
    QByteArray bytes = m_records.nr.nr;
    bool zed = m_records.nr.zed;
    // For a buffered type 0, an entype of 3 and a size of 500, the bytes are decoded as type 0,
    // cut to 500 and encoded as type 3, with zed following along. Equal types or a size of 0 skip
    // all this and store the bytes unchanged.
    if (entype != -1 && entype != m_records.nr.encodeType && m_records.nr.size > 0) {
        if (!decodeData(bytes, m_records.nr.size, zed, m_records.nr.encodeType))
            return false;
        bytes.truncate(m_records.nr.size);
        if (!encodeData(bytes, m_records.nr.size, zed, entype))
            return false;
    }
    if (rs->noMatch()) {
        if (!rs->addNew() || !rs->setValue(F::id, m_records.nr.id))
            return false;
    } else if (!rs->edit()) {
        return false;
    }
    bool ok = rs->setValue(F::crc, m_records.nr.crc) && rs->setValue(F::size, m_records.nr.size) &&
              rs->setValue(F::gs, m_records.nr.gs) && rs->setValue(F::nr, bytes) && rs->setValue(F::zed, zed) &&
              rs->update();
    if (!ok)
        rs->cancelUpdate();
    return ok;
}

// Copies row by row through the record buffer, which afterwards holds the last row copied. A
// source table without rows gives false. With fd given, each id is written out before its row is
// saved, so the last one listed shows where a failed copy stopped.
bool ctreebook::saveAllRecToRS(Recordset* rs, QIODevice* fd)
{
    if (!m_tables.isOpen() || !m_tables.tree() || !m_tables.tree()->setIndex(F::primaryKey) ||
        !m_tables.tree()->moveFirst() || !m_tables.tree()->hasCurrent())
        return false;
    while (m_tables.tree()->hasCurrent()) {
        // The whole table goes over, locked folders with their password bit and rows (the copy stays locked
        // there); the progress shows no title of what lies in a locked folder.
        const qint64 here = m_tables.tree()->bookmark();
        const qint32 id = m_tables.tree()->value(F::id).toInt();
        raiseShowMsg(QStringLiteral("正在保存主表: ") + BTByID(id));
        if (fd)
            fd->write(QByteArray("   ") + QByteArray::number(id) + "\r\n");
        // The title look-up for the progress message may have moved the tree cursor, so it is put
        // back before the row is loaded.
        if (!m_tables.tree()->setBookmark(here) || !RowSteps(*this).loadTreeRow())
            return false;  // a row that cannot be read is a failed copy
        if (!saveRec(rs))
            return false;
        // When rs is the tree cursor itself, saving moves the cursor being walked, so the loop
        // ends after one row. Otherwise the place is restored before stepping on, and failing to
        // step ends the walk.
        if (rs == m_tables.tree() || !m_tables.tree()->setBookmark(here) || !m_tables.tree()->moveNext())
            break;
        QCoreApplication::processEvents();
    }
    return true;
}

bool ctreebook::saveAllRecToRS2(Recordset* rs, QIODevice* fd)
{
    if (!m_tables.isOpen() || !m_tables.nr() || !m_tables.nr()->setIndex(F::primaryKey) ||
        !m_tables.nr()->moveFirst() || !m_tables.nr()->hasCurrent())
        return false;
    while (m_tables.nr()->hasCurrent()) {
        const qint32 id = m_tables.nr()->value(F::id).toInt();
        const qint64 here = m_tables.nr()->bookmark();
        raiseShowMsg(QStringLiteral("正在保存数据表: ") + BTByID(id));
        if (fd)
            fd->write(QByteArray("    ") + QByteArray::number(id) + "\r\n");
        if (!m_tables.nr()->setBookmark(here) || !RowSteps(*this).loadNrRow())
            return false;  // a row that cannot be read is a failed copy
        // With -1 the bytes go over in this library's encoding, so the target has to be read with
        // the same encoding type.
        const bool ok = saveRec2(rs, -1);
        // Lets go of the content as soon as it is saved; the other buffered fields stay, so the
        // buffer is no longer a complete record after this.
        m_records.nr.nr.clear();
        if (!ok)
            return false;
        if (rs == m_tables.nr() || !m_tables.nr()->setBookmark(here) || !m_tables.nr()->moveNext())
            break;
        QCoreApplication::processEvents();
    }
    return true;
}

// ---- Re-encoding a whole library ---------------------------------------------------------------------------

bool ctreebook::changeALLEnCodeType(qint32 entype)
{
    if (!m_tables.isOpen() || !m_tables.db() || !m_tables.nr())
        return false;
    // Asking for the type already in use returns false with a message, though nothing failed, so
    // false alone does not tell a caller that an error occurred.
    if (getEncodeType() == entype) {
        raiseShowMsg(QStringLiteral("新编码与原编码相同，不需要修改。"));
        return false;
    }
    const QString why = RowSteps(*this).reencodeAll(entype);
    if (!why.isEmpty())
        return fail(QStringLiteral("修改编码出错："), why);
    raiseShowMsg(QStringLiteral("修改编码完成。"));
    return true;
}

// Every content row re-encoded in one transaction; empty on success, else the reason.
QString ctreebook::RowSteps::reencodeAll(qint32 entype)
{
    const qint32 cur = cb.getEncodeType();
    if (entype < 0 || entype > 4)
        return QStringLiteral("无效的编码类型 ") + QString::number(entype);
    // Collect first: the walk rewrites rows of the table it reads.
    QList<qint32> ids;
    {
        // The query lives only in this block, so it is finished before the transaction starts and
        // the rows are rewritten.
        auto q =
            m_tables.db()->openQuery(QStringLiteral("SELECT id FROM \"%1\" ORDER BY id").arg(m_tables.nr()->name()));
        if (!q)
            return m_tables.db()->lastError();
        while (q->next())
            ids.append(q->value(0).toInt());
    }
    coffrel::dao::Transaction tx(m_tables.db());
    if (!tx.ok())
        return m_tables.db()->lastError();
    for (qint32 id : ids) {
        cb.raiseShowMsg(QStringLiteral("正在修改...") + cb.BTByID(id));
        // A folder's row holds its password, stored without the content encoding: it keeps its bytes.
        if (m_tables.isFolder(id))
            continue;
        // Placed after the title and folder look-ups, so that the reads and the edit below work on
        // id's content row.
        if (!m_tables.seekNr(id))
            return m_tables.nr()->lastError();
        const qint32 n = m_tables.nr()->value(F::size).toInt();
        if (n <= 0)
            continue;  // nothing stored
        bool zed = m_tables.nr()->value(F::zed).toBool();
        const qint32 crc = m_tables.nr()->value(F::crc).toInt();
        QByteArray b = m_tables.nr()->value(F::nr).toByteArray();
        // Decoded with the old type and checked against the stored CRC, so bytes that do not
        // decode are not encoded a second time. One such row ends the whole run, and the
        // uncommitted transaction takes back the rows already rewritten.
        if (!cb.decodeDataChecked(b, n, zed, crc, cur))
            return QStringLiteral("记录 %1 的内容无法解码").arg(id);
        cb.encodeData(b, n, zed, entype);
        // Only the bytes and zed change. Size and CRC describe the plain content, which
        // re-encoding leaves as it was.
        if (!m_tables.nr()->edit() || !m_tables.nr()->setValue(F::nr, b) || !m_tables.nr()->setValue(F::zed, zed) ||
            !m_tables.nr()->update()) {
            m_tables.nr()->cancelUpdate();
            return m_tables.nr()->lastError();
        }
    }
    // The library's type is switched only after the last row is done. Until then the loop names
    // cur and entype outright in its calls, so it does not depend on the current setting.
    if (!cb.setEncodeType(entype) || !tx.commit())
        return m_tables.db()->lastError();
    return QString();
}
