// Folder passwords. A folder with bit 0x1000 keeps, as the whole of the field nr of the content row with its
// id, a salted Argon2id hash of its password (libsodium's crypto_pwhash_str form). Typed passwords are
// checked here; the stored value never leaves the object. Libraries written by older versions hold the
// reversible password text instead: a correct typed password is accepted once against it and the row is
// rewritten as a hash.
#include <sodium.h>

#include "common/clsFilePathText.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"

namespace F = coffrel::fields;

using coffrel::dao::Recordset;

namespace {
quint64 g_ops = 0;
size_t g_mem = 0;
constexpr qint32 kPasswdBit = 0x1000;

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

void ctreebook::setPasswdHashLimits(quint64 opslimit, size_t memlimit)
{
    g_ops = opslimit ? qMax<quint64>(opslimit, crypto_pwhash_OPSLIMIT_MIN) : 0;
    g_mem = memlimit ? qMax<size_t>(memlimit, crypto_pwhash_MEMLIMIT_MIN) : 0;
}

QByteArray ctreebook::storedPasswd(qint32 id, bool* found)
{
    *found = seekNr(id);
    return *found ? m_nrRS->value(F::nr).toByteArray() : QByteArray();
}

bool ctreebook::writePasswdRow(Recordset* nr, qint32 id, const QByteArray& stored)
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

bool ctreebook::hasPasswd(qint32& id)
{
    if (id == 0)
        id = 1;
    return seekTree(id) && m_treeRS->value(F::path).toBool() &&
           (m_treeRS->value(F::attr).toInt() & kPasswdBit);
}

bool ctreebook::putPasswd(const QString& pwd, qint32& id)
{
    if (id == 0)
        id = 1;
    if (pwd.isEmpty() || !wIsPath(id))
        return false;
    // Only a folder the user has opened may get a new password.
    if (isFolderLocked(id))
        return false;
    const QByteArray h = hashPasswd(pwd);
    if (h.isEmpty())
        return false;
    coffrel::dao::Transaction t(m_db.get());
    if (!t.ok() || !writePasswdRow(m_nrRS.get(), id, h) || !seekTree(id))
        return false;
    const qint32 at = m_treeRS->value(F::attr).toInt();
    if (!m_treeRS->edit() || !m_treeRS->setValue(F::attr, at | kPasswdBit) || !m_treeRS->update()) {
        m_treeRS->cancelUpdate();
        return false;
    }
    if (!t.commit())
        return false;
    setPasswdCheckOK(id);
    return true;
}

bool ctreebook::clearPasswd(qint32& id)
{
    if (id == 0)
        id = 1;
    if (!wIsPath(id) || isFolderLocked(id) || !seekTree(id))
        return false;
    const qint32 at = m_treeRS->value(F::attr).toInt();
    if (!(at & kPasswdBit))
        return true;
    coffrel::dao::Transaction t(m_db.get());
    if (!t.ok() || !seekTree(id) || !m_treeRS->edit() ||
        !m_treeRS->setValue(F::attr, at & ~kPasswdBit) || !m_treeRS->update()) {
        if (m_treeRS)
            m_treeRS->cancelUpdate();
        return false;
    }
    // The hash goes with the bit.
    if (seekNr(id) && !m_nrRS->deleteRow())
        return false;
    return t.commit();
}

bool ctreebook::checkPasswd(qint32& id, const QString& typed)
{
    if (id == 0)
        id = 1;
    if (!hasPasswd(id))
        return true;  // nothing to check
    if (typed.isEmpty())
        return false;
    bool found = false;
    const QByteArray stored = storedPasswd(id, &found);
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
                writePasswdRow(m_nrRS.get(), id, h);
        }
    }
    if (ok)
        setPasswdCheckOK(id);
    return ok;
}

bool ctreebook::isFolderLocked(qint32 id)
{
    if (!m_openOK)
        return false;
    return lockedFrom(id, [this](qint32 i, TreeFacts& f) { return wFacts(i, f); });
}

bool ctreebook::lockedFrom(qint32 start, const TreeFetch& fetch)
{
    QSet<qint32> seen;
    TreeFacts f;
    for (qint32 cur = start; cur > 0; cur = f.pid) {
        if (seen.contains(cur))
            return true;  // a looping chain is treated as locked
        seen.insert(cur);
        if (!fetch(cur, f))
            return false;
        if (f.path && (f.attr & kPasswdBit) && !passwdChecked(cur))
            return true;
        if (f.pid == cur)
            return true;
    }
    return false;
}

bool ctreebook::unpasswordedAllPath()
{
    if (!m_openOK || isFolderLocked(1))
        return false;
    bool any = false;
    QList<qint32> stack{1};
    QSet<qint32> seen;
    while (!stack.isEmpty()) {
        const qint32 f = stack.takeLast();
        if (seen.contains(f))
            continue;
        seen.insert(f);
        QList<qint32> folders;
        if (!wChildren(f, &folders, nullptr))
            return false;
        for (qint32 sub : folders) {
            // A folder whose password the user has not entered keeps it (and what lies below it).
            if (isFolderLocked(sub))
                continue;
            qint32 s = sub;
            if (hasPasswd(s)) {
                if (!clearPasswd(s))
                    return false;
                any = true;
            }
            stack.append(sub);
        }
    }
    return any;
}
