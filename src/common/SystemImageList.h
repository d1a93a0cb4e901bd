#pragma once
// The desktop's icons by file type: one process-wide list of icons, one per file type (MIME type), that
// is answered by index for a file name, an extension or a folder. Icons come from the desktop's icon theme;
// where the theme has none, the program's own artwork for the type's family is used.
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QPainter;

class cVBALSysImageList {
public:
    cVBALSysImageList() = default;
    ~cVBALSysImageList() { Destroy(); }

    // Handle of the shared list of one size: 0 asks for the large list, 1 for the small one.
    qintptr GetSystemImagelist(int uSize) const;
    // Number of icons in the shared list; 0 before Create.
    int imgCount() const;
    // Picks the small list when IconSizeX is below 32, the large one otherwise; true when a list is in use.
    bool Create();
    bool Clear() { return Create(); }
    void Destroy() { m_himl = 0; }
    qintptr himl() const { return m_himl; }

    int IconSizeX() const { return m_sizeX; }
    void setIconSizeX(int v) { m_sizeX = v; }
    int IconSizeY() const { return m_sizeY; }
    void setIconSizeY(int v) { m_sizeY = v; }

    // Index of the icon for a key: a number (or a numeric text) is an index already; any other text is a
    // file name or path. Without bForceLoadFromDisk the name alone decides (the file need not exist); with
    // it, an existing file's content is consulted. -1 when nothing can be answered.
    int ItemIndex(const QVariant& vKey, bool bForceLoadFromDisk = false) const;
    // The icon shown for an opened folder (or the key's own icon for a file).
    int ItemOpenIndex(const QVariant& vKey, bool bForceLoadFromDisk = false) const;
    // The key's icon; a null icon when the index is negative or holds no icon.
    QIcon ItemPicture(const QVariant& vKey) const;
    QIcon ItemCopyOfIcon(const QVariant& vKey) const { return ItemPicture(vKey); }
    // Draws one icon at IconSizeX x IconSizeY; selected or cut icons are drawn half blended, disabled ones
    // greyed. False when the key has no icon.
    bool DrawImage(const QVariant& vKey, QPainter& painter, int xPixels, int yPixels, bool bSelected = false,
                   bool bCut = false, bool bDisabled = false) const;
    // The keys' icons side by side on the back colour: (number of keys x IconSizeX) by IconSizeY. A null
    // image when no list is in use or there are no keys.
    QImage ImagePictureStrip(const QVariantList& vKeys, const QColor& oBackColor,
                             bool bForceLoadFromDisk = false) const;

    // A colour as plain 24-bit RGB (red in the low byte): a colour with the high bit set is a system colour
    // code (0x80000000 + index), answered from the desktop's palette; -1 when it cannot be translated.
    // The palette handle is not used.
    static qint32 TranslateColor(qint32 clr, qintptr hPal = 0);

private:
    int m_sizeX = 16;
    int m_sizeY = 16;
    qintptr m_himl = 0;
};

class QMimeType;

namespace coffrel {
// The MIME type name the shared list files a key under ("inode/directory" for folders); empty for none.
QString systemIconTypeOf(const QString& name, bool consultDisk);
// The MIME type a file's name gives without reading the file (QMimeDatabase::MatchExtension: its extension
// and the database's name patterns), remembered per name. One look-up walks the database's patterns, some
// 350,000 instructions for a name no simple extension matches (".bashrc"), and the file lists ask for the
// same names for each icon size and type column. Any thread.
QMimeType mimeTypeOfName(const QString& name);
// The same for any name with the extension `ext` (without its dot), as the type lists ask for a kind.
QMimeType mimeTypeOfExtension(const QString& ext);
}  // namespace coffrel
