/*
 * Turns the rows of a zip or rar archive into tree nodes and brings entries back out as files on
 * disk. settvw has the derived class list the archive, adds the root node and lets settvwsub build
 * folders and files from the row table. After that a path finds its row through the tree: pathid
 * rebuilds the node's key and reads the row number out of its tag, so tree and table must come
 * from the same listing. Folder questions and folder extraction go over the table itself. The
 * readers' messages and questions come back through handlers set in the two constructors.
 */
#include "archives/ArchiveTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "library/TreeColors.h"
#include "ui/ArchiveExtract.h"
#include "ui/MsgBoxes.h"

namespace coffrel::archives {

namespace {
// The one spelling of a path that keys and folder comparisons rely on: "/a/b/" and "a\b" both
// become "a\b", and a path of separators alone becomes empty. Doubled separators inside the path
// stay as they are.
QString nodePath(QString p)
{
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

QString lastSegment(const QString& path)
{
    // Without a separator lastIndexOf gives -1, so mid(0) answers the whole name.
    const QString p = nodePath(path);
    return p.mid(p.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString kiloText(double n)
{
    clsFilePathText text;
    return text.lenKstrDbl(n, false);
}
}  // namespace

ArchiveTreeBase::~ArchiveTreeBase() = default;

// Takes off one "k" and then one "\", no more, so a name that itself ends in "k" survives: "bookk"
// gives "book", "a\b\k" gives "a\b" and "k" gives the root's empty path.
QString ArchiveTreeBase::Key2path(const QString& key) const
{
    QString p = key;
    if (p.endsWith(QLatin1Char('k')))
        p.chop(1);
    if (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p;
}

// An empty path would give "k", the root's key; settvwsub therefore skips rows with an empty path.
QString ArchiveTreeBase::path2Key(const QString& path) const
{
    return nodePath(path) + QLatin1Char('k');
}

QString ArchiveTreeBase::folderKey(const QString& path) const
{
    const QString p = nodePath(path);
    return p.isEmpty() ? QStringLiteral("k") : p + QStringLiteral("\\k");
}

void ArchiveTreeBase::CParent(qint64 hWnd)
{
    m_parent = hWnd;
}

// Tree and image list are stored even when the tree is null; the methods that fill or search the
// tree then return early on the null pointer.
void ArchiveTreeBase::initTVW(ITreeView* tree, IImageList* images)
{
    m_tree = tree;
    m_images = images;
    // Without a tree there is nothing to show the image list in: that is the call's failure.
    if (!tree) {
        message(QStringLiteral("initTVW出错: ") + QStringLiteral("没有树视图。"));
        return;
    }
    m_icons.setImageListClient(images);
}

// Texts are dropped silently while no onShowmsgA handler is set.
void ArchiveTreeBase::message(const QString& text, qint32 kind)
{
    if (onShowmsgA)
        onShowmsgA(m_parent, text, kind);
}

// Only the last suffix counts, in lower case: "a.tar.GZ" asks for the image of "gz". Without an
// image list the nodes get no image name.
QString ArchiveTreeBase::imageOf(const QString& name)
{
    if (!m_images)
        return {};
    return m_icons.imgIdx(QFileInfo(name).suffix().toLower());
}

// The order matters: the archive is listed before the tree is cleared, so a failed listing leaves
// the old nodes standing, and the root is added before settvwsub, which hangs every top-level node
// under m_rootKey.
QString ArchiveTreeBase::settvw(const QString& zfile)
{
    if (!m_tree)
        return {};
    if (listArchive(zfile) == 0) {
        message(QStringLiteral("压缩文件 ") + zfile + QStringLiteral(" 解压错误！"));
        return {};
    }
    clearTreeOutOfSight(*m_tree);
    m_rootKey = folderKey(QString());
    TreeNodeSpec root;
    root.key = m_rootKey;
    root.text = QFileInfo(zfile).fileName();
    root.tag = QStringLiteral("path");
    root.image = m_images ? QStringLiteral("path") : QString();
    root.back = m_back;
    if (!m_tree->addNodes(QString(), {root})) {
        message(QStringLiteral("settvw error: ") + QStringLiteral("节点不能添加, key=") + m_rootKey);
        return {};
    }
    settvwsub();
    return m_rootKey;
}

// The node stands for no table row. A file gets nonFolderTag(), "file0" or "file", whose number
// part reads as 0, so pathid and FileSize answer 0 for it. Missing parent folders are not made
// here, unlike in settvwsub.
QString ArchiveTreeBase::settvwItem(const QString& path, const QString& pkey, bool ispath)
{
    if (!m_tree)
        return {};
    const QString key = ispath ? folderKey(path) : path2Key(path);
    if (m_tree->hasNode(key))
        return {};
    TreeNodeSpec n;
    n.key = key;
    n.text = lastSegment(path);
    n.back = m_back;
    if (ispath) {
        n.tag = QStringLiteral("path");
        n.fore = treeColors().category;
        n.image = m_images ? QStringLiteral("path") : QString();
    } else {
        n.tag = nonFolderTag();
        n.fore = treeColors().entry;
        n.image = imageOf(n.text);
    }
    return m_tree->addNodes(pkey, {n}) ? key : QString();
}

void ArchiveTreeBase::settvwsub()
{
    if (!m_tree)
        return;
    coffrel::WaitCursor busy;
    ArchiveEntryTable& t = table();
    // The nodes are gathered first and handed to the tree one parent at a time: a parent is always made in
    // an earlier batch than its children.
    QStringList parents;
    QHash<QString, QList<TreeNodeSpec>> batches;
    // Keys gathered in this call but not yet in the tree; together with hasNode they keep a folder
    // shared by many rows from being added twice.
    QSet<QString> known;
    const qint32 folderColour = treeColors().category, entryColour = treeColors().entry;
    const QString folderImage = m_images ? QStringLiteral("path") : QString();
    // A parent enters `parents` when its first child is gathered. folderNode adds a folder to its
    // own parent's batch before that folder can serve as a parent, which is what keeps the batches
    // in order.
    auto add = [&](const QString& parent, TreeNodeSpec&& spec) {
        known.insert(spec.key);
        auto it = batches.find(parent);
        if (it == batches.end()) {
            parents.append(parent);
            it = batches.insert(parent, {});
        }
        it->append(std::move(spec));
    };
    auto has = [&](const QString& key) { return known.contains(key) || m_tree->hasNode(key); };
    // Makes whatever is missing along a folder path and answers the key of its last folder. For
    // "a\b" it checks "a\k" under the root, then "a\b\k" under "a\k"; an empty path answers the
    // root's key.
    auto folderNode = [&](const QString& folder) {
        QString parent = m_rootKey, grown;
        QStringList parts;
        const qint32 n = pathSegment(folder, parts);
        // Parts count from 1, as parts[0] is only a placeholder.
        for (qint32 i = 1; i <= n; ++i) {
            grown = grown.isEmpty() ? parts[i] : grown + QLatin1Char('\\') + parts[i];
            const QString key = folderKey(grown);
            if (!has(key)) {
                TreeNodeSpec s;
                s.key = key;
                s.text = parts[i];
                s.tag = QStringLiteral("path");
                s.image = folderImage;
                s.fore = folderColour;
                s.back = m_back;
                add(parent, std::move(s));
            }
            parent = key;
        }
        return parent;
    };
    for (qint32 row = 1; row <= t.FileCount(); ++row) {
        t.FileSelected(row, false);
        const QString path = rowPath(t, row);
        // A folder row needs just its chain of folder nodes; this is how an empty folder gets into
        // the tree.
        if (t.FileIsFolder(row)) {
            folderNode(path);
            continue;
        }
        const QString parent = folderNode(t.FileDirectory(row));
        const QString key = path2Key(path);
        // When two rows have the same path the first keeps the node, and its row number is the one
        // pathid later finds.
        if (path.isEmpty() || has(key))
            continue;
        TreeNodeSpec s;
        s.key = key;
        s.text = t.Filename(row);
        // pathid reads the row number back from behind these four letters, so both places must
        // change together.
        s.tag = QStringLiteral("file") + QString::number(row);
        s.image = imageOf(s.text);
        s.fore = entryColour;
        s.back = m_back;
        add(parent, std::move(s));
    }
    for (const QString& parent : parents) {
        const QList<TreeNodeSpec>& nodes = batches[parent];
        m_tree->addNodes(parent, nodes);
        // Each node is looked up again after its batch; the first one missing is reported and ends
        // the filling, since later batches may hang below it.
        for (const TreeNodeSpec& s : nodes)
            if (!m_tree->hasNode(s.key)) {
                const QString text = QStringLiteral("settvwsub: 节点不能添加, key=") + s.key;
                message(text);
                writeLog(text);
                return;
            }
    }
}

// "a//b/ c " gives the list "", "a", "b", "c" and the count 3.
qint32 ArchiveTreeBase::pathSegment(const QString& path, QStringList& seg) const
{
    seg.clear();
    seg.append(QString());
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString& part : p.split(QLatin1Char('\\'))) {
        const QString s = part.trimmed();
        if (!s.isEmpty())
            seg.append(s);
    }
    // Only the placeholder is left when no part was found; the list is then emptied, so callers
    // must not read seg[0] at a count of 0.
    if (seg.size() == 1)
        seg.clear();
    return qint32(seg.isEmpty() ? 0 : seg.size() - 1);
}

// Looks under the file form of the key. The tag "file12" gives 12, while "path" or a tag without a
// number gives 0, which is no row because rows start at 1.
qint32 ArchiveTreeBase::pathid(const QString& path) const
{
    if (!m_tree)
        return 0;
    const QString key = path2Key(path);
    if (!m_tree->hasNode(key))
        return 0;
    const QString tag = m_tree->nodeTag(key);
    if (!tag.startsWith(QLatin1String("file")))
        return 0;
    return tag.mid(4).toInt();
}

qint64 ArchiveTreeBase::FileSize(const QString& path) const
{
    const qint32 row = pathid(path);
    return row > 0 ? table().FileSize(row) : 0;
}

QString ArchiveTreeBase::rowPath(const ArchiveEntryTable& t, qint32 row)
{
    const QString folder = t.FileDirectory(row);
    return nodePath(folder.isEmpty() ? t.Filename(row) : folder + QLatin1Char('\\') + t.Filename(row));
}

// Answers a path only; the callers create the folder where they need it.
QString ArchiveTreeBase::tmpSub(const QString& name)
{
    QString base = tmpFolder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : tmpFolder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + name;
}

QList<qint32> ArchiveTreeBase::rowsInFolder(const QString& fpath) const
{
    // The folder's whole path, letter case kept: its own rows, not those of a folder that merely ends alike.
    const QString want = nodePath(fpath);
    QList<qint32> rows;
    const ArchiveEntryTable& t = table();
    for (qint32 row = 1; row <= t.FileCount(); ++row)
        if (!t.FileIsFolder(row) && nodePath(t.FileDirectory(row)) == want)
            rows.append(row);
    return rows;
}

// With "a" asked for, a 10-byte file in "a\b\c" counts as 1 file, 10 bytes and the 2 folders
// "a\b\c" and "a\b". The "\" at the end of the prefix keeps "ab" from passing as something below
// "a".
ArchiveTreeBase::FolderTotals ArchiveTreeBase::totalsUnder(const QString& fpath) const
{
    const QString want = nodePath(fpath);
    const QString prefix = want.isEmpty() ? QString() : want + QLatin1Char('\\');
    FolderTotals sum;
    QSet<QString> folders;
    // A folder below `want` and each of its parents up to `want`.
    auto noteFolder = [&](QString f) {
        // A folder already in the set has had its parents noted too, so the climb can stop there;
        // it also stops at `want`, which is no longer than the prefix.
        while (f.size() > prefix.size() && f.startsWith(prefix) && !folders.contains(f)) {
            folders.insert(f);
            const int cut = f.lastIndexOf(QLatin1Char('\\'));
            f = cut < 0 ? QString() : f.left(cut);
        }
    };
    const ArchiveEntryTable& t = table();
    for (qint32 row = 1; row <= t.FileCount(); ++row) {
        const QString folder = nodePath(t.FileDirectory(row));
        if (t.FileIsFolder(row)) {
            noteFolder(rowPath(t, row));
            continue;
        }
        if (folder != want && !(folder + QLatin1Char('\\')).startsWith(prefix))
            continue;
        ++sum.files;
        // A negative size counts as 0, so it cannot lower the sum.
        sum.bytes += std::max<qint64>(0, t.FileSize(row));
        noteFolder(folder);
    }
    sum.folders = int(folders.size());
    return sum;
}

QStringList ArchiveTreeBase::fileNamesIn(const QString& fpath) const
{
    QStringList names;
    const ArchiveEntryTable& t = table();
    for (qint32 row : rowsInFolder(fpath))
        names.append(t.Filename(row));
    return names;
}

// An empty path is turned away because extractFile would take it as the whole archive.
QString ArchiveTreeBase::extractFileApart(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString base = tmpSub(QStringLiteral("tmpfile"));
    if (!QDir().mkpath(base))
        return {};
    // mkdtemp writes the unique name over the six X's in this buffer and creates the folder, so
    // the pattern must be writable and is read back afterwards.
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/copy-XXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        message(QStringLiteral("文件抽出错误。文件=") + path + QStringLiteral(" 创建文件出错。"));
        return {};
    }
    return extractFile(path, QFile::decodeName(pattern));
}

// The folder's path is answered whatever extractRows gave, also when no row matched, so the answer
// alone does not prove that files are there. Clearing first keeps files of an earlier call out of
// the result.
QString ArchiveTreeBase::extractAllFileByPath(const QString& fpath)
{
    const QString folder = tmpSub(folderOfAll());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QList<qint32> rows = rowsInFolder(fpath);
    if (!rows.isEmpty())
        extractRows(rows, folder);
    return folder;
}

// ---- zip -------------------------------------------------------------------------------------------------

CTreeZip::CTreeZip()
{
    m_reader.onCancel = [](const QString&, bool& cancel) { cancel = false; };
    m_reader.onOverWritePrompt = [](const QString& file, qint32& response) {
        response = askMsgBox(file + QStringLiteral(" 存在，要覆写吗？"), 4, QStringLiteral("提示")) == 6 ? 103 : 100;
    };
    // An empty answer counts as cancelling and leaves the reader's password text as it was.
    m_reader.onPasswordRequest = [](QString& password, bool& cancel) {
        const QString a = askPassword(QStringLiteral("请输入此压缩文件密码："));
        cancel = a.isEmpty();
        if (!cancel)
            password = a;
    };
    // Only messages that carry this controller's own window handle are passed on, which is why
    // CParent gives the reader the same handle.
    m_reader.onShowmsgA = [this](qint64 hWnd, const QString& msg, qint32 pid) {
        if (hWnd == m_parent)
            message(msg, pid);
    };
}

void CTreeZip::CParent(qint64 hWnd)
{
    ArchiveTreeBase::CParent(hWnd);
    m_reader.ownerHwnd(hWnd);
}

// A separate reader does the listing, so an archive without rows leaves m_reader, its rows and
// m_zipFile untouched and the one shown before stays usable.
qint32 CTreeZip::listArchive(const QString& zfile)
{
    cUnzip fresh;
    fresh.ZipFile(zfile);
    fresh.Directory();
    if (fresh.FileCount() == 0)
        return 0;
    m_zipFile = zfile;
    m_reader.ZipFile(zfile);
    m_reader.adoptRows(fresh);
    return m_reader.FileCount();
}

qint32 CTreeZip::FilePkgSize(const QString& path) const
{
    const qint32 row = pathid(path);
    return row > 0 ? m_reader.FilePackedSize(row) : 0;
}

// For 3 rows the list holds 4 items, the first an empty placeholder; with no rows it is empty
// altogether.
qint32 CTreeZip::getAllFileByPath(const QString& fpath, QStringList& fnames) const
{
    fnames.clear();
    const QList<qint32> rows = rowsInFolder(fpath);
    if (rows.isEmpty())
        return 0;
    fnames.append(QString());
    for (const qint32 row : rows)
        fnames.append(rowPath(m_reader, row));
    return qint32(rows.size());
}

// A single entry is written without its folders, so "a\b\c.txt" is looked for as "c.txt" directly
// in the target folder. The whole archive keeps its folder names and answers the word "ok", not a
// path.
QString CTreeZip::extractFile(const QString& path, const QString& tmppath)
{
    QString folder = tmppath.isEmpty() ? tmpSub(QStringLiteral("tmpfile")) : tmppath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_reader.UnzipFolder(folder);
    m_reader.PromptToOverwrite(false);
    m_reader.OverwriteExisting(true);
    m_reader.UseFolderNames(false);
    m_reader.ConvertCRToCRLF(true);
    m_reader.ZipFile(m_zipFile);
    if (path.isEmpty()) {
        m_reader.UseFolderNames(true);
        if (m_reader.unzipAll()) {
            if (!m_reader.extractNote().isEmpty())
                message(m_reader.extractNote());
            return QStringLiteral("ok");
        }
        message(QStringLiteral("文件抽出错误。") + m_reader.lastError());
        return {};
    }
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (m_reader.unzipOne(p)) {
        const QString file = folder + QLatin1Char('/') + p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
        if (!m_reader.extractNote().isEmpty())
            message(m_reader.extractNote());
        // A reported success without a file on disk falls through to the error message below.
        if (QFileInfo(file).isFile())
            return file;
    }
    message(QStringLiteral("文件抽出错误。文件=") + path +
            (m_reader.lastError().isEmpty() ? QString() : QStringLiteral(" ") + m_reader.lastError()));
    return {};
}

bool CTreeZip::extractRows(const QList<qint32>& rows, const QString& folder)
{
    // unzip() is given no row list, the marks tell it what to take; those left by an earlier
    // extraction must go first.
    for (qint32 row = 1; row <= m_reader.FileCount(); ++row)
        m_reader.FileSelected(row, false);
    for (const qint32 row : rows)
        m_reader.FileSelected(row, true);
    m_reader.UnzipFolder(folder);
    m_reader.PromptToOverwrite(false);
    m_reader.OverwriteExisting(true);
    m_reader.UseFolderNames(false);
    m_reader.ZipFile(m_zipFile);
    const bool ok = m_reader.unzip();
    if (!ok)
        message(QStringLiteral("文件抽出错误。") + m_reader.lastError());
    else if (!m_reader.extractNote().isEmpty())
        message(m_reader.extractNote());
    return ok;
}

// ---- rar -------------------------------------------------------------------------------------------------

CtreeRAR::CtreeRAR()
{
    m_reader.onShowmsgA = [this](qint64 hWnd, const QString& msg, qint32 pid) {
        if (hWnd == m_parent)
            message(msg, pid);
    };
    m_reader.onProcessError = [this](qint32, const QString& msg, const QString&) { message(msg); };
    m_reader.onCommentFound = [this](const QString&, const QString& comment) { message(comment, 1); };
    m_reader.onProcessingFile = [this](const QString& file, double size, const QDateTime&, qint16, qint16, qint32,
                                       qint32) {
        message(QStringLiteral("正处理文件: ") + file + QLatin1Char(' ') + kiloText(size));
    };
    // Goes on to the next volume only when that file exists.
    m_reader.onNextVolumne = [](const QString& file, bool& cont) { cont = QFileInfo(file).isFile(); };
    m_reader.onMissingFile = [this](const QString& file, QString& newFile) {
        const QString text = QStringLiteral("文件 ") + file + QStringLiteral(" 不存在！");
        message(text);
        newFile = Dialogs::openFileName(text, QString(), QStringLiteral("rar文件 (*.rar)"));
    };
    m_reader.onMissingPassword = [](QString& newPassword) {
        newPassword = askPassword(QStringLiteral("请输入压缩文件密码"));
    };
}

void CtreeRAR::CParent(qint64 hWnd)
{
    ArchiveTreeBase::CParent(hWnd);
    m_reader.ownerHwnd(hWnd);
}

qint32 CtreeRAR::listArchive(const QString& zfile)
{
    // The fresh reader borrows the handlers, so progress and questions about volumes work during
    // listing as well; m_reader changes only once rows were found.
    CTKUnrar fresh;
    fresh.ownerHwnd(m_parent);
    fresh.onShowmsgA = m_reader.onShowmsgA;
    fresh.onProcessingFile = m_reader.onProcessingFile;
    fresh.onNextVolumne = m_reader.onNextVolumne;
    fresh.onMissingFile = m_reader.onMissingFile;
    fresh.ZipFile(zfile);
    fresh.Directory();
    if (fresh.FileCount() == 0)
        return 0;
    m_reader.ZipFile(zfile);
    m_reader.adoptRows(fresh);
    return m_reader.FileCount();
}

// For the whole archive the answer is the target folder with a "/" at its end, where the zip twin
// answers "ok".
QString CtreeRAR::extractFile(const QString& path, const QString& tmppath)
{
    QString folder = tmppath.isEmpty() ? tmpSub(QStringLiteral("tmpfile")) : tmppath;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    m_reader.UnzipFolder(folder);
    m_reader.OverwriteExisting(true);
    m_reader.UseFolderNames(false);
    if (path.isEmpty()) {
        const bool ok = m_reader.unzip(QString(), QString());
        if (ok && !m_reader.extractNote().isEmpty())
            message(m_reader.extractNote());
        return ok ? folder + QLatin1Char('/') : QString();
    }
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a file that is really there answers: the reader's own messages tell what went wrong.
    if (!m_reader.unzip(p, QString()))
        return {};
    if (!m_reader.extractNote().isEmpty())
        message(m_reader.extractNote());
    const QString file = folder + QLatin1Char('/') + p;
    return QFileInfo(file).isFile() ? file : QString();
}

// With a limit of 100 and two rows of 60 and 50 bytes, the first leaves 40; the second is then not
// even started, the folder is emptied and the answer is false.
bool CtreeRAR::extractRows(const QList<qint32>& rows, const QString& folder)
{
    // Each row is a walk of its own: the size limit is one budget over all of them.
    const qint64 limit = extractLimitBytes();
    qint64 left = limit;
    bool ok = true;
    // The first word of the limit text serves as the mark by which the reader's last error is
    // recognised as a stop at the limit.
    const QString stopped = extractLimitText(limit, QString()).section(QLatin1Char(' '), 0, 0);
    for (const qint32 row : rows) {
        QString file;
        if (m_reader.FileSize(row) <= left) {
            // A call with 0 resets the limit afterwards, so a budget that is used up goes in as 1.
            m_reader.limitBytes(std::max<qint64>(1, left));
            file = extractFile(rowPath(m_reader, row), folder);
            m_reader.limitBytes(0);
        }
        // The last condition also does the bookkeeping: it takes the file's real size on disk, not
        // the listed one, off `left`. It must stay last, so that it runs only for a row the first
        // two conditions let through.
        if (m_reader.FileSize(row) > left || m_reader.strLastErrorMsg().startsWith(stopped) ||
            (!file.isEmpty() && (left -= QFileInfo(file).size()) < 0)) {
            // Nothing of the folder stays: it holds this extraction only.
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            message(extractLimitText(limit, m_reader.ZipFile()));
            return false;
        }
        // One failed row makes the whole answer false, but the remaining rows are still extracted.
        ok = !file.isEmpty() && ok;
    }
    return ok;
}

}  // namespace coffrel::archives
