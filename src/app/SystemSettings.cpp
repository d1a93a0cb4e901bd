/*
 * Moves the program's settings between the settings file and process-wide values, through key
 * routines that act on one current settings object and one current section. Each of the four load
 * and save routines first opens an OnIni scope, which selects both. They are not mirror pairs:
 * "regShellEx" is read by loadAllSettings but written by saveSystemSettings, and "picBorderMColor"
 * the other way round. loadSystemSettings has to follow loadAllSettings, and saveSystemSettings
 * has to precede saveAllSettings, because three colours are matched with view-settings records
 * that loadAllSettings reads and saveAllSettings writes.
 */
#include "app/SystemSettings.h"

#include <cmath>

#include "app/AppValues.h"
#include "common/FileKindLists.h"
#include "common/cInifile.h"
#include "library/CompressTypes.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"

namespace {
// Indexed by LayoutFile, so the entries must stand in the enum's order; one left out shifts the
// later keys and leaves a null pointer at the end.
const char* const kLayoutKeys[int(LayoutFile::count)] = {
    "treePathPicConfigFile ",       "zipPathPicConfigFile ",          "treePathFullPicConfigFile  ",
    "mainBookLibPicConfigFile  ",   "mainBookLibFullPicConfigFile  ", "ImageBookTextPicConfigFile  ",
    "textBookStylePicConfigFile  ", "pictureBookStylePicConfigFile  ", "multiPicConfigFile  ",
    "openGLConfigFile  "};

const QString kDownloadSection = QStringLiteral("图片下载目录");

QString sys()
{
    return QString::fromUtf8(coffrel::systemSection);
}

// The shared key routines work on the given settings object for one scope, in one batch.
class OnIni {
public:
    // The destructor does not bring back the earlier section, so a routine that switches sections
    // sets sys() again itself.
    explicit OnIni(cInifile& ini) : m_keep(coffrel::iniForShare()), m_batch(&ini)
    {
        coffrel::setIniForShare(&ini);
        setCurrentIniSection(sys());
    }
    // The program's own object is handed back as nullptr, so that no pointer to it is left here
    // when shutDown() destroys it. The batch ends after this body, with the members.
    ~OnIni() { coffrel::setIniForShare(m_keep == coffrel::settings() ? nullptr : m_keep); }
    OnIni(const OnIni&) = delete;
    OnIni& operator=(const OnIni&) = delete;

private:
    cInifile* m_keep;
    coffrel::IniBatch m_batch;
};

// Fifteen significant digits keep decimals short: 0.1 is written "0.1", where 17 digits would give
// "0.10000000000000001".
QString number(double v)
{
    return QString::number(v, 'g', 15);
}

// Three colour settings share their key with a view-settings record's back colour ("菜单" + "背景颜色" is
// "菜单背景颜色"): one value each. The load leaves both equal; at the save the one that was changed since
// wins, so that neither the settings nor the background of the part lose the user's choice.
struct SharedColourKey {
    int record;
    qint32* colour;
    qint32 loaded = 0;
};
SharedColourKey g_shared[] = {{9, &menuBackColor}, {10, &toolbarBackColor}, {15, &statusBarBackColor}};

void afterLoadShareColours()
{
    for (SharedColourKey& k : g_shared) {
        viewSettings[size_t(k.record)].backColor = *k.colour;
        k.loaded = *k.colour;
    }
}

// With 5 loaded, a setting still at 5 beside a record changed to 7 becomes 7; a setting changed to
// 6 puts 6 into the record, even if the record changed too.
void beforeSaveShareColours()
{
    for (SharedColourKey& k : g_shared) {
        qint32& back = viewSettings[size_t(k.record)].backColor;
        if (*k.colour != k.loaded)
            back = *k.colour;
        else
            *k.colour = back;
    }
}
}  // namespace

SystemSettings& systemSettings()
{
    static SystemSettings s;
    return s;
}

