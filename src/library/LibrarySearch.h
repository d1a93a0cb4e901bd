#pragma once
// The searches of one library: titles, contents, pinyin initials, formats, sizes and dates, listed as result
// rows. Keys reach the database only as query parameters; records inside a folder the user has not unlocked
// are never listed. The content search over the whole library reads the content table straight through, a large
// one in pieces of ids on the pool's threads (SideReads), and places only its hits in the folder walk's order. A
// large tree is read in pieces of ids on the pool's threads into room made for it, many formats are read in ranges
// there (a dense range in one pass over its rows, a sparse one row by row), and its result rows are made there too.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/BulkMemory.h"
#include "library/LibraryTables.h"
#include "library/ResultList.h"

class ctreebook;
struct sqlite3_stmt;

namespace coffrel::library {

class ContentCodec;

// Room (library/BulkMemory.h) whose elements a resize leaves as they are (trivial ones only): made, touched only
// where filled.
template <class T>
struct RoomAllocator {
    static_assert(std::is_trivially_copyable_v<T>);
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RoomAllocator<U>;
    };
    RoomAllocator() = default;
    template <class U>
    RoomAllocator(const RoomAllocator<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(roomAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { roomFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const RoomAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    void construct(U* p)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
template <class T>
using RoomVector = std::vector<T, RoomAllocator<T>>;
class FolderPasswords;
class MediaLock;
class SideReads;

class LibrarySearch {
public:
    LibrarySearch(ctreebook& book, LibraryTables& tables, ContentCodec& codec, FolderPasswords& passwords,
                  MediaLock& media)
        : m_book(book), m_tables(tables), m_codec(codec), m_passwords(passwords), m_media(media)
    {
    }
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // Starts reading the titles of a large open library (tens of thousands of ids and more) on a side
    // connection, on a thread of its own (the pool's stay free), for the pinyin searches, which take them when
    // they are read; one that comes while they are still being read stops the read (at a million entries a
    // search started at once after the opening waited 330 ms for the read ahead; stopping it, 160 to 230 ms;
    // load 12 to 16), reads on the pool's threads the titles of what it lists alone and the formats of the rows
    // a list shows at once, and starts the read again once its rows are listed, the formats of its other rows
    // read first. Beside it a second thread reads the formats of all entries, which
    // the later searches would otherwise read for their hits (at a million entries 200,000 hits' formats were
    // about 490 ms of a search's 707 ms, at load 11), and only when the library file is at most
    // kFormatsAheadBytes: a format stored after a large content is reached through the content's whole overflow
    // chain. The library pane calls it once a library it opened shows.
    void readTitlesAhead() { readTitlesAhead(nullptr); }
    // Whether titles are still being read ahead.
    bool readingAhead() const
    {
        return m_ahead.valid() && m_ahead.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    }

    // The rows of a list whose formats are still to come (ListView::later) given their formats now: those
    // already read, else read here; the list left whole either way.
    void takeLaterFormats(ListView& lvw);
    // A later list's formats no longer given to an earlier one: any list whose formats are still to come keeps
    // its rows as they are (takeLaterFormats still fills them).
    void dropLaterFormats() { ++m_listGeneration; }
    // The rows the first pinyin search of a large library gives their formats before it returns (more than a
    // list shows at once); the formats of the others come after (ListView::later).
    static constexpr qsizetype kFirstPage = 512;

    // The search of a type: 1 entry titles, 2 folder titles, 3 all titles, 4 contents, 5 text contents,
    // 6 pinyin initials, 7 format, 8 larger than, 9 smaller than, 10 changed after.
    qint32 search(const QString& key1, ListView& lvw, qint32 searchType, qint32 pid);
    qint32 attrToLVWNR(qint32 pid, ListView& lvw);
    qint32 searchKeyToLVWNR(const QString& key1, ListView& lvw, qint32 id, const QString& gs);
    qint32 searchPYCodeToLVW2(QString& key1, ListView& lvw, qint32& pid);
    qint32 searchPYCodeToLVW(const QString& key1, ListView& lvw);
    qint32 searchKeyToLVW(const QString& key1, ListView& lvw, bool searchForPath);
    qint32 searchKeyToLVWByType(const QString& key1, ListView& lvw, qint32 searchType);
    qint32 searchFileDateToLVW(const QString& key, ListView& lvw, qint32 type);
    qint32 searchFileExtSizeToLVW(const QString& key, ListView& lvw, qint32 type);

private:
    // The statements, caches and visited folders of one search.
    struct SearchScan;
    void initSearchListView(ListView& lvw, qint32 kind);
    void addRow(ListView& lvw, qint32 id, const QString& title, const QString& path, qint64 size, const QString& gs,
                bool folder);
    // The select `sql` of three columns run, its rows read whole before any is listed, and each given to `list`,
    // which lists it or not (answering which); the number listed, 0 (the search failed with the reason) when
    // the select cannot run.
    using SelectedRow = std::array<QVariant, 3>;
    qint32 listSelected(const QString& sql, const QVariantList& params,
                        const std::function<bool(const SelectedRow&)>& list);
    void searchNRToLVW(const QByteArray& key, ListView& lvw, qint32 folder, const QString& filter, qint32& count,
                       SearchScan& scan);
    void searchAllNR(const QByteArray& key, ListView& lvw, const QString& filter, qint32& count, SearchScan& scan);
    // The same, given what a search that starts it leaves behind to be freed on the read's thread rather than in
    // the search's time (the first search's own titles and hits: their room given back took 4 to 9 ms of it at
    // a million entries, load 18; more under load, every core's mappings being told).
    // With `later`, the formats of those rows are read first, on the read's own thread, and given to them on
    // this thread (a queued call); false when the read cannot start (nothing is then read for them).
    bool readTitlesAhead(std::shared_ptr<void> leftovers, std::shared_ptr<LaterFormats> later = nullptr);
    // The formats read for `later` (in its rows' order; `missing`: rows the read left to this thread) given to
    // its rows, on this thread, unless a later list came or the library closed; read again here when the
    // library changed since.
    void giveLaterFormats(const std::shared_ptr<LaterFormats>& later, std::vector<QString> formats,
                          const std::vector<size_t>& missing);
    // The formats of those rows read on this thread, in their order.
    std::vector<QString> readLaterFormatsHere(const LaterFormats& later);
    // The path shown for a record (the library object's message tells of a parent chain that loops).
    QString pathOf(qint32 start, const TreeFetch& fetch);

    ctreebook& m_book;
    LibraryTables& m_tables;
    ContentCodec& m_codec;
    FolderPasswords& m_passwords;
    MediaLock& m_media;
    bool m_pinyinBusy = false;  // the pinyin search lets events run: no second one meanwhile
    // Counts the lists made: formats read for an earlier list are not given to it once a later one is made.
    quint64 m_listGeneration = 0;
    // The library's state a list whose formats come later was made in: the opening and its change marks.
    struct ListedAt {
        quint64 serial = 0;
        qint64 changes = -1, dataVersion = -1;
    };
    ListedAt m_laterListedAt;
    // The formats read for a list on the read ahead's thread come to this thread through it (a queued call,
    // dropped with it).
    std::unique_ptr<QObject> m_laterReceiver = std::make_unique<QObject>();

    // What the pinyin search keeps of the tree between its searches: every record with its title, and the
    // formats of the entries it listed or of all entries when they were read ahead (the titles' initials are made
    // again by each search: a table look-up for each character, cheaper than memory to keep them). It is read
    // again when the library changed in between: any row written through this connection (which counts them) or
    // committed through another one. The rows and titles lie in room (library/BulkMemory.h), filled without a
    // string for each; room made for them and not filled is never touched.
    struct TitleIndex {
        quint64 serial = 0;  // the opening it was read in
        QString treeTab, nrTab;
        qint64 changes = -1, dataVersion = -1;
        struct Row {
            qint32 id, pid, size, attr;
            quint32 at, len;  // the title in titles
            quint16 format;   // 1 + the format's place in formats; 0: not read yet
            bool path;
        };
        RoomVector<Row> rows;  // in the table's order
        RoomVector<char16_t> titles;
        QHash<qint32, qsizetype> folders;  // folder id: its row
        QStringList formats;               // the distinct formats read, in lower case
        QHash<QString, quint16> formatCodes;
        QStringView titleView(const Row& r) const { return QStringView(titles.data() + r.at, qsizetype(r.len)); }
        QString title(const Row& r) const { return titleView(r).toString(); }
    };
    // The entries whose initials hold a key, found while the titles are read in pieces: their rows in the
    // index's order (entries only, none its own parent); done when they were (the titles were read now, in
    // pieces), else left to the search. At a million entries and load 26 to 38 the pass over the index after
    // its read took 12 to 35 ms of the first search; what is left of it now (the hits placed), 1 to 10 ms.
    // Titles read in pieces for a search go to `found`, which keeps the folders and the matched entries alone,
    // each row where its piece put it in the room: only the rows its folders
    // and `rows` name are read. The first search of a large library fills no memory and reads no format for
    // the entries it does not list (at a million entries and 200,000 hits: 1.88 times the raw title pass
    // against 2.00 with every title kept, load 25).
    // A row the pinyin search lists: its row in the index and, once the folders are walked, its folder's place
    // in the walk.
    struct Hit {
        qint32 place = -1;
        quint32 row = 0;
    };
    struct PieceMatch {
        QStringView key;
        // The rows matched in each piece, in id order: the piece's first row and its rows from there.
        std::vector<std::pair<size_t, std::vector<size_t>>> pieces;
        size_t count = 0;       // rows matched in all
        std::vector<Hit> rows;  // placed, once the folders are walked
        bool done = false;
        TitleIndex found;
        // The side connections the pieces were read on, closed with what the search leaves (on the read
        // ahead's thread when the titles are read ahead).
        std::shared_ptr<SideReads> reads;
    };
    // The index, read again unless it is current; false when it cannot be (ids not unique, a failed read).
    bool titleIndex(SearchScan& scan, const std::function<void()>& letEventsRun, PieceMatch* match = nullptr);
    // The tree's ids lo to hi read in pieces on the pool's threads over side connections, into the index's
    // room; false when a read failed or titles did not fit their room.
    bool titlesInPieces(qint64 lo, qint64 hi, const std::function<void()>& letEventsRun, PieceMatch* match);
    // The pieces on the pool's threads (threads 0), else on the calling thread and threads - 1 more of their own;
    // with match, the entries matched as they are read.
    static bool readPieces(TitleIndex& x, SideReads& side, const QByteArray& sql, qint64 lo, qint64 hi,
                           const std::function<void()>& letEventsRun, int threads, PieceMatch* match = nullptr);
    // The index marked as read in this opening at the library's present change mark; false when it cannot be.
    bool indexRead();
    qint64 changeMark(qint64& dataVersion);
    // The formats of the content rows with ids lo to hi, read ahead: a code for each id (1 + its place in
    // formats, 0 without a content row, kBeyondKept for a format beyond the 65,534 kept), given to the titles
    // read beside them.
    struct FormatCodes {
        std::vector<quint16> byId;
        QStringList formats;
        QHash<QString, quint16> codes;
    };
    // Read with st (the select of formats by id range, of a connection of side).
    static bool readFormats(FormatCodes& out, SideReads& side, sqlite3_stmt* st, qint64 lo, qint64 hi);
    static void takeFormats(TitleIndex& x, FormatCodes& f, qint64 lo);
    static constexpr qint64 kFormatsAheadBytes = qint64(1) << 30;
    static constexpr quint16 kBeyondKept = 0xFFFF;
    qint32 pinyinByWalk(const QString& key1, ListView& lvw, qint32 pid, SearchScan& scan);
    TitleIndex m_titles;
    TitleIndex m_aheadTitles;   // being read ahead while m_ahead runs
    std::future<bool> m_ahead;  // the read ahead, until a search takes its titles
    // The read ahead's connections: a search that finds it still reading marks them failed, which stops it
    // within a piece, and reads the titles itself on the pool's threads.
    std::shared_ptr<SideReads> m_aheadSide, m_aheadFormatSide;
};

}  // namespace coffrel::library
