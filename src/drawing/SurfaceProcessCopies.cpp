// The pixel engine's surface copies, the folder trim and its border-fade members.
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/clsFilePath.h"
#include "drawing/BorderFades.h"
#include "drawing/SurfaceProcess.h"
#include "drawing/SurfaceProcessPixels.h"

namespace {
// An ARGB32 image surface with pixel data: the only kind the copies and fades work on.
bool holdsArgbPixels(const SurfacePtr& p)
{
    cairo_surface_t* s = coffrel::spx::rawOf(p);
    return s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
           cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && cairo_image_surface_get_data(s);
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
    std::unique_ptr<clsFilePath> own;
    clsFilePath* fp = coffrel::filePath();
    if (!fp) {
        own = std::make_unique<clsFilePath>();
        fp = own.get();
    }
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
    SurfacePtr plane = cCairoSurface::create(tsrf->width(), tsrf->height());
    if (!plane)
        return;
    if (ContextPtr pc = plane->createContext()) {
        pc->setSourceColor(clr, 1.0);
        pc->paint();
    } else {
        return;
    }
    // A pattern that cannot be drawn on this size leaves the plane as painted, as it always has.
    picBorderAreaHideOutXY(plane, mid);
    if (ContextPtr cc = tsrf->createContext())
        cc->drawSurface(plane, 0, 0, 0, 0, 2, 0.8, false);
}
