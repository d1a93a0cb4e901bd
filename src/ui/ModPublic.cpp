/*
 * Holds the program-wide display values and the small helpers for time, random numbers, file
 * lookup and opening files. initPublicData sets the start values, including the time that
 * secondsSinceStart counts from. Loading and saving the colours both walk the one table in
 * systemColourKeys, which ties each settings key to the address of its variable. For the text font
 * they point the shared settings layer at the given object for a moment and then put it back.
 */
#include "ui/ModPublic.h"

#include "common/FileKindLists.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <limits>
#include <optional>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "common/StoredPath.h"
#include "library/OpenEntryRules.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"

QDateTime startTime;
QString libraryFileFilter;
qint32 pictureBackWallpaperId = -1;
qint16 wordViewPercentage = 120;

namespace coffrel {
namespace {
QString g_opener = QStringLiteral("xdg-open");
}  // namespace

void setDesktopOpener(const QString& program)
{
    // An empty name brings the default opener back.
    g_opener = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}
}  // namespace coffrel

// The colours and the text font are not set here; resetSharedDisplaySettings gives them their
// defaults.
void initPublicData()
{
    startTime = coffrel::appClock().now();
    clearWindowMemory();
    libraryFileFilter = QStringLiteral("书库文件(urk) (*.urk)");
    pictureBackWallpaperId = -1;
    // The program's generator seeds itself from the system on first use.
    (void)coffrel::appRandom();
    wordViewPercentage = 120;
    resetViewSettings();
    coffrel::resetFileKindLists();
}

