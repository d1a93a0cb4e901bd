// Copies into another library: a branch under new ids (with notes, file rows and folder password rows), a
// whole library's merge, and the duplicate of the tree and content tables into another file.
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

#include "library/CopyStop.h"
#include "library/LibraryFields.h"
#include "library/LibraryFormat.h"
#include "library/ctreebook_steps.h"

namespace F = coffrel::fields;
using namespace coffrel::library;

using coffrel::dao::Database;
using coffrel::dao::Recordset;

// A branch copied into another library, row by row.
struct ctreebook::CopySteps : Steps {
    using Steps::Steps;
    qint32 saveToDBLXImpl(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS, Recordset* desNoteRS, qint32 desid,
                          qint32& maxid, Recordset* desFileRS, qint32 entype2, QSet<qint32>& seen);
    // saveToDBNote / saveToDBFileTab after the lock check (the branch walk checks every folder it enters).
    bool copyNoteRow(qint32 srcID, Recordset* desNoteRS, qint32 desid);
    bool copyFileRow(qint32 srcID, Recordset* desFileRS, qint32 desid);
};

namespace {
qint32 highestId(Recordset* rs)
{
    if (!rs || !rs->setIndex(F::primaryKey) || !rs->moveLast() || !rs->hasCurrent())
        return 1;
    return qMax(1, rs->value(F::id).toInt());
}

// A seek by id. A cursor already on the primary index is not set to it again: that would also read its first
// row, a statement for nothing before each seek.
bool seekId(Recordset* rs, qint32 id)
{
    if (!rs)
        return false;
    if (rs->index().compare(F::primaryKey, Qt::CaseInsensitive) != 0 && !rs->setIndex(F::primaryKey))
        return false;
    return rs->seek(QStringLiteral("="), id);
}

bool addOrEdit(Recordset* rs, qint32 id)
{
    if (!seekId(rs, id))
        return false;
    return rs->noMatch() ? (rs->addNew() && rs->setValue(F::id, id)) : rs->edit();
}

// The source of a copy read in one read transaction of its own: one snapshot throughout, and its reads take and
// drop no lock each (a lock, a look for a hot journal and the WAL index per statement: about 0.5 s of a
// 10,000-entry copy). Not when the target is the same file: without WAL the held read lock would keep the
// target's commit waiting.
class ReadingFor {
public:
    ReadingFor(ctreebook* from, ctreebook* to)
    {
        const QString a = QFileInfo(from->myDBName()).canonicalFilePath();
        if (!a.isEmpty() && a != QFileInfo(to->myDBName()).canonicalFilePath())
            m_tx.emplace(from->myDB(), coffrel::dao::Transaction::Read);
    }
    void commit()
    {
        if (m_tx)
            m_tx->commit();
    }

private:
    std::optional<coffrel::dao::Transaction> m_tx;
};

// A new row under an id above every id of its table: the copy numbers its rows past the target's highest tree
// and content ids, so no seek is needed to know the row is new (the id is the row's key: were it taken after
// all, the insert fails rather than overwrite). The seeks left out here and in seekId, and the lock looked up
// once a folder instead of twice an entry, took about 0.4 s of a 10,000-entry copy.
bool addUnder(Recordset* rs, qint32 id)
{
    return rs && rs->addNew() && rs->setValue(F::id, id);
}
}  // namespace

bool ctreebook::saveToDBNote(qint32 srcID, Recordset* desNoteRS, qint32 desid)
{
    if (!m_tables.noteOK() || !desNoteRS || closed(srcID, QStringLiteral("saveToDBNote")))
        return false;
    return CopySteps(*this).copyNoteRow(srcID, desNoteRS, desid);
}

bool ctreebook::CopySteps::copyNoteRow(qint32 srcID, Recordset* desNoteRS, qint32 desid)
{
    if (!m_tables.noteOK() || !desNoteRS || !seekId(m_tables.note(), srcID) || m_tables.note()->noMatch())
        return false;
    const bool hasPy = m_tables.note()->hasField(F::pycode);
    const QByteArray note1 = m_tables.note()->value(F::note1).toByteArray();
    const QString gs = fieldText(m_tables.note()->value(F::gs));
    const QString note2 = fieldText(m_tables.note()->value(F::note2));
    const QString py = hasPy ? fieldText(m_tables.note()->value(F::pycode)) : QString();
    bool ok = addOrEdit(desNoteRS, desid);
    for (int l = 1; l <= 3; ++l)
        ok = ok && desNoteRS->setValue(F::link(l), 0);
    if (ok && !note1.isEmpty())
        ok = desNoteRS->setValue(F::note1, note1);
    ok = ok && desNoteRS->setValue(F::note2, note2) && desNoteRS->setValue(F::gs, gs);
    if (ok && !py.isEmpty() && desNoteRS->hasField(F::pycode))
        ok = desNoteRS->setValue(F::pycode, py);
    ok = ok && desNoteRS->update();
    if (!ok)
        desNoteRS->cancelUpdate();
    return ok;
}

