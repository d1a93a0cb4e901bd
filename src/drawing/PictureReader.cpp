/*
 * Gives Qt the surface limit in megabytes: pixels times four bytes, shifted right by 20.
 */
#include "drawing/PictureReader.h"

#include <QImageReader>

#include "drawing/SurfaceLimit.h"

namespace coffrel {

void setPictureAllocationLimit()
{
    QImageReader::setAllocationLimit(int((kMaxSurfacePixels * 4) >> 20));
}

}  // namespace coffrel
