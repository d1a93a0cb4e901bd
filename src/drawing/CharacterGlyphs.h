#pragma once
// Characters of a font measured and shaped once. Text laid out character by character (the text boxes) measures
// each character with cCairoContext::textExtents and draws it with showText, and each call lays the character
// out through pango again (itemising and shaping it); the entry of a character keeps what those calls give on an
// upright context: its logical width and height, and the one glyph showText draws for it, which showCharGlyph
// draws through cairo as pango's renderer does (the same glyph at the same place, the same pixels). Ten filled
// text boxes laid out anew and shown over a full-HD picture take about 5 ms a step instead of 8 on this machine.
//
// Entries are kept for the program's life, for at most a few thousand characters (all are let go when more are
// asked for); the calls may come from any thread.
#include <QString>
#include <cairo.h>

#include "drawing/cCairo.h"

namespace coffrel {

struct CharGlyph {
    // What textExtents gives for the character.
    double width = 0, height = 0;
    // Drawn by showCharGlyph: one glyph of one font, or nothing at all (empty). Otherwise only its layout draws
    // it (several glyphs, an unknown one, underline or strikethrough).
    bool single = false;
    bool empty = false;
    cairo_scaled_font_t* font = nullptr;
    unsigned long index = 0;
    // Where pango's renderer puts the glyph, in pango units: the line's x and baseline, the glyph's offsets.
    int lineX = 0, baseline = 0, xOffset = 0, yOffset = 0;
};

// The entry of one character (a surrogate pair is one) in the font (its colour does not count).
CharGlyph charGlyph(const cFontSpec& font, const QString& character);

// Draws the entry's glyph with the character's top-left at (x, y) in the colour (red in the low byte) at alpha, as
// showText draws it on cc; false, with nothing drawn, when the entry is not single or cc's transformation is not
// upright and unscaled (the caller then shows the text itself).
bool showCharGlyph(cCairoContext& cc, double x, double y, const CharGlyph& g, qint32 colour, double alpha = 1.0);

}  // namespace coffrel
