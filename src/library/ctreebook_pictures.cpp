// Picture display of entries: into a picture box, into a bitmap, or as a picture object. The pictures are made
// by the drawing layer's routines, reached through the library hooks that start-up installs.
#include <cmath>
#include <exception>

#include "common/Fail.h"
#include "library/LibraryHooks.h"
#include "library/ctreebook_steps.h"

using namespace coffrel::library;

namespace {
// The picture routines decode bytes from the library with Qt's image readers: what goes wrong inside them (no
// memory for a huge picture) fails this one picture, logged, never the program.
template <typename Call>
auto guardedPicture(const char* op, Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception& e) {
        coffrel::logFailure(QString::fromLatin1(op), QString::fromLocal8Bit(e.what()));
    }
    return {};
}
}  // namespace

bool ctreebook::showpic(qint32 id, coffrel::PictureBox& Picture1, qint32 BKColor, qint16 strechflag)
{
    if (!m_tables.isOpen() || closed(id, QStringLiteral("showpic")))
        return false;
    QByteArray bytes;
    if (!Steps(*this).readEntryBytes(id, bytes))
        return false;
    const int boxW = int(std::nearbyint(Picture1.scaleWidth()));
    const int boxH = int(std::nearbyint(Picture1.scaleHeight()));
    int w = -1, h = -1;
    bool keep = false;
    switch (strechflag) {
        case 1:
            w = boxW, h = boxH, keep = true;
            break;
        case 2:
            w = boxW, h = boxH, keep = false;
            break;
        case 3:
            keep = false;
            break;
        case 4:
            keep = true;
            break;
        default:
            return true;  // nothing drawn for another mode
    }
    const auto& make = coffrel::libraryHooks().fittedPicture;
    Picture1.setPicture(make ? guardedPicture("showpic", [&] { return make(bytes, w, h, BKColor, keep); }) : QImage());
    return true;
}

bool ctreebook::hDCShowPic(qint32 id, QImage& hdc, qint32 BKColor, bool RetainRatio, qint32& w, qint32& h)
{
    if (!m_tables.isOpen())
        return false;
    QByteArray bytes;
    getNR(id, bytes);
    const auto& draw = coffrel::libraryHooks().drawIntoBitmap;
    if (bytes.isEmpty() || !draw)
        return false;
    int ww = w, hh = h;
    const bool ok = guardedPicture("hDCShowPic", [&] { return draw(hdc, bytes, ww, hh, BKColor, RetainRatio); });
    w = ww;
    h = hh;
    return ok;
}

QImage ctreebook::loadImg(qint32 id)
{
    if (!m_tables.isOpen())
        return {};
    QByteArray bytes;
    getNR(id, bytes);
    const auto& load = coffrel::libraryHooks().loadImage;
    if (bytes.isEmpty() || !load)
        return {};
    return guardedPicture("loadImg", [&] { return load(bytes); });
}
