// Folder passwords. Libraries written by older versions hold the reversible password text instead of a hash:
// a correct typed password is accepted once against it and the row is rewritten as a hash.
#include <sodium.h>

#include "library/FolderPasswords.h"

#include "common/clsFilePathText.h"
#include "library/LibraryFields.h"

namespace F = coffrel::fields;

namespace coffrel::library {

using dao::Recordset;

namespace {
quint64 g_ops = 0;
size_t g_mem = 0;
constexpr qint32 kPasswdBit = FolderPasswords::kPasswdBit;

bool sodiumReady()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

QByteArray hashPasswd(const QString& pwd)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = pwd.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const quint64 ops = g_ops ? g_ops : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = g_mem ? g_mem : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, utf8.constData(), quint64(utf8.size()), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QByteArray(out);
}

bool isHash(const QByteArray& stored)
{
    return stored.startsWith("$argon2id$");
}
}  // namespace

void FolderPasswords::setHashLimits(quint64 opslimit, size_t memlimit)
{
    g_ops = opslimit ? qMax<quint64>(opslimit, crypto_pwhash_OPSLIMIT_MIN) : 0;
    g_mem = memlimit ? qMax<size_t>(memlimit, crypto_pwhash_MEMLIMIT_MIN) : 0;
}

bool FolderPasswords::writePasswdRow(Recordset* nr, qint32 id, const QByteArray& stored)
{
    if (!nr)
        return false;
    nr->setIndex(F::primaryKey);
    bool ok = nr->seek(QStringLiteral("="), id);
    if (!ok)
        return false;
    ok = nr->noMatch() ? (nr->addNew() && nr->setValue(F::id, id)) : nr->edit();
    ok = ok && nr->setValue(F::nr, stored) && nr->update();
    if (!ok)
        nr->cancelUpdate();
    return ok;
}

bool FolderPasswords::hasPasswd(qint32 id)
{
    TreeFacts f;
    return m_tables.facts(id, f) && f.path && (f.attr & kPasswdBit);
}

bool FolderPasswords::putPasswd(const QString& pwd, qint32 id)
{
    if (pwd.isEmpty() || !m_tables.isFolder(id))
        return false;
    // Only a folder the user has opened may get a new password.
    if (isLocked(id))
        return false;
    const QByteArray h = hashPasswd(pwd);
    if (h.isEmpty())
        return false;
    coffrel::dao::Transaction t(m_tables.db());
    if (!t.ok() || !writePasswdRow(m_tables.nr(), id, h) || !m_tables.seekTree(id))
        return false;
    const qint32 at = m_tables.tree()->value(F::attr).toInt();
    if (!setCurrentField(m_tables.tree(), F::attr, at | kPasswdBit) || !t.commit())
        return false;
    m_verified.insert(id);
    return true;
}

bool FolderPasswords::clearPasswd(qint32 id)
{
    if (!m_tables.isFolder(id) || isLocked(id) || !m_tables.seekTree(id))
        return false;
    const qint32 at = m_tables.tree()->value(F::attr).toInt();
    if (!(at & kPasswdBit))
        return true;
    coffrel::dao::Transaction t(m_tables.db());
    if (!t.ok() || !m_tables.seekTree(id) || !m_tables.tree()->edit() ||
        !m_tables.tree()->setValue(F::attr, at & ~kPasswdBit) || !m_tables.tree()->update()) {
        if (m_tables.tree())
            m_tables.tree()->cancelUpdate();
        return false;
    }
    // The hash goes with the bit.
    if (m_tables.seekNr(id) && !m_tables.nr()->deleteRow())
        return false;
    return t.commit();
}

