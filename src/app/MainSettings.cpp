/*
 * Moves the main window's settings and each library's reading position between an ini file and
 * memory. loadMainWindowKeys fills the given structure and also shared values such as the tree
 * colours, wSleep, wScaleRate and annotationMode; saveMainWindowKeys writes from those same
 * places, so saving before loading would store whatever they hold at that moment. Reading
 * positions have one section per library, named by its full path, with a section named by the bare
 * file name as a fallback for reading.
 */
#include "app/MainSettings.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/StoredPath.h"
#include "common/cInifile.h"
#include "library/TreeColors.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"

namespace coffrel {
namespace {
QString sys()
{
    return QString::fromUtf8(systemSection);
}

// False means the key is blank and `out` is untouched. Halves round to the even neighbour in the
// default rounding mode: 2.5 gives 2, 3.5 gives 4.
bool readLeading(cInifile& ini, const char* key, double& out)
{
    const QString v = ini.read(sys(), QString::fromUtf8(key));
    if (v.trimmed().isEmpty())
        return false;
    out = std::nearbyint(leadingNumber(v));
    return true;
}

void leadingColour(cInifile& ini, const char* key, qint32& colour)
{
    double d;
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined in C++. A value outside it keeps the present colour.
    if (readLeading(ini, key, d) && d >= -2147483648.0 && d <= 2147483647.0)
        colour = qint32(d);
}

// Leading number 0 gives the default; else the text converted as a whole (a text that is not a number keeps).
template <typename T>
void zeroDefaultNumber(cInifile& ini, const char* key, T& value, T whenZero)
{
    const QString v = ini.read(sys(), QString::fromUtf8(key));
    // For wSleep, "0" gives 6, while "12abc" has the leading number 12, passes this test and then
    // keeps the current value because the whole text is no number.
    if (leadingNumber(v) == 0) {
        value = whenZero;
        return;
    }
    if constexpr (std::is_floating_point_v<T>)
        value = T(cInifile::CSngDefault(v, float(value)));
    else
        value = T(cInifile::CLngDefault(v, qint32(value)));
}

QString number(double v)
{
    // Fifteen digits are more than a float needs to come back unchanged: a scale of 1.1f is
    // written as 1.10000002384186.
    return QString::number(v, 'g', 15);
}

QString cleanPath(const QString& file)
{
    const QString p = coffrel::storedPath(file.trimmed());
    // Cleaning makes different spellings of one file share a section: "/a/../b/x.cfk" becomes
    // "/b/x.cfk". An empty path stays empty, which the position functions take as no library.
    return p.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}
}  // namespace

void loadMainWindowKeys(cInifile& ini, MainWindowSettings& s)
{
    IniBatch batch(&ini);
    TreeColorSet& c = treeColors();
    leadingColour(ini, "clzlxCOLOR", c.top);
    leadingColour(ini, "cllxCOLOR", c.category);
    leadingColour(ini, "clnrCOLOR", c.entry);
    leadingColour(ini, "readedCOLOR", c.readed);
    c.selected = cInifile::CLngDefault(ini.read(sys(), QStringLiteral("selectedCOLOR")), c.selected);
    double d;
    // Zero, negative and too large values are ignored and the setting keeps what it had.
    if (readLeading(ini, "currIconType", d) && d > 0 && d <= 2147483647.0)
        s.currIconType = qint32(d);
    if (readLeading(ini, "currIconSize", d) && d > 0 && d <= 2147483647.0)
        s.currIconSize = qint32(d);
    zeroDefaultNumber(ini, "wSleep", wSleep, qint32(6));
    // The background file of the text view is stored again under this key of the main window; the text is
    // kept as stored (paths on this system tell letter cases apart).
    const QString backFile = ini.read(sys(), QStringLiteral("TextWinBackPicFile"), QStringLiteral("\x01"));
    // The "\x01" default marks a missing key, so a stored empty text still clears the file while a
    // missing key leaves it alone.
    if (backFile != QStringLiteral("\x01"))
        viewSettings[1].backFile = backFile;
    s.textWinBackPicShowTime = qint32(std::nearbyint(
        std::clamp(leadingNumber(ini.read(sys(), QStringLiteral("TextWinBackPicSHowTime"))), -2147483648.0,
                   2147483647.0)));
    s.explainPath = ini.read(sys(), QStringLiteral("explainPath"));
    if (s.explainPath.isEmpty())
        s.explainPath = appFolder + QStringLiteral("data");
    zeroDefaultNumber(ini, "wScaleRate", wScaleRate, 1.0f);
    s.currentLibrary = findFileInAppPath(ini.read(sys(), QStringLiteral("currDB")));
    const double mode = std::nearbyint(leadingNumber(ini.read(sys(), QStringLiteral("注解方式"))));
    // A number that does not fit 16 bits becomes 0 instead of wrapping round: 40000 gives 0.
    annotationMode = mode >= -32768 && mode <= 32767 ? qint16(mode) : 0;
    const double left = leadingNumber(ini.read(sys(), QStringLiteral("spliterLeft")));
    // Negative, infinite and non-numeric results all end as 0.
    s.spliterLeft = std::isfinite(left) && left > 0 ? left : 0;
    const double left2 = leadingNumber(ini.read(sys(), QStringLiteral("spliterLeft2")));
    s.spliterLeft2 = std::isfinite(left2) && left2 > 0 ? left2 : 0;
}

void saveMainWindowKeys(cInifile& ini, const MainWindowSettings& s, const QString& libraryFile)
{
    IniBatch batch(&ini);
    const TreeColorSet& c = treeColors();
    auto put = [&](const char* key, const QString& v) { ini.write(sys(), QString::fromUtf8(key), v); };
    put("clzlxCOLOR", QString::number(c.top));
    put("cllxCOLOR", QString::number(c.category));
    put("clnrCOLOR", QString::number(c.entry));
    put("readedCOLOR", QString::number(c.readed));
    put("selectedCOLOR", QString::number(c.selected));
    put("currIconType", QString::number(s.currIconType));
    put("currIconSize", QString::number(s.currIconSize));
    put("wScaleRate", number(wScaleRate));
    put("wSleep", QString::number(wSleep));
    put("注解方式", QString::number(annotationMode));
    put("explainPath", s.explainPath);
    put("TextWinBackPicFile", viewSettings[1].backFile);
    put("TextWinBackPicSHowTime", QString::number(s.textWinBackPicShowTime));
    // This key and currWorkPath are written here but not read by loadMainWindowKeys, which takes
    // the current library from currDB.
    put("myDBName", libraryFile);
    put("currWorkPath", systemSettings().currWorkPath);
    put("spliterLeft", number(s.spliterLeft));
    put("spliterLeft2", number(s.spliterLeft2));
    put("currDB", s.currentLibrary);
}

QString librarySection(const QString& libraryFile)
{
    return cleanPath(libraryFile);
}

// "/home/u/my.old.cfk" gives "my_old": folder and last suffix go, remaining dots become "_". A
// name whose only dot comes first keeps its text, so ".cfk" gives "_cfk".
QString legacyLibrarySection(const QString& libraryFile)
{
    QString name = cleanPath(libraryFile);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return name;
}

LibraryPosition readLibraryPosition(cInifile& ini, const QString& libraryFile)
{
    IniBatch batch(&ini);
    LibraryPosition p;
    const QString own = librarySection(libraryFile);
    if (own.isEmpty())
        return p;
    const QString missing = QStringLiteral("\x01");
    QString section = own;
    // The presence of currBookID alone picks the section, and both values then come from it, so a
    // node is never paired with a position from the other section.
    if (ini.read(own, QStringLiteral("currBookID"), missing) == missing) {
        section = legacyLibrarySection(libraryFile);
        if (section.isEmpty())
            return p;
    }
    p.currBookID = ini.read(section, QStringLiteral("currBookID"));
    p.bookPos = ini.read(section, QStringLiteral("bookPos"));
    return p;
}

void writeLibraryPosition(cInifile& ini, const QString& libraryFile, const QString& nodeKey, qint32 readPosition)
{
    // Writing goes to the full-path section only. Libraries with the same file name in different
    // folders may start from one shared fallback, but each has its own position once written.
    const QString section = librarySection(libraryFile);
    if (section.isEmpty())
        return;
    IniBatch batch(&ini);
    ini.write(section, QStringLiteral("currBookID"), nodeKey);
    ini.write(section, QStringLiteral("bookPos"), QString::number(readPosition));
}

}  // namespace coffrel
