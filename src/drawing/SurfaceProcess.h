#pragma once
// The pixel engine: numbered colour operations, filters, overlay curves, zoom, art text and palettes, all
// working on cairo ARGB32 image surfaces in place.
//
// Pixel conventions: a surface pixel is a native-endian 32-bit word 0xAARRGGBB, premultiplied by alpha as
// cairo keeps it. Every rule below is written for straight (not premultiplied) colour bytes: the engine
// unpremultiplies each pixel it reads and premultiplies each pixel it writes, so opaque pixels see the
// rules exactly and translucent ones keep a valid premultiplied form. Rows may be longer than 4 × width
// bytes; the engine always walks by the surface's stride. A surface that is not an ARGB32 image surface,
// or that has no pixel data, is refused: the operation changes nothing and reports failure.
//
// Random numbers are uniform floats in [0, 1) from the program's random source (coffrel::appRandom), which
// the rest of the program also draws from; tests install their own sequence. The clip list the engine
// inherits draws from the same source.
//
// Surfaces: every member takes the drawing layer's SurfacePtr (a null one is refused like a surface without
// pixels) and contexts as ContextPtr; new surfaces come back as SurfacePtr. No raw cairo handle crosses this
// interface.
#include <cairo.h>

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <vector>
#include "common/Fail.h"
#include "drawing/SurfaceClips.h"
#include "drawing/SurfaceProcessEvents.h"

namespace ModParsers {
// Weights of the grey formulas (Formula -1: 1, 1, 1; 0 and unknown: 0.299, 0.587, 0.114; 1 to 8 as listed).
void channelWeights(int32_t Formula, float& wR, float& wG, float& wB);
}  // namespace ModParsers

namespace modColor {
// 255 above 255, 0 at 0 or below, else v.
inline uint8_t clampByte(int32_t v)
{
    return v > 255 ? 255 : (v <= 0 ? 0 : static_cast<uint8_t>(v));
}
}  // namespace modColor

// Failures go through fail(op, why): the text is kept as lastError(), logged and raised as showMsg.
class cSurfaceProcess : public cSurfaceProcessEvents, public cSurfaceClips, public coffrel::FailReporter {
public:
    explicit cSurfaceProcess(QObject* parent = nullptr);
    ~cSurfaceProcess() override;

    // A fresh number of the program's random source, in [0, 1).
    static float rnd();

    // Operations whose rows do not depend on one another run in row bands on this many threads (0: every
    // core, the default; 1: the calling thread alone). The pixels come out the same either way; operations
    // that draw random numbers draw them in the same order.
    static void setBandThreads(int n);
    static int bandThreads();

    // ---- surface copies ----
    // A new surface of the same size with a copy of the pixels; null on failure.
    static SurfacePtr clone(const SurfacePtr& srcsrf);
    // Copies the pixels of the common width and height, row by row from the top-left of both (surfaces of
    // one size: every pixel). A missing surface fails with "数据复制错误：..." (shown and logged) and gives false.
    bool dupSrf(const SurfacePtr& srcsrf, const SurfacePtr& dessrf);
    // Every picture of the folder written back with its bottom bw rows cut off, at quality qp (JPEG), each
    // file replaced only once its new content is fully written. Raises showMsg "正在处理...：<path>" for
    // every file and lets pending events run after each; the number of pictures written. A call made while
    // one runs (from an event handler) does nothing and gives 0.
    qint32 cutPicFile(const QString& path, qint32 bw, qint32 qp);

    // ---- border fades and designed transforms (premultiplied pixels scaled as they stand) ----
    bool picBorderCircleHideOut(const SurfacePtr& tsrf);
    bool picBorderAreaHideOutA(const SurfacePtr& tsrf, qint32 bw, qint32 bh);
    bool picBorderAreaHideOutX(const SurfacePtr& tsrf, qint32 bw, qint32 bh);
    bool picBorderAreaHideOutY(const SurfacePtr& tsrf, qint32 bw, qint32 bh);
    // Scales every pixel by the factor of pattern mth (1 to 32; others change nothing and give true).
    bool picBorderAreaHideOutXY(const SurfacePtr& tsrf, int16_t mth);
    // A plane of colour clr (-1: a random colour) faded by pattern mid (0: a random pattern 1 to 32), painted
    // over the picture at opacity 0.8 with the best filter.
    void sub_authorDesignedTransform(const SurfacePtr& tsrf, int32_t clr, int16_t mid);

