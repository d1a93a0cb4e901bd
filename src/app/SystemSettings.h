#pragma once
// The program's settings that live in section "系统设置" and its neighbours of the settings file "Coffrel.ini":
// the layout files of the picture windows, the display options, the ten fonts, the file kinds, the compression
// per file type and the picture download folders. They are read once at start-up into process-wide values
// and written back once, when the main window closes.
//
// Four routines do it: Modini::loadAllSettings and Modtree3::loadSystemSettings at start-up, and at the main
// window's close Modtree3::saveSystemSettings followed by Modini::saveAllSettings. Every read follows one of
// three rules: a typed read (the whole text converted, else the value is kept), the leading number, or the
// trimmed text; no read or write reports a failure.
#include <QString>
#include <QStringList>
#include <vector>

#include "ui/FontRecord.h"

class cInifile;

// The picture layout files of the windows (paths; empty until a window stores one).
enum class LayoutFile {
    treePath,            // "treePathPicConfigFile ": the folder reading window
    zipPath,             // "zipPathPicConfigFile ": the archive reading window
    treePathFull,        // "treePathFullPicConfigFile  ": the full-window folder picture browser
    mainBookLib,         // "mainBookLibPicConfigFile  ": the main window's picture pane
    mainBookLibFull,     // "mainBookLibFullPicConfigFile  ": the full-window library picture browser
    imageBookText,       // "ImageBookTextPicConfigFile  ": the text-on-picture window
    textBookStyle,       // "textBookStylePicConfigFile  ": the text book window
    pictureBookStyle,    // "pictureBookStylePicConfigFile  ": the picture book window
    multiPic,            // "multiPicConfigFile  ": the multi-picture window
    openGL,              // "openGLConfigFile  ": the OpenGL window
    count
};

struct SystemSettings {
    QString layoutFiles[int(LayoutFile::count)];
    qint16 showPopupSrf = 0;      // "showPopupSrf  ": 1 lets the picture windows pop up tip texts
    quint8 picBorderMColor = 240; // "picBorderMColor": below 200 becomes 240
    double filmShowSpeed = 3;     // "filmShowSpeed": seconds of motion per picture in the slide shows
    qint32 thumbnailWidth = 60;   // "缩略图宽度": 10 to 200
    bool toolbarShown = true;     // "工具条显示"
    qint16 regShellEx = 0;        // "regShellEx": 1 once the file type is registered
    QString ereaderAddress;       // "BambookIP": the e-reader device's address
    // The fonts; the text pane's font is the shared textFont.
    FontRecord libraryTreeFont;    // "私密库框字体"
    FontRecord folderTreeFont;     // "目录框字体"
    FontRecord fileListFont;       // "文件框字体"
    FontRecord listBoxFont;        // "列表框字体": the library list window's entry list
    FontRecord fullScreenTextFont; // "全屏文本字体"
    FontRecord searchListFont;     // "查找框字体"
    FontRecord statusBarFont;      // "状态栏字体"
    FontRecord menuFont;           // "菜单字体"
    FontRecord infoBarFont;        // "信息条字体"
    QStringList pictureDownloadFolders;  // section "图片下载目录"
    // "currWorkPath": the folder the file dialogs of every window start in; the main window writes it, never
    // reads it back.
    QString currWorkPath;

    QString& layoutFile(LayoutFile f) { return layoutFiles[int(f)]; }
    const QString& layoutFile(LayoutFile f) const { return layoutFiles[int(f)]; }
};

// The process-wide settings.
SystemSettings& systemSettings();

namespace coffrel {
inline constexpr const char* defaultEreaderAddress = "192.168.1.1";
// Most picture download folders kept: a damaged count cannot ask for more.
inline constexpr int maxDownloadFolders = 1000;
// Longest slide-show step in seconds.
inline constexpr double maxFilmShowSpeed = 3600;

// The settings keys of the layout files, by LayoutFile (several end in blanks, which are part of the key).
QString layoutFileKey(LayoutFile f);
// The ten font sections with their records, in the order the start-up loads them.
struct FontSection {
    const char* section;
    FontRecord* font;
};
const std::vector<FontSection>& fontSections();
// The settings back to the values the program starts with (tests; the start-up begins from them).
void resetSystemSettings();
}  // namespace coffrel

namespace Modini {
// The file-kind lists, the view-settings records, "regShellEx", "BambookIP", the compression per file type
// and the picture download folders.
void loadAllSettings(cInifile& ini);
void saveAllSettings(cInifile& ini);
}  // namespace Modini

namespace Modtree3 {
// The display keys of "系统设置" (layout files, popup tips, slide-show speed, colours, thumbnail width,
// toolbar) and the ten fonts.
void loadSystemSettings(cInifile& ini);
void saveSystemSettings(cInifile& ini);
}  // namespace Modtree3
