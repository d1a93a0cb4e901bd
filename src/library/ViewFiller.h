#pragma once
// Tree and list views filled from one library's tree table, with the image lists of the icon sizes. Node and
// item keys are the id followed by "id" (keyOfId); tree node tags: "zlx" a category at the top level when the
// listed parent is 0, "lx" any other category, "nr" an entry. Children come in ascending id order (the tree
// table's index "pid"). Colours come from coffrel::treeColors(); a back colour of coffrel::kKeepBackColour
// (-999) leaves the view's own. The library object's lock rule holds here: a locked folder's children are neither
// shown nor moved, and what lies inside one reads as nothing (ctreebook::closed, ctreebook::hidden).
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "common/FileIcons.h"
#include "library/ResultList.h"
#include "library/TreeControls.h"

class ctreebook;

namespace coffrel::library {

class LibraryTables;
class MediaLock;

class ViewFiller {
public:
    ViewFiller(ctreebook& book, LibraryTables& tables, MediaLock& media)
        : m_book(book), m_tables(tables), m_media(media)
    {
    }

    // Registers the image list of an icon size (filled by an icon list of type itype with icon folder path);
    // the number of registered sizes, 0 on failure.
    qint32 addImgList(qint32 sz, IImageList* img, const QString& path, qint32 itype);
    qint32 useImgSize() const { return m_useImgSize; }
    void setUseImgSize(qint32 sz);
    qint32 imgSmallSize() const { return m_imgSmallSize; }
    qint32 imgNormalSize() const { return m_imgNormalSize; }
    IImageList* getImgList(qint32 sz);
    qint32 iconType16();
    qint32 iconType32();
    QString imgPath16();
    QString imgPath32();
    QString imgPath(qint32 sz);
    // The image key for a format (or "path", "blib", "drv") in the list of size sz (0: the size in use); "not"
    // when the list has no picture for it, empty when no list is registered for the size.
    QString iconIndex(const QString& gs, qint32 sz = 0, const QString& path = QString());

    // Moves record id under pid; refused when pid is id itself or lies below it, and for anything locked.
    bool changePid(qint32 id, qint32 pid);
    // The record, then each parent up to the root (a loop or a parent of 0 ends it).
    QList<qint32> parentChain(qint32 id);
    // ids[0] = the record, then each parent up to the root; the count. 0 (ids untouched) for id <= 0.
    qint32 getParentIDs(qint32 id, QList<qint32>& ids);
    bool zlxTVW(ITreeView* tvw1, qint32 pid, qint32 BKColor);
    bool book2TVWzlx(ITreeView* tvw1, qint32 pid, qint32 BKColor);
    bool addNode(ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt, bool readed,
                 qint32 BKColor, bool selected);
    bool book2TVWsub(ITreeView* tvw1, const QString& Key, bool dofiles, qint32 BKColor);
    qint32 FilesToListView(qint32 pid, IListView* List1, bool keep);
    bool zedByID(qint32 id);
    qint32 btToListView(qint32 pid, IListView* List1, bool keep);
    // A result list in a window's list view: its columns (when it has any), items with tags and sub-items, and
    // image keys ("path" for a folder, the format icon at both sizes). An unprepared list leaves it untouched.
    void showListRows(const ListView& rows, IListView* lvw);
    // The formats that came after a list's rows shown in lvw (its format column and image keys, as
    // showListRows gives them).
    void showLaterFormats(const LaterFormats& later, IListView* lvw);

private:
    struct ImgListRec {
        qint32 size = 0;
        IImageList* list = nullptr;
        std::unique_ptr<cImageListD> icons;
        qint32 number = 0;
        qint32 iconType = 0;
        QString path;
    };
    ImgListRec* findImgList(qint32 sz);
    // What a child node of parentId shows; addNode with the entry's format known (empty for a folder).
    TreeNodeSpec nodeSpec(qint32 id, bool ispath, qint32 parentId, const QString& bt, bool readed, qint32 BKColor,
                          bool selected, const QString& format);
    bool placeNode(ITreeView* tvw1, qint32 id, bool ispath, const QString& pkey, const QString& bt, bool readed,
                   qint32 BKColor, bool selected, const QString& format);
    qint32 listFill(qint32 pid, IListView* List1, bool keep, bool entriesOnly);

    ctreebook& m_book;
    LibraryTables& m_tables;
    MediaLock& m_media;
    std::vector<ImgListRec> m_imgLists;
    cImageListD* m_currIcons = nullptr;
    qint32 m_useImgSize = 16;
    qint32 m_imgSmallSize = 0;
    qint32 m_imgNormalSize = 0;
};

}  // namespace coffrel::library