    // ---- dispatch and grid operations ----
    // Applies colour operation comm (1 to 117) with argument mask in place. See the code table in the
    // implementation. Codes 48 to 117 report false after running, as callers have always seen.
    bool changeSrfColor(const SurfacePtr& tsrf, int32_t mask, int32_t comm);
    bool changeSrfColorSpace(const SurfacePtr& tsrf, int32_t mask, int32_t comm, int16_t stepX, int16_t stepY);
    bool changeSrfColorSpaceSquare(const SurfacePtr& tsrf, int32_t mask, int32_t comm, int16_t stepX, int16_t stepY,
                                   uint32_t scolor);

    // ---- surface utilities ----
    void sub_垂直反转(const SurfacePtr& tsrf);
    void sub_水平反转(const SurfacePtr& tsrf);
    void changeSrfColor23(const SurfacePtr& tsrf);
    void sub2_SetColorByAlpha(const SurfacePtr& tsrf);
    void sub_清除alpha为0L(const SurfacePtr& tsrf);
    void clearSrfAlpha(const SurfacePtr& srcsrf, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t a);
    void clearCCRect(const ContextPtr& cc, double x, double y, double w, double h);
    // A new srcW × srcH surface with four gradient border bands; null on failure.
    SurfacePtr getGrientRectSrf(int32_t srcW, int32_t srcH, int32_t bw);
    void sub_addCircleDot(const SurfacePtr& tsrf, double rc, int32_t fcolor, double Alpha, double sx, double sy);

