/*
 * Carries the background settings of the window parts between the shared table, the settings file
 * and a binary record. The settings path builds each key from a record's name, so names must be in
 * place before loading or saving. Loading goes field by field: numbers change only when a usable
 * one is stored, file paths are looked up again on disk, and wallpaper defaults come before stored
 * flags. The binary path is a pair of functions that must agree on field order and width; its
 * reader hands over a result only when the entire record could be read.
 */
#include "ui/ViewSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QtEndian>
#include <cmath>
#include <limits>

#include "common/AppGlobals.h"
#include "common/StoredPath.h"
#include "common/TextCodec.h"
#include "ui/ModPubShare2.h"
#include "common/cInifile.h"

qint32 viewSettingsCount = 30;
std::array<ViewSettings, viewSettingsSlots> viewSettings;
ViewSettings pictureFilter;

namespace {

const char* const partNames[22] = {"文本浏览窗口", "全屏幕文本",     "文件列表窗口",   "书籍列表窗口", "查找列表窗口",
                                   "标签列表窗口", "图片窗口",       "缩略图列表窗口", "菜单",         "工具条",
                                   "office文档",   "书库列表窗口",   "目录列表窗口",   "信息条窗口",   "状态栏",
                                   "窗口标题栏",   "全屏幕图片窗口", "启动窗口",       "文本书型窗口", "图片书型窗口",
                                   "图像书型窗口", "公共使用数据"};

// Record numbers counted from 1, so 7 is entry 6 of partNames, "图片窗口". loadViewSettings turns the
// wallpaper on for these before it looks at stored flags.
const int wallpaperParts[] = {7, 17, 19, 20, 21, 22};

// A stored number replaces the field; a missing key or a text that is not a number leaves it.
void readInt(cInifile& ini, const QString& key, qint32& field)
{
    double d;
    if (!coffrel::settingNumber(ini.read(QString::fromUtf8(coffrel::systemSection), key), d))
        return;
    // Rounds first and checks the range while still a double, because converting an out-of-range
    // double to an integer is undefined. A stored 7.6 gives 8; 3000000000 leaves the field alone.
    const double r = std::nearbyint(d);
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return;
    field = qint32(r);
}

void readShort(cInifile& ini, const QString& key, qint16& field)
{
    // Starts from the current value, so a missing key writes the same number back. A stored 40000
    // fits readInt but not a qint16, and the field stays as it was.
    qint32 v = field;
    readInt(ini, key, v);
    if (v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max())
        field = qint16(v);
}

void readDouble(cInifile& ini, const QString& key, double& field)
{
    double d;
    if (coffrel::settingNumber(ini.read(QString::fromUtf8(coffrel::systemSection), key), d))
        field = d;
}

QString readText(cInifile& ini, const QString& key)
{
    return ini.read(QString::fromUtf8(coffrel::systemSection), key);
}

QString fileNamePart(const QString& path)
{
    // Trailing slashes go first, otherwise a folder such as "a/b/" would give an empty name
    // instead of "b". A path without a slash comes back whole, since lastIndexOf then gives -1 and
    // the cut starts at 0.
    QString p = coffrel::storedPath(path);
    while (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// A stored file: itself when it exists, else the file of that name in the sub-folder of the program folder
// (then of the shared data folder), searched below it; empty when found nowhere.
QString resolveUnder(const QString& stored, const QString& sub)
{
    if (stored.isEmpty())
        return {};
    const QString path = coffrel::storedPath(stored);
    if (QFileInfo(path).isFile())
        return path;
    const QString name = fileNamePart(path);
    if (name.isEmpty())
        return {};
    // The program folder wins over the shared one. Root and sub-folder are joined without a
    // separator, so both have to end in a slash.
    for (const QString& root : {appFolder, coffrel::sharedDataFolder()}) {
        if (root.isEmpty())
            continue;
        const QString dir = root + sub;
        // The direct place is tried before the recursive search, which costs more and takes
        // whichever match the iterator meets first.
        if (QFileInfo(dir + name).isFile())
            return dir + name;
        QDirIterator it(dir, {name}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            return it.next();
    }
    return {};
}

QString num(qint64 v)
{
    return QString::number(v);
}
QString num(double v)
{
    // Fifteen significant digits keep 0.8 as "0.8"; seventeen would print 0.80000000000000004.
    return QString::number(v, 'g', 15);
}

}  // namespace

void initScreenPartNames()
{
    for (int i = 0; i < 22; ++i)
        viewSettings[size_t(i + 1)].name = QString::fromUtf8(partNames[i]);
}

void resetViewSettings()
{
    viewSettingsCount = 30;
    for (ViewSettings& v : viewSettings)
        v = ViewSettings();
    // Names come after the clearing loop, which empties them too. pictureFilter stays nameless
    // until the next load.
    initScreenPartNames();
    pictureFilter = ViewSettings();
}

namespace coffrel {

void loadViewSettings(cInifile& ini, bool restoreUseWallpaper)
{
    // The count is a writable global, so it is held to 0..35 here to keep the loops inside the 36
    // slots.
    const int n = std::clamp(int(viewSettingsCount), 0, viewSettingsSlots - 1);
    for (int i = 1; i <= n; ++i) {
        ViewSettings& v = viewSettings[size_t(i)];
        const QString& p = v.name;
        auto k = [&p](const char* word) { return p + QString::fromUtf8(word); };
        readInt(ini, k("背景墙纸ID"), v.wallpaperId);
        readInt(ini, k("过滤始色"), v.filterStartColor);
        readInt(ini, k("过滤尾色"), v.filterEndColor);
        readInt(ini, k("过滤伐值"), v.filterThreshold);
        readInt(ini, k("过滤方向"), v.filterDirection);
        readInt(ini, k("背景颜色"), v.backColor);
        readInt(ini, k("背景边界宽度"), v.borderWidth);
        readInt(ini, k("背景边界颜色"), v.borderColor);
        readInt(ini, k("背景边界图块"), v.borderTile);
        readDouble(ini, k("背景透明度"), v.backAlpha);
        // Covers both a fresh record whose key is missing (0) and a stored value that is too
        // faint: 0.05 becomes 0.8, while 0.1 stays.
        if (v.backAlpha < 0.1)
            v.backAlpha = 0.8;
        // Unlike the numbers, the texts are assigned on each load, so a file that is found nowhere
        // leaves the field empty.
        v.backFile = resolveUnder(readText(ini, k("背景文件")), QStringLiteral("背景图片/"));
        readInt(ini, k("背景方式"), v.backMode);
        v.userBackFolder = coffrel::storedPath(readText(ini, k("用户背景目录")));
        // A folder that is gone is replaced by one of the same last name below "usermodels/" in
        // the program folder: "D:/old/blue/" turns into "usermodels/blue" there. Whether that
        // folder exists is not checked.
        if (!v.userBackFolder.isEmpty() && !QFileInfo(v.userBackFolder).isDir())
            v.userBackFolder = appFolder + QStringLiteral("usermodels/") + fileNamePart(v.userBackFolder);
        v.bookModelFile = resolveUnder(readText(ini, k("书本模式文件")), QStringLiteral("bookmodels/"));
    }
    // Must run before the stored flags are read, so that a stored 0 can switch a default off
    // again. Without a stored flag the 1 stands.
    for (int i : wallpaperParts)
        if (i <= n)
            viewSettings[size_t(i)].useWallpaper = 1;
    if (restoreUseWallpaper)
        for (int i = 1; i <= n; ++i) {
            ViewSettings& v = viewSettings[size_t(i)];
            readShort(ini, QStringLiteral("使用") + v.name + QStringLiteral("背景墙纸"), v.useWallpaper);
        }
    pictureFilter.name = QStringLiteral("图片本身");
    const QString& p = pictureFilter.name;
    readInt(ini, p + QStringLiteral("过滤始色"), pictureFilter.filterStartColor);
    readInt(ini, p + QStringLiteral("过滤尾色"), pictureFilter.filterEndColor);
    readInt(ini, p + QStringLiteral("过滤伐值"), pictureFilter.filterThreshold);
    readInt(ini, p + QStringLiteral("过滤方向"), pictureFilter.filterDirection);
}

void saveViewSettings(cInifile& ini)
{
    const QString sec = QString::fromUtf8(systemSection);
    const int n = std::clamp(int(viewSettingsCount), 0, viewSettingsSlots - 1);
    for (int i = 1; i <= n; ++i) {
        const ViewSettings& v = viewSettings[size_t(i)];
        const QString& p = v.name;
        auto put = [&](const char* word, const QString& value) { ini.write(sec, p + QString::fromUtf8(word), value); };
        // This key wraps the name on both sides, as in "使用图片窗口背景墙纸"; the other keys only append a
        // word to it.
        ini.write(sec, QStringLiteral("使用") + p + QStringLiteral("背景墙纸"), num(qint64(v.useWallpaper)));
        put("背景墙纸ID", num(qint64(v.wallpaperId)));
        put("过滤始色", num(qint64(v.filterStartColor)));
        put("过滤尾色", num(qint64(v.filterEndColor)));
        put("过滤伐值", num(qint64(v.filterThreshold)));
        put("过滤方向", num(qint64(v.filterDirection)));
        put("背景颜色", num(qint64(v.backColor)));
        put("背景文件", v.backFile);
        put("背景方式", num(qint64(v.backMode)));
        put("用户背景目录", v.userBackFolder);
        put("书本模式文件", v.bookModelFile);
        put("背景透明度", num(v.backAlpha));
        put("背景边界宽度", num(qint64(v.borderWidth)));
        put("背景边界颜色", num(qint64(v.borderColor)));
        put("背景边界图块", num(qint64(v.borderTile)));
    }
    // After resetViewSettings the name is empty, and the keys would lose their prefix without this
    // fallback.
    const QString p = pictureFilter.name.isEmpty() ? QStringLiteral("图片本身") : pictureFilter.name;
    ini.write(sec, p + QStringLiteral("过滤始色"), num(qint64(pictureFilter.filterStartColor)));
    ini.write(sec, p + QStringLiteral("过滤尾色"), num(qint64(pictureFilter.filterEndColor)));
    ini.write(sec, p + QStringLiteral("过滤伐值"), num(qint64(pictureFilter.filterThreshold)));
    ini.write(sec, p + QStringLiteral("过滤方向"), num(qint64(pictureFilter.filterDirection)));
}

namespace {
template <typename T>
void putLE(QByteArray& out, T v)
{
    // The number of bytes follows from the field's type, so changing a type in ViewSettings
    // changes the stored layout as well.
    char b[sizeof(T)];
    qToLittleEndian(v, b);
    out.append(b, sizeof(T));
}
void putStr(QByteArray& out, const QString& s)
{
    // The length counts encoded bytes, not characters: "菜单" is written as 04 00 followed by four
    // bytes.
    QByteArray b = toGB(s);
    if (b.size() > 8192)  // what the reader takes
        b.truncate(8192);
    putLE<quint16>(out, quint16(b.size()));
    out.append(b);
}
template <typename T>
bool getLE(const QByteArray& d, qsizetype& pos, T& v)
{
    // The position moves only after a successful read; a value cut off by the end of the data
    // leaves it untouched.
    if (pos < 0 || pos + qsizetype(sizeof(T)) > d.size())
        return false;
    v = qFromLittleEndian<T>(d.constData() + pos);
    pos += sizeof(T);
    return true;
}
bool getStr(const QByteArray& d, qsizetype& pos, QString& s)
{
    quint16 n;
    // The texts are names and paths: a longer length is damage, whatever bytes follow.
    constexpr quint16 kMaxText = 8192;
    // On failure the position may already stand behind the length, which is why
    // viewSettingsFromBytes works on a copy of it.
    if (!getLE(d, pos, n) || n > kMaxText || pos + n > d.size())
        return false;
    s = fromGB(d.constData() + pos, n);
    pos += n;
    return true;
}
}  // namespace

QByteArray viewSettingsToBytes(const ViewSettings& v)
{
    // The order and widths here are the format, with no tag or version in it, so a change has to
    // be made in viewSettingsFromBytes too. With its five texts empty a record takes 70 bytes: 60
    // for the numbers and 10 for the lengths.
    QByteArray o;
    putStr(o, v.name);
    putLE(o, v.useWallpaper);
    putLE(o, v.wallpaperId);
    putLE(o, v.backColor);
    putLE(o, v.reserved1);
    putLE(o, v.filterThreshold);
    putLE(o, v.reserved2);
    putLE(o, v.backAlpha);
    putLE(o, v.filterStartColor);
    putLE(o, v.filterEndColor);
    putLE(o, v.filterDirection);
    putStr(o, v.backFile);
    putLE(o, v.backMode);
    putStr(o, v.userBackFolder);
    putStr(o, v.bookModelFile);
    putLE(o, v.canvasBackFlag);
    putLE(o, v.borderColor);
    putLE(o, v.borderWidth);
    putLE(o, v.borderTile);
    putStr(o, v.reservedText);
    return o;
}

bool viewSettingsFromBytes(const QByteArray& d, qsizetype& pos, ViewSettings& out)
{
    ViewSettings v;
    qsizetype p = pos;
    // The && chain reads strictly from left to right and stops at the first failure, so later
    // fields are never taken from a wrong position.
    const bool ok = getStr(d, p, v.name) && getLE(d, p, v.useWallpaper) && getLE(d, p, v.wallpaperId) &&
                    getLE(d, p, v.backColor) && getLE(d, p, v.reserved1) && getLE(d, p, v.filterThreshold) &&
                    getLE(d, p, v.reserved2) && getLE(d, p, v.backAlpha) && getLE(d, p, v.filterStartColor) &&
                    getLE(d, p, v.filterEndColor) && getLE(d, p, v.filterDirection) && getStr(d, p, v.backFile) &&
                    getLE(d, p, v.backMode) && getStr(d, p, v.userBackFolder) && getStr(d, p, v.bookModelFile) &&
                    getLE(d, p, v.canvasBackFlag) && getLE(d, p, v.borderColor) && getLE(d, p, v.borderWidth) &&
                    getLE(d, p, v.borderTile) && getStr(d, p, v.reservedText);
    if (!ok)
        return false;
    // Record and position are handed over together; after a failure the caller still has both as
    // they were.
    out = v;
    pos = p;
    return true;
}

}  // namespace coffrel
