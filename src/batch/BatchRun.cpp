/*
 * Applies the selected rows of a batch table to files or to library entries, the operation being
 * chosen by a numeric code. Both runs go through the rows from last to first, look up each
 * selected row's item by generation and index, and report applied, stale and stopped through a
 * RunResult. Disk rows take effect one by one, and their renames and moves refuse a name that is
 * taken. Library rows are gathered into chunks: titles are written in bulk, other changes share a
 * transaction, and rows that fail to be stored are taken out of the result again.
 */
#include "batch/BatchRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "batch/BatchNames.h"
#include "batch/ChmUnpack.h"
#include "batch/TextFiles.h"
#include "common/FileOps.h"
#include "common/TextCodec.h"
#include "common/clsFilePath.h"
#include "common/clsStrOP.h"
#include "library/DaoEngine.h"
#include "library/ViewFiller.h"
#include "library/ctreebook.h"

namespace coffrel::batch {

// Works on the text alone: " //a//b/ " becomes "/a/b", and ".." or links stay as they are. The
// first loop repeats because one pass turns "///" into "//"; the size test in the second keeps the
// root "/".
QString canonicalFolder(QString f)
{
    f = f.trimmed();
    while (f.contains(QStringLiteral("//")))
        f.replace(QStringLiteral("//"), QStringLiteral("/"));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

namespace {
// An empty folder counts as present, which lets a bare file name through.
bool makeFolder(const QString& folder)
{
    return folder.isEmpty() || QFileInfo(folder).isDir() || QDir().mkpath(folder);
}

// Renames inside one folder from the folder held open: its path is looked up once for a run of files in it,
// not twice a file. 10,000 files renumbered (bench/batch_rename.cpp): about 5 ms less of some 220 ms.
class FolderRenames {
public:
    FolderRenames() = default;
    // A copy would close the same descriptor a second time.
    FolderRenames(const FolderRenames&) = delete;
    FolderRenames& operator=(const FolderRenames&) = delete;
    ~FolderRenames()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // 1 renamed, 0 refused (errno tells why), -1 not for this way (another folder, a file system without the
    // flag): the caller's move does it.
    int rename(const QString& from, const QString& to)
    {
        const qsizetype slash = from.lastIndexOf(QLatin1Char('/'));
        // Both paths must have the same folder text and differ only in the last name: "/a/x" to
        // "/a/y" is done here, "/a/x" to "/a/b/y" is left to the caller.
        if (from.isEmpty() || to.isEmpty() || from == to || slash < 0 || slash + 1 >= from.size() ||
            to.size() <= slash + 1 || QStringView(to).left(slash + 1) != QStringView(from).left(slash + 1) ||
            to.indexOf(QLatin1Char('/'), slash + 1) >= 0)
            return -1;
        const QString folder = from.left(slash + 1);
        if (folder != m_folder) {
            if (m_fd >= 0)
                ::close(m_fd);
            // Remembered even if the open fails, so the following files of that folder go straight
            // to the caller's move instead of trying again.
            m_folder = folder;
            // O_PATH is enough for a handle that only anchors renames, and it needs no read
            // permission on the folder.
            m_fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_fd < 0)
            return -1;
        const QByteArray f = QFile::encodeName(from.mid(slash + 1)), t = QFile::encodeName(to.mid(slash + 1));
        // The kernel checks for a taken name and renames in one step, so a file that appears at
        // the last moment is not overwritten.
        if (::renameat2(m_fd, f.constData(), m_fd, t.constData(), RENAME_NOREPLACE) == 0)
            return 1;
        // These codes say that this call cannot do the job here, so another way may still work.
        // Any other error, such as EEXIST for a taken name, is a real refusal.
        return errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EXDEV ? -1 : 0;
    }

private:
    QString m_folder;
    int m_fd = -1;
};

// Walks the rows from the last up; op(item) says whether the row was applied.
template <class Items, class Op>
RunResult walkRows(const Items& items, const QList<BatchRow>& rows, const RunProgress& progress, Op op)
{
    RunResult r;
    const qint32 total = qint32(rows.size());
    qint32 done = 0;
    // Backwards, because previewFolderRename puts parents before children: "/a/b/c" must be
    // renamed while "/a/b" still has its old name, or the paths held by the child rows would no
    // longer exist. It also leaves appliedRows in descending order.
    for (qint32 i = total - 1; i >= 0; --i) {
        const BatchRow& row = rows[i];
        if (row.selected) {
            const auto* item = row.generation == items.generation() ? items.at(row.item) : nullptr;
            if (!item) {
                ++r.stale;
            } else {
                if (progress.working)
                    progress.working(item->name);
                if (op(*item)) {
                    ++r.applied;
                    r.appliedRows << i;
                }
            }
        }
        // Unselected and stale rows count too, so done reaches total. The step callback runs after
        // the row is finished, so a stop never cuts an operation in half.
        ++done;
        if (progress.step && !progress.step(done, total)) {
            r.stopped = true;
            break;
        }
    }
    return r;
}
}  // namespace

// Returns false without setting why for empty or equal paths. why may be null.
bool moveFileSafely(const QString& from, const QString& to, bool makeFolderToo, QString* why)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return false;
    if (makeFolderToo && !makeFolder(QFileInfo(to).absolutePath())) {
        if (why)
            *why = QStringLiteral("无法建立目录 ") + QFileInfo(to).absolutePath();
        return false;
    }
    // One rename that refuses a taken name: nothing is checked before it that could change meanwhile.
    if (coffrel::fileops::moveNoReplace(from, to))
        return true;
    // Read before the exists() call below, which makes system calls of its own and could replace
    // the error.
    const QString system = coffrel::fileops::lastSystemError();
    // The check only picks the wording; the move has already been refused.
    if (why)
        *why = QFileInfo::exists(to) ? to + QStringLiteral(" 已存在。")
                                     : QStringLiteral("无法改名 ") + from + QStringLiteral("：") + system;
    return false;
}

QString renameProblem(const DiskItem& item)
{
    if (!item.problem.isEmpty())
        return item.problem;
    // A rename stays in the file's folder and gives it one name, whoever made the item.
    const qsizetype slash = item.newValue.lastIndexOf(QLatin1Char('/'));
    const QString folder = item.name.left(item.name.lastIndexOf(QLatin1Char('/')) + 1);
    // For "/a/x.txt" a new value of "/a/b/y.txt" has the folder "/a/b/" instead of "/a/" and is
    // refused, as is a bare name without any "/".
    if (slash < 0 || item.newValue.left(slash + 1) != folder)
        return QStringLiteral("新名称含有路径分隔符");
    const QString name = item.newValue.mid(slash + 1);
    const QString problem = coffrel::fileops::newNameProblem(name);
    // The old name is passed without its folder, because hidingNameProblem looks at the first
    // character.
    return problem.isEmpty() ? hidingNameProblem(item.name.mid(folder.size()), name) : problem;
}

bool htmlToTextFile(const QString& path, const QString& folder, bool deleteSource, QString* why)
{
    const FileNameParts p = splitFileName(path);
    // Either way a non-empty out ends in "/", so names can be appended directly; the chop in the
    // next line takes that "/" off again.
    const QString out = folder.isEmpty() ? p.folder : canonicalFolder(folder) + QLatin1Char('/');
    if (!makeFolder(out.left(out.size() - 1)))
        return false;
    const QString text = fileUtility().loadHtmToTxt(path);
    if (text.isEmpty())
        return false;
    const QString target = out + p.title + QStringLiteral(".txt");
    if (QFileInfo::exists(target)) {
        if (why)
            *why = target + QStringLiteral(" 已存在。");
        return false;  // never over an existing text (an earlier conversion's or the user's own)
    }
    // Written beside the target, then moved onto its name only while that name is still free.
    const QString part = out + QStringLiteral(".") + p.title + QStringLiteral(".txt.part");
    if (!coffrel::fileops::writeAtomic(part, coffrel::toGB(text + QStringLiteral("\r\n"))))
        return false;
    // A target that appeared since the check above makes this fail; the part file is then removed
    // and the source stays.
    if (!coffrel::fileops::moveNoReplace(part, target)) {
        QFile::remove(part);
        return false;
    }
    // Reached only once the text stands under its final name, so a failed conversion never costs
    // the source.
    if (deleteSource)
        QFile::remove(path);
    return true;
}

bool replaceInTextFile(const QString& path, const clsStrOP& definitions)
{
    std::optional<TextFile> f = readTextFile(path);
    if (!f || f->text.isEmpty())
        return false;
    const QString after = definitions.replaceStrings(f->text);
    // An empty result is refused rather than written, so a replacement cannot wipe a file.
    if (after.isEmpty())
        return false;
    if (after == f->text)
        return true;  // applied, and nothing to write: the file keeps its bytes
    // Only the text is exchanged; whatever else readTextFile put in the TextFile goes back to
    // writeTextFile with it.
    f->text = after;
    return writeTextFile(path, *f);
}

bool dropBlankLinesInFile(const QString& path)
{
    std::optional<TextFile> f = readTextFile(path);
    if (!f || f->text.isEmpty())
        return false;
    const QString after = dropBlankLines(f->text);
    // A file of nothing but blank lines is left alone and its row counts as not applied.
    if (after.isEmpty())
        return false;
    if (after == f->text)
        return true;
    f->text = after;
    return writeTextFile(path, *f);
}

bool dropBlankLinesInEntry(ctreebook& book, qint32 id)
{
    const QString gs = book.gsByid(id).toLower();
    // Other formats are refused, so the row stays unapplied and the entry is not touched.
    if (gs != QLatin1String("txt"))
        return false;
    const QString text = book.getTextNR(id);
    const QString after = dropBlankLinesLibraryRule(text);
    if (after == text)
        return true;
    const QByteArray b = coffrel::toGB(after);
    return book.updateTxtNR(id, b, qint32(b.size()));
}

// text is the output folder for codes 3 and 8, flag asks code 3 to delete its source, and
// definitions serves code 4. The remaining codes take what they need from the item.
RunResult runDiskOperation(DiskItems& items, const QList<BatchRow>& rows, int code, bool flag, const QString& text,
                           const clsStrOP& definitions, const RunProgress& progress)
{
    const QString folder = text.isEmpty() ? QString() : canonicalFolder(text);
    clsFilePath& fp = fileUtility();
    QString lastError;
    FolderRenames renames;
    // A rename in the file's own folder: one rename(2) that never replaces a file, as moveFileSafely makes it.
    auto renameInFolder = [&](const DiskItem& it, QString* why) {
        const int r = renames.rename(it.name, it.newValue);
        // Negative means the held folder could not be used, so the full-path move takes over with
        // the same refusal of taken names.
        if (r < 0)
            return moveFileSafely(it.name, it.newValue, false, why);
        if (r > 0)
            return true;
        // Taken at once, while the error of the failed rename is still the latest; the exists()
        // call below may change it.
        const QString system = coffrel::fileops::lastSystemError();
        *why = QFileInfo::exists(it.newValue) ? it.newValue + QStringLiteral(" 已存在。")
                                              : QStringLiteral("无法改名 ") + it.name + QStringLiteral("：") + system;
        return false;
    };
    auto op = [&](const DiskItem& it) -> bool {
        QString why;
        bool ok = false;
        // Checked again at the moment of renaming, so an item with a problem is refused even if
        // its row was selected.
        if (code == 2 || code == 9) {
            const QString problem = renameProblem(it);
            if (!problem.isEmpty()) {
                lastError = QStringLiteral("无法改名 ") + it.name + QStringLiteral("：") + problem;
                return false;
            }
        }
        switch (code) {
        case 1:
            // Cleared first, so that a message found afterwards belongs to this file and not to an
            // earlier one.
            fp.clearError();
            ok = fp.delFile(it.name, false);
            if (!ok)
                why = fp.lastError().isEmpty() ? QStringLiteral("未删除 ") + it.name : fp.lastError();
            break;
        case 2:
            ok = renameInFolder(it, &why);
            break;
        case 3:
            ok = htmlToTextFile(it.name, folder, flag, &why);
            break;
        case 4:
            ok = replaceInTextFile(it.name, definitions);
            break;
        case 5:
            // Code 5 needs a target as well as a new path. Like code 6 it may create the
            // destination folder, which the renames of codes 2 and 9 do not.
            ok = !it.target.isEmpty() && moveFileSafely(it.name, it.newValue, true, &why);
            break;
        case 6:
            ok = moveFileSafely(it.name, it.newValue, true, &why);
            break;
        case 7:
            ok = dropBlankLinesInFile(it.name);
            break;
        case 8:
            ok = unpackHelpFile(it.name, folder, &why);
            break;
        case 9:
            ok = renameInFolder(it, &why);
            break;
        default:
            break;
        }
        // A later success does not clear it: the run reports the last message of any row.
        if (!why.isEmpty())
            lastError = why;
        return ok;
    };
    RunResult r = walkRows(items, rows, progress, op);
    r.lastError = lastError;
    return r;
}

RunResult runLibraryOperation(ctreebook& book, const LibraryItems& items, const QList<BatchRow>& rows, int code,
                              const RunProgress& progress)
{
    // Handles one row inside the chunk's transaction. Codes 2 and 9 do not come here, since op
    // collects their titles instead.
    auto apply = [&](const LibraryItem& it) -> bool {
        switch (code) {
        case 1:
            return book.deleteNRRecWithBT(it.id);
        case 3:
            return book.HtmToTxt(it.id);
        case 4:
            return book.s_replaceStrNR(it.id, QString());
        case 5: {
            if (it.target.isEmpty())
                return false;
            // The path is created below the entry's present category; a parent of 0 is replaced by
            // 1.
            qint32 parent = book.pidByID(it.id);
            if (parent == 0)
                parent = 1;
            const qint32 sub = book.insertPathBT(it.target, parent, 16);
            return sub > 0 && book.views().changePid(it.id, sub);
        }
        case 6: {
            // The target is text that starts with the category id, so "12 abc" moves to 12. Text
            // without a leading number gives 0 and is refused.
            const qint32 to = numberAtStart(it.target);
            return to > 0 && book.NRexist(it.id) && book.views().changePid(it.id, to);
        }
        case 7:
            return dropBlankLinesInEntry(book, it.id);
        case 10:
            return book.changeGS(it.id, it.type);
        default:
            return false;
        }
    };
    // One transaction per chunk of rows: the applied rows of a chunk count only once it is committed.
    coffrel::dao::Database* db = book.myDB();
    std::optional<coffrel::dao::Transaction> t;
    qint32 inChunk = 0;
    QList<qint32> pending;
    RunResult r;
    // Titles (codes 2 and 9) are written together at the end of their chunk, in one prepared statement; a row
    // whose title the library refuses leaves the applied rows again.
    struct Titles {
        // Parallel lists: the same index in each belongs to one title, so they are filled and
        // cleared together. rows holds table rows, which lets a refused title be traced back.
        QList<qint32> rows, ids, parents;
        QStringList texts;
        void reserve(qsizetype n)
        {
            rows.reserve(n);
            ids.reserve(n);
            parents.reserve(n);
            texts.reserve(n);
        }
        void clear()
        {
            rows.clear();
            ids.clear();
            parents.clear();
            texts.clear();
        }
    } titles;
    // One chunk is enough, since commit empties the lists whenever kLibraryChunk rows have
    // gathered.
    if (code == 2 || code == 9)
        titles.reserve(qMin<qsizetype>(rows.size(), kLibraryChunk));
    auto writeTitles = [&]() {
        if (titles.ids.isEmpty())
            return;
        QList<bool> stored;
        book.changeBTs(titles.ids, titles.texts, &stored, titles.parents);
        QSet<qint32> refused;
        // value() gives false past the end of the list, so a title without a reported result
        // counts as refused.
        for (qsizetype i = 0; i < titles.rows.size(); ++i)
            if (!stored.value(i))
                refused.insert(titles.rows[i]);
        // op counted these rows as applied when it queued them, so they are taken back here, and
        // from pending too, which must hold just the chunk's applied rows.
        if (!refused.isEmpty()) {
            r.applied -= qint32(refused.size());
            r.appliedRows.removeIf([&](qint32 row) { return refused.contains(row); });
            pending.removeIf([&](qint32 row) { return refused.contains(row); });
        }
        titles.clear();
    };
    auto commit = [&]() {
        writeTitles();
        if (t) {
            // A failed commit takes back the whole chunk: with 250 rows applied and 100 of them
            // pending, 150 remain. Earlier chunks are committed and keep their rows.
            if (!t->commit()) {
                r.applied -= qint32(pending.size());
                const QSet<qint32> lost(pending.cbegin(), pending.cend());
                r.appliedRows.removeIf([&](qint32 row) { return lost.contains(row); });
                r.lastError = QStringLiteral("写入书库失败。");
            }
            t.reset();
        }
        pending.clear();
        inChunk = 0;
    };
    auto op = [&](const LibraryItem& it, qint32 row) -> bool {
        // A chunk of titles is the one transaction of the bulk update itself: inside another it would be a
        // savepoint, whose pages SQLite copies aside (into a temporary file once they pass 64 KB) to undo it.
        if (code == 2 || code == 9) {
            if (!it.problem.isEmpty()) {
                r.lastError = QStringLiteral("无法改名 ") + it.name + QStringLiteral("：") + it.problem;
                return false;
            }
            titles.rows << row;
            titles.ids << it.id;
            titles.parents << it.parentId;
            titles.texts << it.newValue;
            ++inChunk;
            return true;
        }
        // Opened at the first row that needs it, so a run without usable rows starts none. If it
        // cannot be started, the row is applied without one and the next row tries again.
        if (!t && db) {
            t.emplace(db);
            if (!t->ok())
                t.reset();
        }
        const bool ok = apply(it);
        // Failed rows count as well, so the chunk is bounded by rows tried, not by rows applied.
        ++inChunk;
        return ok;
    };
    // The walk of walkRows, with the chunk's rows kept until their commit.
    {
        const qint32 n = qint32(rows.size());
        qint32 done = 0;
        for (qint32 i = n - 1; i >= 0; --i) {
            const BatchRow& row = rows[i];
            if (row.selected) {
                const LibraryItem* item = row.generation == items.generation() ? items.at(row.item) : nullptr;
                if (!item) {
                    ++r.stale;
                } else {
                    if (progress.working)
                        progress.working(item->name);
                    if (op(*item, i)) {
                        ++r.applied;
                        r.appliedRows << i;
                        pending << i;
                    }
                }
            }
            ++done;
            // Done here and not in op, because the row must already be in pending for a failed
            // commit to take it back.
            if (inChunk >= kLibraryChunk)
                commit();
            if (progress.step && !progress.step(done, n)) {
                r.stopped = true;
                break;
            }
        }
    }
    // Writes the last, partly filled chunk, also after a stop: rows handled before the stop are
    // kept.
    commit();
    return r;
}

}  // namespace coffrel::batch
