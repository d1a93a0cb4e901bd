#pragma once
// The program's own built-in pictures, drawn here: the textures 1501-1559, the back picture 201, the notice
// badges 220 and 221, the info bar's logo 223 and the toolbar pictures 401-425 (not 420), drawn when first
// asked for (ui/SkinLibrary.h).
#include <QImage>

namespace coffrel {
// The picture drawn for `id`; null for other numbers.
QImage drawBuiltinPicture(qint32 id);
// True when the picture of `id` has text in it: its pixels then depend on the fonts.
bool builtinPictureHasText(qint32 id);
}  // namespace coffrel
