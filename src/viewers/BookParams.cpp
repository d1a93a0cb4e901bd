/*
 * Fills, writes, reads and range-checks the parameter record that both books draw from. The writer
 * and the reader walk the fields in one fixed order, with no tags or version between them, so a
 * field added, moved or retyped in one must change in the other in the same way. A successful read
 * proves just that enough bytes were there; bounding the values is the job of checkBookParams,
 * which therefore belongs between reading a record and drawing with it. The picture-count switch
 * must also match between writing and reading, or the later fields shift by four bytes.
 */
#include "viewers/BookParams.h"

#include <cmath>

#include "composer/RecordIO.h"

namespace coffrel::books {

// Works on top of an existing record: colours, border, title, pictures and the reserved fields
// keep what they held, and a text book also keeps its nPicEachPage.
void resetBookParams(BookParams& p, bool pictureBook, QSize screenPx)
{
    p.font.name = QStringLiteral("微软雅黑");
    p.font.size = 13;
    p.font.bold = p.font.italic = p.font.underline = p.font.strikethrough = 0;
    p.rowSkip = 4;
    p.colSkip = 5;
    p.noPagePic = false;
    p.bookmarkAlpha = pictureBook ? 0.7 : 0.5;
    p.bookAlpha = 1;
    p.canvasMarginX = p.canvasMarginY = 0.05;
    p.pageMarginX = p.pageMarginY = pictureBook ? 0.08 : 0.1;
    // The corner points lie 20 pixels in from the screen's edges (40 from the right and bottom).
    const float W = float(screenPx.width()), H = float(screenPx.height());
    // Clockwise from the top left. A 1920 x 1080 screen gives (20,20), (1880,20), (1880,1040) and
    // (20,1040). The fifth point is no corner, so its old value is carried through the assignment.
    p.cpX = {20, W - 40, W - 40, 20, p.cpX[4]};
    p.cpY = {20, 20, H - 40, H - 40, p.cpY[4]};
    p.bookmarkW = 200;
    p.bookmarkH = 300;
    p.bookmarkScale = 1;
    if (pictureBook)
        p.nPicEachPage = 1;
}

QByteArray bookParamsToBytes(const BookParams& p, bool withPicCount)
{
    QByteArray out;
    RecordWriter w(out);
    if (withPicCount)
        w.put<qint32>(p.nPicEachPage);
    w.put<double>(p.rowSkip);
    w.put<double>(p.colSkip);
    w.putBool(p.noPagePic);
    w.put<qint32>(p.foreColor);
    w.put<double>(p.borderWidth);
    w.put<qint32>(p.borderColor);
    w.put<double>(p.BorderAlpha);
    w.put<double>(p.bookAlpha);
    for (double v : {p.bookmarkX, p.bookmarkY, p.bookmarkW, p.bookmarkH})
        w.put<double>(v);
    w.put<float>(p.bookMarkPosX);
    w.put<float>(p.bookMarkPosY);
    w.put<double>(p.bookmarkAlpha);
    w.put<double>(p.bookmarkScale);
    for (double v : {p.canvasMarginX, p.canvasMarginY, p.pageMarginX, p.pageMarginY})
        w.put<double>(v);
    // The points go out as x,y pairs although they are held in two arrays; the reader takes them
    // back in the same interleaved order.
    for (int i = 0; i < 5; ++i) {
        w.put<float>(p.cpX[i]);
        w.put<float>(p.cpY[i]);
    }
    w.putBytes(fontRecordToBytes(p.font));
    w.putVariant(p.bookStyleSrc);
    w.putVariant(p.bookMark);
    w.putString(p.bookTitle);
    // The reserved texts and numbers are written even when empty or zero, because the reader
    // expects all 11 and all 101 of them.
    for (const QString& s : p.reservedTexts)
        w.putString(s);
    for (qint32 n : p.reservedNumbers)
        w.put<qint32>(n);
    return out;
}

bool bookParamsFromBytes(const QByteArray& data, qsizetype& pos, BookParams& out, bool withPicCount)
{
    RecordReader r(data, pos);
    // Starting from the caller's record keeps its nPicEachPage when the bytes carry no count, and
    // working on a copy lets the early returns leave the caller's record as it was.
    BookParams p = out;
    if (withPicCount)
        p.nPicEachPage = r.get<qint32>();
    p.rowSkip = r.get<double>();
    p.colSkip = r.get<double>();
    p.noPagePic = r.getBool();
    p.foreColor = r.get<qint32>();
    p.borderWidth = r.get<double>();
    p.borderColor = r.get<qint32>();
    p.BorderAlpha = r.get<double>();
    p.bookAlpha = r.get<double>();
    p.bookmarkX = r.get<double>();
    p.bookmarkY = r.get<double>();
    p.bookmarkW = r.get<double>();
    p.bookmarkH = r.get<double>();
    p.bookMarkPosX = r.get<float>();
    p.bookMarkPosY = r.get<float>();
    p.bookmarkAlpha = r.get<double>();
    p.bookmarkScale = r.get<double>();
    p.canvasMarginX = r.get<double>();
    p.canvasMarginY = r.get<double>();
    p.pageMarginX = r.get<double>();
    p.pageMarginY = r.get<double>();
    for (int i = 0; i < 5; ++i) {
        p.cpX[i] = r.get<float>();
        p.cpY[i] = r.get<float>();
    }
    // One test covers the whole run of reads above. It has to come before the font, whose parser
    // starts at the position this reader reached.
    if (r.failed())
        return false;
    qsizetype fpos = r.pos();
    if (!fontRecordFromBytes(data, fpos, p.font))
        return false;
    // The font parser moves fpos past its own bytes, so a second reader picks up from there for
    // the variants, texts and numbers.
    RecordReader t(data, fpos);
    p.bookStyleSrc = t.getVariant();
    p.bookMark = t.getVariant();
    p.bookTitle = t.getString();
    for (QString& s : p.reservedTexts)
        s = t.getString();
    for (qint32& n : p.reservedNumbers)
        n = t.get<qint32>();
    if (t.failed())
        return false;
    // The record and the position are handed over together, after the last check, so a caller can
    // try another reading from the same pos after a failure.
    out = p;
    pos = t.pos();
    return true;
}

namespace {
// Returns true when v had to be changed. NaN compares false with both limits and would slip
// through, so non-finite values are caught first and take the fallback. With limits 0 to 0.45 and
// fallback 0.05, 0.6 becomes 0.45, while NaN and infinity become 0.05.
bool clampTo(double& v, double lo, double hi, double fallback)
{
    if (!std::isfinite(v)) {
        v = fallback;
        return true;
    }
    if (v < lo) {
        v = lo;
        return true;
    }
    if (v > hi) {
        v = hi;
        return true;
    }
    return false;
}
}  // namespace

bool checkBookParams(BookParams& p, bool pictureBook)
{
    // The results are gathered with |=, which runs each call; a short-circuiting || would leave
    // the remaining fields unchecked after the first change.
    bool changed = false;
    // A margin of a half or more on each side leaves nothing to draw on.
    changed |= clampTo(p.canvasMarginX, 0, 0.45, 0.05);
    changed |= clampTo(p.canvasMarginY, 0, 0.45, 0.05);
    changed |= clampTo(p.pageMarginX, 0, 0.45, pictureBook ? 0.08 : 0.1);
    changed |= clampTo(p.pageMarginY, 0, 0.45, pictureBook ? 0.08 : 0.1);
    changed |= clampTo(p.bookAlpha, 0, 1, 1);
    changed |= clampTo(p.bookmarkAlpha, 0, 1, 0.5);
    changed |= clampTo(p.BorderAlpha, 0, 1, 0);
    changed |= clampTo(p.borderWidth, 0, 60, 0);
    changed |= clampTo(p.rowSkip, 0, 1000, 4);
    changed |= clampTo(p.colSkip, 0, 1000, 5);
    changed |= clampTo(p.bookmarkScale, 0, 4, 1);
    changed |= clampTo(p.bookmarkW, 0, 10000, 200);
    changed |= clampTo(p.bookmarkH, 0, 10000, 300);
    // A size outside the open range 0 to 500 goes back to the default instead of to the nearest
    // limit: 600 becomes 13, not 499.
    if (!(p.font.size > 0 && p.font.size < 500)) {
        p.font.size = 13;
        changed = true;
    }
    // The count matters to the picture book alone, so a text book's value is left as it is. A
    // count such as 5 falls back to 1.
    if (pictureBook) {
        const qint32 n = p.nPicEachPage;
        if (n != 1 && n != 2 && n != 3 && n != 4 && n != 6 && n != 8) {
            p.nPicEachPage = 1;
            changed = true;
        }
    }
    return changed;
}

}  // namespace coffrel::books