qint32 secondsSinceStart()
{
    const qint64 s = startTime.secsTo(coffrel::appClock().now());
    // Clamped because the difference is 64-bit. It is negative when the system clock was set back,
    // and 0 while startTime is still invalid.
    return qint32(std::clamp<qint64>(s, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

QFont newFont(const QString& name, double size, bool bold, bool italic)
{
    QFont f(name);
    // Qt accepts only positive point sizes, so with 0 or less the font keeps its default size.
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

qint32 randomColor()
{
    coffrel::Random& rnd = coffrel::appRandom();
    // Drawn in three separate steps, so red, green and blue take the generator's numbers in a
    // fixed order.
    const double r1 = rnd.next(), r2 = rnd.next(), r3 = rnd.next();
    const auto c = [](double r) { return qint32(std::nearbyint(r * 255)); };
    // Packed with red in the low byte: parts 1, 2 and 3 give 1 + 512 + 196608 = 197121.
    return c(r1) + 256 * c(r2) + 65536 * c(r3);
}

// Events are handled while waiting, at least once even for 0 seconds, so handlers can run and
// change state before this returns.
void waitSeconds(qint32 seconds)
{
    QCoreApplication::processEvents();
    const coffrel::Clock& clock = coffrel::appClock();
    // The monotonic clock keeps the wait right when the system time is changed, and widening
    // before the multiplication avoids overflow.
    const qint64 until = clock.monotonicMs() + qint64(seconds) * 1000;
    while (clock.monotonicMs() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
}

qint32 randomInRange(qint32 low, qint32 high)
{
    const double r = coffrel::appRandom().next();
    // Computed in double, since high - low can exceed 32 bits. For 1 to 6 a draw of 0.95 gives
    // 6.7, rounds to 7 and is clamped to 6 below.
    const double v = std::nearbyint(r * (double(high) - double(low) + 1) + double(low));
    if (!std::isfinite(v))
        return qint32(std::nearbyint((double(low) + double(high)) / 2));
    // std::clamp needs its limits in order, so they are sorted in case the caller passes low above
    // high.
    const double lo = std::min<double>(low, high), hi = std::max<double>(low, high);
    return qint32(std::clamp(v, lo, hi));
}

// Both ends can come up: with n = 3 a draw of 0.1 gives 0 and one of 0.9 gives 3.
qint32 randomUpTo(qint32 n)
{
    return qint32(std::nearbyint(coffrel::appRandom().next() * n));
}

// 1 steps forward and -1 back, wrapping at the ends; any other direction picks at random and may
// return the same index. The end is tested before the step, so the addition cannot overflow.
qint32 stepIndex(qint16 direction, qint32& index, qint32 low, qint32 high)
{
    qint32 v;
    if (direction == 1)
        v = index >= high ? low : index + 1;
    else if (direction == -1)
        v = index <= low ? high : index - 1;
    else
        v = randomInRange(low, high);
    index = v;
    return v;
}

QString idKey(qint32 id)
{
    return QString::number(id) + QStringLiteral("id");
}
qint16 hiWord(qint32 value)
{
    // Shifted as unsigned so that no sign bits come in. For 0x0001FFFF the high word is 1 and the
    // low word is -1.
    return qint16(quint32(value) >> 16);
}
qint16 loWord(qint32 value)
{
    return qint16(quint32(value) & 0xFFFF);
}

QString findFileInAppPath(const QString& fileName)
{
    // A name the settings or a layout keep, written by the old system as well.
    const QString f = coffrel::storedPath(fileName.trimmed());
    if (f.isEmpty())
        return {};
    // Names are looked for as given first (the file system tells letter cases apart), then in lower case as
    // older settings files hold them.
    const QString lower = f.toLower();
    for (const QString& p : {f, lower})
        if (QFileInfo(p).isFile())
            return p;
    // The fallback drops the folders and tries the bare name in the program's folder. appFolder is
    // joined as it is, so it must end with a slash.
    const QString name = f.mid(f.lastIndexOf(QLatin1Char('/')) + 1);
    for (const QString& n : {name, name.toLower()})
        if (!n.isEmpty() && QFileInfo(appFolder + n).isFile())
            return appFolder + n;
    return {};
}

bool isRunnableFile(const QString& fileName)
{
    const QFileInfo fi(fileName);
    static const QStringList programs = {QStringLiteral("exe"),      QStringLiteral("com"),     QStringLiteral("bat"),
                                         QStringLiteral("cmd"),      QStringLiteral("desktop"), QStringLiteral("sh"),
                                         QStringLiteral("appimage"), QStringLiteral("run"),     QStringLiteral("bin"),
                                         QStringLiteral("scr"),      QStringLiteral("msi"),     QStringLiteral("jar")};
    // Every format the viewers refuse to hand on (library/OpenEntryRules.h) is refused here as well.
    const QString ext = fi.suffix();
    // The ending decides first, even for a file that does not exist; the execute permission is
    // asked only for other endings.
    if (programs.contains(ext.toLower()) || (!ext.isEmpty() && coffrel::isExecutableFormat(ext)))
        return true;
    return fi.isFile() && fi.isExecutable();
}

qint64 startFileApp(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).exists() || isRunnableFile(fileName))
        return 0;
    qint64 pid = 0;
    // The path is passed as one argument without a shell, so blanks in it need no quoting. The
    // process id is that of the opener, not of the program it starts.
    if (!QProcess::startDetached(coffrel::g_opener, {QFileInfo(fileName).absoluteFilePath()}, QString(), &pid))
        return 0;
    return pid;
}

// Read with red in the low byte, 16777088 (0xFFFF80) is the light cyan #80ffff, and 16777215 is
// white.
qint32 menuBackColor = 16777088;
qint32 statusBarBackColor = 15504317;
qint32 toolbarBackColor = 15504317;
qint32 textBackColor = 16777215;
qint32 libraryTreeBackColor = 16777215;
qint32 folderTreeBackColor = 16777215;
qint32 fileListBackColor = 16777215;
qint32 searchListBackColor = 16777215;
qint32 fullScreenTextBackColor = 16777215;
qint32 pictureBoxBackColor = 16777215;
qint32 bookmarkBackColor = 16777215;
qint32 scrollInfoBColor = 0xFFC0C0;
bool textWinBackPicStretch = false;
FontRecord textFont;
QString lastSearchText;

#include "common/cInifile.h"
#include "ui/ModPubShare2.h"

namespace coffrel {

// The table holds addresses of the variables above, so reading through it changes them directly.
// Its third field is the colour for an empty value; where it is absent, an empty value leaves the
// variable alone.
const std::vector<ColourKey>& systemColourKeys()
{
    static const std::vector<ColourKey> keys = {
        {"scrollInfoBColor", &scrollInfoBColor, std::nullopt},
        {"全屏文本背景颜色", &fullScreenTextBackColor, std::nullopt},
        {"文本框背景颜色", &textBackColor, std::nullopt},
        {"文件框背景颜色", &fileListBackColor, std::nullopt},
        {"私密库框背景颜色", &libraryTreeBackColor, std::nullopt},
        {"目录框背景颜色", &folderTreeBackColor, std::nullopt},
        {"查找框背景颜色", &searchListBackColor, std::nullopt},
        {"图片框背景颜色", &pictureBoxBackColor, std::nullopt},
        {"菜单背景颜色", &menuBackColor, 16777088},
        {"状态栏背景颜色", &statusBarBackColor, 15504317},
        {"工具条背景颜色", &toolbarBackColor, 15504317},
        {"书签框背景颜色", &bookmarkBackColor, std::nullopt},
    };
    return keys;
}

void readColourKey(cInifile& ini, const ColourKey& k)
{
    const QString v = ini.read(QString::fromUtf8(systemSection), QString::fromUtf8(k.key)).trimmed();
    if (v.isEmpty()) {
        if (k.whenEmpty)
            *k.colour = *k.whenEmpty;
        return;
    }
    // Keys with a default also convert differently: the present colour is handed over as the
    // fallback. The others take the leading number and ignore one outside 32 bits.
    if (!k.whenEmpty) {
        *k.colour = cInifile::CLngDefault(v, *k.colour);
        return;
    }
    const double d = std::nearbyint(leadingNumber(v));
    if (d >= double(std::numeric_limits<qint32>::min()) && d <= double(std::numeric_limits<qint32>::max()))
        *k.colour = qint32(d);
}

// Run this before loading to start from defaults, because most colour keys keep the present value
// when their setting is empty.
void resetSharedDisplaySettings()
{
    menuBackColor = 16777088;
    statusBarBackColor = toolbarBackColor = 15504317;
    for (qint32* c : {&textBackColor, &libraryTreeBackColor, &folderTreeBackColor, &fileListBackColor,
                      &searchListBackColor, &fullScreenTextBackColor, &pictureBoxBackColor, &bookmarkBackColor})
        *c = 16777215;
    scrollInfoBColor = 0xFFC0C0;
    textWinBackPicStretch = false;
    wordViewPercentage = 120;
    textFont = FontRecord();
}

void loadSharedDisplaySettings(cInifile& ini)
{
    // Lives to the end of the function, so all the reads below fall within one batch.
    IniBatch batch(&ini);
    for (const ColourKey& k : systemColourKeys())
        readColourKey(ini, k);
    const QString sec = QString::fromUtf8(systemSection);
    textWinBackPicStretch = leadingNumber(ini.read(sec, QStringLiteral("TextWinBackPicStretch"))) != 0;
    const double zoom = leadingNumber(ini.read(sec, QStringLiteral("wordViewPercentage")));
    // The range is tested before the conversion, so the value fits 16 bits; 49, or a missing key
    // read as 0, gives 120.
    wordViewPercentage = zoom >= 50 && zoom <= 32767 ? qint16(std::nearbyint(zoom)) : 120;
    cInifile* keep = iniForShare();
    setIniForShare(&ini);
    loadFontRec(textFont, QStringLiteral("文本框字体"));
    // loadFontRec has made the font's section current, so the system section is set here; the
    // section from before the call is not brought back.
    setCurrentIniSection(sec);
    // iniForShare does not tell whether its result was set or is the global fallback. When it
    // equals settings(), null is put back so the layer goes on following the global object.
    setIniForShare(keep == settings() ? nullptr : keep);
}

void saveSharedDisplaySettings(cInifile& ini)
{
    IniBatch batch(&ini);
    const QString sec = QString::fromUtf8(systemSection);
    // Every colour is written, including those still at their defaults, so a later load finds a
    // value for each key.
    for (const ColourKey& k : systemColourKeys())
        ini.write(sec, QString::fromUtf8(k.key), QString::number(*k.colour));
    ini.write(sec, QStringLiteral("TextWinBackPicStretch"),
              textWinBackPicStretch ? QStringLiteral("1") : QStringLiteral("0"));
    ini.write(sec, QStringLiteral("wordViewPercentage"), QString::number(wordViewPercentage));
    cInifile* keep = iniForShare();
    setIniForShare(&ini);
    saveFontRec(textFont, QStringLiteral("文本框字体"));
    setCurrentIniSection(sec);
    setIniForShare(keep == settings() ? nullptr : keep);
}
}  // namespace coffrel
