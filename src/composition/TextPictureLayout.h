#pragma once
// The text-on-picture window's layout file (default "布局配置目录/Vesk文本图像模式配置1.cfg"): the magic 0xCEDBA2E5,
// the text-settings record (the page font, text colour, character gap, line gap, a 32-bit position field,
// eleven reserved texts and 404 reserved bytes), the text-on-picture item's block without magic (its record and
// the picture state), then the canvas's own block. Numbers little-endian, texts a 16-bit byte count and
// code-page-936 bytes; with the font "微软雅黑" the record takes 468 bytes and the item's block starts at 472.
//
// The reading position belongs to the text being read, which the window's opener keeps: the layout is shared by
// every text, so its position field is written as 0 and never read back. A layout is written whole beside the
// old file and renamed over it, and only when its bytes changed, so closing the window neither rewrites an
// unchanged layout nor leaves a broken one after a failed write.
#include <QByteArray>
#include <QString>

#include "ui/FontRecord.h"

class CImageBookText;
class ucCanvasModel;

namespace coffrel::composition {

constexpr quint32 textLayoutMagic = 0xCEDBA2E5;

struct TextSettingsRecord {
    FontRecord font;
    qint32 foreColor = 0;
    qint32 rowSkip = 2;
    qint32 colSkip = 2;
    bool operator==(const TextSettingsRecord&) const = default;
};

QByteArray textSettingsBytes(const TextSettingsRecord& rec);
// The whole layout file's bytes; empty when a party could not be written.
QByteArray buildTextLayout(const TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas);
// Writes the layout unless the file already holds these bytes; true when the file holds them afterwards.
// `written` tells whether the file was (re)written.
bool saveTextLayout(const QString& path, const TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas,
                    bool* written = nullptr);

// TooMany: a layout asking for more parts than a window shows (the multi-picture and 3D windows' files).
enum class LayoutLoad { Missing, WrongMagic, Damaged, TooMany, Loaded };
// Reads a layout: the record into rec, the item's block into item, the canvas's block into the canvas. The
// whole file is read before anything changes: with a wrong magic or a damaged file nothing changes. Font sizes
// are kept as the text boxes keep theirs (CImageBookText::boundedFontSize).
LayoutLoad loadTextLayout(const QString& path, TextSettingsRecord& rec, CImageBookText& item, ucCanvasModel& canvas);

}  // namespace coffrel::composition
