#pragma once
// Where the shared windows get skin pictures from. The skin library is opened at start-up; until a
// source is installed every window paints its plain look.
#include <QImage>
#include <functional>

namespace coffrel {
// The skin picture `id` (0: a random one); a null image when there is none.
using SkinPictureFn = std::function<QImage(int id)>;
void setSkinPictureSource(SkinPictureFn fn);
QImage skinPicture(int id);
}  // namespace coffrel
