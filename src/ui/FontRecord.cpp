/*
 * Moves font settings between QFont, the record and a flat byte form. Writer and reader share one
 * field order and must change together; the reader advances the caller's position, so records can
 * be read one after another from the same array.
 */
#include "ui/FontRecord.h"

#include <QtEndian>

#include "common/TextCodec.h"

bool fontToRec(FontRecord& rec, const QFont& font)
{
    rec.name = font.family();
    // QFont answers -1 points when its size was set in pixels; pixels then count as 0.75 point, so
    // 16 pixels give 12.
    rec.size = float(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75);
    rec.bold = font.bold() ? -1 : 0;
    rec.italic = font.italic() ? -1 : 0;
    rec.strikethrough = font.strikeOut() ? -1 : 0;
    rec.underline = font.underline() ? -1 : 0;
    return true;
}

bool recToFont(const FontRecord& rec, QFont& font)
{
    if (!rec.name.isEmpty())
        font.setFamily(rec.name);
    // A size of zero or less leaves the font's own size, as an empty name leaves its family.
    if (rec.size > 0)
        font.setPointSizeF(rec.size);
    font.setBold(rec.bold != 0);
    font.setItalic(rec.italic != 0);
    font.setStrikeOut(rec.strikethrough != 0);
    font.setUnderline(rec.underline != 0);
    return true;
}

namespace coffrel {

QByteArray fontRecordToBytes(const FontRecord& r)
{
    QByteArray o;
    QByteArray name = toGB(r.name);
    if (name.size() > 1024)  // what the reader takes
        name.truncate(1024);
    char b[4];
    qToLittleEndian<quint16>(quint16(name.size()), b);
    o.append(b, 2);
    o.append(name);
    qToLittleEndian<float>(r.size, b);
    o.append(b, 4);
    // Underline is written before strikethrough, unlike the assignments in fontToRec.
    for (qint16 f : {r.bold, r.italic, r.underline, r.strikethrough}) {
        qToLittleEndian<qint16>(f, b);
        o.append(b, 2);
    }
    qToLittleEndian<qint32>(r.colour, b);
    o.append(b, 4);
    return o;
}

bool fontRecordFromBytes(const QByteArray& d, qsizetype& pos, FontRecord& out)
{
    qsizetype p = pos;
    if (p < 0 || p + 2 > d.size())
        return false;
    const quint16 n = qFromLittleEndian<quint16>(d.constData() + p);
    p += 2;
    // A face name is short: a longer length is damage, whatever bytes follow.
    constexpr quint16 kMaxName = 1024;
    // This one check covers the reads below: with a 5-byte name, 2 + 5 + 4 + 8 + 4 makes 23 bytes.
    if (n > kMaxName || p + n + 4 + 8 + 4 > d.size())
        return false;
    FontRecord r;
    r.name = fromGB(d.constData() + p, n);
    p += n;
    r.size = qFromLittleEndian<float>(d.constData() + p);
    p += 4;
    qint16* flags[] = {&r.bold, &r.italic, &r.underline, &r.strikethrough};
    for (qint16* f : flags) {
        *f = qFromLittleEndian<qint16>(d.constData() + p);
        p += 2;
    }
    r.colour = qFromLittleEndian<qint32>(d.constData() + p);
    p += 4;
    // Set only here, so a failed read changes neither the record nor the position.
    out = r;
    pos = p;
    return true;
}

}  // namespace coffrel