namespace coffrel {

QString layoutFileKey(LayoutFile f)
{
    const int i = int(f);
    return i >= 0 && i < int(LayoutFile::count) ? QString::fromUtf8(kLayoutKeys[i]) : QString();
}

const std::vector<FontSection>& fontSections()
{
    SystemSettings& s = systemSettings();
    // Built once and kept: the pointers stay valid because resetSystemSettings() assigns into the
    // same object instead of replacing it.
    static const std::vector<FontSection> sections = {
        {"私密库框字体", &s.libraryTreeFont}, {"目录框字体", &s.folderTreeFont},
        {"文件框字体", &s.fileListFont},      {"列表框字体", &s.listBoxFont},
        {"文本框字体", &textFont},            {"全屏文本字体", &s.fullScreenTextFont},
        {"查找框字体", &s.searchListFont},    {"状态栏字体", &s.statusBarFont},
        {"菜单字体", &s.menuFont},            {"信息条字体", &s.infoBarFont},
    };
    return sections;
}

void resetSystemSettings()
{
    systemSettings() = SystemSettings();
    // The struct's own default for the address is empty, so it is filled in after the assignment.
    systemSettings().ereaderAddress = QString::fromLatin1(defaultEreaderAddress);
    resetSharedDisplaySettings();
}

}  // namespace coffrel

namespace Modini {

void loadAllSettings(cInifile& ini)
{
    OnIni on(ini);
    SystemSettings& s = systemSettings();
    s.ereaderAddress = QString::fromLatin1(coffrel::defaultEreaderAddress);
    const QString ip = getIniValue(QStringLiteral("BambookIP"));
    if (!ip.isEmpty())
        s.ereaderAddress = ip;
    const QString site = getIniValue(QStringLiteral("productSiteUrl")).trimmed();
    if (!site.isEmpty())
        productSiteUrl = site;
    coffrel::loadFileKindSettings(ini);
    coffrel::loadViewSettings(ini, true);
    const QString reg = getIniValue(QStringLiteral("regShellEx"));
    if (!reg.isEmpty()) {
        const double d = std::nearbyint(coffrel::leadingNumber(reg));
        // Checked before the cast, since converting a double outside the qint16 range is
        // undefined. "40000" leaves the earlier value in place.
        if (d >= -32768 && d <= 32767)
            s.regShellEx = qint16(d);
    }
    loadCompressTypes(ini);
    setCurrentIniSection(kDownloadSection);
    qint32 count = 0;
    getIniVar(QStringLiteral("计数"), count);
    // A count of -5 becomes 0 and 5000 becomes 1000, which bounds the loop below.
    count = std::clamp(count, 0, coffrel::maxDownloadFolders);
    s.pictureDownloadFolders = QStringList();
    for (qint32 n = 1; n <= count; ++n) {
        // A fresh string in each round: a missing entry is appended empty and does not repeat the
        // one before it.
        QString item;
        getIniVar(QStringLiteral("下载项目") + QString::number(n), item);
        s.pictureDownloadFolders.append(item);
    }
    setCurrentIniSection(sys());
}

void saveAllSettings(cInifile& ini)
{
    OnIni on(ini);
    const SystemSettings& s = systemSettings();
    saveCompressTypes(ini);
    setCurrentIniSection(sys());
    // Kinds count from 1; slot 0 of both arrays is not written.
    for (int k = 1; k <= coffrel::fileKindCount; ++k)
        putIniValue(coffrel::fileKindKeys()[size_t(k)], coffrel::fileKindLists()[size_t(k)]);
    putIniVar(QStringLiteral("picBorderMColor"), qint64(s.picBorderMColor));
    coffrel::saveViewSettings(ini);
    setCurrentIniSection(kDownloadSection);
    // The load stops at this count, so entries with higher numbers from an earlier, longer list
    // are ignored.
    putIniVar(QStringLiteral("计数"), qint64(s.pictureDownloadFolders.size()));
    for (qsizetype n = 0; n < s.pictureDownloadFolders.size(); ++n)
        putIniValue(QStringLiteral("下载项目") + QString::number(n + 1), s.pictureDownloadFolders[n]);
    setCurrentIniSection(sys());
}

}  // namespace Modini

