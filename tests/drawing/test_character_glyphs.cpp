// A character's kept entry measures as textExtents does and draws the pixels showText draws, at fractional places,
// in several fonts, with its shadow over a neighbour; what only a layout can draw is left to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "drawing/CharacterGlyphs.h"
#include "drawing/cCairo.h"

namespace {

// Compares the stored premultiplied bytes row by row, without any padding after a row. Both
// surfaces must have the same size and four bytes per pixel; this is not checked.
bool sameBytes(const SurfacePtr& a, const SurfacePtr& b)
{
    a->flush();
    b->flush();
    for (int y = 0; y < a->height(); ++y)
        if (std::memcmp(a->data() + y * a->stride(), b->data() + y * b->stride(), size_t(4 * a->width())) != 0)
            return false;
    return true;
}

}  // namespace

TEST(CharacterGlyphs, MeasureAndDrawAsTheLayoutDoes)
{
    const QString characters[] = {QStringLiteral("中"), QStringLiteral("A"),  QStringLiteral("g"),
                                  QStringLiteral(" "),  QStringLiteral("，"), QStringLiteral("　"),
                                  QStringLiteral("ß"),  QStringLiteral("2"),  QString::fromUtf8("\xF0\x9F\x98\x80")};
    struct Font {
        const char* name;
        double size;
        bool bold, italic;
    } fonts[] = {{"微软雅黑", 20, true, false}, {"DejaVu Sans", 9.5, false, false}, {"宋体", 33, false, true}};
    const double places[][2] = {{3, 4}, {3.3, 7.77}, {10.5, 0.5}, {0.49, 12.125}};
    // Counts how many of the 27 pairs of font and character take the direct way. Without the check
    // at the end, a charGlyph that always gave up would pass, since both surfaces would then be
    // drawn by showText.
    int single = 0;
    for (const Font& f : fonts) {
        for (const QString& c : characters) {
            SCOPED_TRACE(testing::Message() << f.name << " " << f.size << " " << c.toStdString());
            // a is drawn by the layout and b from the kept glyph. The surfaces serve all four
            // places, so later draws blend over earlier ones and a difference in coverage stays
            // visible.
            SurfacePtr a = cCairoSurface::create(90, 70), b = cCairoSurface::create(90, 70);
            ContextPtr ca = a->createContext(), cb = b->createContext();
            ca->selectFont(QString::fromUtf8(f.name), f.size, 0x3020F0, f.bold, f.italic);
            cb->selectFont(QString::fromUtf8(f.name), f.size, 0x3020F0, f.bold, f.italic);
            double w = 0, h = 0;
            ca->textExtents(c, w, h);
            // Made once per character and reused for every place and both colours, so it must not
            // depend on either. The sizes are compared exactly, as a caller may mix the two ways
            // of measuring.
            const coffrel::CharGlyph g = coffrel::charGlyph(cb->font(), c);
            EXPECT_EQ(g.width, w);
            EXPECT_EQ(g.height, h);
            single += g.single;
            for (const auto& at : places) {
                // A shadow first, then the character half over it.
                ca->selectFont(QString::fromUtf8(f.name), f.size, 0x141414, f.bold, f.italic);
                ca->showText(at[0] + 2, at[1] + 2, c, 0.6);
                ca->selectFont(QString::fromUtf8(f.name), f.size, 0x3020F0, f.bold, f.italic);
                ca->showText(at[0], at[1], c);
                // A false return means nothing was drawn, and the caller has to fall back to the
                // layout.
                if (!coffrel::showCharGlyph(*cb, at[0] + 2, at[1] + 2, g, 0x141414, 0.6))
                    cb->showText(at[0] + 2, at[1] + 2, c, 0.6);  // the font colour does not matter here
                if (!coffrel::showCharGlyph(*cb, at[0], at[1], g, 0x3020F0))
                    cb->showText(at[0], at[1], c);
            }
            EXPECT_TRUE(sameBytes(a, b));
        }
    }
    EXPECT_GT(single, 20) << "most characters are one glyph";

    // Underline needs the layout; a turned or scaled context draws nothing by itself.
    SurfacePtr s = cCairoSurface::create(40, 40);
    ContextPtr cc = s->createContext();
    cc->selectFont(QStringLiteral("微软雅黑"), 20, 0, false, false, true);
    EXPECT_FALSE(coffrel::charGlyph(cc->font(), QStringLiteral("中")).single);
    cc->selectFont(QStringLiteral("微软雅黑"), 20);
    const coffrel::CharGlyph g = coffrel::charGlyph(cc->font(), QStringLiteral("中"));
    ASSERT_TRUE(g.single);
    cc->rotate(0.3);
    EXPECT_FALSE(coffrel::showCharGlyph(*cc, 5, 5, g, 0));
    // The rotation is taken back so that the scaling is tested alone.
    cc->resetMatrix();
    cc->scale(2, 2);
    EXPECT_FALSE(coffrel::showCharGlyph(*cc, 5, 5, g, 0));
    s->flush();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(s->pixelPremultiplied(x, y), 0u);
}
