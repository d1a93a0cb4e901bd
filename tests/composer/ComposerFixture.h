#pragma once
// A canvas with a composition object on it, pictures made in memory, and stand-in layers for the decorations
// and text boxes that record what the composition object asks of them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <functional>
#include <optional>
#include <memory>

#include "TestSupport.h"
#include "composer/cImageResizer.h"
#include "drawing/DrawingHooks.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"

namespace composertest {

// A picture of w x h: left half red, right half blue (or one colour).
inline QImage halves(int w, int h, QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage img(w, h, QImage::Format_ARGB32);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h, left);
    p.fillRect(w / 2, 0, w - w / 2, h, right);
    return img;
}

inline SurfacePtr surfaceOf(const QImage& img)
{
    return cCairoSurface::fromImage(img);
}

// Straight ARGB of a surface pixel.
inline uint32_t px(const SurfacePtr& s, int x, int y)
{
    s->flush();
    return s->pixel(x, y);
}
inline int red(uint32_t p) { return (p >> 16) & 255; }
inline int green(uint32_t p) { return (p >> 8) & 255; }
inline int blue(uint32_t p) { return p & 255; }
inline int alpha(uint32_t p) { return p >> 24; }

// Skin-library entries for one test: the reader gives an entry's bytes and format, false for no entry.
class FakeSkinLibrary {
public:
    using Reader = std::function<bool(qint32 id, QByteArray& bytes, QString& format)>;
    explicit FakeSkinLibrary(Reader reader)
    {
        coffrel::drawingHooks().readSkinRecord = [reader](qint32 id) -> std::optional<coffrel::SkinRecord> {
            coffrel::SkinRecord r;
            r.id = id;
            if (!reader(r.id, r.bytes, r.format))
                return std::nullopt;
            return r;
        };
    }
    ~FakeSkinLibrary() { coffrel::drawingHooks().readSkinRecord = nullptr; }
    FakeSkinLibrary(const FakeSkinLibrary&) = delete;
    FakeSkinLibrary& operator=(const FakeSkinLibrary&) = delete;
};

struct Rig {
    ucCanvasModel canvas;
    cImageResizer engine;

    explicit Rig(int W = 800, int H = 600)
    {
        canvas.resize(W, H);
        engine.setCanvas(&canvas);
        engine.resetMPMToZero();
    }
    QPointF corner(int i) const { return {engine.mcpPosX(i), engine.mcpPosY(i)}; }
    // Shows the picture upright and fitted: corner 0's stored place is where the fit puts it.
    void showUpright(const SurfacePtr& s, bool png = false)
    {
        const double W = canvas.canvasWidth(), H = canvas.canvasHeight();
        const double k = std::min(W / s->width(), H / s->height());
        engine.absPositionTo(0, W / 2 - s->width() * k / 2, H / 2 - s->height() * k / 2);
        engine.resetControlPointsPos(true);
        engine.init2(s, png);
    }
    // A drag of point n to (x, y) with the mouse on the canvas: press on the point, move, release.
    void drag(int n, double x, double y)
    {
        cControlPoint* p = engine.ctlPoint(n);
        ASSERT_NE(p, nullptr);
        canvas.mousePress(1, 0, p->x(), p->y());
        ASSERT_EQ(canvas.controlPoints()->held(), p);
        canvas.mouseMove(1, 0, x, y);
        canvas.mouseRelease(1, 0, x, y);
    }
    QByteArray savedBlock()
    {
        QByteArray b;
        EXPECT_TRUE(engine.saveBlock(b));
        return b;
    }
};

// A layer block of its own: a fixed marker and one number, so tests see where it lies and what was loaded.
class FakeTextBox : public PictureTextBox {
public:
    explicit FakeTextBox(qint32 v = 0) : value(v) {}
    void setControlPoints(cControlPoints* p) override { points = p; }
    bool ok() const override { return showsText; }
    void draw(const ContextPtr&, double a) override
    {
        ++draws;
        angle = a;
    }
    bool SaveFile(QIODevice& f) override
    {
        if (failSave)
            return false;
        const QByteArray b = QByteArray("TB") + QByteArray::number(value).rightJustified(6, '0');
        return f.write(b) == b.size();
    }
    coffrel::StagedRead stageLoad(QIODevice& f) override
    {
        const qint64 start = f.pos();
        const QByteArray b = f.read(8);
        if (failLoad || b.size() != 8 || !b.startsWith("TB")) {
            f.seek(start);
            return {};
        }
        return [this, v = b.mid(2).toInt()] { value = v; };
    }
    qint32 value;
    bool showsText = false, failSave = false, failLoad = false;
    int draws = 0;
    double angle = 0;
    cControlPoints* points = nullptr;
};

class FakeDecorations : public PictureDecorations {
public:
    void init(cControlPoints* p, int w, int h, const QString& prefix, const ContextPtr&) override
    {
        points = p;
        width = w;
        height = h;
        keyPrefix = prefix;
    }
    void Draw2(const ContextPtr&, double, double) override { ++draws; }
    bool SaveFile(QIODevice& f) override { return !failSave && f.write("DECO") == 4; }
    coffrel::StagedRead stageLoad(QIODevice& f) override
    {
        const qint64 start = f.pos();
        if (failLoad || f.read(4) != "DECO") {
            f.seek(start);
            return {};
        }
        return [this] { ++loads; };
    }
    void resetMPMToZero() override { ++resets; }
    void setCPAlpha(double a) override { cpAlpha = a; }
    void setCPColor(qint32 c) override { cpColor = c; }
    qint32 getAllData(DecorationItems& out) override
    {
        out = items;
        return qint32(items.count());
    }
    void addByAllData(qint32 n, const DecorationItems& in) override
    {
        items = in;
        items.resize(n);
    }
    DecorationItems items;
    cControlPoints* points = nullptr;
    int width = 0, height = 0, draws = 0, resets = 0, loads = 0;
    QString keyPrefix;
    double cpAlpha = 0;
    qint32 cpColor = 0;
    bool failSave = false, failLoad = false;
};

}  // namespace composertest
