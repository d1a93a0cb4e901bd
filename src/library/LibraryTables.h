#pragma once
// The tables of one open library file and their cursors: the tree (folders and entries), the content rows,
// and the note, bookmark and file tables beside them. Every read of a tree or content row by id goes
// through here; a missing row reads as "nothing" (0, false, empty), never as another row's values.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "library/DaoEngine.h"
#include "library/LibraryFileLock.h"
#include "library/SideReads.h"

namespace coffrel::library {

// One tree record as the walks read it.
struct TreeFacts {
    qint32 pid = 0;
    qint32 attr = 0;
    bool path = false;
    QString title;
};

// One child record as the views and walks read it.
struct ChildRow {
    qint32 id = 0;
    qint32 pid = 0;
    QString title;  // blanks trimmed
    bool path = false;
    qint32 size = 0;  // the tree record's size (a folder's stored total)
    qint32 attr = 0;
    bool readed = false;
    QDateTime dt;         // with ChildDates
    QString format;       // with ChildContent: the content row's format, lower case without blanks
    qint32 contentSize = 0;  // with ChildContent: the content row's plain size
    bool zed = false;        // with ChildContent: the content row's bytes are compressed
};
// ChildEntryFields reads only what a listing of entries with their fields needs (id, title, kind, marks and,
// with ChildContent, the content row's format and size): size, readed, dt and zed are left unread.
enum ChildColumns { ChildPlain = 0, ChildContent = 1, ChildDates = 2, ChildEntryFields = 4 };

// One child record as a size sum reads it.
struct ChildSize {
    qint32 id = 0;
    bool path = false;
    qint32 attr = 0;
    qint32 contentSize = 0;  // the content row's plain size; 0 without one
};

// How a walk reads one tree record (the tree cursor, or a search's own look-ups); false for a missing one.
using TreeFetch = std::function<bool(qint32 id, TreeFacts& out)>;

// Titles of the folders from start up to (not including) the root, joined by "/" (the root's own title when
// start is 1); empty, and looped set, when the parent chain loops.
QString pathFrom(qint32 start, const TreeFetch& fetch, bool& looped);
// Whether a format passes a format filter (empty: everything; else the file-kind classifier's likeness).
bool formatLike(const QString& gs, const QString& gsType);
// Whether the table's ids are its row ids (as in every library this program makes): then no two records share
// one, and the row of an id is found by the id itself.
bool idsAreRowIds(dao::Database* db, const QString& table);

class FolderPasswords;

class LibraryTables {
public:
    // The lock rule the child listing obeys (FolderPasswords installs itself).
    void setLockRule(FolderPasswords* rule) { m_lockRule = rule; }

    using Database = dao::Database;
    using Recordset = dao::Recordset;

    LibraryTables() = default;
    ~LibraryTables() { forgetListings(); }
    LibraryTables(const LibraryTables&) = delete;
    LibraryTables& operator=(const LibraryTables&) = delete;

    // Opens the file named by dbName() with its tree and content tables (the note, bookmark and file tables are
    // made where missing; an empty tree gets its root). Empty on success, else the reason. `opened` is the file
    // already opened by the library check (clsDAODB::openLibraryFile), taken over instead of a second opening.
    QString open(std::unique_ptr<Database> opened = nullptr);
    void close();
    // What close() tears down: the connection, its cursors and this object's share of the file lock.
    struct ClosedConnection {
        LibraryFileLock lock;  // let go last
        std::unique_ptr<Database> db;
        std::unique_ptr<Recordset> nr, tree, note, bookmark, file;
    };
    // close(), the tearing down left to the caller (null when nothing was open): the library counts as closed at
    // once, while its connection lives until the answer is dropped.
    std::unique_ptr<ClosedConnection> closeKeepingConnection();

    const QString& dbName() const { return m_dbName; }
    void setDbName(const QString& s) { m_dbName = s; }
    const QString& treeTab() const { return m_treeTab; }
    void setTreeTab(const QString& s) { m_treeTab = s; }
    const QString& nrTab() const { return m_nrTab; }
    void setNrTab(const QString& s) { m_nrTab = s; }
    const QString& noteTab() const { return m_noteTab; }
    const QString& bookmarkTab() const { return m_bookmarkTab; }
    const QString& fileTab() const { return m_fileTab; }

    Database* db() const { return m_db.get(); }
    Recordset* tree() const { return m_tree.get(); }
    Recordset* nr() const { return m_nr.get(); }
    Recordset* note() const { return m_note.get(); }
    Recordset* bookmark() const { return m_bookmark.get(); }
    Recordset* file() const { return m_file.get(); }
    // A replaced tree / content cursor (the old one is closed); the library counts as open afterwards.
    void setTree(std::unique_ptr<Recordset> rs);
    void setNr(std::unique_ptr<Recordset> rs);

