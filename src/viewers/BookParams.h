#pragma once
// The look of the page-turning books, kept in one record written and read whole. The text book writes the
// record as it stands; the picture book puts its pictures-per-page count in front. A book's own parameter file
// starts with its magic number; inside a window layout file the record follows the window's block directly.
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QVariant>
#include <array>

#include "ui/FontRecord.h"

namespace coffrel::books {

inline constexpr quint32 textBookMagic = 0x88DCBEF9u;
inline constexpr quint32 pictureBookMagic = 0x88DCBEDDu;

struct BookParams {
    qint32 nPicEachPage = 1;  // picture book only: 1, 2, 3, 4, 6 or 8
    double rowSkip = 0;       // gap after each character
    double colSkip = 0;       // gap after each line
    bool noPagePic = false;
    qint32 foreColor = 0;
    double borderWidth = 0;
    qint32 borderColor = 0;
    double BorderAlpha = 0;
    double bookAlpha = 0;
    double bookmarkX = 0, bookmarkY = 0, bookmarkW = 0, bookmarkH = 0;
    float bookMarkPosX = 0, bookMarkPosY = 0;
    double bookmarkAlpha = 0;
    double bookmarkScale = 0;
    double canvasMarginX = 0, canvasMarginY = 0;
    double pageMarginX = 0, pageMarginY = 0;
    std::array<float, 5> cpX{}, cpY{};
    FontRecord font;
    QVariant bookStyleSrc;  // the paper: a picture file, normally
    QVariant bookMark;      // the bookmark picture: a file, or a skin-library id
    QString bookTitle;
    std::array<QString, 11> reservedTexts;
    std::array<qint32, 101> reservedNumbers{};

    bool operator==(const BookParams&) const = default;
};

// The defaults of a new book; `screenPx` is the screen size in pixels (the default control points lie inside
// it).
void resetBookParams(BookParams& p, bool pictureBook, QSize screenPx);

// The record's bytes; withPicCount puts nPicEachPage in front (picture book).
QByteArray bookParamsToBytes(const BookParams& p, bool withPicCount);
// Reads a record at pos (advanced past it). False, with `p` unchanged, when the bytes do not hold a whole record.
bool bookParamsFromBytes(const QByteArray& data, qsizetype& pos, BookParams& p, bool withPicCount);

// Brings loaded values into the ranges the books can draw with: margins that leave room for a page, opacities
// 0-1, a positive bookmark scale, gaps that are not negative, a known pictures-per-page count. Values inside
// the ranges stay as they are. True when something was changed.
bool checkBookParams(BookParams& p, bool pictureBook);

}  // namespace coffrel::books
