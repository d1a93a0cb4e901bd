// The pixel engine's surface copies, the folder trim and its border-fade members.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "common/clsFilePath.h"
#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/pixels/PatternOverlay.h"
#include "drawing/pixels/SurfaceProcessPixels.h"

namespace {
// An ARGB32 image surface with pixel data: the only kind the copies and fades work on.
bool holdsArgbPixels(const SurfacePtr& p)
{
    cairo_surface_t* s = coffrel::spx::rawOf(p);
    return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && cairo_image_surface_get_data(s);
}

// Rows [y0, y1) of an ARGB32 surface as a surface of their own over the same pixels (height y1 - y0). The
// surface is flushed first by the caller and marked dirty after.
SurfacePtr rowsOf(const SurfacePtr& p, int y0, int y1)
{
    cairo_surface_t* s = cairo_image_surface_create_for_data(p->data() + size_t(y0) * size_t(p->stride()),
                                                             CAIRO_FORMAT_ARGB32, p->width(), y1 - y0, p->stride());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_shared<cCairoSurface>(s);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Copies

SurfacePtr cSurfaceProcess::clone(const SurfacePtr& srcsrf)
{
    if (!holdsArgbPixels(srcsrf))
        return nullptr;
    return srcsrf->copy();
}

bool cSurfaceProcess::dupSrf(const SurfacePtr& srcsrf, const SurfacePtr& dessrf)
{
    if (!srcsrf || !dessrf)
        return fail(QStringLiteral("数据复制错误："),
                    srcsrf ? QStringLiteral("没有目标表面") : QStringLiteral("没有源表面"));
    // A surface that exists but holds no ARGB pixels is left alone quietly, as one without pixel data.
    if (!holdsArgbPixels(srcsrf) || !holdsArgbPixels(dessrf))
        return false;
    const int w = std::min(srcsrf->width(), dessrf->width());
    const int h = std::min(srcsrf->height(), dessrf->height());
    srcsrf->flush();
    dessrf->flush();
    if (srcsrf == dessrf || srcsrf->data() == dessrf->data())
        return true;
    for (int y = 0; y < h; ++y)
        std::memcpy(dessrf->scanLine(y), srcsrf->scanLine(y), size_t(w) * 4);
    dessrf->markDirty();
    return true;
}

namespace {
// The picture bytes in the format its extension names (as the surface's file writer picks it), replacing the
// file only once they are all written: a failed write never leaves a half picture behind.
bool writePictureInPlace(const SurfacePtr& s, const QString& path, int quality)
{
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext != QLatin1String("jpg") && ext != QLatin1String("jpeg") && ext != QLatin1String("bmp"))
        ext = QStringLiteral("png");
    const QByteArray bytes = s->contentBytes(ext, quality);
    if (bytes.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}
}  // namespace

qint32 cSurfaceProcess::cutPicFile(const QString& path, qint32 bw, qint32 qp)
{
    if (m_cutting)
        return 0;
    m_cutting = true;
    QPointer<cSurfaceProcessEvents> alive(this);
    clsFilePath* fp = coffrel::filePath();
    QStringList files;
    const qint32 n = fp->AllFiles(path, files, true);
    qint32 count = 0;
    for (qint32 i = 1; i <= n && i < files.size(); ++i) {
        const QString file = files[i];
        emit showMsg(QStringLiteral("正在处理...：") + file);
        if (!alive)
            return count;
        if (SurfacePtr pic = cCairoSurface::fromFile(file)) {
            SurfacePtr cut = clipSrfRect(pic, 0, 0, pic->width(), pic->height() - bw);
            if (cut && writePictureInPlace(cut, file, qp))
                ++count;
        }
        QCoreApplication::processEvents();
        if (!alive)
            return count;
    }
    m_cutting = false;
    return count;
}

// ---------------------------------------------------------------------------------------------------------
// Border fades

bool cSurfaceProcess::picBorderCircleHideOut(const SurfacePtr& tsrf)
{
    return holdsArgbPixels(tsrf) && coffrel::fades::picBorderCircleHideOut(tsrf);
}
bool cSurfaceProcess::picBorderAreaHideOutA(const SurfacePtr& tsrf, qint32 bw, qint32 bh)
{
    return holdsArgbPixels(tsrf) && coffrel::fades::picBorderAreaHideOutA(tsrf, bw, bh);
}
bool cSurfaceProcess::picBorderAreaHideOutX(const SurfacePtr& tsrf, qint32 bw, qint32 bh)
{
    return holdsArgbPixels(tsrf) && coffrel::fades::picBorderAreaHideOutX(tsrf, bw, bh);
}
bool cSurfaceProcess::picBorderAreaHideOutY(const SurfacePtr& tsrf, qint32 bw, qint32 bh)
{
    return holdsArgbPixels(tsrf) && coffrel::fades::picBorderAreaHideOutY(tsrf, bw, bh);
}
bool cSurfaceProcess::picBorderAreaHideOutXY(const SurfacePtr& tsrf, int16_t mth)
{
    return holdsArgbPixels(tsrf) && coffrel::fades::picBorderAreaHideOutXY(tsrf, mth);
}

void cSurfaceProcess::sub_authorDesignedTransform(const SurfacePtr& tsrf, int32_t clr, int16_t mid)
{
    if (!holdsArgbPixels(tsrf))
        return;
    if (clr == -1)
        clr = randomColor(255);
    if (mid == 0)
        mid = int16_t(coffrel::spx::nearest(31.0 * double(rnd()) + 1.0));
    const int W = tsrf->width(), H = tsrf->height();
    // The coloured plane, faded by the pattern, painted over the picture at 0.8, made and laid in one pass over the
    // picture's rows in row bands, the pixels each of the three steps would give.
    coffrel::fades::OverlayPaint paint;
    if (W > 0 && H > 0 && coffrel::fades::overlayPaintOf(clr, 0.8, paint)) {
        double f0 = 1;
        if (mid >= 1 && mid <= 32 && coffrel::fades::patternFactor(mid, 0, 0, W, H, f0)) {
            tsrf->flush();
            coffrel::spx::forBands(H, [&](int y0, int y1) {
                coffrel::fades::overlayPatternRows(tsrf->data() + size_t(y0) * size_t(tsrf->stride()), tsrf->stride(),
                                                   mid, paint, W, H, y0, y1);
            });
            tsrf->markDirty();
            return;
        }
    }
    // Otherwise through cairo: made and painted a few rows at a time in row bands, each band through surfaces of its own (cairo objects are not shared between threads). A
    // paint at the picture's own size takes each pixel from the same pixel of the plane, so painting the plane a
    // few rows at a time gives the pixels of one paint of the whole plane. A pattern that cannot be drawn on this
    // size leaves the plane as painted, as it always has.
    constexpr int kRows = 16;
    std::atomic<bool> failed{false};
    tsrf->flush();
    coffrel::spx::forBands(H, [&](int y0, int y1) {
        std::vector<uint32_t> buf(size_t(W) * kRows);
        for (int c0 = y0; c0 < y1 && !failed; c0 += kRows) {
            const int c1 = std::min(y1, c0 + kRows);
            cairo_surface_t* raw = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(buf.data()),
                                                                       CAIRO_FORMAT_ARGB32, W, c1 - c0, 4 * W);
            if (cairo_surface_status(raw) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(raw);
                failed = true;
                return;
            }
            SurfacePtr plane = std::make_shared<cCairoSurface>(raw);
            std::fill(buf.begin(), buf.end(), 0u);
            plane->markDirty();
            if (ContextPtr pc = plane->createContext()) {
                pc->setSourceColor(clr, 1.0);
                pc->paint();
            } else {
                failed = true;
                return;
            }
            plane->flush();
            coffrel::fades::hideOutRows(reinterpret_cast<uint8_t*>(buf.data()), 4 * W, mid, W, H, c0, c1);
            plane->markDirty();
            SurfacePtr band = rowsOf(tsrf, c0, c1);
            if (ContextPtr cc = band ? band->createContext() : nullptr)
                cc->drawSurface(plane, 0, 0, 0, 0, 2, 0.8, false);
        }
    });
    tsrf->markDirty();
}
