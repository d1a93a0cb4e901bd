/*
 * Finds the icon for a file, folder or type and draws it. A key that is a number is taken as an
 * index; other text becomes a MIME type name, which leads to an index in one list shared by all
 * objects, filled on first request from the icon theme or else the built-in artwork. The list only
 * grows, so an index keeps its meaning. Icons are stored without a size; each object's own size
 * applies when a pixmap is made.
 */
#include "common/SystemImageList.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QMutex>
#include <QPainter>
#include <QPalette>

#include "common/FileIcons.h"

namespace {

constexpr qintptr kSmallList = 1;
constexpr qintptr kLargeList = 2;

// types and icons run in parallel, and index maps a type name to its place in both; all three must
// be extended together.
struct SharedList {
    QList<QString> types;
    QList<QIcon> icons;
    QHash<QString, int> index;
};
SharedList& shared()
{
    static SharedList s;
    return s;
}

bool isFolderName(const QString& name)
{
    // "c:\" style drive roots and names ending with a separator stand for folders. Compared by hand: a regular
    // expression is compiled at its first match, some 0.6 ms while the main window first fills its file list.
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return true;
    // Only an ASCII letter counts as a drive: "c:" is a folder, "c:x" is not. The empty test comes
    // first because at(0) needs a character.
    const bool letter = !name.isEmpty() && name.at(0).unicode() < 128 && QChar::isLetter(name.at(0).unicode());
    return letter && name.size() == 2 && name.at(1) == QLatin1Char(':');
}

// The program's own artwork for a type the icon theme does not know.
QString fallbackKey(const QMimeType& mt)
{
    const QString n = mt.name();
    if (n == QLatin1String("inode/directory"))
        return QStringLiteral("path");
    if (n.startsWith(QLatin1String("image/")))
        return QStringLiteral("bmp");
    if (n.startsWith(QLatin1String("audio/")))
        return QStringLiteral("mp3");
    if (n.startsWith(QLatin1String("video/")))
        return QStringLiteral("avi");
    if (n == QLatin1String("application/pdf"))
        return QStringLiteral("pdf");
    if (n == QLatin1String("text/html") || n == QLatin1String("application/xhtml+xml"))
        return QStringLiteral("htm");
    // inherits() also accepts descendants, so document formats built on zip land here. Pictures
    // were taken earlier, which keeps image/svg+xml-compressed from matching "compressed".
    if (mt.inherits(QStringLiteral("application/zip")) || n.contains(QLatin1String("compressed")) ||
        n.contains(QLatin1String("archive")) || n.contains(QLatin1String("rar")))
        return QStringLiteral("zip");
    if (n == QLatin1String("application/x-executable") || n.contains(QLatin1String("msdownload")))
        return QStringLiteral("exe");
    if (mt.inherits(QStringLiteral("text/plain")))
        return QStringLiteral("txt");
    return QStringLiteral("bin");
}

QIcon iconForType(const QString& typeName)
{
    QMimeDatabase db;
    const QMimeType mt = db.mimeTypeForName(typeName);
    QIcon icon;
    if (mt.isValid()) {
        icon = QIcon::fromTheme(mt.iconName());
        if (icon.isNull())
            icon = QIcon::fromTheme(mt.genericIconName());
    }
    if (icon.isNull())
        icon = coffrel::builtinIcon(mt.isValid() ? fallbackKey(mt) : QStringLiteral("bin"));
    return icon;
}

// A known name returns its old index; a new one takes the list's length before the append, so with
// three entries the fourth gets 3. An empty name adds nothing and gives -1.
int indexOfType(const QString& typeName)
{
    if (typeName.isEmpty())
        return -1;
    SharedList& s = shared();
    auto it = s.index.constFind(typeName);
    if (it != s.index.constEnd())
        return it.value();
    const int i = int(s.types.size());
    s.types.append(typeName);
    s.icons.append(iconForType(typeName));
    s.index.insert(typeName, i);
    return i;
}

// Text made of digits counts as an index as well: " 12 " gives 12, while "12a" or a number beyond
// int is left to be read as a name. The value is not checked against the list.
bool numericKey(const QVariant& v, int& out)
{
    bool ok = false;
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Double:
            out = v.toInt(&ok);
            return ok;
        default:
            break;
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return false;
    out = t.toInt(&ok);
    return ok;
}

}  // namespace

