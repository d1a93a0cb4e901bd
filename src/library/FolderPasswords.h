#pragma once
// Folder passwords of one library and the one rule of what is locked. A folder with bit 0x1000 keeps, as the
// whole of the field nr of the content row with its id, a salted Argon2id hash of its password (libsodium's
// crypto_pwhash_str form). Typed passwords are checked here; the stored value never leaves the library. A
// folder is locked while it has a password the user has not entered since the library was opened (the root's
// password is the library password); an entry is locked when a folder above it is.
#include <QByteArray>
#include <QSet>
#include <QString>

#include "library/DaoEngine.h"
#include "library/LibraryTables.h"

namespace coffrel::library {

class FolderPasswords {
public:
    static constexpr qint32 kPasswdBit = 0x1000;

    explicit FolderPasswords(LibraryTables& tables) : m_tables(tables) { tables.setLockRule(this); }

    // Every folder counts as not entered again (at opening and closing).
    void forget() { m_verified.clear(); }
    bool hasPasswd(qint32 id);
    bool putPasswd(const QString& pwd, qint32 id);  // an empty pwd is refused
    bool clearPasswd(qint32 id);
    bool checkPasswd(qint32 id, const QString& typed);  // true: correct (the folder is unlocked for the session)
    // Sets, replaces or (with an empty newPwd) removes a folder's password. A folder that has one must be given
    // it in oldPwd: it is checked against the stored hash every time, also when it was entered before.
    bool changePasswd(qint32 id, const QString& oldPwd, const QString& newPwd);
    // The one rule of what is closed; every lock check of the library comes here. A parent chain that loops
    // counts as locked.
    // isLocked: id is a locked folder or lies below one. What id holds (its content, its children) is closed,
    // and id itself cannot be changed, moved, copied or deleted.
    bool isLocked(qint32 id);
    // insideLocked: a folder above id is locked. id's own title and fields are closed too; a locked folder's
    // own title shows where its parent is listed.
    bool insideLocked(qint32 id);
    // The outermost locked folder above id (0: none, or the chain is broken). Its own title shows, so a window
    // can ask for its password on the way down to id.
    qint32 outermostLockAbove(qint32 id);
    bool lockedFrom(qint32 start, const TreeFetch& fetch);
    // Removes the password of every folder the user may open; whether any was removed.
    bool unpasswordAll();
    // Writes a stored password row (a hash) into a content table, as it is.
    static bool writePasswdRow(dao::Recordset* nr, qint32 id, const QByteArray& stored);
    // Work factor of new hashes (tests lower it); 0, 0 restores libsodium's interactive limits.
    static void setHashLimits(quint64 opslimit, size_t memlimit);

private:
    bool checked(qint32 id) const { return m_verified.contains(id); }

    LibraryTables& m_tables;
    QSet<qint32> m_verified;  // folders whose password was verified since opening
};

}  // namespace coffrel::library