    // ---- artistic filters ----
    void sub_中和(const SurfacePtr& tsrf);
    void sub_铅笔画与木雕(const SurfacePtr& tsrf, int32_t Sensitivity, bool qb);
    void sub_浮雕(const SurfacePtr& tsrf);
    void sub_油画滤镜(const SurfacePtr& tsrf);
    void sub_油画滤镜2(const SurfacePtr& tsrf, int32_t st);
    // Replaces srcsrf by a new softened surface (the old one is released when nothing else holds it).
    void srf柔化(SurfacePtr& srcsrf);
    void sub_柔化(const SurfacePtr& tsrf);
    void sub_颜色交换(const SurfacePtr& tsrf);
    void sub_影子(const SurfacePtr& tsrf, int32_t kc);
    void sub_影子2(const SurfacePtr& tsrf, int32_t kc);
    void sub_网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha);
    void sub_随机网格(const SurfacePtr& tsrf, int32_t st, int32_t rgbColor, uint8_t Alpha);
    void sub_颜色选取(const SurfacePtr& tsrf);
    void sub_颜色相似(const SurfacePtr& tsrf, uint8_t r, uint8_t g, uint8_t b, int32_t ff);

    // ---- colour filters ----
    bool MakeGrayScale(const SurfacePtr& tsrf, int32_t Formula);
    bool MakeImageInverse(const SurfacePtr& tsrf);
    bool Monochrome(const SurfacePtr& tsrf, uint8_t threshold);
    bool ShiftColors(const SurfacePtr& tsrf, int32_t addRed, int32_t addGreen, int32_t addBlue);
    void Brightness(const SurfacePtr& tsrf, int32_t bValue);
    void FilterOutColors(const SurfacePtr& tsrf, bool Red, bool Green, bool Blue);
    bool Flame(const SurfacePtr& tsrf);
    bool Freeze(const SurfacePtr& tsrf, bool Strong);
    bool Brown(const SurfacePtr& tsrf);
    bool Aqua(const SurfacePtr& tsrf);
    bool NightShade(const SurfacePtr& tsrf);
    bool PurpleStain(const SurfacePtr& tsrf);
    bool Spooky(const SurfacePtr& tsrf);
    bool Psycho(const SurfacePtr& tsrf);
    bool ExchangeRGB(const SurfacePtr& tsrf, int32_t Oper);
    void sub_颜色纠正(const SurfacePtr& tsrf);

    // ---- neighbourhood filters and geometry ----
    void DynamicBlur(const SurfacePtr& tsrf, uint8_t bFormat, uint8_t Strength);
    // Reads a pixel and its lower-right neighbour only, as do the engraves keeping one channel: each row's straight
    // form is made once, as the row below and then as the row itself.
    bool Sharpen(const SurfacePtr& tsrf);
    bool MakeEmboss(const SurfacePtr& tsrf, int32_t embFactor, bool Extended, int32_t& useGreyscale);
    bool ScanLines(const SurfacePtr& tsrf, uint8_t Percent);
    bool FastRot(const SurfacePtr& tsrf);
    bool MirrorImage(const SurfacePtr& tsrf, bool MirrorAxisX, bool MirrorAxisY);
    // The blue byte (straight) of pixel (x, y), or 0 outside the surface.
    int32_t srfPoint(const SurfacePtr& tsrf, int32_t x, int32_t y);

    // ---- zoom and art text ----
    // A new OutPutWidth × OutputHeight surface interpolated from tsrf; null on failure.
    SurfacePtr er_ZoomSrf(const SurfacePtr& tsrf, int32_t OutPutWidth, int32_t OutputHeight);
    void drawArtString(const ContextPtr& tCC, const QString& artstr, int32_t n, double yy);
    void drawArtString2(const ContextPtr& tCC, const QString& artstr, double fsize, double x, double y, double r,
                        const QVariant& fillSrcData);
    void drawArtString3(const ContextPtr& tCC, const QString& artstr, double fsize, double x, double y, double x2,
                        double y2, const QVariant& fillSrcData);
    // Loads a fill picture for the art text (a file name, or a QImage / QByteArray); null when it cannot.
    // Replaceable so the picture loader of the drawing base can take over.
    void setFillLoader(std::function<SurfacePtr(const QVariant&)> loader);

    // ---- relief, edge and texture filters ----
    bool UnReal(const SurfacePtr& tsrf);
    bool Effect0(const SurfacePtr& tsrf, int16_t Eff);
    bool Yellow(const SurfacePtr& tsrf);
    bool Liquid(const SurfacePtr& tsrf);
    bool Fog(const SurfacePtr& tsrf, int32_t c);
    bool AddNoise(const SurfacePtr& tsrf, int32_t Factor);
    bool EdgeEnhance(const SurfacePtr& tsrf, int32_t Factor);
    bool Charcoal(const SurfacePtr& tsrf);
    bool NearestColorBW(const SurfacePtr& tsrf, int32_t Col);
    bool Relief(const SurfacePtr& tsrf);
    bool Diffuse(const SurfacePtr& tsrf, int16_t Factor);
    bool Engrave(const SurfacePtr& tsrf);
    bool EmbossHB(const SurfacePtr& tsrf);
    bool EmbossHG(const SurfacePtr& tsrf);
    bool EmbossHR(const SurfacePtr& tsrf);
    bool Emboss(const SurfacePtr& tsrf, int16_t eB, int16_t eG, int16_t eR);

    // ---- overlay curves ----
    void genCircleGradients(const ContextPtr& cc, double x, double y, double RadiusOuter);
    // The halos draw their numbers first, then every row band draws them on a surface of its own over the
    // picture's memory, clipped to its rows; the rose and daisy curves the same way, each band drawing the curves
    // whose outline comes within 2 pixels of its rows.
    void gen光晕(const ContextPtr& cc, double x, double y, double RadiusOuter);
    void sub_picColorOP_光晕(const SurfacePtr& tsrf);
    void sub_picColorOP_玫瑰线(const SurfacePtr& tsrf);
    void sub_picColorOP_玫瑰线2(const ContextPtr& cc, double cx, double cy, double m, double a, int32_t clr);
    void sub_picColorOP_菊花线(const SurfacePtr& tsrf);
    void sub_picColorOP_菊花线2(const ContextPtr& cc, double cx, double cy, double m, double a, double& b, int32_t clr);
    void sub_picColorOP_非对称菊花线(const SurfacePtr& tsrf);
    void sub_picColorOP_菊花线3(const ContextPtr& cc, double cx, double cy, double m, double a, double b, int32_t clr);
    void sub_picColorOP_菊花线4(const ContextPtr& cc, double cx, double cy, double m, double a, double b, int32_t clr);
    void sub_picColorOP_心形线(const SurfacePtr& tsrf);
    void sub_picColorOP_心形线2(const ContextPtr& cc, double cx, double cy, double m, double a, double b, int32_t clr);
    void sub_picColorOP_美图线(const SurfacePtr& tsrf);
    void sub_picColorOP_美图线2(const ContextPtr& cc, double cx, double cy, double a, double m, double b);

    // ---- dither, contour and tone filters ----
    bool KillComp(const SurfacePtr& tsrf, int16_t c);
    bool OrderedDither(const SurfacePtr& tsrf);
    bool FloydSteinberg(const SurfacePtr& tsrf, int32_t PalWeight);
    bool Contour(const SurfacePtr& tsrf, int32_t Col);
    bool DarkMoon(const SurfacePtr& tsrf);
    bool TotalEclipse(const SurfacePtr& tsrf);
    bool PurpleRain(const SurfacePtr& tsrf);
    bool EffectX(const SurfacePtr& tsrf, int16_t Strength, float& Wave, int16_t Eff);
    bool BrightenPic(const SurfacePtr& tsrf, int16_t FC);
    bool Mozaic2(const SurfacePtr& tsrf, int16_t Br);

    // ---- palettes, colour cube and census ----
    // A new w × h surface striped with palette clrID's colours (0 sizes: 1000 × 800); an index outside
    // 0 to 20 is replaced by a random one and written back.
    SurfacePtr colorBlockSrf(int32_t& clrID, double Alpha, int32_t w, int32_t h);
    bool srfRGBJust(const SurfacePtr& srcsrf);
    bool srfRGBCount(const SurfacePtr& srcsrf);
    // Fills the colour cube used by srfRGBJust (modes 0 to 5; other modes leave it all 0).
    void buildColorCube(int16_t mode);

    struct PaletteEntry {
        std::vector<int32_t> colors;  // OLE colours
        int32_t count = 0;
    };
    struct ColorListEntry {
        int32_t count = 0;
        uint8_t r = 0, g = 0, b = 0;  // levels
    };
    const std::vector<PaletteEntry>& palettes() const { return m_palettes; }
    const std::vector<ColorListEntry>& colorList() const { return m_colorList; }
    const std::vector<int32_t>& colorCensus() const { return m_census; }
    int32_t quantStep() const { return m_step; }

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    void fillPalettes();
    bool runRoutine(const SurfacePtr& tsrf, int32_t mask, int32_t comm);
    bool inlinePass(const SurfacePtr& tsrf, int32_t mask, int32_t comm);
    void artText(cairo_t* tCC, const QString& artstr, double fsize, bool bold, double tolGuide, bool twice,
                 const SurfacePtr& fill, const std::function<void()>& guide, bool guideAfterFont);
    QByteArray artTextPath(cairo_t* tCC, const QString& artstr, double fsize, bool bold, double tolGuide, bool twice,
                           const std::function<void()>& guide, bool guideAfterFont);
    static void fillArtPath(cairo_t* tCC, const QByteArray& path, const SurfacePtr& fill);
    // drawArtString3's outline (cairo path data of the context's user space, bent along its guide), which
    // fillArtPath fills from the fill picture (green without one).
    QByteArray artString3Path(const ContextPtr& tCC, const QString& artstr, double fsize, double x, double y, double x2,
                              double y2);
    int32_t randomColor(int16_t limit);
    void beginCurve(cairo_t* cc, double cx, double cy, int32_t clr);
    SurfacePtr loadFill(const QVariant& src);

    bool m_cutting = false;
    std::function<SurfacePtr(const QVariant&)> m_fillLoader;
    int32_t m_step = 8;
    std::vector<PaletteEntry> m_palettes;
    std::vector<uint32_t> m_cube;  // empty until buildColorCube
    std::vector<int32_t> m_census;
    std::vector<ColorListEntry> m_colorList;
};
