#pragma once
// The library layer's one hook point: what the layers above lend the library store. Start-up installs the
// members (src/app); any member may stay empty, and the library then does without it: no beep, files opened
// through the desktop's default program, no pictures made from entry bytes.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

namespace coffrel {

struct LibraryHooks {
    // What the cursor moves call at the ends of a table (a beep in the program).
    std::function<void()> beep;
    // Opens a file with its program; empty: QDesktopServices.
    std::function<bool(const QString& file)> openFile;
    // The picture that a picture file's bytes make; null when they make none.
    std::function<QImage(const QByteArray& bytes)> loadImage;
    // A w x h picture on the back colour with the picture fitted and centred (keepRatio) or stretched; a w or h
    // of -1 takes the picture's own. Null on failure.
    std::function<QImage(const QByteArray& bytes, int w, int h, qint32 backColour, bool keepRatio)> fittedPicture;
    // A new w x h bitmap in `target` (a w or h of -1 takes the picture's own and is written back), filled with
    // the back colour, the picture fitted and centred or stretched on it. False on any failure.
    std::function<bool(QImage& target, const QByteArray& bytes, int& w, int& h, qint32 backColour, bool keepRatio)>
        drawIntoBitmap;
    // A long job on the UI thread begins: the hourglass and the wait window with the text, shown at once.
    // Empty: nothing shows.
    std::function<void(const QString& text)> beginWait;
    // The job ended: the wait window closes and the cursor comes back.
    std::function<void()> endWait;
};

// The process-wide hooks of the library layer.
LibraryHooks& libraryHooks();

}  // namespace coffrel
