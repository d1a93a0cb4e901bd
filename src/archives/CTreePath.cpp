/*
 * Turns a disk folder into tree nodes and converts between node keys and disk paths. settvw has to
 * run first: it stores the root and the offset path2Key cuts by, empties the tree, adds the root
 * node and passes its key to settvwsub for the children. Deeper levels come from later calls of
 * settvwsub, or of settvwItem for a single node, each naming the parent's key. Error texts go out
 * through report.
 */
#include "archives/CTreePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "common/LogFile.h"
#include "common/WaitCursor.h"
#include "common/clsFilePath.h"
#include "common/mPrettySort.h"
#include "library/TreeColors.h"

namespace coffrel::archives {

namespace {
void naturalSort(QStringList& names)
{
    if (names.size() < 2)
        return;
    // prettySort is given the range 1 to size - 1, so an empty slot 0 is put in front and cut off
    // again afterwards.
    QStringList one{QString()};
    one += names;
    mPrettySort::prettySort(one, 1, one.size() - 1, false, false);
    names = one.mid(1);
}
}  // namespace

QString CTreePath::Key2path(const QString& key) const
{
    if (key == QLatin1String("sParentPath"))
        return m_parentPath;
    return m_parentPath + key;
}

QString CTreePath::path2Key(const QString& path) const
{
    if (m_parentPath.isEmpty())
        return {};
    // With the root "/pics" the offset is 6, so mid(5) leaves "/2010/a" of "/pics/2010/a" and
    // nothing of the root itself, which then gets the fixed key. The path is not compared with the
    // root, so callers must pass one that begins with it.
    const QString rest = path.mid(m_keyOffset - 1);
    return rest.isEmpty() ? QStringLiteral("sParentPath") : rest;
}

void CTreePath::initTVW(ITreeView* tree, IImageList* images)
{
    m_tree = tree;
    m_images = images;
    // Without a tree there is nothing to show the image list in: that is the call's failure.
    if (!tree) {
        report(QStringLiteral("initTVW出错: ") + QStringLiteral("没有树视图。"));
        return;
    }
    m_icons.setImageListClient(images);
}

void CTreePath::report(const QString& text)
{
    if (onShowMsgA)
        onShowMsgA(m_owner, text, 0);
}

QString CTreePath::imageOf(const QString& file)
{
    // The suffix is lower-cased so that "JPG" and "jpg" ask for the same icon; without an image
    // list the node gets an empty image name.
    return m_images ? m_icons.imgIdx(QFileInfo(file).suffix().toLower()) : QString();
}

QString CTreePath::settvw(const QString& rootIn)
{
    if (rootIn.isEmpty() || !m_tree)
        return {};
    const QString root = rootIn;
    // Both fields must be set before the first path2Key call below, which reads them.
    m_parentPath = root;
    m_keyOffset = root.size() + 1;
    clearTreeOutOfSight(*m_tree);
    TreeNodeSpec n;
    n.key = path2Key(root);
    n.text = root;
    n.tag = QStringLiteral("path");
    n.back = m_back;
    n.fore = treeColors().top;
    n.image = m_images ? QStringLiteral("path") : QString();
    if (!m_tree->addNodes(QString(), {n})) {
        report(QStringLiteral("settvw error: 根节点不能添加"));
        return {};
    }
    // The children are added under the root's key, so the root node has to be in the tree first.
    settvwsub(root, n.key);
    return n.key;
}

QString CTreePath::settvwItem(const QString& pathIn, const QString& parentKey)
{
    if (!m_tree)
        return {};
    const QString path = pathIn;
    TreeNodeSpec n;
    n.key = path2Key(path);
    QString p = path;
    // A trailing slash would leave an empty text: "/pics/2010/" is cut to "/pics/2010" and shows
    // "2010". The size check keeps a lone "/" from being cut to nothing.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    n.text = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    n.back = m_back;
    if (QFileInfo(path).isDir()) {
        n.tag = QStringLiteral("path");
        n.fore = treeColors().category;
        n.image = m_images ? QStringLiteral("path") : QString();
    } else {
        n.tag = QStringLiteral("file");
        n.fore = treeColors().entry;
        n.image = imageOf(path);
    }
    // The order matters: an empty key (no root set) and a key already in the tree are turned away
    // before addNodes is tried.
    if (n.key.isEmpty() || m_tree->hasNode(n.key) || !m_tree->addNodes(parentKey, {n}))
        return {};
    return n.key;
}

void CTreePath::settvwsub(const QString& folderIn, const QString& parentKey)
{
    if (!m_tree)
        return;
    coffrel::WaitCursor busy;
    QString folder = folderIn;
    // A bare drive such as "C:" means the drive's current folder on Windows; the slash makes it
    // the drive's root.
    if (folder.endsWith(QLatin1Char(':')))
        folder += QLatin1Char('/');
    const QFileInfo fi(folder);
    if (!fi.isDir())
        return;
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QList<TreeNodeSpec> nodes;
    QString failedKey;
    // The first key already in the tree stops the collecting: nodes taken before it are still
    // added below, later ones are dropped. Reading an unchanged folder a second time therefore
    // adds nothing and reports its first child.
    auto take = [&](TreeNodeSpec&& n) {
        if (!failedKey.isEmpty())
            return;
        if (n.key.isEmpty() || m_tree->hasNode(n.key)) {
            failedKey = n.key;
            return;
        }
        nodes.append(std::move(n));
    };
    QStringList subs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    naturalSort(subs);
    const qint32 folderColour = treeColors().category, fileColour = treeColors().entry;
    for (const QString& s : subs) {
        TreeNodeSpec n;
        n.key = path2Key(base + s);
        n.text = s;
        n.tag = QStringLiteral("path");
        n.back = m_back;
        n.fore = folderColour;
        n.image = m_images ? QStringLiteral("path") : QString();
        take(std::move(n));
    }
    QStringList files;
    clsFilePath* fp = filePath();
    if (fp) {
        // The list is filled from index 1 with count full paths, so mid(1, count) drops slot 0
        // after the sort.
        const qint32 count = fp->AllFiles(folder, files, true);
        fp->sortfnamesByStr(files, count);
        files = files.mid(1, count);
    } else {
        files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        naturalSort(files);
        // Sorting is done on the bare names; the folder goes in front only now, so both branches
        // hand full paths to the loop below.
        for (QString& f : files)
            f = base + f;
    }
    for (const QString& f : files) {
        TreeNodeSpec n;
        const QString path = f;
        n.key = path2Key(path);
        n.text = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        n.tag = QStringLiteral("file");
        n.back = m_back;
        n.fore = fileColour;
        n.image = imageOf(path);
        take(std::move(n));
    }
    if (!nodes.isEmpty())
        m_tree->addNodes(parentKey, nodes);
    if (!failedKey.isEmpty()) {
        const QString text = QStringLiteral("settvwsub: 节点已存在, key=") + failedKey;
        report(text);
        writeLog(text);
    }
}

qint32 CTreePath::pathSegment(const QString& path, QStringList& seg) const
{
    seg.clear();
    if (path.isEmpty())
        return 0;
    // Slot 0 stays empty so that the parts count from 1: "/pics//2010/" gives seg[1] "pics",
    // seg[2] "2010" and the result 2. A path of slashes alone ends with an empty list and 0.
    seg.append(QString());
    for (const QString& part : path.split(QLatin1Char('/')))
        if (!part.isEmpty())
            seg.append(part);
    if (seg.size() == 1) {
        seg.clear();
        return 0;
    }
    return qint32(seg.size() - 1);
}

}  // namespace coffrel::archives
