#pragma once
// The library object: one instance works on one library file at a time. It keeps one table cursor per table
// of the file (tree, content, note, bookmark, file); its operations position those cursors and leave them
// there, so one object serves one operation at a time.
//
// The members are grouped by family; each family lives in its own source file:
//   ctreebook.cpp          frame: construction, events, owner window, media re-lock queue
//   ctreebook_open.cpp     life cycle: openDB / Initialize / closeDB, properties, cursor wrappers
//   ctreebook_format.cpp   the library file format: createBookMDB, table makers, properties, isVORNFile
//   ctreebook_codec.cpp    the content pipeline: encodeData / decodeData, scrambles, zip helpers
//   ctreebook_media.cpp    media files kept outside the library (locking)
//   ctreebook_views.cpp    icon sizes and image lists, filling tree and list views, parent walks
// Further families (entry import and reading, deletion, walks, search, passwords, ...) add their own files
// and their members in their section below.
#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "common/ComboItems.h"
#include "common/FileIcons.h"
#include "common/clsStrOP.h"
#include "library/CompressZIt.h"
#include "library/DaoEngine.h"
#include "library/PictureBox.h"
#include "library/TreeControls.h"

#include "common/clsFilePath.h"

class ctreebook : public QObject {
    Q_OBJECT
public:
    using Database = coffrel::dao::Database;
    using Recordset = coffrel::dao::Recordset;

    explicit ctreebook(QObject* parent = nullptr);
    ~ctreebook() override;

    // ---- Frame -----------------------------------------------------------------------------------------
    // A default database password (a setting, "系统设置" / "defDBPassword"); nothing reads it, library files
    // carry no database password.
    QString defDBPassword() const { return m_defDBPassword; }
    void setDefDBPassword(const QString& pass) { m_defDBPassword = pass; }
    // The owner window's handle, carried by every showMsg.
    qint32 ihwnd() const { return m_ihwnd; }
    void setIhwnd(qint32 hw) { m_ihwnd = hw; }
    // Name of the first auto-increment field of a table; empty when none (or the table is missing).
    QString GetAutoNumDAO(Database* db, const QString& strTable);

    // ---- Library file format ---------------------------------------------------------------------------
    bool convertToNewVer(const QString& libname);
    bool setTabProperty(const QString& tabname, const QString& pname, qint32 v);
    qint32 getTabProperty(const QString& tabname, const QString& pname);
    // Creates a new library file with tree, content and note tables (empty names: the object's own names);
    // asks before it replaces an existing file.
    bool createBookMDB(const QString& dbName, const QString& xtreetab = QString(), const QString& xnrtab = QString());
    bool isVORNFile(const QString& FName);

    // ---- Life cycle and cursors ------------------------------------------------------------------------
    bool openDB(const QString& dbName, const QString& treetabname = QString(), const QString& nrtabname = QString());
    bool Initialize();
    void closeDB();
    bool openOK() const { return m_openOK; }
    QString MSG() const { return m_msg; }
    Database* myDB() const { return m_db.get(); }
    Recordset* myRS() const { return m_treeRS.get(); }
    Recordset* nrRS() const { return m_nrRS.get(); }
    Recordset* noteRS() const { return m_noteRS.get(); }
    Recordset* fileRS() const { return m_fileRS.get(); }
    Recordset* bookmarkRS() const { return m_bookmarkRS.get(); }
    // Replace the tree / content cursor (the old one is closed); afterwards openOK is true.
    void setMyRS(std::unique_ptr<Recordset> rs);
    void setNrRS(std::unique_ptr<Recordset> rs);
    QString myTabName() const { return m_treeTab; }
    void setMyTabName(const QString& s) { m_treeTab = s; }
    QString myNRTabName() const { return m_nrTab; }
    void setMyNRTabName(const QString& s) { m_nrTab = s; }
    QString myDBName() const { return m_dbName; }
    void setMyDBName(const QString& s) { m_dbName = s; }
    bool zed() const { return m_zed; }
    void setZed(bool z) { m_zed = z; }
    QString noteTabName() const { return m_noteTab; }
    QString bookmarkTabName() const { return m_bookmarkTab; }
    QString fileTabName() const { return m_fileTab; }
    bool noteTabOK() const { return m_noteOK; }
    bool bookmarkTabOK() const { return m_bookmarkOK; }
    bool fileTabOK() const { return m_fileOK; }
    // Characters of a title: the size of the tree table's bt field (70 until a library is opened).
    qint32 titleSize() const { return m_titleSize; }
    // Bookmark of the content cursor's first row at opening (0: none).
    qint64 nrStartPosition() const { return m_nrStart; }