bool ctreebook::saveToDBFileTab(qint32 srcID, Recordset* desFileRS, qint32 desid)
{
    if (!m_tables.fileOK() || !desFileRS || closed(srcID, QStringLiteral("saveToDBFileTab")))
        return false;
    return CopySteps(*this).copyFileRow(srcID, desFileRS, desid);
}

bool ctreebook::CopySteps::copyFileRow(qint32 srcID, Recordset* desFileRS, qint32 desid)
{
    if (!m_tables.fileOK() || !desFileRS || !seekId(m_tables.file(), srcID) || m_tables.file()->noMatch())
        return false;
    const QVariant flag = m_tables.file()->value(F::flag);
    if (flag.isNull() || !flag.isValid())
        return false;
    const QString bt = fieldText(m_tables.file()->value(F::bt));
    const QString fn = fieldText(m_tables.file()->value(F::fileName));
    const QString cfn = fieldText(m_tables.file()->value(F::codedFileName));
    const QString note = fieldText(m_tables.file()->value(F::note));
    const qint32 size = m_tables.file()->value(F::size).toInt();
    bool ok = addOrEdit(desFileRS, desid) && desFileRS->setValue(F::bt, bt) && desFileRS->setValue(F::fileName, fn) &&
              desFileRS->setValue(F::codedFileName, cfn) && desFileRS->setValue(F::flag, flag.toInt()) &&
              desFileRS->setValue(F::size, size) && desFileRS->setValue(F::note, note) && desFileRS->update();
    if (!ok)
        desFileRS->cancelUpdate();
    return ok;
}

qint32 ctreebook::saveToDBLX(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS, Recordset* desNoteRS, qint32 desid,
                             qint32& maxid, Recordset* desFileRS, qint32 entype2)
{
    QSet<qint32> seen;
    return CopySteps(*this).saveToDBLXImpl(srcID, desTreeRS, desNrRS, desNoteRS, desid, maxid, desFileRS, entype2,
                                           seen);
}

