#pragma once
// The program's own built-in pictures, drawn here: the textures 1501-1559, the back picture 201, the notice
// badges 220 and 221, the info bar's logo 223 and the toolbar pictures 401-425 (not 420). The build renders
// those the start-up shows ahead (PrerenderedPictures.h); any change to this drawing makes those files stale.
#include <QImage>
#include <QList>

namespace coffrel {
// The picture drawn for `id`; null for other numbers.
QImage drawBuiltinPicture(qint32 id);
// True when the picture of `id` has text in it: its pixels then depend on the fonts.
bool builtinPictureHasText(qint32 id);
// The pictures the start-up shows (the splash's badges, the main window's back picture, logo and toolbar).
QList<qint32> startupBuiltinIds();
}  // namespace coffrel
