#pragma once
// The folder tree controller: fills a tree with one disk folder (the root) lazily, the root and its direct
// children first and any folder's children when the window opens it, and keeps the mapping between nodes
// and disk paths. It only reads the disk.
//
// Keys: a node's disk path with the root's path cut off, so with the root "/pics" the folder "/pics/2010/a"
// has the key "/2010/a"; the root itself has the key "sParentPath". Texts: the root shows its whole path,
// every other node its bare name. Tags "path" (root and folders) and "file". Children read: sub-folders, then
// files, each in natural order (runs of digits compared as numbers).
#include <QString>
#include <QStringList>
#include <functional>

#include "common/FileIcons.h"
#include "library/TreeControls.h"

namespace coffrel::archives {

class CTreePath {
public:
    // The owner's status texts: (owner window handle, text, code 0).
    std::function<void(qint64 hWnd, const QString& msg, qint32 code)> onShowMsgA;

    QString Key2path(const QString& key) const;
    // Empty while no root has been set.
    QString path2Key(const QString& path) const;
    void tvwBackColor(qint32 colour) { m_back = colour; }
    void imgLists(IImageList* list) { m_images = list; }
    IImageList* imgLists() const { return m_images; }
    void CParent(qint64 hWnd) { m_owner = hWnd; }
    void CTreeView(ITreeView* tree) { m_tree = tree; }
    QString parentPath() const { return m_parentPath; }
    void parentPath(const QString& path) { m_parentPath = path; }
    void initTVW(ITreeView* tree, IImageList* images);
    // Empties the tree and lists the root; the root key, empty for an empty path or on failure.
    QString settvw(const QString& root);
    // Adds one node for the file or folder under the parent; its key, empty when it could not be added.
    QString settvwItem(const QString& path, const QString& parentKey);
    // Adds the folder's sub-folders and files as children of the node.
    void settvwsub(const QString& folder, const QString& parentKey);
    // The path's non-empty parts split at "/" (or "\"), in seg[1..count].
    qint32 pathSegment(const QString& path, QStringList& seg) const;

private:
    void report(const QString& text);
    QString imageOf(const QString& file);

    ITreeView* m_tree = nullptr;
    IImageList* m_images = nullptr;
    ClsIcon m_icons;
    qint32 m_back = -1;
    qint64 m_owner = 0;
    QString m_parentPath;
    qsizetype m_keyOffset = 0;
};

}  // namespace coffrel::archives