qint32 ctreebook::CopySteps::saveToDBLXImpl(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS,
                                            Recordset* desNoteRS, qint32 desid, qint32& maxid, Recordset* desFileRS,
                                            qint32 entype2, QSet<qint32>& seen)
{
    if (!m_tables.isOpen() || !desTreeRS || !desNrRS || seen.contains(srcID))
        return 0;
    if (cb.property(kStopCopyProperty).toBool())
        return 0;  // stopped by the caller
    const bool top = seen.isEmpty();
    seen.insert(srcID);
    if (maxid == 0)
        maxid = qMax(highestId(desTreeRS), highestId(desNrRS)) + 1;
    const qint32 newId = maxid;
    if (!m_tables.seekTree(srcID))
        return 0;
    const QString title = fieldText(m_tables.tree()->value(F::bt));
    const bool path = m_tables.tree()->value(F::path).toBool();
    const qint32 attr = m_tables.tree()->value(F::attr).toInt();
    // A folder the user has not unlocked is not copied, nor an entry inside one. The walk checks every folder
    // it enters, so only the first record needs a look at the folders above it.
    if ((path || top) && m_passwords.isLocked(srcID)) {
        if (top)
            cb.fail(QStringLiteral("saveToDBLX"), QStringLiteral("目录已加密"));
        return 0;
    }
    const QVariant size = m_tables.tree()->value(F::size);
    const QVariant dt = m_tables.tree()->value(F::dt);
    const QVariant readed = m_tables.tree()->value(F::readed);
    cb.raiseShowMsg(QStringLiteral("正在转出: ") + title + QStringLiteral("......"));
    bool ok = addUnder(desTreeRS, newId) && desTreeRS->setValue(F::pid, desid) && desTreeRS->setValue(F::bt, title) &&
              desTreeRS->setValue(F::path, path) && desTreeRS->setValue(F::size, size) &&
              desTreeRS->setValue(F::attr, attr) && desTreeRS->setValue(F::readed, readed.toBool());
    if (ok && dt.isValid() && !dt.isNull())
        ok = desTreeRS->setValue(F::dt, dt);
    ok = ok && desTreeRS->update();
    if (!ok) {
        desTreeRS->cancelUpdate();
        cb.fail(QStringLiteral("转出 "), title + QStringLiteral(" 出错."));
        return 0;  // the branch has no parent row to hang under: it is not copied
    }
    qint32 count = 1;
    if (m_tables.noteOK())
        copyNoteRow(srcID, desNoteRS, newId);
    if (m_tables.fileOK())
        copyFileRow(srcID, desFileRS, newId);
    if (m_tables.seekNr(srcID)) {
        bool cok = true;
        if (path) {
            // A folder's content row holds its password hash: it goes along as stored, so the copy opens
            // with the same password.
            if (attr & 0x1000)
                cok = FolderPasswords::writePasswdRow(desNrRS, newId, m_tables.nr()->value(F::nr).toByteArray());
        } else {
            QByteArray stored = m_tables.nr()->value(F::nr).toByteArray();
            bool zed = m_tables.nr()->value(F::zed).toBool();
            const qint32 sz = m_tables.nr()->value(F::size).toInt();
            const QVariant crc = m_tables.nr()->value(F::crc);
            const QString gs = fieldText(m_tables.nr()->value(F::gs));
            const qint32 mine = cb.getEncodeType();
            const qint32 theirs = entype2 < 0 ? mine : entype2;
            if (theirs != mine && sz > 0) {
                const bool wasZed = zed;
                cok = cb.decodeData(stored, sz, wasZed, mine);
                if (cok) {
                    stored.truncate(sz);
                    zed = wasZed;
                    cok = cb.encodeData(stored, sz, zed, theirs);
                }
            }
            cok = cok && addUnder(desNrRS, newId) && desNrRS->setValue(F::zed, zed) && desNrRS->setValue(F::size, sz) &&
                  desNrRS->setValue(F::nr, stored) && desNrRS->setValue(F::gs, gs) && desNrRS->setValue(F::crc, crc) &&
                  desNrRS->update();
            if (!cok)
                desNrRS->cancelUpdate();
        }
        if (!cok)
            cb.fail(QStringLiteral("转出 "), title + QStringLiteral(" 出错."));
    }
    if (!path)
        return count;
    QList<qint32> folders, entries;
    if (!m_tables.children(srcID, &folders, &entries))
        return count;
    for (qint32 e : entries) {
        ++maxid;
        count += saveToDBLXImpl(e, desTreeRS, desNrRS, desNoteRS, newId, maxid, desFileRS, entype2, seen);
    }
    for (qint32 f : folders) {
        ++maxid;
        const qint32 c = saveToDBLXImpl(f, desTreeRS, desNrRS, desNoteRS, newId, maxid, desFileRS, entype2, seen);
        if (c == 0)
            --maxid;  // nothing written under that id
        count += c;
    }
    return count;
}

qint32 ctreebook::pasteLXTo(qint32 srcID, qint32 desid, ctreebook* desCB)
{
    if (!desCB || !desCB->openOK() || desCB == this)
        return 0;
    if (desCB->isFolderLocked(desid))
        return fail(QStringLiteral("pasteLXTo"), QStringLiteral("目录已加密"));
    qint32 maxid = 0;
    ReadingFor reading(this, desCB);
    const qint32 n = saveToDBLX(srcID, desCB->myRS(), desCB->nrRS(), desCB->noteRS(), desid, maxid, desCB->fileRS(),
                                desCB->getEncodeType());
    reading.commit();
    raiseShowMsg(QStringLiteral("共导入 ") + QString::number(n) + QStringLiteral(" 条记录。"));
    setMSG(QString());
    return n;
}

qint32 ctreebook::mergeBookTo(ctreebook* desCB)
{
    if (!desCB || !desCB->openOK() || desCB == this || closed(1, QStringLiteral("mergeBookTo")))
        return 0;
    if (desCB->isFolderLocked(1))
        return fail(QStringLiteral("mergeBookTo"), QStringLiteral("目录已加密"));
    ReadingFor reading(this, desCB);
    QList<qint32> all;
    m_tables.children(1, nullptr, nullptr, &all);
    qint32 total = 0;
    for (qint32 id : all) {
        qint32 maxid = 0;
        total += saveToDBLX(id, desCB->myRS(), desCB->nrRS(), desCB->noteRS(), 1, maxid, desCB->fileRS(),
                            desCB->getEncodeType());
    }
    reading.commit();
    raiseShowMsg(QStringLiteral("共导入 ") + QString::number(total) + QStringLiteral(" 条记录。"));
    setMSG(QString());
    return total;
}

