/*
 * Supplies the pictures of the icon lists from three sources: PNG resources built into the
 * program, Windows icon files parsed by cIconData, and the icons m_vba answers for a file name.
 * builtinIcon makes and caches the icon of a key, from pictures that prepareBuiltinIcons may have
 * read on another thread, and the numbered resource functions map onto it. cImageListD::setImgList
 * fills a caller's list by icon type, after which imgIndex answers the key to show; ClsIcon works
 * likewise on the list given to setImageListClient. Both keep a plain pointer to that list and
 * never delete it.
 */
#include "common/FileIcons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QWindow>
#include <QtEndian>

// Q_INIT_RESOURCE must not be used inside a namespace, so this function stands before coffrel
// opens. The static's initialiser runs once, even when several threads arrive together.
static void initFileIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(FileIcons);
        return true;
    }();
    (void)done;
}

namespace coffrel {

namespace {
// Read by the built-in PNG reader: QIcon::addFile asks every image-format plugin whether it reads the file first,
// which loads them all (and the libraries they link) the first time. Each picture is the size of its folder, as
// the entry addFile would add.
QList<QImage> readBuiltinIconPictures(const QString& key)
{
    initFileIconResources();
    QList<QImage> pictures;
    for (int s : {16, 32}) {
        QImageReader reader(QStringLiteral(":/coffrel/icons/%1/%2.png").arg(s).arg(key), "png");
        reader.setAutoDetectImageFormat(false);
        QImage image;
        // A size without a readable file is left out, so a key without artwork gives an empty
        // list.
        if (reader.read(&image))
            pictures.append(std::move(image));
    }
    return pictures;
}

// The icons made, and the pictures read ahead for icons not made yet; icons (pixmaps) are made on the main
// thread only.
QMutex g_iconLock;
// Both maps are read and changed only under g_iconLock. An entry of g_readAhead is removed by the
// builtinIcon call that takes its pictures.
QHash<QString, QIcon> g_icons;
QHash<QString, QList<QImage>> g_readAhead;
}  // namespace

QIcon builtinIcon(const QString& key)
{
    QList<QImage> pictures;
    {
        // The lock covers the look-ups only; decoding and making pixmaps happen after it is
        // released, so a thread that reads ahead is not held up by them.
        QMutexLocker locked(&g_iconLock);
        auto it = g_icons.constFind(key);
        if (it != g_icons.constEnd())
            return it.value();
        auto ahead = g_readAhead.find(key);
        if (ahead != g_readAhead.end()) {
            pictures = std::move(ahead.value());
            g_readAhead.erase(ahead);
        }
    }
    if (pictures.isEmpty())
        pictures = readBuiltinIconPictures(key);
    QIcon icon;
    for (QImage& image : pictures)
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
    QMutexLocker locked(&g_iconLock);
    // A null icon is stored as well, so a key without artwork is not searched for again.
    g_icons.insert(key, icon);
    return icon;
}

void prepareBuiltinIcons(const QStringList& keys)
{
    for (const QString& key : keys) {
        {
            QMutexLocker locked(&g_iconLock);
            if (g_icons.contains(key) || g_readAhead.contains(key))
                continue;
        }
        QList<QImage> pictures = readBuiltinIconPictures(key);
        QMutexLocker locked(&g_iconLock);
        // Asked a second time because builtinIcon may have made the icon while the lock was
        // released for reading. Pictures stored after that would never be taken, since builtinIcon
        // returns the finished icon first.
        if (!g_icons.contains(key))
            g_readAhead.insert(key, std::move(pictures));
    }
}

QStringList startupBuiltinIconKeys()
{
    // loadBaseIcons() and ClsIcon's own pictures.
    return {QStringLiteral("path"), QStringLiteral("ico"), QStringLiteral("drv"),  QStringLiteral("blib"),
            QStringLiteral("exe"),  QStringLiteral("down"), QStringLiteral("up"),  QStringLiteral("lnk"),
            QStringLiteral("snb"),  QStringLiteral("not")};
}

QIcon groupIconResource(int id)
{
    if (id == 101)
        return builtinIcon(QStringLiteral("up"));
    if (id == 102)
        return builtinIcon(QStringLiteral("down"));
    const auto& t = cImageListD::extTable();
    // Numbers from 1001 map to table rows counted from 1: id 1003 gives row 3, which is t.at(2),
    // "avi". The upper bound leaves out the two arrow rows at the table's end, handled above by
    // their own numbers.
    const int row = id - 1000;
    if (row >= 1 && row <= 116)
        return builtinIcon(t.at(row - 1).key);
    return {};
}

// Numbers belong to their own function: 101 is "path" here but "up" in groupIconResource, and 102
// is "ico" here but "down" there.
QIcon customIconResource(int id)
{
    switch (id) {
        case 101:
            return builtinIcon(QStringLiteral("path"));
        case 102:
            return builtinIcon(QStringLiteral("ico"));
        case 103:
            return builtinIcon(QStringLiteral("drv"));
        case 104:
            return builtinIcon(QStringLiteral("blib"));
        case 137:
            return builtinIcon(QStringLiteral("exe"));
        case 139:
            return builtinIcon(QStringLiteral("down"));
        case 140:
            return builtinIcon(QStringLiteral("up"));
        case 152:
            return builtinIcon(QStringLiteral("lnk"));
        default:
            return {};
    }
}

QIcon bitmapResource(int id)
{
    switch (id) {
        case 411:
            return builtinIcon(QStringLiteral("path"));
        case 424:
            return builtinIcon(QStringLiteral("snb"));
        case 501:
            return builtinIcon(QStringLiteral("not"));
        case 502:
            return builtinIcon(QStringLiteral("ico"));
        default:
            return {};
    }
}

}  // namespace coffrel

