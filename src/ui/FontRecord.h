#pragma once
// A font as the settings file and the layout files keep it; the colour -999 means no colour chosen.
#include <QByteArray>
#include <QFont>
#include <QString>

struct FontRecord {
    QString name;
    float size = 0;
    qint16 bold = 0;  // -1 true, 0 false (any non-zero value counts as set)
    qint16 italic = 0;
    qint16 underline = 0;
    qint16 strikethrough = 0;
    qint32 colour = -999;

    bool operator==(const FontRecord&) const = default;
};

inline constexpr qint32 noFontColour = -999;

// Copies name, size, bold, italic, strikethrough and underline; the colour is left as it was.
bool fontToRec(FontRecord& rec, const QFont& font);
// Sets the font from the record (the colour is the caller's to apply).
bool recToFont(const FontRecord& rec, QFont& font);

namespace coffrel {
// The record written whole: fields in order, little-endian, the name as a 16-bit length and GB18030 bytes.
QByteArray fontRecordToBytes(const FontRecord& rec);
bool fontRecordFromBytes(const QByteArray& data, qsizetype& pos, FontRecord& rec);
}  // namespace coffrel
