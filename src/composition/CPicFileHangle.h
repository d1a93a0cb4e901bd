#pragma once
// The batch picture converter: one picture command over every picture of one folder (not its sub-folders) with
// the command's source extension, results written into the same folder.
//
// Command codes of sub_图片批处理 (source extension -> written file):
//   0 png -> itself (alpha below 10 cleared, cropped to the visible part)   1 jpg -> itself (JPEG at quality 82)
//   2 jps -> name.png                                                     3 png -> name.jps
//   4 jpg -> name.png (dark pixels transparent, cropped)                  5 png -> name.jpng (black keyed)
//   6 jpg -> name.jpng (a colour the user picks keyed)                    7, 8 jpg -> itself, a strip cut off
//                                                                          the bottom (7) or the top (8)
//
// Safety: pictures are decoded at their own size (never enlarged or put on a grey ground), every file is written
// whole to a temporary file beside it and renamed over the old one only once complete, so a source or an earlier
// result is never lost to a failed or partial write, and a count says how many files were written.
//
// Speed: the files are decoded, converted and written on the pool's threads, the calling thread showing the
// progress and letting window events run meanwhile (bench/picture_convert.cpp: 100 photos beside a plain
// QImageReader/QImageWriter loop on every core).
//
// Memory: the pictures in work at once hold at most kPixelBudget pixels (common/PixelBudget.h), the size of
// the largest picture the program decodes: a batch needs the memory of one such picture (times the few copies one
// conversion makes), not one per thread. A picture whose size its header does not tell takes the whole budget.
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "drawing/SurfaceLimit.h"
#include "drawing/cCairo.h"

namespace coffrel {
class PixelBudget;
}

class CPicFileHangle {
public:
    // The pixels decoded at once: one picture of the largest size allowed.
    static constexpr qint64 kPixelBudget = coffrel::kMaxSurfacePixels;

    CPicFileHangle();
    ~CPicFileHangle();
    CPicFileHangle(const CPicFileHangle&) = delete;
    CPicFileHangle& operator=(const CPicFileHangle&) = delete;

    // Progress and result messages.
    std::function<void(const QString& msg)> showMsg;

    // Asks for the folder (start srcpath, dialog title), runs command cmd over it and reports "共处理 n 个文件。".
    // The number of files written; -1 when the folder dialog was cancelled (nothing reported).
    qint32 sub_图片批处理(const QString& srcpath, const QString& title, qint32 cmd);
    // The folder-dialog title of a command (the kind of pictures it asks for).
    static QString folderTitle(qint32 cmd);

    qint32 resetPNG0(const QString& path);
    qint32 resetJPG0(const QString& path, qint32 pcent);
    qint32 resetJPG2PNG1(const QString& path);
    qint32 resetPNG2JPNG(const QString& path, const QString& ext, qint32 qualityPercent);
    qint32 resetJPG2JPNG(const QString& path, qint32 scolor, const QString& ext, qint32 qualityPercent);
    qint32 resetJPS2PNG(const QString& path, const QString& ext);
    qint32 resetPNG2JPS(const QString& path, const QString& ext);
    // Codes 7 (fromTop false: the bottom rows go) and 8 (the top rows go): `rows` rows cut off. A picture not
    // higher than the strip is left as it is and not counted.
    qint32 cutStrip(const QString& path, qint32 rows, bool fromTop);

    // The picture of a jps file as a surface; null when the file is refused.
    static SurfacePtr JPStoSrf(const QString& path);
    // Premultiplies a straight-alpha picture in place: alpha under 10 clears the pixel, other colours are
    // multiplied by alpha / 255 with halves to even.
    static void resetSrfAlpha(QImage& picture);
    // The strip height of an answer: the number it starts with, halves to even (0 when it starts with none).
    static qint32 stripRows(const QString& answer);

    // Another budget for the next commands (for tests); the most pixels the commands held at once so far.
    void setPixelBudget(qint64 pixels);
    qint64 peakPixels() const;
    // The pixels a file's picture decodes to, from its header (0 for a jps file that is refused);
    // `unknown` when the header does not tell.
    static qint64 picturePixels(const QString& file, qint64 unknown);

private:
    struct Job;
    qint32 walk(const QString& folder, const QString& sourceExt, const std::function<bool(const QString& file)>& work);
    bool m_running = false;
    std::shared_ptr<coffrel::PixelBudget> m_budget;
};