QString coffrel::systemIconTypeOf(const QString& nameIn, bool consultDisk)
{
    // mimeTypeOfName cuts the folder off at "/" only: "c:\pics\a.jpg" becomes "c:/pics/a.jpg",
    // then "a.jpg".
    const QString name = QString(nameIn).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (nameIn.isEmpty())
        return {};
    // Without consultDisk a folder is known by its spelling alone, so "pics/" is one and "pics" is
    // not.
    if (isFolderName(nameIn) || (consultDisk && QFileInfo(name).isDir()))
        return QStringLiteral("inode/directory");
    const QMimeType mt = consultDisk && QFileInfo::exists(name)
                             ? QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchDefault)
                             : coffrel::mimeTypeOfName(name);
    return mt.isValid() ? mt.name() : QString();
}

QMimeType coffrel::mimeTypeOfName(const QString& path)
{
    // The database matches the name without its folder.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    static QMutex lock;
    static QHash<QString, QMimeType> known;
    {
        QMutexLocker locked(&lock);
        auto it = known.constFind(name);
        if (it != known.constEnd())
            return it.value();
    }
    // The lookup runs without the lock, so two threads may both miss the same name; they then
    // store the same answer.
    const QMimeType mt = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QMutexLocker locked(&lock);
    // Emptied as a whole when full, so the table never holds more than 4096 names.
    if (known.size() >= 4096)
        known.clear();
    known.insert(name, mt);
    return mt;
}

QMimeType coffrel::mimeTypeOfExtension(const QString& ext)
{
    // The database matches file names, so the extension gets a made-up stem: "jpg" is asked as
    // "ccc.jpg".
    return mimeTypeOfName(QStringLiteral("ccc.") + ext);
}

qintptr cVBALSysImageList::GetSystemImagelist(int uSize) const
{
    return uSize == 1 ? kSmallList : kLargeList;
}

int cVBALSysImageList::imgCount() const
{
    // Counts the types all objects have asked for so far, not this object's own; zero while this
    // object has no handle.
    return m_himl ? int(shared().types.size()) : 0;
}

bool cVBALSysImageList::Create()
{
    // A width of 16 gives the small handle, 32 and 48 the large one. Both stand for the same
    // shared list, and drawing goes by m_sizeX and m_sizeY instead.
    m_himl = m_sizeX < 32 ? kSmallList : kLargeList;
    return m_himl > 0;
}

int cVBALSysImageList::ItemIndex(const QVariant& vKey, bool bForceLoadFromDisk) const
{
    int n = 0;
    if (numericKey(vKey, n))
        return n;
    return indexOfType(coffrel::systemIconTypeOf(vKey.toString(), bForceLoadFromDisk));
}

int cVBALSysImageList::ItemOpenIndex(const QVariant& vKey, bool) const
{
    int n = 0;
    if (numericKey(vKey, n))
        return n;
    const QString type = coffrel::systemIconTypeOf(vKey.toString(), true);
    if (type == QLatin1String("inode/directory")) {
        // The opened folder has its own icon in the theme.
        SharedList& s = shared();
        // The suffix makes a key that is no MIME name, so the open folder gets an entry beside the
        // closed one. It is filled here because iconForType would not know the name and would
        // return the "bin" artwork.
        const QString openKey = QStringLiteral("inode/directory#open");
        auto it = s.index.constFind(openKey);
        if (it != s.index.constEnd())
            return it.value();
        QIcon icon = QIcon::fromTheme(QStringLiteral("folder-open"));
        if (icon.isNull())
            icon = coffrel::builtinIcon(QStringLiteral("path"));
        const int i = int(s.types.size());
        s.types.append(openKey);
        s.icons.append(icon);
        s.index.insert(openKey, i);
        return i;
    }
    return indexOfType(type);
}

QIcon cVBALSysImageList::ItemPicture(const QVariant& vKey) const
{
    const int i = ItemIndex(vKey, false);
    const SharedList& s = shared();
    // Numeric keys arrive unchecked, so the range is tested here; the -1 of an empty name ends
    // here too.
    if (i < 0 || i >= s.icons.size())
        return {};
    return s.icons.at(i);
}

bool cVBALSysImageList::DrawImage(const QVariant& vKey, QPainter& painter, int xPixels, int yPixels, bool bSelected,
                                  bool bCut, bool bDisabled) const
{
    const QIcon icon = ItemPicture(vKey);
    if (icon.isNull())
        return false;
    // Cut wins over disabled: a cut item keeps its normal or selected look at half opacity, while
    // an item that is only disabled gets the disabled look at full opacity.
    const QIcon::Mode mode = bDisabled && !bCut ? QIcon::Disabled : (bSelected ? QIcon::Selected : QIcon::Normal);
    const QPixmap pm = icon.pixmap(m_sizeX, m_sizeY, mode);
    painter.save();
    if (bSelected || bCut)
        painter.setOpacity(0.5);
    painter.drawPixmap(xPixels, yPixels, m_sizeX, m_sizeY, pm);
    painter.restore();
    return true;
}

