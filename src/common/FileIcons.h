#pragma once
// File-kind icon lists: the pictures in front of every node of the tree and list views, addressed by key.
// Keys are lower-case extensions without their dot, plus the special keys "blib" (a library's top
// category), "path" (a category or folder), "drv" (a drive), "not" (the answer for a key that cannot be
// had), "up" and "down" (sort arrows of list headers).
//
// cImageListD fills one image list for one icon size by an icon type (1 built-in icons, 2 built-in icons and
// the icon files of a folder, 3 a small base set plus the desktop's icon of each further extension on first
// use) and answers the key to use for an extension. ClsIcon serves the image list of one folder or archive
// tree. Both also read Windows icon files (".ico"), as found in the user's icon folders.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/ImageListControl.h"
#include "common/SystemImageList.h"

class QObject;
class QPainter;

namespace coffrel {
// The program's own picture of a key at 16 and 32 pixels; a null icon for a key without artwork. Read by the PNG
// reader alone, so no image-format plugin is loaded for the built-in icons.
QIcon builtinIcon(const QString& key);
// Reads the pictures of `keys` ahead on the calling thread (any thread): builtinIcon() then makes each icon from
// them without reading. The start-up has a thread of its own read the icons the main window's lists take (some
// 2.3 million instructions of PNG decoding off the main thread).
void prepareBuiltinIcons(const QStringList& keys);
// The keys of the built-in icons every image list of the main window takes at its load.
QStringList startupBuiltinIconKeys();
// The program's icon resources by their numbers: group icons (extension table rows 1001..1116, 101 "up",
// 102 "down"), icon files (101 "path", 102 "ico", 103 "drv", 104 "blib", 137 "exe", 139 "down", 140 "up",
// 152 "lnk") and bitmaps (411 "path", 424 "snb", 501 "not", 502 "ico"). Null icons for unknown numbers.
QIcon groupIconResource(int id);
QIcon customIconResource(int id);
QIcon bitmapResource(int id);

struct ExtIconRow {
    QString key;
    int resourceId = 0;
};
}  // namespace coffrel

// Reads the Windows icon file format: image count and directory, bounds-checked against the loaded bytes.
class cIconData {
public:
    // True when the data holds at least one image and its whole directory.
    bool LoadFromData(const QByteArray& Data);
    bool LoadFromFile(const QString& Filename);
    qint16 count() const { return m_count; }
    int width(int index) const;
    int height(int index) const;
    qint64 Length(int index) const;
    // The bytes of one image; empty when the entry lies outside the loaded data.
    QByteArray Data(int index) const;
    // One image decoded (PNG or device-independent bitmap); null on failure.
    QImage image(int index) const;
    // The image as an icon; null on failure.
    QIcon hIcon(int index) const;
    // Draws one image at its own size; true when drawn.
    bool draw(QPainter& painter, int x, int y, int index) const;
    // Makes image `index` the window's icon (a widget's windowIcon, a QWindow's icon); false when the image
    // cannot be had or `form` is no window.
    bool SetFormIcon(QObject* form, int index) const;

private:
    bool entryOk(int index) const { return index >= 0 && index < m_count; }
    quint32 u32(qsizetype at) const;
    QByteArray m_bytes;
    qint16 m_count = 0;
    QList<QByteArray> m_dir;
};

class cImageListD : public cIconData {
public:
    cImageListD();

    cVBALSysImageList& vbaImg() { return m_vba; }
    int currImgListType() const { return m_type; }
    void setCurrImgListType(int itype) { m_type = itype; }
    bool ok() const { return m_tableOk; }
    QString iconpath() const { return m_iconpath; }
    void setIconpath(const QString& path) { m_iconpath = path; }
    QString ext() const { return m_ext; }
    void setExt(const QString& gs) { m_ext = gs; }
    coffrel::IImageList* imglist() const { return m_list; }
    void setImglist(coffrel::IImageList* imgl) { m_list = imgl; }

    // Fills the image list by the icon type (0 keeps the current one) at an icon size; `path` (when not
    // empty) becomes the icon folder of type 2. The caller sets the list's image size first.
    void setImgList(coffrel::IImageList* imgl, int ssize, const QString& path, int itype);
    // Picture of one of the program's icon files; null for an unknown number.
    QIcon resIconToPicture(int id) const { return coffrel::customIconResource(id); }
    // The key to use for `gs` (as given), or "not".
    QString imgIndex(const QString& gs, const QString& path = QString());
    // Adds the icon files of the icon folder with the extension `gs` (or ext()) whose keys are missing:
    // 1 when the folder was read, 0 when it could not be.
    int loadimgList2(const QString& gs);
    // Adds the desktop's icon for `bt` (or for the file `path`) when missing; false only on an error.
    bool loadimgList3(const QString& bt, const QString& path);

    // The extension table: 118 rows of key and resource number.
    static const QList<coffrel::ExtIconRow>& extTable();

private:
    int loadBuiltinIcons();
    void loadBaseIcons();
    bool keyExists(const QString& key) const { return m_list && m_list->hasKey(key); }

    cVBALSysImageList m_vba;
    coffrel::IImageList* m_list = nullptr;
    int m_type = 3;
    QString m_iconpath;
    QString m_ext = QStringLiteral("ico");
    bool m_tableOk = false;
};

class ClsIcon {
public:
    ClsIcon();
    coffrel::IImageList* ImageListClient() const { return m_list; }
    // Attaches the image list and adds the built-in pictures "path", "not", "ico" and "snb" when missing.
    void setImageListClient(coffrel::IImageList* iml);
    // Key for one file (the path itself) with the icon the desktop shows for that very file; "not" when none;
    // empty without an image list.
    QString imgIdxFile(const QString& fpath);
    // Key for an extension (itself), "not" when no icon can be had, empty without an image list.
    QString imgIdx(const QString& gs);

private:
    cVBALSysImageList m_vba;
    coffrel::IImageList* m_list = nullptr;
};