// ---- icon file data ----

quint32 cIconData::u32(qsizetype at) const
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(m_bytes.constData()) + at);
}

bool cIconData::LoadFromData(const QByteArray& Data)
{
    // The old contents go before anything is checked, so after a failed load the count is 0 and
    // entryOk refuses each index.
    m_bytes = Data;
    m_count = 0;
    m_dir.clear();
    if (Data.size() < 6)
        return false;
    // The count is read as a signed number, so stored values from 0x8000 up turn negative and are
    // refused together with 0.
    const qint16 n = qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(Data.constData()) + 4);
    if (n <= 0)
        return false;
    // The directory must be there in full: two images need 6 + 16 * 2 = 38 bytes. The image bytes
    // themselves are checked later, in Data().
    if (6 + 16 * qint64(n) > Data.size())
        return false;
    for (int i = 0; i < n; ++i)
        m_dir.append(Data.mid(6 + 16 * i, 16));
    m_count = n;
    return true;
}

bool cIconData::LoadFromFile(const QString& Filename)
{
    QFile f(Filename);
    if (!QFileInfo(Filename).isFile() || !f.open(QIODevice::ReadOnly)) {
        // Loading an empty array clears the images of the file loaded before, so they cannot be
        // taken for this one's.
        LoadFromData(QByteArray());
        return false;
    }
    return LoadFromData(f.readAll());
}

int cIconData::width(int index) const
{
    // The directory keeps a side in one byte, and the icon format writes 256 as 0. A result of 0
    // therefore means either that or an index out of range; the uchar cast keeps 128 to 255 from
    // turning negative.
    return entryOk(index) ? uchar(m_dir.at(index).at(0)) : 0;
}

int cIconData::height(int index) const
{
    return entryOk(index) ? uchar(m_dir.at(index).at(1)) : 0;
}

qint64 cIconData::Length(int index) const
{
    if (!entryOk(index))
        return 0;
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(m_dir.at(index).constData()) + 8);
}

QByteArray cIconData::Data(int index) const
{
    if (!entryOk(index))
        return {};
    const qint64 len = Length(index);
    const qint64 off = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(m_dir.at(index).constData()) + 12);
    // Length and offset are unsigned 32-bit values widened to qint64, so their sum cannot wrap
    // round. With 1000 bytes loaded, offset 900 and length 200 end at 1100 and give an empty
    // result.
    if (len <= 0 || off < 0 || off + len > m_bytes.size())
        return {};
    return m_bytes.mid(off, len);
}

QImage cIconData::image(int index) const
{
    const QByteArray d = Data(index);
    if (d.isEmpty())
        return {};
    if (d.startsWith("\x89PNG"))
        return QImage::fromData(d, "PNG");
    // A bitmap image: wrap it as a one-image icon file for the icon reader.
    QByteArray ico;
    // 22 is the 6-byte header plus one 16-byte directory entry, and so also the offset written
    // below at which the image starts.
    ico.reserve(22 + d.size());
    auto put16 = [&](quint16 v) {
        uchar b[2];
        qToLittleEndian(v, b);
        ico.append(reinterpret_cast<const char*>(b), 2);
    };
    auto put32 = [&](quint32 v) {
        uchar b[4];
        qToLittleEndian(v, b);
        ico.append(reinterpret_cast<const char*>(b), 4);
    };
    put16(0);
    put16(1);
    put16(1);
    // The entry's first eight bytes (sides, colours, planes and bit depth) stay as they were.
    // Length and offset are written anew, because the image now stands alone behind a single
    // entry.
    ico.append(m_dir.at(index).left(8));
    put32(quint32(d.size()));
    put32(22);
    ico.append(d);
    return QImage::fromData(ico, "ICO");
}