namespace Modtree3 {

void loadSystemSettings(cInifile& ini)
{
    OnIni on(ini);
    SystemSettings& s = systemSettings();
    for (int i = 0; i < int(LayoutFile::count); ++i)
        getIniVar(QString::fromUtf8(kLayoutKeys[i]), s.layoutFiles[i]);
    getIniVar(QStringLiteral("showPopupSrf  "), s.showPopupSrf);
    // Read as 32 bits so that the range test sees the real number: 300 gives 240, where a quint8
    // would have wrapped it to 44.
    qint32 border = s.picBorderMColor;
    getIniVar(QStringLiteral("picBorderMColor"), border);
    s.picBorderMColor = border >= 200 && border <= 255 ? quint8(border) : 240;
    // A speed is its leading number ("2s" is 2 seconds); nothing above 0 gives the 3 seconds of a fresh start.
    const double speed = coffrel::leadingNumber(getIniValue(QStringLiteral("filmShowSpeed")));
    s.filmShowSpeed = speed > 0 ? std::min(speed, coffrel::maxFilmShowSpeed) : 3;
    getIniVar(QStringLiteral("缩略图宽度"), s.thumbnailWidth);
    // Out of range means the default, not the nearest limit: 250 gives 60, not 200.
    if (s.thumbnailWidth < 10 || s.thumbnailWidth > 200)
        s.thumbnailWidth = 60;
    const QString bar = getIniValue(QStringLiteral("工具条显示")).trimmed();
    s.toolbarShown = bar.isEmpty() || coffrel::leadingNumber(bar) != 0;
    // The colours, the Word zoom and the text pane's font have their one reader with the shared settings.
    coffrel::loadSharedDisplaySettings(ini);
    // Must come after the colours are read, as it copies them over the back colours loaded with
    // the view-settings records.
    afterLoadShareColours();
    for (const coffrel::FontSection& f : coffrel::fontSections())
        if (f.font != &textFont)
            loadFontRec(*f.font, QString::fromUtf8(f.section));
}

void saveSystemSettings(cInifile& ini)
{
    OnIni on(ini);
    const SystemSettings& s = systemSettings();
    for (int i = 0; i < int(LayoutFile::count); ++i)
        putIniValue(QString::fromUtf8(kLayoutKeys[i]), s.layoutFiles[i]);
    putIniVar(QStringLiteral("showPopupSrf  "), qint64(s.showPopupSrf));
    putIniValue(QStringLiteral("filmShowSpeed"), number(s.filmShowSpeed));
    putIniVar(QStringLiteral("regShellEx"), qint64(s.regShellEx));
    putIniValue(QStringLiteral("工具条显示"), s.toolbarShown ? QStringLiteral("1") : QStringLiteral("0"));
    putIniVar(QStringLiteral("缩略图宽度"), qint64(s.thumbnailWidth));
    // Settles the three colours before either side is written: the settings just below, the
    // records later in saveAllSettings.
    beforeSaveShareColours();
    coffrel::saveSharedDisplaySettings(ini);
    // Only sections named here are saved, so a font added to fontSections() needs its name in this
    // list too.
    static const char* const saveOrder[] = {"私密库框字体", "目录框字体",   "文件框字体", "列表框字体", "查找框字体",
                                            "文本框字体",   "全屏文本字体", "状态栏字体", "菜单字体",   "信息条字体"};
    for (const char* name : saveOrder)
        for (const coffrel::FontSection& f : coffrel::fontSections())
            if (qstrcmp(f.section, name) == 0 && f.font != &textFont)
                saveFontRec(*f.font, QString::fromUtf8(f.section));
    setCurrentIniSection(sys());
}

}  // namespace Modtree3
