/*
 * Finds entries stored more than once across a list of libraries, pairs them up, deletes chosen
 * copies and keeps the result in an encrypted cache file. A search opens the listed libraries,
 * reads their rows sorted by CRC and size, merges them into one sorted run, cuts that into groups
 * of equal keys and turns the groups into left/right pairs. The left row of a pair is the one
 * kept, the right one the one deleted. Rows refer to their library by a number starting at 1,
 * which has to stay in step with both the library list and the opened books. Equal keys only
 * suggest a duplicate, so deleting a pair first compares the stored bytes.
 */
#include "librarytools/DuplicateFinder.h"

#include <sodium.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <atomic>

#include "common/cInifile.h"
#include "library/DaoEngine.h"
#include "library/LibraryFields.h"
#include "library/ctreebook.h"
#include "workspace/LibraryPasswords.h"
#include "common/Dialogs.h"

namespace F = coffrel::fields;

namespace coffrel::librarytools {

namespace {

// Whether two paths name one file (links followed, by device and inode): a library under two names, a hard link,
// a bind mount or a path through a link, is one library.
bool sameFile(const QString& a, const QString& b)
{
    // A path that cannot be examined matches nothing, not even itself, so two spellings of a
    // missing file count as different here.
    struct stat x {}, y {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(QFile::encodeName(a).constData(), &x) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

qint32 nextHandle()
{
    // Handles of their own, far from the main window's and the two-library window's.
    static std::atomic<qint32> n{0x44460000};
    // Each finder gets its own number, which openBooks later uses to tell its own books' messages
    // from those meant for another window. The counter is atomic, so two finders made at once
    // cannot share one.
    return ++n;
}

// A table name of the library as an SQL identifier; empty when it cannot be one.
QString quotedTable(const QString& name)
{
    // A closing bracket would end the quoted name early and let the rest be read as SQL, so "a]b"
    // gives an empty string. readLibraryRows takes an empty result as a library it cannot query.
    if (name.isEmpty() || name.contains(QLatin1Char(']')))
        return {};
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// CRC decides and size breaks ties, so (5,10) comes before (5,12), which comes before (6,1). The
// per-library sort and the merge must both use this order, or equal keys would not end up next to
// each other for buildGroups.
bool lessKey(const NRInfo& a, const NRInfo& b)
{
    return a.crc != b.crc ? a.crc < b.crc : a.size < b.size;
}

bool sameKey(const NRInfo& a, const NRInfo& b)
{
    return a.crc == b.crc && a.size == b.size;
}

// ---- The cache's bytes
constexpr char kMagic[] = "CFKDUPC";  // followed by the version byte
constexpr quint8 kVersion = 1;
// Seven letters and one version byte. The version takes the place of the literal's closing zero.
constexpr int kMagicSize = 8;
constexpr int kRecordMin = 4 * 4 + 4 + 1 + 2;  // id, pid, crc, size, format length, zed, libNo

// Builds the plain content of the cache with fixed-width little-endian numbers, so the bytes do
// not depend on the machine. The order of the calls is the format: a change here needs the same
// change in Reader and a new version number.
class Writer {
public:
    QByteArray out;
    void u8(quint8 v) { out.append(char(v)); }
    void i16(qint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    void i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    void bytes(const QByteArray& b)
    {
        // The length goes first, so "abc" takes seven bytes and an empty array takes four zero
        // bytes.
        i32(qint32(b.size()));
        out.append(b);
    }
    // The title is not stored; readCache asks the library for it again, and for the parent too.
    void record(const NRInfo& r)
    {
        i32(r.id);
        i32(r.pid);
        i32(r.crc);
        i32(r.size);
        bytes(r.gs.toUtf8());
        u8(r.zed ? 1 : 0);
        i16(r.libNo);
    }
};

// Reads what a count announces only when that many bytes are left.
class Reader {
public:
    explicit Reader(const QByteArray& b) : m_b(b) {}
    bool ok() const { return m_ok; }
    qint64 left() const { return m_b.size() - m_pos; }
    bool take(qint64 n)
    {
        // A failure sticks: from then on each read gives zero or an empty value and the position
        // stays where it is. Callers can therefore read a whole run of fields and ask ok() once
        // afterwards.
        if (!m_ok || n < 0 || n > left())
            return m_ok = false;
        return true;
    }
    quint8 u8()
    {
        if (!take(1))
            return 0;
        return quint8(m_b[m_pos++]);
    }
    qint16 i16()
    {
        if (!take(2))
            return 0;
        const qint16 v = qFromLittleEndian<qint16>(m_b.constData() + m_pos);
        m_pos += 2;
        return v;
    }
    qint32 i32()
    {
        if (!take(4))
            return 0;
        const qint32 v = qFromLittleEndian<qint32>(m_b.constData() + m_pos);
        m_pos += 4;
        return v;
    }
    QByteArray bytes()
    {
        // A negative length is refused by take(), so a damaged length can neither move the
        // position backwards nor ask for a huge copy.
        const qint32 n = i32();
        if (!take(n))
            return {};
        const QByteArray v = m_b.mid(m_pos, n);
        m_pos += n;
        return v;
    }
    // A count of items each at least `each` bytes long: refused when the rest cannot hold them.
    qint32 count(qint64 each)
    {
        // The product is taken in 64 bits so that a large count cannot wrap round. With 100 bytes
        // left and 23 per item, a count of 4 passes (92) and 5 fails (115). A refused count comes
        // back as 0, so the caller's loop does not start.
        const qint32 n = i32();
        if (n < 0 || qint64(n) * each > left())
            m_ok = false;
        return m_ok ? n : 0;
    }
    NRInfo record(qint16 libraries)
    {
        NRInfo r;
        r.id = i32();
        r.pid = i32();
        r.crc = i32();
        r.size = i32();
        r.gs = QString::fromUtf8(bytes());
        r.zed = u8() != 0;
        r.libNo = i16();
        // The library number is later used as an index into the list and the books, so it must lie
        // within 1 and the count read from the same cache. Sizes of zero or less cannot come from
        // a search, whose query asks for sizes above 0.
        if (r.libNo < 1 || r.libNo > libraries || r.size <= 0 || r.id <= 0)
            m_ok = false;
        return r;
    }

private:
    // Held by reference: the byte array has to outlive the reader.
    const QByteArray& m_b;
    qint64 m_pos = 0;
    bool m_ok = true;
};

bool sodiumOk()
{
    // sodium_init gives 0 the first time, 1 when already done and -1 on failure. The static keeps
    // the answer, so the call is made once.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

const QString kCacheSection = QStringLiteral("重复处理缓存");
const QString kCacheKey = QStringLiteral("cacheKey");

}  // namespace

// Marks the finder as working for as long as the object lives, so every return path clears the
// mark. It must not be nested: the inner one would clear the mark while the outer work goes on.
// That is why deletePairs hands over to deleteParent before making its own.
struct DuplicateFinder::Busy {
    explicit Busy(DuplicateFinder& f) : f(f) { f.m_busy = true; }
    ~Busy() { f.m_busy = false; }
    DuplicateFinder& f;
};

QString canonicalLibraryPath(const QString& path)
{
    const QString t = path.trimmed();
    if (t.isEmpty())
        return {};
    const QFileInfo fi(t);
    // Qt gives an empty canonical path for a file that does not exist. The cleaned absolute path
    // is used then, so a library that is missing at the moment can still be listed.
    const QString c = fi.canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : c;
}

// Table name and stored library date, joined by a bar, form the mark by which readCache sees
// whether a path still leads to the library that was searched. It is empty when the book is not
// open, and readCache never accepts an empty mark as a match.
QByteArray libraryIdentity(ctreebook& book)
{
    if (!book.openOK() || !book.myDB())
        return {};
    const QVariant dt = book.myDB()->property(book.myTabName(), F::libDate);
    return (book.myTabName() + QLatin1Char('|') + dt.toString()).toUtf8();
}

namespace {
int percentOf(qsizetype done, qsizetype total)
{
    // Rounds to the nearest whole number: 1 of 3 gives 33, 2 of 3 gives 67. An empty total counts
    // as finished, which also avoids dividing by zero.
    return total > 0 ? int(std::lround(double(done) * 100.0 / double(total))) : 100;
}
}  // namespace

LibraryRows readLibraryRows(ctreebook& book, qint16 libNo, const SearchProgress& progress)
{
    LibraryRows out;
    const QString nr = quotedTable(book.myNRTabName()), tree = quotedTable(book.myTabName());
    if (!book.openOK() || nr.isEmpty() || tree.isEmpty()) {
        out.error = QStringLiteral("书库未打开");
        return out;
    }
    // The left join keeps content rows that have no row in the tree table; their parent then reads
    // as 0 and is handled below. Only sizes above 0 are asked for, and the count query uses the
    // same condition so that the percentage can reach 100.
    const QString sql = QStringLiteral("SELECT n.[id], n.[size], n.[gs], n.[crc], n.[zed], t.[pid], t.[bt], t.[path] FROM ") +
                        nr + QStringLiteral(" n LEFT JOIN ") + tree +
                        QStringLiteral(" t ON t.[id] = n.[id] WHERE n.[size] > 0");
    // The row count first, for the progress.
    qint64 total = 0;
    if (progress) {
        if (auto c = book.myDB()->openQuery(QStringLiteral("SELECT COUNT(*) FROM ") + nr +
                                            QStringLiteral(" WHERE [size] > 0"));
            c && c->next())
            total = c->value(0).toLongLong();
    }
    auto q = book.myDB()->openQuery(sql);
    if (!q) {
        out.error = book.myDB()->lastError();
        return out;
    }
    if (total > 0)
        out.rows.reserve(qsizetype(total));
    // The lock rule is the library's: asked once per category.
    QHash<qint32, bool> lockedCategory;
    qint64 read = 0;
    while (q->next()) {
        if (progress && ++read % 100 == 0)
            progress(percentOf(read, total));
        if (q->boolValue(7))
            continue;  // a folder's own row (its password)
        NRInfo r;
        r.id = q->intValue(0);
        r.size = q->intValue(1);  // null: 0
        r.gs = q->textValue(2).trimmed();
        r.crc = qint32(q->int64Value(3));  // null: 0
        r.zed = q->boolValue(4);
        r.pid = q->intValue(5);
        r.bt = q->textValue(6);
        r.libNo = libNo;
        // The lock answer is kept under the parent's id, or under the row's own id negated when it
        // has no parent, so the two cannot collide. Entry 12 in category 7 uses key 7, while a
        // parentless entry 7 uses key -7.
        const qint32 at = r.pid > 0 ? r.pid : -r.id;
        auto it = lockedCategory.constFind(at);
        if (it == lockedCategory.constEnd())
            it = lockedCategory.insert(at, book.isFolderLocked(r.pid > 0 ? r.pid : r.id));
        if (*it) {
            ++out.locked;
            continue;
        }
        out.rows.append(std::move(r));
    }
    // An error part way through is reported beside the rows read so far; those are still sorted
    // and returned.
    if (!q->error().isEmpty())
        out.error = q->error();
    // Sorted here: equal keys keep the table's order, which the database's sorter does not promise.
    std::stable_sort(out.rows.begin(), out.rows.end(), lessKey);
    return out;
}

// Merges lists that are each already sorted by lessKey into one sorted list. On equal keys the row
// from the earlier list comes first, which makes the library listed first the one whose copy is
// kept. Keys 3,7 from library 1 and 3,5 from library 2 give 3 (library 1), 3 (library 2), 5, 7.
QList<NRInfo> mergeByCrc(QList<QList<NRInfo>> lists, const SearchProgress& progress)
{
    // Each list's next row and its end, as plain pointers: one scan over the lists per merged row.
    struct Cursor {
        NRInfo* at;
        NRInfo* end;
    };
    std::vector<Cursor> cursors;
    qsizetype total = 0;
    for (auto& l : lists) {
        total += l.size();
        // These pointers lead straight into the lists' own storage, so the lists must not grow,
        // shrink or be copied from until the merge ends.
        cursors.push_back({l.data(), l.data() + l.size()});
    }
    QList<NRInfo> merged;
    merged.reserve(total);
    for (;;) {
        Cursor* best = nullptr;
        for (Cursor& c : cursors) {
            // A later list takes over only with a strictly smaller key.
            if (c.at != c.end && (!best || lessKey(*c.at, *best->at)))
                best = &c;
        }
        if (!best)
            break;
        // Moves the row out and steps that cursor on; the emptied row is not looked at again.
        merged.append(std::move(*best->at++));
        if (progress && merged.size() % 200 == 0)
            progress(percentOf(merged.size(), total));
    }
    return merged;
}

// Needs rows sorted by key, since each row is compared only with the group begun last. Keys A, A,
// A, B give one group with first A and two sames, and one group B without any. Rows without a
// duplicate thus keep a group of their own, which yields no pair.
QList<SameGroup> buildGroups(QList<NRInfo> merged, const SearchProgress& progress)
{
    QList<SameGroup> groups;
    qsizetype j = 0;
    for (NRInfo& r : merged) {
        if (!groups.isEmpty() && sameKey(groups.last().first, r))
            groups.last().sames.append(std::move(r));
        else
            groups.append(SameGroup{std::move(r), {}});
        if (progress && ++j % 300 == 0)
            progress(percentOf(j, merged.size()));
    }
    return groups;
}

// Pairs every further row of a group with the group's first row, never with each other: a first
// row A with sames B and C gives (A,B) as number 1 and (A,C) as number 2. The numbering runs on
// across groups.
QList<RowPair> pairsOf(const QList<SameGroup>& groups)
{
    QList<RowPair> pairs;
    qsizetype n0 = 0;
    for (const SameGroup& g : groups)
        n0 += g.sames.size();
    pairs.reserve(n0);
    qint32 n = 0;
    for (const SameGroup& g : groups)
        for (const NRInfo& d : g.sames)
            pairs.append(RowPair{g.first, d, ++n});
    return pairs;
}

DuplicateFinder::DuplicateFinder() : m_handle(nextHandle())
{
    // The default way to unlock a library, which an owner can replace. If the function is left
    // empty, openBooks treats each library as refused.
    unlockLibrary = [](ctreebook* b) { return Modmenus::checkLIBpassword(b, 1, QString()); };
}

DuplicateFinder::~DuplicateFinder()
{
    closeBooks();
}

void DuplicateFinder::say(const QString& text, int pane)
{
    if (status)
        status(text, pane < 2 ? 1 : pane);
}

// Lines that addLibrary refuses are dropped without a message, so a library's number follows from
// its place in the resulting list, not in the lines given.
void DuplicateFinder::setLibraries(const QStringList& lines)
{
    m_libraries.clear();
    for (const QString& l : lines)
        addLibrary(l);
}

QString DuplicateFinder::addProblem(const QString& path) const
{
    const QString c = canonicalLibraryPath(path);
    if (c.isEmpty())
        return QStringLiteral("没有指定库文件.");
    // Resolving the path already folds symbolic links and relative spellings, so comparing text
    // finds those. Hard links and bind mounts keep different paths and need the comparison by file
    // below.
    if (m_libraries.contains(c))
        return QStringLiteral("库<") + path + QStringLiteral(">已在列表中.");
    for (const QString& l : m_libraries)
        if (sameFile(l, c))
            return QStringLiteral("库<") + path + QStringLiteral(">与列表中的库<") + l + QStringLiteral(">是同一个文件.");
    return {};
}

bool DuplicateFinder::addLibrary(const QString& path)
{
    if (!addProblem(path).isEmpty())
        return false;
    m_libraries.append(canonicalLibraryPath(path));
    return true;
}

// Turns a row's library number, counted from 1, into its book. It gives null for a number out of
// range and for a book that is not open, so callers test for null before using a row.
ctreebook* DuplicateFinder::book(int libNo) const
{
    if (libNo < 1 || size_t(libNo) > m_books.size())
        return nullptr;
    ctreebook* b = m_books[size_t(libNo - 1)].get();
    return b && b->openOK() ? b : nullptr;
}

void DuplicateFinder::closeBooks()
{
    for (auto& b : m_books)
        if (b)
            b->closeDB();
    m_books.clear();
}

// Opens the listed libraries again from scratch. Each library gets one slot in m_books even when
// it is refused or left out, so that book(n + 1) belongs to m_libraries[n]. With stopAtRefusal a
// refused password closes everything and gives false; otherwise that library just takes no part.
bool DuplicateFinder::openBooks(bool stopAtRefusal)
{
    closeBooks();
    for (int n = 0; n < m_libraries.size(); ++n) {
        auto b = std::make_unique<ctreebook>();
        b->setIhwnd(m_handle);
        connect(b.get(), &ctreebook::showMsg, this, [this](qint32 hWnd, QString& text, bool& handled) {
            // Messages carrying another handle belong to someone else and are left unhandled.
            if (hWnd != m_handle)
                return;
            handled = true;
            say(text, 2);
        });
        const QString& file = m_libraries[n];
        // A name that has become the file of a library listed above it (a link made after it was listed) is
        // left out: searched twice, each of its entries would be its own duplicate.
        const auto first = std::find_if(m_libraries.begin(), m_libraries.begin() + n,
                                        [&](const QString& l) { return sameFile(l, file); });
        if (first != m_libraries.begin() + n) {
            say(QStringLiteral("库<") + file + QStringLiteral(">与列表中的库<") + *first +
                    QStringLiteral(">是同一个文件，不参与搜索."),
                2);
            // The unopened book fills the slot; without it every later library would answer to the
            // wrong number.
            m_books.push_back(std::move(b));
            continue;
        }
        if (!b->isVORNFile(file)) {
            say(QStringLiteral("文件 ") + file + QStringLiteral("不是一个库！不能载入."), 2);
            b->closeDB();
        } else if (!b->openDB(file)) {
            // A library that cannot be opened (another program holds it, it cannot be read) says why.
            say(QStringLiteral("文件 ") + file + QStringLiteral("不能载入: ") +
                    (b->MSG().isEmpty() ? QStringLiteral("无法打开") : b->MSG()),
                2);
            b->closeDB();
        } else if (!unlockLibrary || !unlockLibrary(b.get())) {
            b->closeDB();
            if (stopAtRefusal) {
                say(workspace::refusedPasswordText(), 1);
                closeBooks();
                return false;
            }
            say(workspace::refusedPasswordText(), 2);
        }
        m_books.push_back(std::move(b));
    }
    return true;
}

// Drops the old result first, so a run that ends early leaves nothing stale behind. A library that
// cannot be used adds no rows but does not stop the search. True means the search ran, even if it
// found no duplicates; false means it was busy or the list was empty.
bool DuplicateFinder::search()
{
    if (m_busy)
        return false;
    Busy busy(*this);
    m_abort = false;
    m_groups.clear();
    m_pairs.clear();
    m_unsaved = false;
    if (m_libraries.isEmpty()) {
        say(QStringLiteral("findSames: 搜索库列表是空的"), 2);
        return false;
    }
    openBooks();
    QList<QList<NRInfo>> lists;
    qint32 locked = 0;
    const auto progressOf = [this](const QString& lead) {
        // The lead text is captured by value because the returned function outlives the string
        // passed in.
        return [this, lead](int percent) { say(lead + QString::number(percent) + QStringLiteral("%。"), 1); };
    };
    for (int n = 0; n < m_libraries.size(); ++n) {
        ctreebook* b = book(n + 1);
        if (!b) {
            lists.append(QList<NRInfo>());
            continue;
        }
        say(QStringLiteral("正在取得<") + m_libraries[n] + QStringLiteral("> 的数据 ......"), 1);
        LibraryRows rows = readLibraryRows(*b, qint16(n + 1), progressOf(QStringLiteral("正在读入数据 ......已完成 ")));
        if (!rows.error.isEmpty())
            say(QStringLiteral("getAllNRInfo: ") + rows.error, 2);
        locked += rows.locked;
        lists.append(std::move(rows.rows));
    }
    say(QStringLiteral("正在重排数据......."), 1);
    QList<NRInfo> merged = mergeByCrc(std::move(lists), progressOf(QStringLiteral("正在重排数据 ......已完成 ")));
    say(QStringLiteral("正在转换数据 ......"), 1);
    m_groups = buildGroups(std::move(merged), progressOf(QStringLiteral("正在转换数据 ......已完成 ")));
    m_pairs = pairsOf(m_groups);
    // Groups of a single row count as a result too, so a search without duplicates can still be
    // unsaved.
    m_unsaved = !m_groups.isEmpty();
    if (locked > 0)
        say(QStringLiteral("未打开的加密书类中的 %1 条内容未参与比较.").arg(locked), 2);
    return true;
}

// Fetches the content and the lower-cased format text of a row. When the library is not open or
// the entry is locked it gives false and leaves both outputs as they were.
bool DuplicateFinder::contentOf(const NRInfo& row, QByteArray& bytes, QString& gs)
{
    ctreebook* b = book(row.libNo);
    if (!b || b->isFolderLocked(row.id))
        return false;
    gs = b->gsByid(row.id).toLower();
    bytes.clear();
    return b->getNR(row.id, bytes) > 0 || !bytes.isEmpty();
}

bool DuplicateFinder::keptOutside(const NRInfo& row)
{
    ctreebook* b = book(row.libNo);
    return b && !b->isFolderLocked(row.id) && b->bookISAMedia(row.id);
}

bool DuplicateFinder::openOutside(const NRInfo& row)
{
    ctreebook* b = book(row.libNo);
    // keptOutside is true only when the book is open, so the pointer is not used when null.
    return keptOutside(row) && b->showShell(row.id, false, 0);
}

QString DuplicateFinder::categoryOf(const NRInfo& row)
{
    ctreebook* b = book(row.libNo);
    if (!b || b->isFolderLocked(row.id))
        return {};
    return b->lxnameByid(row.id);
}

void DuplicateFinder::swapPair(int index)
{
    if (m_busy || index < 0 || index >= m_pairs.size())
        return;
    // Deleting takes the right side, so swapping chooses which copy survives. The pair keeps its
    // number.
    std::swap(m_pairs[index].left, m_pairs[index].right);
}

void DuplicateFinder::removePairs(QList<int> indexes)
{
    if (m_busy)
        return;
    // Sorted, without repeats and removed from the highest down, so that each removal leaves the
    // remaining indexes valid: 3, 1, 3 becomes 1, 3, and row 3 goes before row 1. Only the list
    // changes; the libraries are not touched.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i = int(indexes.size()) - 1; i >= 0; --i)
        if (indexes[i] >= 0 && indexes[i] < m_pairs.size())
            m_pairs.removeAt(indexes[i]);
}

// Gathers the kept copies in as few categories as the order allows. A pair is swapped when its
// right row lies in the same category and library as the left row of that pair or of one above it.
// With pairs (category 5, category 8) and (8, 5) in one library, the second is swapped to (5, 8)
// and the result is 1. Earlier swaps count for later pairs, so the outcome depends on the order of
// the list.
qint32 DuplicateFinder::regroup()
{
    if (m_busy)
        return 0;
    Busy busy(*this);
    m_abort = false;
    qint32 swapped = 0;
    for (int r = 0; r < m_pairs.size() && !m_abort; ++r) {
        const NRInfo& d = m_pairs[r].right;
        for (int b = 0; b <= r; ++b) {
            const NRInfo& l = m_pairs[b].left;
            if (l.pid == d.pid && l.libNo == d.libNo) {
                std::swap(m_pairs[r].left, m_pairs[r].right);
                ++swapped;
                // One match is enough. Going on would compare against rows that have just changed
                // sides.
                break;
            }
        }
    }
    m_abort = false;
    return swapped;
}

// Gives an empty string when the right entry may be deleted, otherwise the reason why not. The
// lookups come first and the reading of both contents last.
QString DuplicateFinder::checkPair(const RowPair& p)
{
    ctreebook* gone = book(p.right.libNo);
    ctreebook* kept = book(p.left.libNo);
    if (!gone || !kept)
        return QStringLiteral("书库未打开");
    // The same id in two libraries is normal, as each numbers its own entries. It is one and the
    // same entry only when both sides lead to the same library, and deleting it would lose the
    // sole copy.
    if (p.left.id == p.right.id && (p.left.libNo == p.right.libNo || gone == kept ||
                                    sameFile(gone->myDBName(), kept->myDBName())))
        return QStringLiteral("两边是同一条内容");
    if (gone->isFolderLocked(p.right.id) || kept->isFolderLocked(p.left.id))
        return QStringLiteral("内容在未打开的加密书类中");
    // Both rows as the search read them: the same id, CRC and size still stored.
    auto stillSo = [](ctreebook* b, const NRInfo& r) {
        // The query also turns down a CRC that is null in the table. The search reads null as 0,
        // so such rows can be grouped together, but they are not deleted on the strength of that.
        auto q = b->myDB()->openQuery(QStringLiteral("SELECT [crc], [size] FROM ") + quotedTable(b->myNRTabName()) +
                                          QStringLiteral(" WHERE [id] = ?1"),
                                      {r.id});
        return q && q->next() && !q->value(0).isNull() && qint32(q->value(0).toLongLong()) == r.crc &&
               q->value(1).toInt() == r.size && b->LXexist(r.id);
    };
    if (!stillSo(gone, p.right))
        return QStringLiteral("内容已改变或已不在书库中");
    if (!stillSo(kept, p.left))
        return QStringLiteral("保留的内容已改变或已不在书库中");
    QByteArray a, b;
    gone->getNR(p.right.id, a);
    kept->getNR(p.left.id, b);
    // Different contents can share CRC and size, so the bytes decide. Two contents that both come
    // back empty would compare equal, hence the separate test for empty.
    if (a.isEmpty() || a != b)
        return QStringLiteral("两条内容的字节不同");
    return {};
}

bool DuplicateFinder::removeEntry(const NRInfo& row)
{
    ctreebook* b = book(row.libNo);
    if (!b)
        return false;
    // A medium kept outside goes back to its file first; its head would otherwise go with the entry.
    if (b->bookISAMedia(row.id) && b->restoreAMedia(row.id, true).isEmpty()) {
        say(QStringLiteral("删除失败：") + QString::number(row.id) + QStringLiteral(" 的外部媒体文件未能恢复"), 2);
        return false;
    }
    return b->deleteNRRecWithBT(row.id);
}

// Collects the indexes to delete, asks once for the whole batch, then checks and deletes pair by
// pair. Selected mode uses the given indexes; the others scan all pairs, limited to right rows of
// one library when libNo is above 0. In the summary, ran stays false when the finder is busy or
// the question is answered no.
DeleteSummary DuplicateFinder::deletePairs(DeleteMode mode, const QList<int>& selected, int current, int libNo)
{
    DeleteSummary s;
    if (m_busy)
        return s;
    if (mode == DeleteMode::Parent)
        return deleteParent(current);
    auto agrees = [mode](const RowPair& p) {
        const bool size = p.left.size == p.right.size;
        switch (mode) {
        case DeleteMode::SameSize:
            return size;
        case DeleteMode::SameSizeFormat:
            return size && p.left.gs == p.right.gs;
        case DeleteMode::SameSizeTitle:
            return size && p.left.bt == p.right.bt;
        case DeleteMode::SameSizeTitleFormat:
            return size && p.left.bt == p.right.bt && p.left.gs == p.right.gs;
        default:
            return true;
        }
    };
    // The pairs the mode would delete, the last first.
    QList<int> todo;
    if (mode == DeleteMode::Selected) {
        todo = selected;
        std::sort(todo.begin(), todo.end());
        todo.erase(std::unique(todo.begin(), todo.end()), todo.end());
        todo.erase(std::remove_if(todo.begin(), todo.end(), [this](int i) { return i < 0 || i >= m_pairs.size(); }),
                   todo.end());
    } else {
        for (int i = 0; i < m_pairs.size(); ++i)
            if ((libNo <= 0 || m_pairs[i].right.libNo == libNo) && agrees(m_pairs[i]))
                todo.append(i);
    }
    s.left = qint32(m_pairs.size());
    if (todo.isEmpty()) {
        // Nothing to delete counts as a completed run, which tells it apart from a declined
        // question.
        s.ran = true;
        return s;
    }
    if (!Dialogs::askYesNo(QStringLiteral("要从书库中删除 %1 条重复内容吗? 删除后不能恢复.").arg(todo.size()),
                           QStringLiteral("提示")))
        return s;
    Busy busy(*this);
    m_abort = false;
    for (int k = int(todo.size()) - 1; k >= 0 && !m_abort; --k) {
        const int i = todo[k];
        // A copy, because removeAt below changes the list the pair sits in. Going from the last
        // index down keeps the indexes still to come valid.
        const RowPair p = m_pairs[i];
        ctreebook* b = book(p.right.libNo);
        say(QStringLiteral("正在删除<") + QFileInfo(m_libraries.value(p.right.libNo - 1)).completeBaseName() +
                QStringLiteral(": ") + (b ? b->BTByID(p.right.id) : QString()) + QStringLiteral(" ..... "),
            1);
        // Checked just before each deletion, since an earlier one in the same batch may have taken
        // the copy this pair relies on. With (A,B) and (C,A), A is deleted first in favour of C;
        // then B is refused because A, its kept copy, is gone.
        const QString why = checkPair(p);
        if (!why.isEmpty()) {
            ++s.refused;
            say(QStringLiteral("未删除 ") + QString::number(p.right.id) + QStringLiteral(": ") + why, 2);
            continue;
        }
        // When the removal fails, the pair stays in the list and is counted neither as deleted nor
        // as refused.
        if (removeEntry(p.right)) {
            m_pairs.removeAt(i);
            ++s.deleted;
        }
    }
    m_abort = false;
    s.ran = true;
    s.left = qint32(m_pairs.size());
    return s;
}

// Deletes the whole category that holds the right entry of the current pair. The root, a locked
// category and one that contains the kept entry of the same library are turned down with a reason
// before the question is asked.
DeleteSummary DuplicateFinder::deleteParent(int current)
{
    DeleteSummary s;
    s.left = qint32(m_pairs.size());
    if (current < 0 || current >= m_pairs.size()) {
        say(QStringLiteral("删除失败：没有当前行"), 1);
        return s;
    }
    const RowPair p = m_pairs[current];
    ctreebook* b = book(p.right.libNo);
    if (!b) {
        say(QStringLiteral("删除失败：书库未打开"), 1);
        return s;
    }
    // Asks whether the entry exists before asking for its parent; a missing entry gives 0 and so
    // falls into the first refusal below.
    const qint32 pid = b->LXexist(p.right.id) ? b->pidByID(p.right.id) : 0;
    QString why;
    if (pid <= 0)
        why = QStringLiteral("内容已不在书库中");
    else if (pid == 1)
        why = QStringLiteral("不能删除书库的根");
    else if (b->isFolderLocked(pid))
        why = QStringLiteral("书类已加密");
    else if (p.left.libNo == p.right.libNo && b->isMyChild(pid, p.left.id))
        why = QStringLiteral("书类中有保留的内容");
    if (!why.isEmpty()) {
        say(QStringLiteral("删除失败：") + why, 1);
        return s;
    }
    const QString title = b->BTByID(pid);
    if (!Dialogs::askYesNo(QStringLiteral("要删除书类<%1>及其下的全部内容吗? 删除后不能恢复.").arg(title),
                           QStringLiteral("提示")))
        return s;
    Busy busy(*this);
    // Media kept outside anywhere below go back to their files first; when one cannot, nothing goes.
    QList<qint32> ids;
    b->getAllNRSubID2(pid, ids);
    for (qint32 id : ids)
        if (id > 0 && b->bookISAMedia(id) && b->restoreAMedia(id, true).isEmpty()) {
            say(QStringLiteral("删除失败：") + QString::number(id) + QStringLiteral(" 的外部媒体文件未能恢复"), 1);
            return s;
        }
    say(QStringLiteral("正在删除<") + QFileInfo(m_libraries.value(p.right.libNo - 1)).completeBaseName() +
            QStringLiteral(": ") + title + QStringLiteral(" ..... "),
        1);
    if (b->deletePath(pid)) {
        // Only the current pair leaves the list, and deleted counts the category as 1 however much
        // it held. Other pairs whose entries went with it stay listed, and checkPair refuses them
        // later.
        m_pairs.removeAt(current);
        s.deleted = 1;
    }
    s.ran = true;
    s.left = qint32(m_pairs.size());
    return s;
}

// Takes the key from memory, else from the settings as hex text, else makes a random one and
// stores it. An empty result means there is no key and the cache can be neither written nor read.
QByteArray DuplicateFinder::cacheKey()
{
    if (m_key.size() == crypto_secretbox_KEYBYTES)
        return m_key;
    cInifile* ini = coffrel::settings();
    if (!ini || !sodiumOk())
        return {};
    QByteArray k = QByteArray::fromHex(ini->read(kCacheSection, kCacheKey).toLatin1());
    // A stored value of the wrong length, as on first use, is replaced by a new key. Caches sealed
    // with a different key can then no longer be opened.
    if (k.size() != crypto_secretbox_KEYBYTES) {
        k.resize(crypto_secretbox_KEYBYTES);
        randombytes_buf(k.data(), size_t(k.size()));
        // A key that could not be stored is not used, because a cache sealed with it would be
        // unreadable after the next start.
        if (!ini->write(kCacheSection, kCacheKey, QString::fromLatin1(k.toHex())))
            return {};
    }
    m_key = k;
    return k;
}

// Writes the library count, then path and identity of each library, then the group count and the
// groups, all sealed as one block. A library that is not open gets an empty identity, so its rows
// are left out when the cache is loaded.
bool DuplicateFinder::writeCache(const QString& file)
{
    if (m_busy)
        return false;
    const QByteArray key = cacheKey();
    if (key.isEmpty() || !sodiumOk())
        return fail(QStringLiteral("writeCacheFile"), QStringLiteral("没有缓存密钥"));
    Writer w;
    w.i32(qint32(m_libraries.size()));
    for (int n = 0; n < m_libraries.size(); ++n) {
        w.bytes(m_libraries[n].toUtf8());
        ctreebook* b = book(n + 1);
        w.bytes(b ? libraryIdentity(*b) : QByteArray());
    }
    w.i32(qint32(m_groups.size()));
    for (const SameGroup& g : m_groups) {
        // The count leaves out the first row, so 2 is followed by three records. A group without
        // duplicates is written as a bare 0 and its row is not stored.
        w.i32(g.sameCount());
        if (g.sameCount() == 0)
            continue;
        w.record(g.first);
        for (const NRInfo& r : g.sames)
            w.record(r);
    }
    // The file holds header, nonce, authentication code and encrypted content in that order. With
    // the library's sizes of 24 and 16 bytes, 100 bytes of content make 8 + 24 + 16 + 100 = 148.
    QByteArray sealed(kMagicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + w.out.size(),
                      Qt::Uninitialized);
    memcpy(sealed.data(), kMagic, kMagicSize - 1);
    sealed[kMagicSize - 1] = char(kVersion);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + kMagicSize);
    // The same key seals every cache, so each write needs a fresh nonce. It is stored unencrypted
    // because opening the block needs it.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(w.out.constData()),
                          quint64(w.out.size()), nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    // QSaveFile replaces the target only on commit, so an earlier cache survives a failed write.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(sealed) != sealed.size() || !f.commit())
        return fail(QStringLiteral("writeCacheFile"), f.errorString());
    m_unsaved = false;
    return true;
}

// Parses the whole file into local values before touching the list or the result, so a damaged or
// foreign file leaves both as they were. Only then are the libraries opened and the rows checked
// against them.
bool DuplicateFinder::readCache(const QString& file)
{
    if (m_busy)
        return false;
    Busy busy(*this);
    const QByteArray key = cacheKey();
    QFile f(file);
    if (key.isEmpty() || !f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("readCacheFile"), f.errorString());
    const QByteArray all = f.readAll();
    const int head = kMagicSize + crypto_secretbox_NONCEBYTES;
    if (all.size() < head + int(crypto_secretbox_MACBYTES) || memcmp(all.constData(), kMagic, kMagicSize - 1) != 0 ||
        quint8(all[kMagicSize - 1]) != kVersion)
        return fail(QStringLiteral("readCacheFile"), QStringLiteral("不是缓存数据文件"));
    QByteArray plain(all.size() - head - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const auto* nonce = reinterpret_cast<const unsigned char*>(all.constData() + kMagicSize);
    // Opening also verifies the authentication code, so a changed byte or a different key fails
    // here and nothing of the content is parsed.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(all.size() - head), nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        return fail(QStringLiteral("readCacheFile"), QStringLiteral("缓存数据已损坏或不是本机保存的"));
    Reader r(plain);
    // Each library takes at least 8 bytes, the two length fields of its path and identity.
    const qint32 L = r.count(8);
    // Rows hold the library number in 16 bits, so a larger count could not be addressed and would
    // be cut short by the casts below.
    if (L > 32767)
        return fail(QStringLiteral("readCacheFile"), QStringLiteral("书库数不对"));
    QStringList paths;
    QList<QByteArray> identities;
    for (int n = 0; n < L && r.ok(); ++n) {
        paths << QString::fromUtf8(r.bytes());
        identities << r.bytes();
    }
    QList<SameGroup> groups;
    const qint32 G = r.count(4);
    for (int i = 0; i < G && r.ok(); ++i) {
        const qint32 k = r.count(kRecordMin);
        SameGroup g;
        if (k > 0) {
            g.first = r.record(qint16(L));
            for (int j = 0; j < k && r.ok(); ++j)
                g.sames.append(r.record(qint16(L)));
        }
        groups.append(std::move(g));
    }
    // Bytes left over mean the counts do not fit the content, which is refused just like content
    // that ends too soon.
    if (!r.ok() || r.left() != 0)
        return fail(QStringLiteral("readCacheFile"), QStringLiteral("缓存数据不完整"));
    if (G == 0) {
        // A cache saved without a result: its library list replaces the list, and there is nothing to show.
        closeBooks();
        m_libraries = paths;
        m_groups.clear();
        m_pairs.clear();
        m_loadRefused = false;
        m_unsaved = false;
        return fail(QStringLiteral("readCacheFile"), QStringLiteral("缓存中没有搜索结果"));
    }
    // The cache is whole: it replaces the list and the result.
    m_libraries = paths;
    m_groups.clear();
    m_pairs.clear();
    m_loadRefused = false;
    // A password refused stops the load: no result, the list as the cache names it.
    if (!openBooks(true)) {
        m_loadRefused = true;
        m_unsaved = false;
        return false;
    }
    // A library that is not the one the cache was made from keeps its rows out, as does a locked category;
    // titles and parents are read again.
    std::vector<bool> same(size_t(L), false);
    for (int n = 0; n < L; ++n) {
        ctreebook* b = book(n + 1);
        same[size_t(n)] = b && !identities[n].isEmpty() && libraryIdentity(*b) == identities[n];
        if (b && !same[size_t(n)]) {
            say(QStringLiteral("书库<") + paths[n] + QStringLiteral(">已不是缓存中的书库, 其内容不列出."), 2);
            // Closing it makes book() give null for this number, so later calls cannot reach the
            // replaced library through these rows.
            b->closeDB();
        }
    }
    // Decides whether a cached row may be shown and, if so, fills in its current title and parent.
    auto usable = [&](NRInfo& row) {
        ctreebook* b = book(row.libNo);
        if (!b || !same[size_t(row.libNo - 1)] || b->isFolderLocked(row.id))
            return false;
        row.bt = b->BTByID(row.id);
        row.pid = b->pidByID(row.id);
        return true;
    };
    for (SameGroup& g : groups) {
        if (g.sameCount() == 0) {
            m_groups.append(g);
            continue;
        }
        QList<NRInfo> rows{g.first};
        rows += g.sames;
        // The first usable row becomes the kept one. If the group's first row drops out and rows
        // from libraries 2 and 3 remain, the row from library 2 takes its place and one pair is
        // left. With a single survivor the group stays but yields no pair.
        QList<NRInfo> kept;
        for (NRInfo& row : rows)
            if (usable(row))
                kept.append(row);
        SameGroup out;
        if (!kept.isEmpty()) {
            out.first = kept.takeFirst();
            out.sames = kept;
        }
        m_groups.append(out);
    }
    m_pairs = pairsOf(m_groups);
    m_unsaved = false;
    return true;
}

bool DuplicateFinder::saveListFile(const QString& file) const
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QStringEncoder enc("GB18030");
    for (const QString& l : m_libraries)
        f.write(QByteArray(enc(l)) + "\r\n");
    // QSaveFile remembers a failed write, so commit reports it here and leaves the old file in
    // place.
    return f.commit();
}

bool DuplicateFinder::loadListFile(const QString& file)
{
    QFile f(file);
    m_libraries.clear();
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder dec("GB18030");
    const QString text = dec(f.readAll());
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            addLibrary(line.trimmed());
    return true;
}

}  // namespace coffrel::librarytools
