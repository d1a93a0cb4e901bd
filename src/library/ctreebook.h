#pragma once
// The library object: one open library file, as the program's windows use it. It is a facade over its
// families, each a class it owns: the tables and their cursors (LibraryTables), the content codec
// (ContentCodec), folder passwords and the lock rule (FolderPasswords), media files kept outside
// (MediaLock), view filling (ViewFiller), search (LibrarySearch), export (LibraryExport) and the record
// buffer (RecordBuffer). The view and search families are handed out whole (views(), searches()); the others'
// operations are named here, each with the lock rule applied at this edge. The entry operations (fields, content,
// import, deletion, walks, notes, bookmarks, copies, text) work over those families in the ctreebook_*.cpp files.
// Operations position the shared cursors and leave them there, so one object serves one operation at a time.
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

#include "common/ComboItems.h"
#include "common/Fail.h"
#include "common/clsFilePath.h"
#include "common/clsStrOP.h"
#include "library/ContentCodec.h"
#include "library/FolderPasswords.h"
#include "library/LibraryExport.h"
#include "library/LibrarySearch.h"
#include "library/LibraryTables.h"
#include "library/MediaLock.h"
#include "library/PictureBox.h"
#include "library/RecordBuffer.h"
#include "library/ResultList.h"
#include "library/ViewFiller.h"