    // Thin cursor wrappers: tree (no suffix) and content ("2"). They answer false where the cursor fails.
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
    // At the ends the moves call the library hooks' beep.

    // ---- Content pipeline ------------------------------------------------------------------------------
    // Encoding: codetype -1 = the library's own type. zed in: compression wanted; out: compressed.
    bool encodeData(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    // Decoding: false when the stored bytes do not decompress to sz bytes.
    bool decodeData(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    // Decoding plus the check of the stored CRC-32 of the plain bytes.
    bool decodeDataChecked(QByteArray& b, qint32 sz, bool zed, qint32 crc, qint32 codetype = -1);
    bool encodeData1(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    bool decodeData1(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    bool encodeData2(QByteArray& b, qint32 sz, bool& zed, qint32 codetype = -1);
    bool decodeData2(QByteArray& b, qint32 sz, bool zed, qint32 codetype = -1);
    // Text to compressed code page 936 bytes: the byte count before compression, -1 when compression failed,
    // 0 for an empty text (b then holds one 0 byte, crc 0).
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
    // A whole file unscrambled with the library's type (no decompression); its length, 0 on failure.
    qint32 loadLinkedFile(const QString& FName, QByteArray& b);
    CompressZIt* compressor() { return &m_zip; }
    // The scramble key constant in use (a setting, read at construction).
    quint32 scrambleKey() const { return m_scrambleKey; }
    void setScrambleKey(quint32 k) { m_scrambleKey = k; }

    // ---- Media files kept outside the library ----------------------------------------------------------
    // Overwrites the first 4096 bytes of a kept-outside media file with random bytes.
    bool encodeAmediaFile(qint32 id);
    void queueMediaRelock(qint32 id);
    // Locks every queued media file again (failures do not stop the others), then empties the queue.
    void relockQueuedMedia();
    QList<qint32> mediaRelockQueue() const { return m_relockQueue; }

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

    // Format helpers (private to the families).
    bool tabPropertyExists(const QString& tabname, const QString& pname);
    std::unique_ptr<Database> createMDB(const QString& fileName);
    bool createTreeTab(Database* db, const QString& tabname);
    bool createNRTab(Database* db, const QString& tabname);
    bool createNoteTab(Database* db, const QString& tabname);
    bool createBookmarkTab(Database* db, const QString& tabname);
    bool createFileTab(Database* db, const QString& tabname);
    bool addNoteField(const QString& fieldName, bool createIt);
    static bool fieldExist(const coffrel::dao::TableDef& def, const QString& fieldName);
    static bool tabExist(Database* db, const QString& tabname);
    bool appendTableWithProps(Database* db, const coffrel::dao::TableDef& def, qint32 libId, qint32 tableType,
                              bool withEncodeType);
    qint32 resolveType(qint32 codetype);

    // State.
    QString m_defDBPassword;
    qint32 m_ihwnd = 0;
    QString m_msg;
    bool m_zed = true;

    QString m_dbName;
    QString m_treeTab = QStringLiteral("tree");
    QString m_nrTab = QStringLiteral("nr");
    QString m_noteTab = QStringLiteral("note");
    QString m_bookmarkTab = QStringLiteral("bookmark");
    QString m_fileTab = QStringLiteral("file");
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Recordset> m_treeRS, m_nrRS, m_noteRS, m_bookmarkRS, m_fileRS;
    bool m_noteOK = false, m_bookmarkOK = false, m_fileOK = false;
    bool m_openOK = false;
    bool m_pinyinSearching = false;  // the pinyin search lets events run: no second one meanwhile
    qint32 m_titleSize = 70;
    qint32 m_lastId = 0;   // the last id handed out; 0: none (forgotten at every opening)
    qint64 m_nrStart = 0;  // content cursor's first row at opening
    bool m_verifiedValid = false;
    QSet<qint32> m_verified;  // folders whose password was verified since opening

    CompressZIt m_zip;
    quint32 m_scrambleKey;
    QList<qint32> m_relockQueue;

    // ---- Families added by other files declare their members below this line. -----------------------

    // ---- Icon sizes, image lists, tree and list views -------------------------------------------------
public:
    // Node and item keys are the id followed by "id" (keyOfId); tree node tags: "zlx" a category at the top
    // level when the listed parent is 0, "lx" any other category, "nr" an entry. Children come in ascending
    // id order (the tree table's index "pid"). Colours come from coffrel::treeColors(); a back colour of
    // coffrel::kKeepBackColour (-999) leaves the view's own.

    // Registers the image list of an icon size (filled by an icon list of type itype with icon folder
    // path); the number of registered sizes, 0 on failure.
    qint32 addImgList(qint32 sz, coffrel::IImageList* img, const QString& path, qint32 itype);
    qint32 useImgSize() const { return m_useImgSize; }
    void setUseImgSize(qint32 sz);
    qint32 imgSmallSize() const { return m_imgSmallSize; }
    qint32 imgNormalSize() const { return m_imgNormalSize; }
    // The image list registered for sz (the size in use when sz is 0); null when none.
    coffrel::IImageList* getImgList(qint32 sz);
    qint32 iconType16();
    qint32 iconType32();
    QString imgPath16();
    QString imgPath32();
    QString imgPath(qint32 sz);
    // The image key for a format (or "path", "blib", "drv") in the list of size sz (0: the size in use);
    // "not" when the list has no picture for it, empty when no list is registered for the size.
    QString iconIndex(const QString& gs, qint32 sz = 0, const QString& path = QString());

    // Moves record id under pid; refused when pid is id itself or lies below it.
    bool changePid(qint32 id, qint32 pid);
    // ids[0] = the record, then each parent up to the root; the count. 0 (ids untouched) for id <= 0.
    qint32 getParentIDs(qint32 id, QList<qint32>& ids);
    // Raises changeSelectID for each node from the root down to id; always false.
    bool gotoSelectedID(QObject* tvw1, qint32 id);
    bool zlxTVW(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor);
    // Clears the view and puts the children of pid at its top level.
    bool book2TVWzlx(coffrel::ITreeView* tvw1, qint32 pid, qint32 BKColor);
    bool addNode(coffrel::ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt, bool readed,
                 qint32 BKColor, bool selected);
    // Adds the children of node Key (categories, and entries when dofiles); the last addNode's result.
    bool book2TVWsub(coffrel::ITreeView* tvw1, const QString& Key, bool dofiles, qint32 BKColor);
    // Lists the entries directly below pid; the number of items added.
    qint32 FilesToListView(qint32 pid, coffrel::IListView* List1, bool keep);
    // The compressed flag of an entry's content row; false when there is none.
    bool zedByID(qint32 id);
    // Lists the categories and entries directly below pid; the number of items added.
    qint32 btToListView(qint32 pid, coffrel::IListView* List1, bool keep);

private:
    struct ImgListRec {
        qint32 size = 0;
        coffrel::IImageList* list = nullptr;
        std::unique_ptr<cImageListD> icons;
        qint32 number = 0;
        qint32 iconType = 0;
        QString path;
    };
    ImgListRec* findImgList(qint32 sz);
    qint32 listFill(qint32 pid, coffrel::IListView* List1, bool keep, bool entriesOnly);
    std::vector<ImgListRec> m_imgLists;
    cImageListD* m_currIcons = nullptr;
    qint32 m_useImgSize = 16;
    qint32 m_imgSmallSize = 0;
    qint32 m_imgNormalSize = 0;
    bool m_inGotoSelected = false;  // changeSelectID handlers may call back in

    // ---- Tree walks, search, export, copies, notes, bookmarks, navigation, passwords --------------------
    // (ctreebook_walks.cpp, ctreebook_passwords.cpp, ctreebook_search.cpp, ctreebook_export.cpp,
    //  ctreebook_copy.cpp, ctreebook_notes.cpp (notes, bookmarks, navigation), ctreebook_lists.cpp)
public:
    using IdArray = QList<qint32>;  // 1-based: slot 0 is unused; callers use the returned count

    // Child collectors (capacity arrays grow in steps of 200; slots after the count hold 0).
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
    // Imports the files of one disk folder (extension gsname, all when empty) into folder pid, in natural
    // order, each as insertOrUpdateFile does; the answer is always false (callers read the tree instead).
    bool loadFromFileLX(qint32 pid, const QString& pathx, const QString& gsname);
    qint32 sizePid(qint32 pid, bool dosubs);
    qint32 treeRecCount();
    // Tree queries.
    bool btExist(qint32 pid, const QString& bt, const QString& gs = QString());
    bool pathExist(qint32 pid, const QString& bt);
    bool isMyBrother(qint32 myid, qint32 desid);
    // True when desid is myid or below it; false (and MSG set) when the parent chain loops.
    bool isMyChild(qint32 myid, qint32 desid);
    // Titles of the folders above id joined by "/"; empty when the parent chain loops.
    QString getPPathName(qint32 id, bool includeme);
    // Outlines, marks, read flags.
    QString listLX(qint32 id, qint32 skipn);
    qint32 getNRIDByAttr(qint32 pid, qint32 a, IdArray& ids);
    qint32 getAllNRIDByAttr(qint32 pid, qint32 a, IdArray& fid);
    qint32 ExportAllByAttr(qint32 pid, const QString& path, qint32 a);
    qint32 clearAllattr(qint32 pid, qint32 a);
    qint32 deleteAllByAttr(qint32 pid, qint32 a);
    // Removes every folder at or below id that holds no entry at any depth.
    bool delNullPath(qint32 id);
    bool changeReaded(qint32 id, bool readed);

    // Folder passwords. The stored form is a salted Argon2id hash; a typed password is checked here and a
    // stored one is never handed out. A folder is locked while it has a password the user has not entered
    // since the library was opened (the root's password is the library password).
    bool putPasswd(const QString& pwd, qint32& id);  // an empty pwd is refused; clearPasswd removes one
    bool clearPasswd(qint32& id);
    bool hasPasswd(qint32& id);
    bool checkPasswd(qint32& id, const QString& typed);  // true: correct (the folder is unlocked for the session)
    bool isFolderLocked(qint32 id);                      // id or a folder above it is locked
    bool unpasswordedAllPath();
    // Work factor of new hashes (tests lower it); 0, 0 restores libsodium's interactive limits.
    static void setPasswdHashLimits(quint64 opslimit, size_t memlimit);

    // Search results, as the window's list view shows them.
    struct ListRow {
        QString key, text, tag, sub1, sub2, sub3, smallIcon, largeIcon, toolTip;
    };
    struct ListColumn {
        QString text;
        int width = 0;
        bool alignRight = false;
        QString tag;
    };
    struct ListView {
        int width = 800;
        QString tag;
        QList<ListColumn> columns;
        QList<ListRow> items;
    };
    qint32 search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid);
    qint32 attrToLVWNR(qint32 pid, ListView& lvw);
    qint32 searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs);
    qint32 searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid);
    qint32 searchPYCodeToLVW(const QString& key1, ListView& lvw);
    qint32 searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath);
    qint32 searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType);
    // The same lists in a window's list view: the columns (when the list has any), the items with their tags
    // and sub-items, and the image keys of the view's image lists ("path" for a folder, an entry's format
    // icon at the small and the normal icon size). A list that was never prepared (a search type that
    // lists nothing) leaves the view untouched. viewWidth is the view's width for the column widths.
    void showListRows(const ListView& rows, coffrel::IListView* lvw);
    qint32 search(const QString& key1, coffrel::IListView* lvw, qint32 searchType, qint32 pid, int viewWidth = 800);
    qint32 attrToLVWNR(qint32 pid, coffrel::IListView* lvw, int viewWidth = 800);
    qint32 bookmarkToLVW(coffrel::IListView* lvw);
    bool uncode2ansi2(qint32 id);
    bool utf82ansi2(qint32 id);
    bool uncode2ansi(qint32 id);

    // Export to disk. Titles become safe single file names; a file already there is never replaced (the new
    // one gets a numbered name beside it).
    qint32 saveToFileUnder(qint32 pid, QString& path, bool addSequence);
    qint32 saveToFileLX(qint32 pid, const QString& path);
    bool saveToFile(qint32 id, const QString& path, const QString& toFile);
    bool saveToFileByID(qint32 id, const QString& FName);
    // Opens an entry with its program (the library hooks' openFile, else the desktop's default program);
    // executables and scripts are refused.
    bool showShell(qint32 id, bool useBTName, qint32 hWnd = 0);

    // Find and replace.
    bool s_replaceStrNR(qint32 id, const QString& rstr);
    bool replaceStrLX(qint32 pid, const QString& rstr);
    bool replaceStrLXsub(qint32 pid, const QString& rstr);
    void setSrcRep(const QString& rstr);
    void setCStrReplace(clsStrOP* op) { m_strReplace = op; }
    clsStrOP* cStrReplace() { return m_strReplace ? m_strReplace : &m_ownStrReplace; }
    qint32 lxToCombo2(coffrel::ComboItems& Combo1);
    qint32 lxToCombo(qint32 pid, coffrel::ComboItems& Combo1);

    // Picture display (ctreebook_pictures.cpp). showpic modes: 1 fitted into the box, 2 stretched over it,
    // 3 and 4 the picture at its own size. True once picture bytes were found, also when they make no picture
    // (the box is then left without one).
    bool showpic(qint32 id, coffrel::PictureBox& Picture1, qint32 BKColor, qint16 strechflag);
    // hdc stands for the device context's bitmap: it receives a new w x h bitmap (-1: the picture's own,
    // written back) on the back colour with the picture drawn on it.
    bool hDCShowPic(qint32 id, QImage& hdc, qint32 BKColor, bool RetainRatio, qint32& w, qint32& h);
    // The picture the entry's content makes; null when there is no content or it is no picture.
    QImage loadImg(qint32 id);

    // Text extraction and merging.
    QString getTextNR(qint32 id);
    QString getHtmNR(qint32 id);
    bool HtmToTxt(qint32 id);
    qint32 combineNR(const QList<qint32>& ids, qint32 n, qint32 newpid, const QString& newbt, bool btasMark,
                     bool delSrc);
    bool deletePreNullLine(qint32 id);

    // Copies into another library.
    bool saveToDBNote(qint32 srcID, Recordset* desNoteRS, qint32 desid);
    bool saveToDBFileTab(qint32 srcID, Recordset* desFileRS, qint32 desid);
    qint32 saveToDBLX(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS, Recordset* desNoteRS, qint32 desid,
                      qint32& maxid, Recordset* desFileRS, qint32 entype2);
    qint32 pasteLXTo(qint32 srcID, qint32 desid, ctreebook* desCB);
    qint32 mergeBookTo(ctreebook* desCB);
    bool dupicateDB(const QString& dbName, const QString& xtreetab = QString(), const QString& xnrtab = QString());

    // Notes, links, pinyin codes.
    bool insertNode1(qint32 id, const QByteArray& note1, const QString& gs);
    bool insertNode2(qint32 id, const QString& note2);
    bool insertPYCode(qint32 id, const QString& pycode);
    bool insertBookLink(qint32 id, qint32 linkid, qint16 idIndex);
    qint32 getBookLink(qint32 id, qint16 idIndex);
    QString getNode2(qint32 id);
    qint32 getNode1(qint32 id, QByteArray& b, QString& gs);

    // Bookmarks.
    qint32 IDByBookmark(const QString& bname);
    qint32 posByBookmark(const QString& bname);
    bool renameBookmark(const QString& oldbname, const QString& newbname);
    bool delBookmark(const QString& bname);
    bool addBookmark(qint32 bid, qint32 Pos, const QString& bname, bool updateit);
    qint32 bookmarkToLVW(ListView& lvw);

    // Counting and navigation over the content rows.
    qint32 countNR(const QString& gs);
    qint32 bidByIndex(qint32 idx);
    qint32 indexByBid(qint32 bid);
    qint32 randomIdx(const QString& gs);
    qint32 nrNextId(qint32 id, qint32 n);
    qint32 nrPrevId(qint32 id, qint32 n);
    qint32 nrFirstId();
    qint32 nrLastId();

