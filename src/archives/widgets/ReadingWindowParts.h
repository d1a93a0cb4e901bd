#pragma once
// What the reading window's source files share (not for other code): the names of its menu sets, the view
// record of its text pane and the composition of the picture shown.
#include <QString>

#include "workspace/PictureMenus.h"

class CMediaShow;
class cImageResizer;

namespace coffrel::archives {

inline constexpr int kTextRecord = 1;  // "文本浏览窗口"
inline const QString pictureSet = QString::fromUtf8(Modmenus::pictureMenuName);
inline const QString textSet = QStringLiteral("rt1popmenu");

// The composition drawing the picture the viewer host shows (nullptr: none).
cImageResizer* engineOf(CMediaShow* m);

}  // namespace coffrel::archives