QImage cVBALSysImageList::ImagePictureStrip(const QVariantList& vKeys, const QColor& oBackColor,
                                            bool bForceLoadFromDisk) const
{
    if (!m_himl || vKeys.isEmpty() || m_sizeX <= 0 || m_sizeY <= 0)
        return {};
    QImage strip(int(vKeys.size()) * m_sizeX, m_sizeY, QImage::Format_ARGB32_Premultiplied);
    strip.fill(oBackColor);
    QPainter p(&strip);
    // ItemIndex can append to the list inside the loop; the reference sees those entries, where a
    // copy would not.
    const SharedList& s = shared();
    for (int k = 0; k < vKeys.size(); ++k) {
        const int i = ItemIndex(vKeys.at(k), bForceLoadFromDisk);
        // A key without an icon leaves its cell in the background colour, so the others keep their
        // places: at 16 pixels a cell, the third key starts at 32 either way.
        if (i < 0 || i >= s.icons.size())
            continue;
        p.drawPixmap(k * m_sizeX, 0, m_sizeX, m_sizeY, s.icons.at(i).pixmap(m_sizeX, m_sizeY));
    }
    p.end();
    return strip;
}

qint32 cVBALSysImageList::TranslateColor(qint32 clr, qintptr)
{
    // The top bit marks a system colour number: 0x8000000D is number 13, the highlight. Other
    // values are plain colours cut to 24 bits, so none of them can equal the -1 that stands for
    // failure.
    if (!(quint32(clr) & 0x80000000u))
        return clr & 0xFFFFFF;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return -1;
    const QPalette p = QGuiApplication::palette();
    QColor c;
    switch (quint32(clr) & 0x7FFFFFFFu) {
        case 0: c = p.color(QPalette::Active, QPalette::Dark); break;              // scroll bar
        case 1: c = p.color(QPalette::Active, QPalette::Window); break;            // desktop
        case 2: c = p.color(QPalette::Active, QPalette::Highlight); break;         // active caption
        case 3: c = p.color(QPalette::Inactive, QPalette::Mid); break;             // inactive caption
        case 4: c = p.color(QPalette::Active, QPalette::Window); break;            // menu
        case 5: c = p.color(QPalette::Active, QPalette::Base); break;              // window
        case 6: c = p.color(QPalette::Active, QPalette::Shadow); break;            // window frame
        case 7: c = p.color(QPalette::Active, QPalette::WindowText); break;        // menu text
        case 8: c = p.color(QPalette::Active, QPalette::Text); break;              // window text
        case 9: c = p.color(QPalette::Active, QPalette::HighlightedText); break;   // caption text
        case 13: c = p.color(QPalette::Active, QPalette::Highlight); break;        // highlight
        case 14: c = p.color(QPalette::Active, QPalette::HighlightedText); break;  // highlighted text
        case 15: c = p.color(QPalette::Active, QPalette::Button); break;           // button face
        case 16: c = p.color(QPalette::Active, QPalette::Dark); break;             // button shadow
        case 17: c = p.color(QPalette::Disabled, QPalette::Text); break;           // grey text
        case 18: c = p.color(QPalette::Active, QPalette::ButtonText); break;       // button text
        case 19: c = p.color(QPalette::Inactive, QPalette::WindowText); break;     // inactive caption text
        case 20: c = p.color(QPalette::Active, QPalette::Light); break;            // button highlight
        case 23: c = p.color(QPalette::Active, QPalette::ToolTipText); break;      // tip text
        case 24: c = p.color(QPalette::Active, QPalette::ToolTipBase); break;      // tip back
        case 26: c = p.color(QPalette::Active, QPalette::Link); break;             // hot-tracked item
        case 27: c = p.color(QPalette::Active, QPalette::Highlight).lighter(150); break;  // gradient active
        case 28: c = p.color(QPalette::Inactive, QPalette::Midlight); break;              // gradient inactive
        default: return -1;
    }
    // Red goes in the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 = 33023.
    return qint32(c.red() | c.green() << 8 | c.blue() << 16);
}
