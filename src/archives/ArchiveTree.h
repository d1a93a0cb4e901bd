#pragma once
// The archive tree controllers: CTreeZip and CtreeRAR fill the tree of the archive reading window with the
// folders and files of a zip or rar archive, tell the window an entry's size and extract one entry, one
// folder's entries or the whole archive into the program's temporary folder. Each owns its reader and answers
// the reader's questions through the dialog service (message box, password window, file dialog).
//
// Node keys are the entry's path itself ("\" separators) followed by "k", a folder's with a "\" before the
// "k": every path, letter case kept, has its own node, and a file and a folder of one name both show. The
// root's key is "k". Every listed row gets a node: folders (also empty ones) and files of size 0 included.
// A node's tag is "path" for the root and folders, "file" and the row number for entries.
//
// Extraction answers a path only when the file is there: a failed extraction answers an empty text.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "archives/CTKUnrar.h"
#include "archives/cUnzip.h"
#include "common/FileIcons.h"
#include "library/TreeControls.h"

namespace coffrel::archives {

// What the twins share: the tree, its nodes and the extraction folders.
class ArchiveTreeBase {
public:
    virtual ~ArchiveTreeBase();

    // The window's status texts: (parent window handle, text, kind: 2 errors and progress, 1 a comment).
    std::function<void(qint64 hWnd, const QString& msg, qint32 kind)> onShowmsgA;

    // The path a key was made from (a folder's without its trailing "\"; the root's is empty).
    QString Key2path(const QString& key) const;
    // The key of an entry's node; folderKey for a folder's.
    QString path2Key(const QString& path) const;
    QString folderKey(const QString& path) const;
    void tvwBackColor(qint32 colour) { m_back = colour; }
    void imgLists(IImageList* list) { m_images = list; }
    IImageList* imgLists() const { return m_images; }
    // The parent window by its handle; its handle goes with every message.
    void CParent(qint64 hWnd);
    void CTreeView(ITreeView* tree) { m_tree = tree; }
    void initTVW(ITreeView* tree, IImageList* images);
    // Lists the archive and fills the tree; the root key, empty when nothing could be listed (the tree then
    // keeps what it showed).
    QString settvw(const QString& zfile);
    // Adds one node under the parent key; its key, empty when it exists or could not be added.
    QString settvwItem(const QString& path, const QString& pkey, bool ispath);
    // Adds a node for every listed row that has none yet.
    void settvwsub();
    // The path's parts split at "\" (or "/"), trimmed, empty ones dropped, in list[1..count].
    qint32 pathSegment(const QString& path, QStringList& seg) const;
    // The row number of the entry node of that path; 0 for folders and paths without a node.
    qint32 pathid(const QString& path) const;
    qint64 FileSize(const QString& path) const;
    // Extracts one entry (empty path: the whole archive) into tmppath, or the temporary folder's "tmpfile".
    virtual QString extractFile(const QString& path, const QString& tmppath) = 0;
    // Extracts one entry into a new folder of its own below the temporary folder's "tmpfile", for a copy that
    // stays open while this archive goes on extracting (an archive opened from this one, of any name): the
    // file, empty on failure.
    QString extractFileApart(const QString& path);
    // Extracts the entries directly in the folder of that whole path ("a\b"; empty: the archive's root) into
    // the temporary folder's "tmpzip" or "tmprar", emptied first; the folder.
    QString extractAllFileByPath(const QString& fpath);

    QString rootKey() const { return m_rootKey; }

    // What a folder of the archive holds at any depth ("a\\b"; empty: the whole archive): its files, its
    // folders (listed or only named by a path) and the files' unpacked bytes.
    struct FolderTotals {
        int files = 0;
        int folders = 0;
        qint64 bytes = 0;
    };
    FolderTotals totalsUnder(const QString& fpath) const;
    // The names of the files directly in that folder, in the archive's order.
    QStringList fileNamesIn(const QString& fpath) const;

protected:
    virtual ArchiveEntryTable& table() = 0;
    virtual const ArchiveEntryTable& table() const = 0;
    // Lists the archive; its rows replace the table's only when there are any. The number of rows listed.
    virtual qint32 listArchive(const QString& zfile) = 0;
    virtual QString nonFolderTag() const = 0;
    virtual QString folderOfAll() const = 0;
    // The rows of the folder extractAllFileByPath takes, extracted into `folder`.
    virtual bool extractRows(const QList<qint32>& rows, const QString& folder) = 0;
    void message(const QString& text, qint32 kind = 2);
    QList<qint32> rowsInFolder(const QString& fpath) const;
    static QString rowPath(const ArchiveEntryTable& t, qint32 row);
    static QString tmpSub(const QString& name);
    QString imageOf(const QString& name);

    ITreeView* m_tree = nullptr;
    IImageList* m_images = nullptr;
    ClsIcon m_icons;
    qint32 m_back = -1;
    qint64 m_parent = 0;
    QString m_rootKey;
};

class CTreeZip : public ArchiveTreeBase {
public:
    CTreeZip();
    void Password(const QString& pass) { m_reader.UnzipPassword(pass); }
    void CParent(qint64 hWnd);
    qint32 FilePkgSize(const QString& path) const;
    // The paths of the rows extractAllFileByPath would take, in fnames[1..count]; nothing is extracted.
    qint32 getAllFileByPath(const QString& fpath, QStringList& fnames) const;
    QString extractFile(const QString& path, const QString& tmppath) override;
    cUnzip& reader() { return m_reader; }

protected:
    ArchiveEntryTable& table() override { return m_reader; }
    const ArchiveEntryTable& table() const override { return m_reader; }
    qint32 listArchive(const QString& zfile) override;
    QString nonFolderTag() const override { return QStringLiteral("file0"); }
    QString folderOfAll() const override { return QStringLiteral("tmpzip"); }
    bool extractRows(const QList<qint32>& rows, const QString& folder) override;

private:
    cUnzip m_reader;
    QString m_zipFile;
};

class CtreeRAR : public ArchiveTreeBase {
public:
    CtreeRAR();
    void CParent(qint64 hWnd);
    QString extractFile(const QString& path, const QString& tmppath) override;
    CTKUnrar& reader() { return m_reader; }

protected:
    ArchiveEntryTable& table() override { return m_reader; }
    const ArchiveEntryTable& table() const override { return m_reader; }
    qint32 listArchive(const QString& zfile) override;
    QString nonFolderTag() const override { return QStringLiteral("file"); }
    QString folderOfAll() const override { return QStringLiteral("tmprar"); }
    bool extractRows(const QList<qint32>& rows, const QString& folder) override;

private:
    CTKUnrar m_reader;
};

}  // namespace coffrel::archives
