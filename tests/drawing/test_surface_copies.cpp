// Surface copies, the folder trim and the clip list on the pixel engine.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <numeric>

#include "SurfaceFixture.h"
#include "TestSupport.h"
#include "common/LogFile.h"
#include "drawing/SurfaceLimit.h"
#include "drawing/SurfaceProcess.h"

using namespace fx;

namespace {
// Builds the same opaque picture for the same arguments, so a test can call it again to get the
// original instead of saving a copy. The shift binds tighter than the OR: the product loses its
// low byte, leaving the top byte free for alpha 255. A different salt gives a different picture.
SurfacePtr patterned(int w, int h, uint32_t salt = 0)
{
    SurfacePtr s = cCairoSurface::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s->scanLine(y)[x] = 0xFF000000u | uint32_t(x * 7 + y * 131 + salt) * 2654435761u >> 8;
    s->markDirty();
    return s;
}

// Collects the pixels row by row through scanLine, so padding at the end of a row never enters a
// comparison.
std::vector<uint32_t> wordsOf(const SurfacePtr& s)
{
    std::vector<uint32_t> v;
    for (int y = 0; y < s->height(); ++y)
        v.insert(v.end(), s->scanLine(y), s->scanLine(y) + s->width());
    return v;
}

TEST(SurfaceLimit, ASurfaceOverTheProgramsLimitIsRefusedAndLogged)
{
    // 26,000 x 32,000 (3.3 GB) fits cairo's sides: the program's own limit refuses it, wherever it is asked for.
    EXPECT_FALSE(cCairoSurface::create(26000, 32000));
    cSurfaceProcess p;
    EXPECT_FALSE(p.er_ZoomSrf(cCairoSurface::create(4, 4), 26000, 32000));
    // This one is small in memory, about 1.6 MB, but its width is over the 32767 that cairo allows
    // for a side of an image surface.
    EXPECT_FALSE(cCairoSurface::create(40000, 10));
    EXPECT_TRUE(coffrel::surfaceSizeRefusal(20000, 10000).isEmpty());
    // 20000 x 10000 takes 800 MB and passes, 20000 x 20000 takes 1.6 GB and does not; an empty
    // string means no objection.
    EXPECT_FALSE(coffrel::surfaceSizeRefusal(20000, 20000).isEmpty());
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("26000 x 32000")));
}

TEST(SurfaceCopies, CloneIsADeepCopy)
{
    SurfacePtr src = patterned(7, 5);
    SurfacePtr c = cSurfaceProcess::clone(src);
    ASSERT_TRUE(c);
    EXPECT_NE(c->surface(), src->surface());
    EXPECT_EQ(c->width(), 7);
    EXPECT_EQ(c->height(), 5);
    EXPECT_EQ(wordsOf(c), wordsOf(src));
    // Both a direct write and a cairo fill go to the clone; the source must still match a freshly
    // built pattern.
    c->scanLine(2)[3] = 0;
    c->clear(0x00FF00, 1.0);
    EXPECT_EQ(wordsOf(src), wordsOf(patterned(7, 5)));

    Srf raw(3, 2, opaque(1, 2, 3));
    SurfacePtr r = cSurfaceProcess::clone(raw.s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pixel(2, 1), opaque(1, 2, 3));
    EXPECT_FALSE(cSurfaceProcess::clone(SurfacePtr()));
    SurfacePtr rgb = adopt(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2));
    EXPECT_FALSE(cSurfaceProcess::clone(rgb));
}

TEST(SurfaceCopies, DupSrfCopiesTheCommonRectangle)
{
    cSurfaceProcess e;
    QStringList msgs;
    QObject::connect(&e, &cSurfaceProcessEvents::showMsg, [&](const QString& m) { msgs << m; });

    SurfacePtr src = patterned(40, 30, 1), dst = patterned(40, 30, 2);
    ASSERT_TRUE(e.dupSrf(src, dst));
    EXPECT_EQ(wordsOf(dst), wordsOf(src));

    // Different sizes: the top-left 4 x 2 comes across row by row, everything else stays.
    SurfacePtr small = patterned(4, 3, 3), wide = patterned(6, 2, 4);
    // The old contents are needed as the reference for columns 4 and 5, which lie outside the
    // common 4 x 2 rectangle, min(4, 6) by min(3, 2).
    const auto before = wordsOf(wide);
    ASSERT_TRUE(e.dupSrf(small, wide));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(wide->scanLine(y)[x], x < 4 ? small->scanLine(y)[x] : before[size_t(y * 6 + x)]) << x << y;

    Srf a(5, 5, opaque(9, 9, 9)), b(5, 5);
    ASSERT_TRUE(e.dupSrf(a.s, b.s));
    EXPECT_EQ(b.get(4, 4), opaque(9, 9, 9));
    EXPECT_TRUE(msgs.isEmpty());

    EXPECT_FALSE(e.dupSrf(src, SurfacePtr()));
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0], QStringLiteral("数据复制错误：没有目标表面"));
    EXPECT_EQ(e.lastError(), msgs[0]);
}

