#pragma once
// The picture reader (common/PictureReader.h) within the drawing's surface limit: Qt's image readers take a
// picture as large as a surface may be.
#include "common/PictureReader.h"

namespace coffrel {

// The program's own limit on a decoded picture, given to Qt's image readers (whose own default, 128 MB, refuses
// a 49-megapixel scan that the program takes): kMaxSurfacePixels of four bytes. Called once at start-up.
void setPictureAllocationLimit();

}  // namespace coffrel