    bool isOpen() const { return m_open; }
    // The side connections on the open file kept from one job to the next, renewed for the next job
    // (SideReads::renew); null when nothing is open. They close with the library's connection, before it (the
    // last connection to close folds the write-ahead log into the file and removes it). Opening 15 of them on 15
    // threads, each with its statement prepared and a first row read, took 7 ms against 0.8 ms on kept ones
    // (load 18), on each search of the whole library after the first, which closed them too: at a million entries
    // on 15 threads, with the forwarders of common/DeferredLibrary.h hidden as well, the search takes a median
    // 53 ms instead of 67 (load 16).
    SideReads* keptSideReads();
    // Counts the openings: what one opening's reads found is not taken for another's.
    quint64 openSerial() const { return m_openSerial; }
    bool noteOK() const { return m_noteOK; }
    bool bookmarkOK() const { return m_bookmarkOK; }
    bool fileOK() const { return m_fileOK; }
    // Characters of a title (the tree table's bt field; 70 until a library is opened).
    qint32 titleSize() const { return m_titleSize; }
    // Bookmark of the content cursor's first row at opening (0: none).
    qint64 nrStart() const { return m_nrStart; }
    // The last id handed out; 0: none (forgotten at every opening).
    qint32 lastId() const { return m_lastId; }
    // Called once the row of id is written.
    void setLastId(qint32 id);
    // The next free id of the tree table; 0 when there is none. Inside a gathered transaction in which nothing
    // was written since the last id's row, the one after it, without reading the table (a query of the largest
    // id for each file: 3 ms of a 52 ms import of 2,000 files of 100 bytes, load 20).
    qint32 newId();

    // The row of id by the primary key in the tree, content, file or note cursor.
    bool seekTree(qint32 id);
    bool seekNr(qint32 id);
    bool seekFile(qint32 id);
    bool seekNote(qint32 id);

    // Fields of one tree record: empty, 0 or false for a missing record.
    QString title(qint32 id);
    qint32 parent(qint32 id);
    bool isFolder(qint32 id);
    qint32 attr(qint32 id);
    // The record's parent, marks, kind and title in one read that leaves the tree cursor where it is.
    bool facts(qint32 id, TreeFacts& out);
    // A fetch of facts() that reads each id once and answers from what it read (a missing record too) for as
    // long as it lives: for bulk work that walks up through the same folders again and again.
    TreeFetch cachedFacts();
    // Fields of one content row: the format in lower case (empty without a row), the plain size.
    QString format(qint32 id);
    qint32 contentSize(qint32 id);
    // Children of pid in id order: folders and entries apart (a record that is its own parent is none). Nothing
    // (false) for a folder that is locked or lies in a locked folder.
    bool children(qint32 pid, QList<qint32>* folders, QList<qint32>* entries, QList<qint32>* all = nullptr);
    // The child records of pid in the order of the tree's parent index (id, then row), read by one query with
    // the columns asked for (ChildColumns combined with |); a record that is its own parent is none. The
    // cursors stay where they are. False, like children, when the library is not open, the folder is locked or
    // the query fails. The connection's lock is held over the whole listing and each column is read by one
    // value call, and a format the row before had is shared instead of made again: 10,000 entries listed with
    // their fields (bench/batch_rename.cpp) take 54 million instructions instead of 90 million, some 10 ms less.
    bool childRows(qint32 pid, QList<ChildRow>& out, int columns = ChildPlain);
    // The same records with what a size sum needs only, read without touching titles, formats or the content
    // itself (a walk over every folder of a large library reads far less).
    bool childSizes(qint32 pid, QList<ChildSize>& out);

    // A table property as a number (0 when missing or the library is not open), and setting one.
    qint32 intProperty(const QString& tab, const QString& name);
    bool setIntProperty(const QString& tab, const QString& name, qint32 v);

private:
    // Whether the children of pid may be listed: the library open, the folder not locked, the parent index
    // whole.
    bool listable(qint32 pid) const;

    QString m_dbName;
    QString m_treeTab = QStringLiteral("tree");
    QString m_nrTab = QStringLiteral("nr");
    QString m_noteTab = QStringLiteral("note");
    QString m_bookmarkTab = QStringLiteral("bookmark");
    QString m_fileTab = QStringLiteral("file");
    FolderPasswords* m_lockRule = nullptr;
    // The child listing's statements, one a column set (ChildColumns), finalized before the connection closes.
    struct KeptListing {
        sqlite3_stmt* stmt = nullptr;
        QList<qint8> kinds;  // the columns' declared kinds
    };
    KeptListing m_listings[6];
    // The look-up of one record's facts (parent, marks, kind, title) by id, kept like the listings; failed when
    // the tree table lacks a field it reads (the cursor answers then).
    KeptListing m_facts;
    bool m_factsFailed = false;
    void forgetListings();

    LibraryFileLock m_fileLock;  // before the database: let go only after it is closed
    std::unique_ptr<Database> m_db;
    std::unique_ptr<SideReads> m_side;  // declared after the database: closed before it
    std::unique_ptr<Recordset> m_tree, m_nr, m_note, m_bookmark, m_file;
    bool m_noteOK = false, m_bookmarkOK = false, m_fileOK = false;
    bool m_open = false;
    qint32 m_titleSize = 70;
    qint32 m_lastId = 0;
    quint64 m_lastIdGathered = 0;  // the gathered transaction the last id's row was written in (0: none)
    qint64 m_lastIdChanges = -1;   // the connection's rows written by then
    qint64 m_nrStart = 0;
    quint64 m_openSerial = 0;
};

// Sets one field of the cursor's current row and stores it; the edit is cancelled when that fails.
bool setCurrentField(dao::Recordset* rs, const QString& field, const QVariant& v);

// Visits every folder once, from start (a parent chain that loops ends the walk): visit gets the folder and
// appends the folders to visit next to `more` (the last appended comes first); false from visit ends the walk
// and is the answer.
bool eachFolderOnce(qint32 start, const std::function<bool(qint32 folder, QList<qint32>& more)>& visit);

// Field text with blanks trimmed; empty for a Null or missing value.
QString fieldText(const QVariant& v);

}  // namespace coffrel::library
