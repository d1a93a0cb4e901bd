#pragma once
// Process-wide defaults every window reads, set up once at start-up by initPublicData, and the small shared
// helpers around them: random numbers (from coffrel::appRandom), waiting while events run, starting a file's
// program.
#include <QDateTime>
#include <QFont>
#include <QString>
#include <optional>
#include <vector>

extern QDateTime startTime;
// File-dialog filter for book-library files (Qt form).
extern QString libraryFileFilter;
// Skin picture id of the brush painted behind resized pictures; -1 means a plain back colour.
extern qint32 pictureBackWallpaperId;
// Zoom percentage of Word documents shown in a viewer.
extern qint16 wordViewPercentage;

// Builds the defaults: start time, window memory, filters, the view-settings table. Runs once at start-up.
void initPublicData();
// Whole seconds since startTime.
qint32 secondsSinceStart();
// A font with the name, size (points), bold and italic; underline and strikethrough off.
QFont newFont(const QString& name, double size, bool bold, bool italic);
// A random 24-bit colour, red in the low byte.
qint32 randomColor();

// Lets pending events run until `seconds` have passed. Callers must tolerate re-entry.
void waitSeconds(qint32 seconds);

// Random value low..high (the ends come up less and more often, as the classic rounding gives).
qint32 randomInRange(qint32 low, qint32 high);
// Random value 0..n.
qint32 randomUpTo(qint32 n);
// Next (1), previous (-1) or random index in low..high, wrapping round; stored back and returned.
qint32 stepIndex(qint16 direction, qint32& index, qint32 low, qint32 high);

// The node key of library trees: the decimal id followed by "id".
QString idKey(qint32 id);
qint16 hiWord(qint32 value);
qint16 loWord(qint32 value);

// The file when it exists, else the program folder's file of the same name, else empty.
QString findFileInAppPath(const QString& fileName);

// Whether a file may be handed to the desktop to open: programs, scripts and launchers never are.
bool isRunnableFile(const QString& fileName);
// Opens the file in the desktop's program for it (xdg-open, argument list); returns the process id or 0.
// Executables and launchers are refused.
qint64 startFileApp(const QString& fileName);

namespace coffrel {
// The program that opens files on the desktop (default "xdg-open"); tests may point it elsewhere.
void setDesktopOpener(const QString& program);
}  // namespace coffrel

#include "ui/FontRecord.h"
class cInifile;

// Colour settings of section "系统设置" (24-bit, red in the low byte). A missing key keeps the colour the
// program starts with: the designed colour of the pane (white for the trees, lists and text panes).
extern qint32 menuBackColor;            // "菜单背景颜色", 16777088 when empty
extern qint32 statusBarBackColor;       // "状态栏背景颜色", 15504317 when empty
extern qint32 toolbarBackColor;         // "工具条背景颜色", 15504317 when empty
extern qint32 textBackColor;            // "文本框背景颜色"
extern qint32 libraryTreeBackColor;     // "私密库框背景颜色"
extern qint32 folderTreeBackColor;      // "目录框背景颜色"
extern qint32 fileListBackColor;        // "文件框背景颜色"
extern qint32 searchListBackColor;      // "查找框背景颜色"
extern qint32 fullScreenTextBackColor;  // "全屏文本背景颜色": the classic full-window reader
extern qint32 pictureBoxBackColor;      // "图片框背景颜色": shown and edited in the settings dialog
extern qint32 bookmarkBackColor;        // "书签框背景颜色": kept in the settings file
extern qint32 scrollInfoBColor;         // "scrollInfoBColor": the main window's info bar
extern bool textWinBackPicStretch;      // "TextWinBackPicStretch": keep the aspect of large text back pictures
// The text pane's font (section "文本框字体"); its colour is the text colour.
extern FontRecord textFont;
// The last text searched for in a text pane.
extern QString lastSearchText;

namespace coffrel {
// A colour key of section "系统设置" and how it is read. With `whenEmpty` an empty (trimmed) text gives that
// colour and any other text its leading number; without it the text must be a number as a whole (an empty or
// other text keeps the colour).
struct ColourKey {
    const char* key;
    qint32* colour;
    std::optional<qint32> whenEmpty;
};
// Every colour key of "系统设置", in the order they are saved.
const std::vector<ColourKey>& systemColourKeys();
// The one reader of those keys.
void readColourKey(cInifile& ini, const ColourKey& key);
// The colours, the Word zoom, the stretch flag and the text font back to the values the program starts with.
void resetSharedDisplaySettings();

// Reads the colour settings above, "wordViewPercentage" and "TextWinBackPicStretch" from section "系统设置", and
// the text font.
void loadSharedDisplaySettings(cInifile& ini);
void saveSharedDisplaySettings(cInifile& ini);
}  // namespace coffrel
