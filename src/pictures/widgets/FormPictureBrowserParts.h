#pragma once
// What the picture browser's source files share (not for other code): the view-settings record the browsers keep
// their background, filter and reading mode in, and the menu keys written as UTF-8.
#include <QString>

#include "ui/ViewSettings.h"

namespace coffrel::pictures::browserwindow {

inline constexpr qint32 viewRecord = 17;  // "全屏幕图片窗口"

inline QString key(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline ViewSettings& record()
{
    return viewSettings[viewRecord];
}

}  // namespace coffrel::pictures::browserwindow