bool FolderPasswords::checkPasswd(qint32 id, const QString& typed)
{
    if (!hasPasswd(id))
        return true;  // nothing to check
    if (typed.isEmpty())
        return false;
    const bool found = m_tables.seekNr(id);
    const QByteArray stored = found ? m_tables.nr()->value(F::nr).toByteArray() : QByteArray();
    if (!found || stored.isEmpty())
        return false;
    bool ok = false;
    if (isHash(stored)) {
        if (!sodiumReady())
            return false;
        const QByteArray utf8 = typed.toUtf8();
        QByteArray z = stored;
        z.append('\0');
        ok = crypto_pwhash_str_verify(z.constData(), utf8.constData(), quint64(utf8.size())) == 0;
    } else {
        // An older library's reversible text: compare once, then keep only a hash.
        clsFilePathText fp;
        ok = !stored.isEmpty() && fp.Decode(QString::fromLatin1(stored)) == typed;
        if (ok) {
            const QByteArray h = hashPasswd(typed);
            if (!h.isEmpty())
                writePasswdRow(m_tables.nr(), id, h);
        }
    }
    if (ok)
        m_verified.insert(id);
    return ok;
}

bool FolderPasswords::changePasswd(qint32 id, const QString& oldPwd, const QString& newPwd)
{
    if (!m_tables.isFolder(id))
        return false;
    if (hasPasswd(id) && !checkPasswd(id, oldPwd))
        return false;
    return newPwd.isEmpty() ? clearPasswd(id) : putPasswd(newPwd, id);
}

bool FolderPasswords::isLocked(qint32 id)
{
    if (!m_tables.isOpen())
        return false;
    return lockedFrom(id, [this](qint32 i, TreeFacts& f) { return m_tables.facts(i, f); });
}

bool FolderPasswords::insideLocked(qint32 id)
{
    if (!m_tables.isOpen() || id == 1)
        return false;
    TreeFacts f;
    if (!m_tables.facts(id, f))
        return false;
    return lockedFrom(f.pid > 0 ? f.pid : -1, [this](qint32 i, TreeFacts& t) { return m_tables.facts(i, t); });
}

qint32 FolderPasswords::outermostLockAbove(qint32 id)
{
    TreeFacts f;
    if (!m_tables.isOpen() || id == 1 || !m_tables.facts(id, f))
        return 0;
    qint32 found = 0;
    QSet<qint32> seen;
    for (qint32 cur = f.pid; cur > 0 && !seen.contains(cur); cur = f.pid) {
        seen.insert(cur);
        if (!m_tables.facts(cur, f))
            break;
        if (f.path && (f.attr & kPasswdBit) && !checked(cur))
            found = cur;
        if (cur == 1)
            break;
    }
    return found;
}

// The root's password is the library's: whatever does not hang below the root (a parent chain that loops, a
// parent that is missing, a second top record) is held by it all the same. Every folder met on the way up has
// been looked at before such a chain ends, so no locked folder is ever passed over.
bool FolderPasswords::lockedFrom(qint32 start, const TreeFetch& fetch)
{
    auto rootLocked = [&] {
        TreeFacts r;
        return fetch(1, r) && r.path && (r.attr & kPasswdBit) && !checked(1);
    };
    if (start <= 0)
        return rootLocked();
    QSet<qint32> seen;
    TreeFacts f;
    for (qint32 cur = start;;) {
        if (seen.contains(cur))
            return rootLocked();
        seen.insert(cur);
        if (!fetch(cur, f))
            return cur != start && rootLocked();
        if (f.path && (f.attr & kPasswdBit) && !checked(cur))
            return true;
        if (cur == 1)
            return false;
        if (f.pid <= 0)
            return rootLocked();
        cur = f.pid;
    }
}

bool FolderPasswords::unpasswordAll()
{
    if (!m_tables.isOpen() || isLocked(1))
        return false;
    bool any = false;
    const bool walked = eachFolderOnce(1, [&](qint32 f, QList<qint32>& more) {
        QList<qint32> folders;
        if (!m_tables.children(f, &folders, nullptr))
            return false;
        for (qint32 sub : folders) {
            // A folder whose password the user has not entered keeps it (and what lies below it).
            if (isLocked(sub))
                continue;
            if (hasPasswd(sub)) {
                if (!clearPasswd(sub))
                    return false;
                any = true;
            }
            more.append(sub);
        }
        return true;
    });
    return walked && any;
}

}  // namespace coffrel::library
