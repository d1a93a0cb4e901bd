#include "ui/widgets/SkinPictureSource.h"

namespace coffrel {
namespace {
SkinPictureFn& source()
{
    static SkinPictureFn f;
    return f;
}
}  // namespace

void setSkinPictureSource(SkinPictureFn fn)
{
    source() = std::move(fn);
}

QImage skinPicture(int id)
{
    try {
        return source() ? source()(id) : QImage();
    } catch (...) {
        return {};
    }
}
}  // namespace coffrel