class ctreebook : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    using Database = coffrel::dao::Database;
    using Recordset = coffrel::dao::Recordset;
    using IdArray = QList<qint32>;  // 1-based: slot 0 is unused; callers use the returned count
    using ListRow = coffrel::library::ListRow;
    using ListColumn = coffrel::library::ListColumn;
    using ListView = coffrel::library::ListView;
    using TreeRecBuffer = coffrel::library::TreeRecBuffer;
    using NrRecBuffer = coffrel::library::NrRecBuffer;

    explicit ctreebook(QObject* parent = nullptr);
    ~ctreebook() override;

    // ---- Frame (ctreebook.cpp): owner window, settings, messages ---------------------------------------
    // A default database password (a setting, "系统设置" / "defDBPassword"); library files carry none.
    QString defDBPassword() const { return m_defDBPassword; }
    void setDefDBPassword(const QString& pass) { m_defDBPassword = pass; }
    qint32 ihwnd() const { return m_ihwnd; }  // the owner window's handle, carried by every showMsg
    void setIhwnd(qint32 hw) { m_ihwnd = hw; }
    QString MSG() const { return m_msg; }
    bool zed() const { return m_zed; }
    void setZed(bool z) { m_zed = z; }
    // Name of the first auto-increment field of a table; empty when none (or the table is missing).
    QString GetAutoNumDAO(Database* db, const QString& strTable);

    // ---- Library file format (ctreebook_format.cpp) -----------------------------------------------------
    bool convertToNewVer(const QString& libname);
    bool setTabProperty(const QString& tabname, const QString& pname, qint32 v);
    qint32 getTabProperty(const QString& tabname, const QString& pname);
    // A new library file (empty names: the object's own); asks before it replaces an existing file.
    bool createBookMDB(const QString& dbName, const QString& xtreetab = QString(), const QString& xnrtab = QString());
    bool isVORNFile(const QString& FName);

    // ---- Tables and cursors (LibraryTables; ctreebook_open.cpp) -----------------------------------------
    bool openDB(const QString& dbName, const QString& treetabname = QString(), const QString& nrtabname = QString());
    // The same with the file the library check opened (clsDAODB::openLibraryFile): no second opening.
    bool openDB(const QString& dbName, const QString& treetabname, const QString& nrtabname,
                std::unique_ptr<Database> checked);
    bool Initialize();
    void closeDB();
    // closeDB, with the library's connection handed to the caller, to be torn down later (switching libraries:
    // after the next library's tree shows). Null when no library was open.
    std::unique_ptr<coffrel::library::LibraryTables::ClosedConnection> closeDBKeepingConnection();
    bool openOK() const { return m_tables.isOpen(); }
    Database* myDB() const { return m_tables.db(); }
    Recordset* myRS() const { return m_tables.tree(); }
    Recordset* nrRS() const { return m_tables.nr(); }
    Recordset* noteRS() const { return m_tables.note(); }
    Recordset* fileRS() const { return m_tables.file(); }
    Recordset* bookmarkRS() const { return m_tables.bookmark(); }
    void setMyRS(std::unique_ptr<Recordset> rs) { m_tables.setTree(std::move(rs)); }
    void setNrRS(std::unique_ptr<Recordset> rs) { m_tables.setNr(std::move(rs)); }
    QString myTabName() const { return m_tables.treeTab(); }
    void setMyTabName(const QString& s) { m_tables.setTreeTab(s); }
    QString myNRTabName() const { return m_tables.nrTab(); }
    void setMyNRTabName(const QString& s) { m_tables.setNrTab(s); }
    QString myDBName() const { return m_tables.dbName(); }
    void setMyDBName(const QString& s) { m_tables.setDbName(s); }
    QString noteTabName() const { return m_tables.noteTab(); }
    QString bookmarkTabName() const { return m_tables.bookmarkTab(); }
    QString fileTabName() const { return m_tables.fileTab(); }
    bool noteTabOK() const { return m_tables.noteOK(); }
    bool bookmarkTabOK() const { return m_tables.bookmarkOK(); }
    bool fileTabOK() const { return m_tables.fileOK(); }
    qint32 titleSize() const { return m_tables.titleSize(); }
    qint64 nrStartPosition() const { return m_tables.nrStart(); }
    // Tree (no suffix) and content ("2") cursors; false where the cursor fails. At the ends the moves call
    // the library hooks' beep.
    bool AddNew();
    bool AddNew2();
    bool Delete();
    bool Delete2();
    bool Requery();
    bool Update();
    bool Update2();
    void Cancel();
    void Cancel2();
    bool MoveFirst();
    bool MoveFirst2();
    bool MoveLast();
    bool MoveLast2();
    bool MoveNext();
    bool MoveNext2();
    bool MovePrevious();
    bool MovePrevious2();

    // ---- Content codec (ContentCodec; ctreebook_codec.cpp) ----------------------------------------------
    bool encodeData(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    bool decodeData(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    bool decodeDataChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype = -1);
    bool encodeData1(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    bool decodeData1(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    bool encodeData2(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    bool decodeData2(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    qint32 zipStr2bin(const QString& nr, QByteArray& b, qint32& crc);
    bool zipBin2bin(QByteArray& nr);
    QString unZip2Text(const QByteArray& b, qint32 n);
    qint32 unZip2bin(QByteArray& b, qint32 n);
    void encodeNr(QByteArray& nr, qint32 n, qint32 entype = -1);
    void decodeNr(QByteArray& nr, qint32 n, qint32 entype = -1);
    void encodeNr4(QByteArray& nr, qint32 n);
    void decodeNr4(QByteArray& nr, qint32 n);
    void encodeNr3(QByteArray& nr, qint32 n);
    void decodeNr3(QByteArray& nr, qint32 n);
    void encodeNr0(QByteArray& nr, qint32 n);
    void decodeNr0(QByteArray& nr, qint32 n);
    void encodeNr2(QByteArray& nr, qint32 n);
    void decodeNr2(QByteArray& nr, qint32 n);
    void encodeNr1(QByteArray& nr, qint32 n);
    void decodeNr1(QByteArray& nr, qint32 n);
    bool setEncodeType(qint32 en);
    qint32 getEncodeType();
    qint32 loadLinkedFile(const QString& FName, QByteArray& b);
    CompressZIt* compressor() { return m_codec.compressor(); }
    quint32 scrambleKey() const { return m_codec.key(); }
    void setScrambleKey(quint32 k) { m_codec.setKey(k); }

    // ---- Media files kept outside (MediaLock; ctreebook_mediafiles.cpp) ---------------------------------
    bool encodeAmediaFile(qint32 id);
    void queueMediaRelock(qint32 id) { m_media.queue(id); }
    void relockQueuedMedia() { m_media.relockQueued(); }
    QList<qint32> mediaRelockQueue() const { return m_media.queued(); }
    qint32 insertAMediaDir(qint32 pid, const QString& path);
    qint32 insertAMediaFile(qint32 pid, const QString& FName, const QString& bta = QString());
    qint32 saveAMediaFileName(qint32 id, const QString& bt, const QString& FName);
    QString restoreAMedia(qint32 id, bool noAgain = false);
    QString mediaFileName(qint32 id);

    // ---- Views (ViewFiller) and search (LibrarySearch) -----------------------------------------------------
    // Their operations stand in their own headers, reached through these; the lock rule holds inside them.
    coffrel::library::ViewFiller& views() { return m_views; }
    coffrel::library::LibrarySearch& searches() { return m_search; }
    // A search, the marked entries (attrToLVWNR) or the bookmarks listed in a window's list view
    // (ViewFiller::showListRows; ctreebook_lists.cpp).
    qint32 search(const QString& key1, coffrel::IListView* lvw, qint32 searchType, qint32 pid, int viewWidth = 800);
    qint32 attrToLVWNR(qint32 pid, coffrel::IListView* lvw, int viewWidth = 800);
    qint32 bookmarkToLVW(coffrel::IListView* lvw);
    // Raises changeSelectID for each node from the root down to id; always false (ctreebook.cpp).
    bool gotoSelectedID(QObject* tvw1, qint32 id);

    // ---- Export (LibraryExport; ctreebook_lists.cpp) ----------------------------------------------------
    qint32 saveToFileUnder(qint32 pid, QString& path, bool addSequence);
    qint32 saveToFileLX(qint32 pid, const QString& path);
    bool saveToFile(qint32 id, const QString& path, const QString& toFile);
    bool saveToFileByID(qint32 id, const QString& FName);
    // Opens an entry with its program (executables and scripts are refused).
    bool showShell(qint32 id, bool useBTName, qint32 hWnd = 0);
    qint32 ExportAllByAttr(qint32 pid, const QString& path, qint32 a);

    // ---- Folder passwords (FolderPasswords; ctreebook_walks.cpp). id 0 stands for the root. -----------
    bool putPasswd(const QString& pwd, qint32& id);  // an empty pwd is refused; clearPasswd removes one
    bool clearPasswd(qint32& id);
    bool hasPasswd(qint32& id);
    bool checkPasswd(qint32& id, const QString& typed);  // true: correct (the folder is unlocked for the session)
    // A new password (empty: none) for folder id; a folder that has one is changed only with the right oldPwd.
    bool changePasswd(qint32& id, const QString& oldPwd, const QString& newPwd);
    bool isFolderLocked(qint32 id);                      // id or a folder above it is locked
    // The outermost locked folder above id, 0 when none: what lies inside it (id's path included) stays hidden
    // until its password is typed, its own title shows.
    qint32 lockedFolderAbove(qint32 id);
    bool unpasswordedAllPath();
    static void setPasswdHashLimits(quint64 opslimit, size_t memlimit);

    // ---- Entry fields and attributes (ctreebook_fields.cpp) ---------------------------------------------
    bool readedByID(qint32 id);
    QString BTByID(qint32 id);
    qint32 pidByID(qint32 id);
    QDateTime dateByid(qint32 id);
    QString gsByid(qint32 id);
    qint32 sizeByidNR(qint32 id);
    qint32 sizeByid(qint32 id);
    qint32 crcByid(qint32 id);
    bool pathByid(qint32 id);
    qint32 attrByid(qint32 id);
    bool bookISAMedia(qint32 id);
    QString KeyById(qint32 id) const { return QStringLiteral("k") + QString::number(id); }
    bool ispath(qint32 id);
    // The titles of the folders above an entry, nearest first, joined by "/" and ending with the root's.
    QString lxnameByid(qint32 id);
    bool setLibraryType(qint32 tp);
    bool isTestPaperLibrary(qint32 flag = 0);
    bool isTestPaperLibrary2();
    bool isDictionaryLibrary();
    bool attrExist(qint32 id, qint32 atr);
    void selected(qint32 id, bool ft);
    bool clearAttrByID(qint32 id, qint32 a);
    qint32 addAttr(qint32 id, qint32 ar);
    qint32 removeAttr(qint32 id, qint32 ar);
    // ar >= 0: ORed in; ar < 0: ANDed with the bits. The new bits; 0 when the record is missing.
    qint32 changeAttr(qint32 id, qint32 ar);
    // The title is cleaned in place; false when the record is missing or on error.
    bool changeBT(qint32 id, QString& bt);
    bool changeBT(qint32 id, const QString& bt);
    bool changeSize(qint32 id, qint32 Size);
    // Many titles at once, each cleaned and cut in place as changeBT does it and refused where changeBT refuses
    // it, in one transaction (a savepoint inside the caller's). stored, when given, says for each id whether its
    // title was written; parents, when given, holds the parent each id was listed under. The count written; 0
    // (nothing written) when the transaction fails.
    qint32 changeBTs(const QList<qint32>& ids, QStringList& titles, QList<bool>* stored = nullptr,
                     const QList<qint32>& parents = {});
    // What pidByID, BTByID, sizeByid and gsByid answer for each id (the batch tools' collections of thousands).
    struct EntryFields {
        qint32 id = 0, pid = 0, size = 0;
        QString title, gs;
    };
    QList<EntryFields> entryFields(const QList<qint32>& ids);
    // The entries (no folders) of folder pid in getNRSubID's order, with entryFields' fields; the format filter
    // is asked of the format as gsByid gives it (blanks taken out). Nothing for a locked folder.
    QList<EntryFields> entryFieldsIn(qint32 pid, const QString& gsType = QString());
    bool changeGS(qint32 id, const QString& gs);
    qint32 changeToSubPath(qint32 id, const QString& subpath);

    // ---- Entry content and the record buffer (ctreebook_content.cpp) ------------------------------------
    // The plain size; -1 when not open or the entry has no content row.
    qint32 getNRfull(qint32 id, QByteArray& b, QString& gs, bool& readed, QDateTime& dt, qint32& pid, qint32& crc);
    bool updateTxtNR(qint32 id, const QByteArray& b, qint32 n);
    bool putNR(qint32 id, const QByteArray& b) { return updateTxtNR(id, b, qint32(b.size())); }
    QByteArray nrByid(qint32 id);
    qint32 getNR(qint32 id, QByteArray& b);
    qint32 getLinkNR(qint32 id, QByteArray& b);
    qint32 findbtlx2(qint32 pid, const QString& bt);
    qint32 findNrBT(qint32 pid, const QString& bt, const QString& gs);
    qint32 findPidBT(qint32 pid, const QString& bt, const QString& gs);
    qint32 findPidPath(qint32 pid, const QString& bt);
    qint32 getCurrNR(QByteArray& b);
    QString getCurr格式();
    qint32 getCurrCRC();
    qint32 getCurr长度();
    qint32 getSize(qint32 id);
    bool getRec(qint32 pid, const QString& bt, const QString& gs);
    bool getRecByID(qint32 id);
    bool getRecByID2(qint32 id);
    bool getCurrRec();
    bool getCurrRec2();
    bool saveRec(Recordset* rs);
    bool saveRec2(Recordset* rs, qint32 entype = -1);
    // fd: a text file written with one line per row ("   id"); nullptr writes nothing.
    bool saveAllRecToRS(Recordset* rs, QIODevice* fd = nullptr);
    bool saveAllRecToRS2(Recordset* rs, QIODevice* fd = nullptr);
    TreeRecBuffer& treeBuffer() { return m_records.tree; }
    NrRecBuffer& nrBuffer() { return m_records.nr; }
    // Re-encodes every content row with another encode type, all or nothing.
    bool changeALLEnCodeType(qint32 entype);

    // ---- Entry import and record writing (ctreebook_import.cpp) -----------------------------------------
    qint32 insertText(qint32 pid, const QString& bt, const QString& txtstr, qint32 attrs = 0);
    qint32 insertFile(qint32 pid, const QString& FName, const QString& gsname = QString(), bool aslink = false);
    bool LXexist(qint32 id);
    bool NRexist(qint32 id);
    qint32 insertBinData(qint32 pid, const QString& bt, QByteArray& b, qint32& n, const QString& gsname);
    qint32 updateBinData(qint32 id, qint32 pid, QByteArray& b, qint32& n, const QString& gsname);
    qint32 updateFile(qint32 id, qint32 pid, const QString& FName, const QString& gsname, bool onlynr, bool aslink);
    qint32 insertPath(const QString& path, qint32 pid);
    bool renamePathBT(qint32 id, const QString& bt);
    qint32 insertPathBT(const QString& bt, qint32 pid, qint32 attr = 0);
    qint32 insertNRBT(const QString& bt, qint32 pid, const QString& gs, qint32 attr = 0);
    // Imports a disk folder with its sub-folders as a category of pid; the files stored. The folders are listed
    // first: importProgress, when set, hears after each file the files done of the whole, and answering false
    // stops the import after that file (every file stored till then stays, each whole).
    qint32 insertOrUpdateDirs(const QString& path, const QString& gs, qint32 pid, bool aslink = false);
    std::function<bool(qint32 done, qint32 total)> importProgress;
    qint32 insertOrUpdateFile(qint32 pid, const QString& FName, const QString& gsname = QString(), bool aslink = false);
    qint32 insertOrUpdateBin(qint32 pid, const QString& bt, QByteArray& b, qint32& n, const QString& gs, qint32 attr);
    qint32 insertOrUpdateRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                             qint32 crc, bool zed, qint32 attr);
    qint32 updateRec(qint32 id, qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                     qint32 crc, bool zed, qint32 attr);
    qint32 insertRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc,
                     bool zed, qint32 attr, const QDateTime& dt = QDateTime());
    // Imports the files of one disk folder into folder pid in natural order; always false.
    bool loadFromFileLX(qint32 pid, const QString& pathx, const QString& gsname);

    // ---- Deletion and the rows it shares (ctreebook_delete.cpp, ctreebook_rows.cpp) ---------------------
    bool deleteNRRecWithBT(qint32 id);
    bool deleteRecPid(qint32 id);
    bool deletePath(qint32 id);
    bool deleteRec(qint32 pid, const QString& bt, const QString& gs);
    // Children of pid (entries only with onlynr; the whole subtree with dosubs); -1 on error.
    qint32 countPid(qint32 pid, bool dosubs, bool onlynr);
    // Carriage returns, line feeds, NUL and tab characters removed, blanks trimmed at both ends.
    static QString cleanFileTitle(const QString& t);
    static QString cleanTitle(const QString& t) { return cleanFileTitle(t); }
    bool deleteNRByID(qint32 id);
    bool deleteNoteByID(qint32 id);
    bool deleteFileRowByID(qint32 id);
    bool deleteBookmarksByID(qint32 id);
    bool clearLinksTo(qint32 id);  // link fields of other entries that name id are cleared

    // ---- Tree walks (ctreebook_walks.cpp). Capacity arrays grow in steps of 200; later slots hold 0. ---
    qint32 getNRSubID(qint32 pid, IdArray& dir_id, const QString& gsType = QString());
    qint32 getSubID(qint32 pid, IdArray& dir_id);
    qint32 getLXSubID(qint32 pid, IdArray& dir_id);
    qint32 getAllSubID(qint32 pid, IdArray& dir_id, IdArray& file_id, qint32& dn, qint32& fn);
    // All entries below pid, depth first, appended to fid (exact array); the final upper bound.
    qint32 getAllNRSubID(qint32 pid, IdArray& fid, const QString& gsType = QString());
    qint32 getAllNRSubID2(qint32 pid, QList<qint32>& fids, const QString& gsType = QString());
    qint32 getAllNRID(IdArray& dir_id, const QString& gsType = QString());
    QString getBTByID(qint32 id);
    qint32 getIDByPath(const QString& bt);
    qint32 sizePid(qint32 pid, bool dosubs);
    qint32 treeRecCount();
    bool btExist(qint32 pid, const QString& bt, const QString& gs = QString());
    bool pathExist(qint32 pid, const QString& bt);
    bool isMyBrother(qint32 myid, qint32 desid);
    // True when desid is myid or below it; false (and MSG set) when the parent chain loops.
    bool isMyChild(qint32 myid, qint32 desid);
    // Titles of the folders above id joined by "/"; empty when the parent chain loops.
    QString getPPathName(qint32 id, bool includeme);
    QString listLX(qint32 id, qint32 skipn);
    qint32 getNRIDByAttr(qint32 pid, qint32 a, IdArray& ids);
    qint32 getAllNRIDByAttr(qint32 pid, qint32 a, IdArray& fid);
    qint32 clearAllattr(qint32 pid, qint32 a);
    qint32 deleteAllByAttr(qint32 pid, qint32 a);
    // Removes every folder at or below id that holds no entry at any depth.
    bool delNullPath(qint32 id);
    bool changeReaded(qint32 id, bool readed);

    // ---- Text: find and replace, folder lists, extraction, merging, encodings (ctreebook_text.cpp) ------
    bool s_replaceStrNR(qint32 id, const QString& rstr);
    // How many texts a find and replace looked at and how many of them it changed.
    struct ReplaceTally {
        qint32 texts = 0;
        qint32 changed = 0;
    };
    bool replaceStrLX(qint32 pid, const QString& rstr, ReplaceTally* tally = nullptr);
    bool replaceStrLXsub(qint32 pid, const QString& rstr, ReplaceTally* tally = nullptr);
    void setSrcRep(const QString& rstr);
    void setCStrReplace(clsStrOP* op) { m_strReplace = op; }
    clsStrOP* cStrReplace() { return m_strReplace ? m_strReplace : &m_ownStrReplace; }
    qint32 lxToCombo2(coffrel::ComboItems& Combo1);
    qint32 lxToCombo(qint32 pid, coffrel::ComboItems& Combo1);
    QString getTextNR(qint32 id);
    QString getHtmNR(qint32 id);
    bool HtmToTxt(qint32 id);
    qint32 combineNR(const QList<qint32>& ids, qint32 n, qint32 newpid, const QString& newbt, bool btasMark,
                     bool delSrc);
    bool deletePreNullLine(qint32 id);
    bool uncode2ansi2(qint32 id);
    bool utf82ansi2(qint32 id);
    bool uncode2ansi(qint32 id);

    // ---- Pictures (ctreebook_pictures.cpp): showpic modes 1 fitted, 2 stretched, 3 and 4 own size -------
    bool showpic(qint32 id, coffrel::PictureBox& Picture1, qint32 BKColor, qint16 strechflag);
    // hdc receives a new w x h bitmap (-1: the picture's own, written back) with the picture drawn on it.
    bool hDCShowPic(qint32 id, QImage& hdc, qint32 BKColor, bool RetainRatio, qint32& w, qint32& h);
    QImage loadImg(qint32 id);

    // ---- Copies into another library, notes, bookmarks, navigation (ctreebook_copy/notes.cpp) -----------
    bool saveToDBNote(qint32 srcID, Recordset* desNoteRS, qint32 desid);
    bool saveToDBFileTab(qint32 srcID, Recordset* desFileRS, qint32 desid);
    qint32 saveToDBLX(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS, Recordset* desNoteRS, qint32 desid,
                      qint32& maxid, Recordset* desFileRS, qint32 entype2);
    qint32 pasteLXTo(qint32 srcID, qint32 desid, ctreebook* desCB);
    qint32 mergeBookTo(ctreebook* desCB);
    bool dupicateDB(const QString& dbName, const QString& xtreetab = QString(), const QString& xnrtab = QString());
    bool insertNode1(qint32 id, const QByteArray& note1, const QString& gs);
    bool insertNode2(qint32 id, const QString& note2);
    bool insertPYCode(qint32 id, const QString& pycode);
    bool insertBookLink(qint32 id, qint32 linkid, qint16 idIndex);
    qint32 getBookLink(qint32 id, qint16 idIndex);
    QString getNode2(qint32 id);
    qint32 getNode1(qint32 id, QByteArray& b, QString& gs);
    qint32 IDByBookmark(const QString& bname);
    qint32 posByBookmark(const QString& bname);
    bool renameBookmark(const QString& oldbname, const QString& newbname);
    bool delBookmark(const QString& bname);
    bool addBookmark(qint32 bid, qint32 Pos, const QString& bname, bool updateit);
    qint32 bookmarkToLVW(ListView& lvw);
    qint32 countNR(const QString& gs);
    qint32 bidByIndex(qint32 idx);
    qint32 indexByBid(qint32 bid);
    qint32 randomIdx(const QString& gs);
    qint32 nrNextId(qint32 id, qint32 n);
    qint32 nrPrevId(qint32 id, qint32 n);
    qint32 nrFirstId();
    qint32 nrLastId();

signals:
    // Progress and failures, addressed by the owner's window handle; the addressed owner sets handled.
    void showMsg(qint32 hWnd, QString& sMsg, bool& handled);
    // One node of a path to select, from the top down (tvw: the tree view given to the walk).
    void changeSelectID(QObject* tvw, QString& Key, bool& handled);
    // A disk folder was imported under folder pid.
    void updateParent(qint32& pid);

protected:
    // Raises showMsg with ihwnd; answers whether a handler set handled.
    bool raiseShowMsg(const QString& sMsg);
    void setMSG(const QString& s) { m_msg = s; }
    void reportFailure(const QString& text) override { raiseShowMsg(text); }

private:
    friend class coffrel::library::LibrarySearch;
    friend class coffrel::library::LibraryExport;
    friend class coffrel::library::ViewFiller;
    // The inner steps of the operations: nested classes over one ground (ctreebook_steps.h), each set kept in the
    // file of its operations.
    struct Steps;
    struct Import;      // imports and the record writers
    struct Deletion;    // what deletions share
    struct RowSteps;    // the rows under the cursors
    struct Navigation;  // content-row navigation and bookmarks
    struct CopySteps;   // copies into another library

    // The lock rule at the public edge (FolderPasswords decides what is locked). closed: id is a locked folder
    // or lies in one, so the operation op on it fails with its message. hidden: a folder above id is locked, so
    // its fields read as nothing (a locked folder's own title shows where its parent is listed).
    bool closed(qint32 id, const QString& op);
    bool hidden(qint32 id) { return m_tables.isOpen() && m_passwords.insideLocked(id); }
    // Whether the subtree of id holds a locked folder (it is then neither deleted nor moved whole).
    bool holdsLocked(qint32 id);

    clsFilePath* fp();  // the object's private file utility object (made on first use)

    // Frame state.
    QString m_defDBPassword;
    qint32 m_ihwnd = 0;
    QString m_msg;
    bool m_zed = true;
    bool m_inGotoSelected = false;     // changeSelectID handlers may call back in
    bool m_importBusy = false;         // a folder import is running (events run between its files)
    clsStrOP* m_strReplace = nullptr;  // a caller's definitions object (cStrReplace), else m_ownStrReplace
    clsStrOP m_ownStrReplace;
    std::unique_ptr<clsFilePath> m_fp;
    // The families, in the order they are built.
    coffrel::library::LibraryTables m_tables;
    coffrel::library::FolderPasswords m_passwords{m_tables};
    coffrel::library::ContentCodec m_codec{m_tables, m_passwords};
    coffrel::library::MediaLock m_media{m_tables, m_codec};
    coffrel::library::ViewFiller m_views{*this, m_tables, m_media};
    coffrel::library::LibrarySearch m_search{*this, m_tables, m_codec, m_passwords, m_media};
    coffrel::library::LibraryExport m_export{*this, m_tables, m_codec, m_passwords, m_media};
    coffrel::library::RecordBuffer m_records;
};