protected:
    // Field look-ups of the walks (tree cursor on primaryKey / content cursor on primaryKey).
    QString wTitle(qint32 id);
    qint32 wPid(qint32 id);  // 0 for a missing record
    bool wIsPath(qint32 id);
    qint32 wAttr(qint32 id);
    QString wFormat(qint32 id);  // lower case; empty without a content row
    qint32 wContentSize(qint32 id);
    bool wReadContent(qint32 id, QByteArray& plain);
    // The entry's bytes: a media file kept on disk is restored in place (locked again when the library closes) and
    // read whole, any other entry's content decoded. False when nothing was read.
    bool wReadEntryBytes(qint32 id, QByteArray& bytes);
    bool wStoreContent(qint32 id, const QByteArray& plain);
    bool wPassFilter(qint32 id, const QString& gsType);
    static bool wPassFilterGs(const QString& gs, const QString& gsType);
    // Children of pid in id order: folders and entries apart.
    bool wChildren(qint32 pid, QList<qint32>* folders, QList<qint32>* entries, QList<qint32>* all = nullptr);
    qint32 wWalkBound();
    void wAllEntries(qint32 pid, QList<qint32>& out, const QString& gsType, QSet<qint32>& seen, bool skipLocked);
    void wAddRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size, const QString& gs,
                 bool folder);
    void initSearchListView(ListView& lvw, qint32 kind);
    // The statements, caches and visited folders of one search.
    struct SearchScan;
    void searchNRToLVW(const QByteArray& key, ListView& lvw, qint32 folder, const QString& filter, qint32& count,
                       SearchScan& scan);
    // One tree record as the parent walks read it, and the walks themselves over any way of reading records
    // (the tree cursor, or a search's own look-ups): fetch answers false for a missing record.
    struct TreeFacts {
        qint32 pid = 0;
        qint32 attr = 0;
        bool path = false;
        QString title;
    };
    using TreeFetch = std::function<bool(qint32 id, TreeFacts& out)>;
    bool wFacts(qint32 id, TreeFacts& out);
    QString pathFrom(qint32 start, const TreeFetch& fetch);  // getPPathName from its first folder on
    bool lockedFrom(qint32 start, const TreeFetch& fetch);   // isFolderLocked
    qint32 searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type);
    qint32 searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type);
    bool passwdChecked(qint32 id) const { return m_verified.contains(id); }
    void setPasswdCheckOK(qint32 id) { m_verified.insert(id); }
    QByteArray storedPasswd(qint32 id, bool* found);
    bool writePasswdRow(Recordset* nr, qint32 id, const QByteArray& stored);
    bool replaceFolderStep(qint32 pid, bool& any);
    bool writeEntryFile(qint32 id, const QString& fileName, const QByteArray& content, const QString& gs);
    qint32 saveToDBLXImpl(qint32 srcID, Recordset* desTreeRS, Recordset* desNrRS, Recordset* desNoteRS, qint32 desid,
                          qint32& maxid, Recordset* desFileRS, qint32 entype2, QSet<qint32>& seen);
    static QString cleanTitleForFile(const QString& t);
    static bool isNumberedTitle(const QString& t);

    clsStrOP* m_strReplace = nullptr;  // a caller's definitions object (cStrReplace), else m_ownStrReplace
    clsStrOP m_ownStrReplace;
    // ==== Entries: fields, content, import, media kept outside, deletion ================================
