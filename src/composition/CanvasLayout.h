#pragma once
// The layout file of the multi-picture and 3D windows (default "布局配置目录/多图组合模式1.cfg" and
// "布局配置目录/Vesk立体模式1.cfg"): little-endian, every block straight after the one before:
//   magic 0xFEAB02E4 | item count n (32-bit) | n picture item blocks (record, frame layer, frame background, no
//   magic) | text box count m | m text box blocks | the decoration layer's block | the window settings record |
//   one view-settings record | the canvas's own block (to the end of the file).
// The two windows read each other's files: both item kinds keep the same three records.
//
// Reading is all or nothing: the whole file is parsed into new objects (the canvas block checked on a scratch
// canvas) before the window is touched, so a damaged file leaves the composition as it was. Writing builds the
// whole file in memory, fails when any party (the canvas block included) cannot be written, and replaces the
// old file by renaming a finished temporary one over it.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "composer/PictureLayers.h"
#include "composition/TextPictureLayout.h"
#include "ui/FontRecord.h"
#include "ui/ViewSettings.h"

class CImageTextBox;
class cDecoratorPic;
class ucCanvasModel;

namespace coffrel::composition {

constexpr quint32 canvasLayoutMagic = 0xFEAB02E4;
// The picture items and the text boxes a layout may hold: what one window shows (coffrel::maxShownParts). A file
// asking for more is refused from its count alone, before anything is read for it, with the reason.
constexpr qint32 canvasLayoutMaxCount = coffrel::maxShownParts;

// The window settings record of the multi-picture and 3D windows. The fields after lastPicFile are not set by
// the windows: a layout read is written back as it came.
struct CanvasWindowRecord {
    qint16 showDecorations = 1;
    std::array<qint32, 5> pointX{};  // the current item's points: corners 0-3, centre 4
    std::array<qint32, 5> pointY{};
    QString title;
    QString secondText;
    QString lastPicFile;  // the start of "添加图片"'s file dialog
    FontRecord font;
    std::array<QString, 11> texts;
    std::array<qint32, 101> values{};
    bool operator==(const CanvasWindowRecord&) const = default;
};

QByteArray canvasWindowRecordToBytes(const CanvasWindowRecord& rec);
// False, with `pos` and `rec` untouched, when the record cannot be read whole.
bool canvasWindowRecordFromBytes(const QByteArray& data, qsizetype& pos, CanvasWindowRecord& rec);

// What a window writes: each item's block writer in drawing order, its text boxes, its decoration layer (null:
// an empty layer's block), its two records and its canvas.
struct CanvasLayoutSave {
    std::vector<std::function<bool(QIODevice&)>> items;
    std::vector<CImageTextBox*> boxes;
    cDecoratorPic* decorations = nullptr;
    CanvasWindowRecord record;
    ViewSettings view;
    ucCanvasModel* canvas = nullptr;
};
// The file's bytes; empty when a party could not be written.
QByteArray buildCanvasLayout(const CanvasLayoutSave& parts);
// True only when the whole file was written and put in place; a failure leaves the old file as it was.
bool saveCanvasLayout(const QString& path, const CanvasLayoutSave& parts);

// What a read gives the window besides its items.
struct CanvasLayoutRead {
    std::vector<std::unique_ptr<CImageTextBox>> boxes;  // read, not yet handed a canvas
    CanvasWindowRecord record;
    ViewSettings view;
    qint32 itemCount = 0;
};
// Reads a layout. `readItem` is called for each picture item block at the device's position: it reads the block
// into a new item kept aside by the window (false refuses the file). Only for Loaded are the decoration layer and
// the canvas (either may be null) given their blocks and `out` filled; for every other answer the window drops
// the items it kept aside and nothing else has changed. TooMany (more items or text boxes than a window shows)
// puts the reason in `why`.
LayoutLoad loadCanvasLayout(const QString& path, const std::function<bool(QIODevice&)>& readItem,
                            cDecoratorPic* decorations, ucCanvasModel* canvas, CanvasLayoutRead& out,
                            QString* why = nullptr);

}  // namespace coffrel::composition
