#pragma once
// Where the shared windows get skin pictures from: UiHooks::skinPicture, installed at start-up. Until it is
// installed every window paints its plain look.
#include <QImage>

namespace coffrel {
// The skin picture `id` (0: a random one); a null image when there is none.
QImage skinPicture(int id);
}  // namespace coffrel