public:
    // ---- Entry field accessors (ctreebook_fields.cpp) ----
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

    // ---- Node attributes and fields (ctreebook_fields.cpp) ----
    qint32 addAttr(qint32 id, qint32 ar);
    qint32 removeAttr(qint32 id, qint32 ar);
    // ar >= 0: ORed in; ar < 0: ANDed with the bits. The new bits; 0 when the record is missing.
    qint32 changeAttr(qint32 id, qint32 ar);
    // The title is cleaned in place; false when the record is missing or on error.
    bool changeBT(qint32 id, QString& bt);
    bool changeBT(qint32 id, const QString& bt)
    {
        QString t = bt;
        return changeBT(id, t);
    }
    bool changeSize(qint32 id, qint32 Size);
    bool changeGS(qint32 id, const QString& gs);
    qint32 changeToSubPath(qint32 id, const QString& subpath);

    // ---- Entry content reading and writing (ctreebook_content.cpp) ----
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
    // The record buffer: one tree record and one content row carried to another library's tables.
    struct TreeRecBuffer {
        qint32 id = 0, pid = 0, size = 0, attr = 0;
        QString bt;
        bool path = false, readed = false;
        QDateTime dt;
    };
    struct NrRecBuffer {
        qint32 id = 0, size = 0, crc = 0, encodeType = 0;
        bool zed = false;
        QByteArray nr;
        QString gs;
    };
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
    TreeRecBuffer& treeBuffer() { return m_treeBuf; }
    NrRecBuffer& nrBuffer() { return m_nrBuf; }
    // Re-encodes every content row with another encode type, all or nothing.
    bool changeALLEnCodeType(qint32 entype);

    // ---- Entry import and record writing (ctreebook_import.cpp) ----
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
    qint32 insertOrUpdateDirs(const QString& path, const QString& gs, qint32 pid, bool aslink = false);
    qint32 insertOrUpdateFile(qint32 pid, const QString& FName, const QString& gsname = QString(), bool aslink = false);
    qint32 insertOrUpdateBin(qint32 pid, const QString& bt, QByteArray& b, qint32& n, const QString& gs, qint32 attr);
    qint32 insertOrUpdateRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                             qint32 crc, bool zed, qint32 attr);
    qint32 updateRec(qint32 id, qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n,
                     qint32 crc, bool zed, qint32 attr);
    qint32 insertRec(qint32 pid, const QString& bt, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc,
                     bool zed, qint32 attr, const QDateTime& dt = QDateTime());

    // ---- Media files kept outside the library (ctreebook_mediafiles.cpp) ----
    qint32 insertAMediaDir(qint32 pid, const QString& path);
    qint32 insertAMediaFile(qint32 pid, const QString& FName, const QString& bta = QString());
    qint32 saveAMediaFileName(qint32 id, const QString& bt, const QString& FName);
    QString restoreAMedia(qint32 id, bool noAgain = false);
    QString mediaFileName(qint32 id);

    // ---- Deleting entries and categories (ctreebook_delete.cpp) ----
    bool deleteNRRecWithBT(qint32 id);
    bool deleteRecPid(qint32 id);
    bool deletePath(qint32 id);
    bool deleteRec(qint32 pid, const QString& bt, const QString& gs);

    // ---- Shared by the walks: counts, titles, row deletions (ctreebook_rows.cpp) ----
    // Children of pid (entries only with onlynr; the whole subtree with dosubs); -1 on error.
    qint32 countPid(qint32 pid, bool dosubs, bool onlynr);
    // Carriage returns, line feeds, NUL and tab characters removed, blanks trimmed at both ends.
    static QString cleanFileTitle(const QString& t);
    static QString cleanTitle(const QString& t) { return cleanFileTitle(t); }
    bool deleteNRByID(qint32 id);
    bool deleteNoteByID(qint32 id);
    bool deleteFileRowByID(qint32 id);
    bool deleteBookmarksByID(qint32 id);
    // Link fields (link1..link3) of other entries that name id are cleared.
    bool clearLinksTo(qint32 id);

