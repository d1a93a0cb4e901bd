#pragma once
// Colours of the library tree views: process-wide, read by the library object whenever it fills a tree.
// Colours are 24-bit RGB values with red in the lowest byte.
#include <QtGlobal>

class cInifile;

namespace coffrel {

constexpr qint32 rgbColour(int r, int g, int b)
{
    return qint32(r & 0xFF) | (qint32(g & 0xFF) << 8) | (qint32(b & 0xFF) << 16);
}

// How far apart two colours stand for the eye: the ratio of their relative luminances (each + 0.05), from 1
// (the same) to 21 (black on white). Text reads well from about 3 for bold titles.
double contrastRatio(qint32 a, qint32 b);

// The back colour value that lets a view keep its own back colour.
constexpr qint32 kKeepBackColour = -999;

struct TreeColorSet {
    qint32 top = rgbColour(255, 0, 0);           // categories directly below the root ("clzlxCOLOR")
    qint32 category = rgbColour(0, 0, 255);      // other categories ("cllxCOLOR")
    qint32 entry = rgbColour(0, 0, 0);           // entries ("clnrCOLOR")
    qint32 readed = rgbColour(0, 255, 0);        // records whose read flag is set ("readedCOLOR")
    qint32 selected = rgbColour(255, 192, 255);  // records carrying the selected mark ("selectedCOLOR")
};

TreeColorSet& treeColors();
// The back colour the windows pass to the tree fills ("私密库框背景颜色"); kKeepBackColour by default.
qint32& treeBackColor();
// Replaces the colours by the keys of section "系统设置" that hold a number; the others keep their values.
void loadTreeColors(cInifile* ini);

}  // namespace coffrel