QIcon cIconData::hIcon(int index) const
{
    const QImage img = image(index);
    if (img.isNull())
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(img));
    return icon;
}

bool cIconData::SetFormIcon(QObject* form, int index) const
{
    if (!form)
        return false;
    const QIcon icon = hIcon(index);
    if (icon.isNull())
        return false;
    // A QWindow is served directly. For other objects the property is looked up first, since
    // setProperty() on an undeclared name would only attach a dynamic property.
    if (auto* w = qobject_cast<QWindow*>(form)) {
        w->setIcon(icon);
        return true;
    }
    // Widgets take it through their property (this layer knows no widget class).
    return form->metaObject()->indexOfProperty("windowIcon") >= 0 &&
           form->setProperty("windowIcon", QVariant::fromValue(icon));
}

bool cIconData::draw(QPainter& painter, int x, int y, int index) const
{
    const QImage img = image(index);
    if (img.isNull())
        return false;
    // A stored side of 0 falls back on the decoded picture, so a 256-pixel image is drawn at 256
    // and not into an empty rectangle.
    const int w = width(index) ? width(index) : img.width();
    const int h = height(index) ? height(index) : img.height();
    painter.drawImage(QRect(x, y, w, h), img);
    return true;
}

// ---- cImageListD ----

const QList<coffrel::ExtIconRow>& cImageListD::extTable()
{
    // Rows get their numbers by position, "7z" 1001 to "zip" 1116, and groupIconResource turns a
    // number back into a position. Inserting or moving a key renumbers those behind it, and a
    // changed count must be matched by the bound of 116 there.
    static const QList<coffrel::ExtIconRow> table = [] {
        const QStringList keys =
            QStringLiteral(
                "7z api avi aw bas bat bin bmp cat cer cfg chm cls crt css ctl cur dat db dll dob doc docx dot dsr "
                "elm emf exe exe2 exe3 fon frm gho gif hlp hol htm html ico inf ini iso jar jcd jpg jpg2 js lex lnk "
                "log lzh m3u mag mda mdb mde mdt mdz mht mml mmw mp2 mp3 mp4 mpg msi nfo not ocx odc otf path pcd "
                "pcx pdf pdg png pot pps ppt rar reg rm rmvb rnx rtf scr smi stf swf sys theme themepack tif "
                "torrent ttf txt umd url vbp vbz vcf wab wav wiz wm wma wmf wmz xcl xla xls xml xsl xsn zip")
                .split(QLatin1Char(' '));
        QList<coffrel::ExtIconRow> t;
        int row = 1;
        for (const QString& k : keys)
            t.append({k, 1000 + row++});
        t.append({QStringLiteral("up"), 101});
        t.append({QStringLiteral("down"), 102});
        return t;
    }();
    return table;
}

cImageListD::cImageListD()
{
    m_tableOk = !extTable().isEmpty();
}

void cImageListD::setImgList(coffrel::IImageList* imgl, int ssize, const QString& path, int itype)
{
    if (itype != 0)
        m_type = itype;
    if (!path.isEmpty())
        m_iconpath = path;
    // Set before the loaders run, because they write into m_list and add nothing while it is null.
    m_list = imgl;
    if (m_type == 1) {
        loadBuiltinIcons();
    } else if (m_type == 2) {
        // The built-in icons must come first: loading them clears the list, and loadimgList2 then
        // skips keys already present. A file in the folder therefore adds a missing key but does
        // not replace a built-in picture.
        loadBuiltinIcons();
        loadimgList2(QString());
    } else {
        loadBaseIcons();
    }
    // The loaders above do not ask m_vba, so it can be sized after them; loadimgList3 draws on it
    // later, when imgIndex meets a new key.
    m_vba.setIconSizeX(ssize);
    m_vba.setIconSizeY(ssize);
    m_vba.Create();
}

int cImageListD::loadBuiltinIcons()
{
    if (!m_list)
        return 0;
    m_list->clear();
    int added = 0;
    for (const auto& row : extTable()) {
        const QString key = row.key.toLower();
        const QIcon pic = coffrel::groupIconResource(row.resourceId);
        if (pic.isNull() || m_list->hasKey(key))
            continue;
        if (m_list->add(key, pic))
            ++added;
    }
    return added;
}