TEST(SurfaceCopies, CutPicFileTrimsThePicturesOfAFolder)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("cutpics"));
    QImage png(10, 20, QImage::Format_ARGB32);
    png.fill(qRgba(10, 200, 30, 255));
    ASSERT_TRUE(png.save(dir + "a.png"));
    QImage jpg(12, 30, QImage::Format_RGB32);
    jpg.fill(qRgb(100, 50, 25));
    ASSERT_TRUE(jpg.save(dir + "b.jpg", "JPG", 90));
    QImage tiny(10, 4, QImage::Format_ARGB32);  // no more than the strip: left alone
    tiny.fill(qRgba(1, 2, 3, 255));
    ASSERT_TRUE(tiny.save(dir + "c.png"));
    QFile txt(dir + "notes.txt");
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("not a picture");
    txt.close();

    cSurfaceProcess e;
    QStringList msgs;
    qint32 nested = -1;
    QObject::connect(&e, &cSurfaceProcessEvents::showMsg, [&](const QString& m) {
        msgs << m;
        // The slot runs inside the outer call, and nested leaves -1 after the first message, so
        // the inner run is tried once. The inner call must send no message itself, or the slot
        // would call it again without end.
        if (nested < 0)
            nested = e.cutPicFile(dir, 5, 90);  // a second run while one is going does nothing
    });
    EXPECT_EQ(e.cutPicFile(dir, 5, 90), 2);
    EXPECT_EQ(nested, 0);

    // Five rows go from each picture: 20 becomes 15 and 30 becomes 25, with the widths kept. The
    // return value counts the two trimmed files, not the files looked at.
    EXPECT_EQ(QImageReader(dir + "a.png").size(), QSize(10, 15));
    EXPECT_EQ(QImageReader(dir + "b.jpg").size(), QSize(12, 25));
    EXPECT_EQ(QImageReader(dir + "c.png").size(), QSize(10, 4));
    EXPECT_EQ(QImage(dir + "a.png").pixel(5, 14), qRgba(10, 200, 30, 255));
    QFile back(dir + "notes.txt");
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("not a picture"));

    QStringList want;
    for (const char* f : {"a.png", "b.jpg", "c.png", "notes.txt"})
        want << QStringLiteral("正在处理...：") + dir + QLatin1String(f);
    // Folder order is not guaranteed, so the messages are sorted. There is one per file, including
    // the two that are left alone.
    msgs.sort();
    EXPECT_EQ(msgs, want);

    // The guard is lifted again afterwards; a missing folder counts nothing.
    EXPECT_EQ(e.cutPicFile(dir + "missing/", 5, 90), 0);
    EXPECT_EQ(e.cutPicFile(dir, 5, 90), 2);
    // Trimming is not idempotent: another run takes five more rows, 15 down to 10.
    EXPECT_EQ(QImageReader(dir + "a.png").size(), QSize(10, 10));
}

TEST(EngineClips, ClipListAndSharedRandomSource)
{
    cSurfaceProcess e;
    SurfacePtr src = patterned(100, 50);
    // Sizes round up: 100 / 30 gives 4 columns and 50 / 20 gives 3 rows. Clips are numbered row by
    // row, so clip 5 is column 1 of row 1, at (30, 20), and clip 11 is the remainder, 100 - 90 by
    // 50 - 40.
    ASSERT_EQ(e.clipSrf(src, 30, 20), 12);
    EXPECT_EQ(e.clipSrfsCount(), 12);
    EXPECT_EQ(e.clipCols, 4);
    EXPECT_EQ(e.clipRows, 3);
    EXPECT_EQ(e.clipList[5].x, 30);
    EXPECT_EQ(e.clipList[5].y, 20);
    EXPECT_EQ(e.clipList[11].w, 10);
    EXPECT_EQ(e.clipList[11].h, 10);

    Seq q{{0.9f, 0.1f, 0.5f, 0.3f}};
    e.rndClipId(true);
    EXPECT_GT(q.drawn(), 0u);  // the shuffle drew from the engine's source
    // Sorting a copy shows that the shuffle only reorders: each index from 0 to 11 must occur
    // exactly once, or a clip would be lost or repeated.
    std::vector<qint32> sorted = e.clipOrder;
    std::sort(sorted.begin(), sorted.end());
    std::vector<qint32> all(12);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(sorted, all);
    EXPECT_NE(e.clipOrder, all);

    // Starting from a separate surface, putting back all twelve clips must rebuild the source
    // exactly, even after the shuffle and with the narrower clips at the edges.
    SurfacePtr back = cCairoSurface::create(100, 50);
    for (qint32 i = 0; i < e.clipSrfsCount(); ++i)
        e.rectSrfRev(back, i);
    EXPECT_EQ(wordsOf(back), wordsOf(src));
}
}  // namespace