bool ctreebook::dupicateDB(const QString& dbName, const QString& xtreetab, const QString& xnrtab)
{
    if (!m_tables.isOpen() || dbName.isEmpty())
        return false;
    const QString treeName = xtreetab.isEmpty() ? m_tables.treeTab() : xtreetab;
    const QString nrName = xnrtab.isEmpty() ? m_tables.nrTab() : xnrtab;
    const QFileInfo target(dbName);
    if (target.exists() && target.canonicalFilePath() == QFileInfo(m_tables.dbName()).canonicalFilePath())
        return false;  // never onto this library itself
    if (target.exists() && LibraryFileLock::inUse(dbName))
        return fail(QStringLiteral("dupicateDB"), LibraryFileLock::inUseText());
    // The copy is built in a new file beside the target and renamed into place only once complete.
    const QString tmp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile::remove(tmp);
    bool ok = false;
    if (treeName == m_tables.treeTab() && nrName == m_tables.nrTab()) {
        // A copy under the same table names is the whole library: tree and content with their notes, links,
        // bookmarks and the rows of the media files kept outside (without those the copied media entries could
        // never be restored).
        raiseShowMsg(QStringLiteral("正在清空表: ") + treeName);
        raiseShowMsg(QStringLiteral("正在清空表: ") + nrName);
        ok = m_tables.db()->vacuumInto(tmp);
        if (!ok)
            fail(QStringLiteral("复制出错: "), m_tables.db()->lastError());
    } else {
        std::unique_ptr<Database> db;
        if (target.exists()) {
            // Keep the target's other tables (notes, bookmarks, files): start from a copy of it.
            ok = QFile::copy(dbName, tmp);
            if (ok)
                db = Database::open(tmp);
            ok = db &&
                 (!db->tableExists(treeName) || db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(treeName))) &&
                 (!db->tableExists(nrName) || db->execute(QStringLiteral("DELETE FROM \"%1\"").arg(nrName)));
            if (ok && (!db->tableExists(treeName) || !db->tableExists(nrName))) {
                db.reset();
                ok = false;
            }
        } else {
            // A new library file, made as every library is.
            db = createDatabaseFile(tmp);
            ok = db && createTreeTable(db.get(), treeName, m_tables.titleSize()) &&
                 createContentTable(db.get(), nrName) && createNoteTable(db.get(), m_tables.noteTab());
        }
        raiseShowMsg(QStringLiteral("正在清空表: ") + treeName);
        raiseShowMsg(QStringLiteral("正在清空表: ") + nrName);
        if (ok) {
            coffrel::dao::Transaction t(db.get());
            auto desTree = db->openTable(treeName, F::primaryKey);
            auto desNr = db->openTable(nrName, F::primaryKey);
            ok = t.ok() && desTree && desNr;
            auto copyAll = [&](Recordset* src, Recordset* des) {
                if (!src->setIndex(F::primaryKey) || !src->moveFirst())
                    return true;  // empty
                const auto& fields = src->def().fields();
                while (!src->eof()) {
                    if (!des->addNew())
                        return false;
                    for (const auto& f : fields)
                        if (des->hasField(f.name) && !des->setValue(f.name, src->value(f.name)))
                            return false;
                    if (!des->update()) {
                        fail(QStringLiteral("复制出错: "), des->lastError());
                        return false;
                    }
                    if (!src->moveNext())
                        break;
                }
                return true;
            };
            ok = ok && copyAll(m_tables.tree(), desTree.get()) && copyAll(m_tables.nr(), desNr.get());
            desTree.reset();
            desNr.reset();
            // The copied bytes are in this library's encode type.
            ok = ok && db->setProperty(nrName, F::encodeType, coffrel::dao::PropType::Long, getEncodeType());
            ok = ok && t.commit();
        }
        if (db)
            db->close();
    }
    if (ok)
        ok = std::rename(QFile::encodeName(tmp).constData(),
                         QFile::encodeName(target.absoluteFilePath()).constData()) == 0;
    if (!ok)
        QFile::remove(tmp);
    return ok;
}