int cImageListD::loadimgList2(const QString& gsIn)
{
    const QString gs = gsIn.isEmpty() ? m_ext : gsIn;
    if (m_iconpath.isEmpty())
        return 0;
    const QString folder = QString(m_iconpath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.") + gs}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // Only the last suffix is cut off, so "tar.gz.ico" gives the key "tar.gz".
        const QString key = QFileInfo(name).completeBaseName().toLower();
        // Each file replaces the icon data this object inherits from cIconData, so images loaded
        // into it earlier are gone after this loop.
        if (!LoadFromFile(dir.filePath(name)))
            continue;
        const QIcon pic = hIcon(0);
        if (pic.isNull() || keyExists(key))
            continue;
        if (m_list)
            m_list->add(key, pic);
    }
    return 1;
}

void cImageListD::loadBaseIcons()
{
    if (!m_list)
        return;
    m_list->clear();
    static const QList<std::pair<const char*, int>> base = {{"path", 101}, {"ico", 102},  {"drv", 103}, {"blib", 104},
                                                            {"exe", 137},  {"down", 139}, {"up", 140},  {"lnk", 152}};
    for (const auto& [key, id] : base) {
        const QIcon pic = coffrel::customIconResource(id);
        if (!pic.isNull() && !keyExists(QLatin1String(key)))
            m_list->add(QLatin1String(key), pic);
    }
    m_list->add(QStringLiteral("snb"), coffrel::bitmapResource(424));
}

QString cImageListD::imgIndex(const QString& gs, const QString& path)
{
    QString answer = QStringLiteral("not");
    // Only type 3 adds a missing key on demand; the other types answer from what the list already
    // holds.
    if (m_type == 3) {
        if (keyExists(gs))
            answer = gs;
        else
            answer = loadimgList3(gs, path) ? gs : QStringLiteral("not");
    } else if (keyExists(gs)) {
        answer = gs;
    }
    return answer;
}

bool cImageListD::loadimgList3(const QString& bt, const QString& path)
{
    if (!m_list)
        return false;
    if (m_list->hasKey(bt))
        return true;
    // Without a path the name is made up from the key: "txt" is asked for as "ccc.txt", while
    // "path" takes a drive's root to stand for a folder.
    QString name;
    if (!path.isEmpty())
        name = path;
    else if (bt == QLatin1String("path"))
        name = QStringLiteral("c:\\");
    else
        name = QStringLiteral("ccc.") + bt;
    const QIcon pic = m_vba.ItemPicture(name);
    if (!pic.isNull())
        m_list->add(bt, pic);
    return true;
}

// ---- ClsIcon ----

ClsIcon::ClsIcon()
{
    // The size is fixed at 16 pixels, as this class takes none from its caller, unlike
    // cImageListD::setImgList.
    m_vba.setIconSizeX(16);
    m_vba.setIconSizeY(16);
    m_vba.Create();
}

void ClsIcon::setImageListClient(coffrel::IImageList* iml)
{
    m_list = iml;
    if (!m_list)
        return;
    static const QList<std::pair<const char*, int>> builtins = {
        {"path", 411}, {"not", 501}, {"ico", 502}, {"snb", 424}};
    // A key already in the list keeps its picture, so a list that was filled elsewhere can be
    // attached without losing its own icons.
    for (const auto& [key, id] : builtins)
        if (!m_list->hasKey(QLatin1String(key)))
            m_list->add(QLatin1String(key), coffrel::bitmapResource(id));
}

QString ClsIcon::imgIdx(const QString& gs)
{
    if (!m_list)
        return {};
    if (m_list->hasKey(gs))
        return gs;
    const QIcon pic = m_vba.ItemPicture(QStringLiteral("ccc.") + gs);
    // The key is answered only once the list has taken the picture; a missing picture or a refused
    // add ends in "not".
    if (!pic.isNull() && m_list->add(gs, pic))
        return gs;
    return QStringLiteral("not");
}

QString ClsIcon::imgIdxFile(const QString& fpath)
{
    if (!m_list)
        return {};
    // The whole path is the key, so each file gets an entry of its own, whereas imgIdx shares one
    // among all files of an extension.
    if (m_list->hasKey(fpath))
        return fpath;
    const int i = m_vba.ItemIndex(fpath, true);
    // A negative index means no icon was found and becomes a null icon, which leads to "not"
    // below.
    const QIcon pic = i >= 0 ? m_vba.ItemPicture(i) : QIcon();
    if (!pic.isNull() && m_list->add(fpath, pic))
        return fpath;
    return QStringLiteral("not");
}
