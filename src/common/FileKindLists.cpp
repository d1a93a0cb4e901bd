/*
 * Keeps one changeable table of file extensions by kind, filled from built-in defaults and then
 * overridden from the settings file. The table is made on the first call and handed out by
 * reference, so a reset or a load changes what later readers of it see. Loading leaves a kind with
 * no stored value as it was, so a reset must come first where such a kind should fall back to its
 * default.
 */
#include "common/FileKindLists.h"

#include "common/cInifile.h"

namespace coffrel {

namespace {
const char* const kDefaults[fileKindCount + 1] = {
    "",
    "txt;vbp;bas;frm;cls;c;cpp;h;dsr;ini;rc;bat",
    "jpg;ico;bmp;pcx;gif;png;tif;pcx;jpng;jpeg",
    "doc;xls;ppt;pps;rtf;docx",
    // The original player's kinds, then the common kinds of Linux sound and films that the multimedia back end
    // (Qt's FFmpeg one) plays. Not "ogv": Ogg films stop that back end (the viewer host hands them to the
    // desktop's program, under any name).
    "avi;wav;mid;wma;mpg;mpeg;mp3;mp4;wmv;wm;wmv;wax;wmx;wxv;asf;midi;aiff;au;"
    "ogg;oga;opus;flac;webm;mkv;m4a;aac",
    "swf",
    "rm;wav;mid;mp3;mp4;m3u;cda;mpa;mpv;avi;m4e;m4v;mov;ssm;mpga;pls;xpl;au;3gp;divx;flv",
    "pdf",
    "htm;html;asp;aspx;mht",
    "url;lnk;link",
};
}  // namespace

std::array<QString, fileKindCount + 1>& fileKindLists()
{
    static std::array<QString, fileKindCount + 1> lists = [] {
        std::array<QString, fileKindCount + 1> a;
        for (int k = 1; k <= fileKindCount; ++k)
            a[k] = QString::fromLatin1(kDefaults[k]);
        return a;
    }();
    return lists;
}

const std::array<QString, fileKindCount + 1>& fileKindKeys()
{
    static const std::array<QString, fileKindCount + 1> keys = {
        QString(),
        QStringLiteral("定义文本类型"),
        QStringLiteral("定义图片类型"),
        QStringLiteral("定义office类型"),
        QStringLiteral("定义wmp类型"),
        QStringLiteral("定义Flash类型"),
        QStringLiteral("定义realPlayer类型"),
        QStringLiteral("定义pdf类型"),
        QStringLiteral("定义网页类型"),
        QStringLiteral("定义链接类型"),
    };
    return keys;
}

QString defaultFileKindList(int kind)
{
    // The number is used as an index into kDefaults, so it is checked at both ends first.
    if (kind < 1 || kind > fileKindCount)
        return {};
    return QString::fromLatin1(kDefaults[kind]);
}

void resetFileKindLists()
{
    auto& lists = fileKindLists();
    for (int k = 1; k <= fileKindCount; ++k)
        lists[k] = defaultFileKindList(k);
}

QString normalizeTypeList(const QString& list)
{
    // The order matters: separators are unified before doubled ones are collapsed. "*.TXT, *.Bas"
    // becomes "txt, bas", then "txt,;bas", then "txt;;bas" and at last "txt;bas". The second ";;"
    // pass is for longer runs: four separators become two, then one.
    QString s = list.trimmed().toLower();
    s.remove(QLatin1Char('*'));
    s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(' '), QLatin1Char(';'));
    s.replace(QLatin1Char(','), QLatin1Char(';'));
    s.replace(QLatin1String(";;"), QLatin1String(";"));
    s.replace(QLatin1String(";;"), QLatin1String(";"));
    return s;
}

void loadFileKindSettings(cInifile& ini)
{
    auto& lists = fileKindLists();
    const auto& keys = fileKindKeys();
    for (int k = 1; k <= fileKindCount; ++k) {
        const QString v = ini.read(QStringLiteral("系统设置"), keys[k]);
        if (!v.isEmpty())
            lists[k] = normalizeTypeList(v);
    }
}

}  // namespace coffrel