protected:
    bool seekTree(qint32 id);
    bool seekNr(qint32 id);
    bool seekFile(qint32 id);
    qint32 newId();
    qint32 mediaFileSize(qint32 id);
    qint32 readTabIntProperty(const QString& tab, const QString& name);
    // Prepares a disk file's content (format, title, bits, bytes); false when nothing can be stored.
    bool prepareFile(const QString& FName, QString& gs, QString& title, qint32& attr, QByteArray& b, bool aslink,
                     bool exactLinkKinds);
    // The content pipeline of an import: CRC, compression wish, encoding. False for no bytes.
    bool encodeForStore(QByteArray& b, qint32 n, const QString& gs, qint32& crc, bool& zed);
    // A disk file made ready to store: prepared, then through the content pipeline. False when nothing can be stored.
    struct StoredFile {
        QString gs, title;
        qint32 attr = 0, n = 0, crc = 0;
        bool zed = false;
        QByteArray b;
    };
    bool fileForStore(const QString& FName, StoredFile& sf, bool aslink, bool exactLinkKinds);
    bool prepareBinData(QByteArray& b, qint32& n, const QString& gs, qint32& crc, bool& zed);
    bool addEmptyTreeRow(qint32 id, const QString& bt, qint32 pid, qint32 attr, bool isPath);
    // A file kept outside (by path) that is locked by an entry of this library: that entry's id, else 0.
    qint32 mediaEntryOfFile(const QString& FName);
    // The kept-outside file of id when it still is the file that was imported (path and size); else empty.
    QString checkedMediaPath(qint32 id, qint64* size = nullptr);
    // Writes the stored head back; false when it could not be written.
    bool writeMediaHead(qint32 id, QString* path);
    // The deletions without their own transaction.
    bool deleteEntryRows(qint32 id);
    bool deleteTreeRow(qint32 id);
    bool deleteSubtree(qint32 id);
    bool releaseMediaBeforeDelete(qint32 id);
    qint32 importDir(const QString& path, const QString& gs, qint32 pid, bool aslink);
    bool m_importBusy = false;  // a folder import is running (events run between its files)
    bool writeContentRow(qint32 id, const QString& gs, const QByteArray& nr, qint32 n, qint32 crc, bool zed,
                         bool keepGsWhenEmpty);

    // The object's private file utility object (made on first use).
    clsFilePath* fp();

    TreeRecBuffer m_treeBuf;
    NrRecBuffer m_nrBuf;
    std::unique_ptr<clsFilePath> m_fp;
};
