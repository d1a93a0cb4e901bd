#pragma once
// Process-wide values the start-up sets before any window exists and every later subsystem reads.
#include <QString>

extern QString uiFontName;      // the interface font, "微软雅黑"
extern QString manualFileName;  // the user manual in the program folder, "Coffrel使用手册.doc"
extern QString productSiteUrl;  // the product web page (setting "productSiteUrl" of "系统设置")
// Settings the start-up gives their first values and the main window's settings load then replaces.
extern qint16 annotationMode;  // "注解方式": 0 none, 1 simple (a tooltip), 2 detailed (a frame at the point)
extern qint32 wSleep;          // "wSleep": auto-scroll pause of the classic text reader
extern float wScaleRate;       // "wScaleRate": kept in the settings file
// A text window's back picture comes from a library (set by the text-background helpers).
extern bool textBackPictureFromLibrary;

namespace coffrel {
// The product web page used while the settings name none.
inline constexpr const char* defaultProductSiteUrl = "https://coffrel.example/";
}  // namespace coffrel
