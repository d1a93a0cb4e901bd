#pragma once
// Picture-window layout files: the picture view's composition state and its canvas state in one file.
//
// File layout (little-endian): the magic number 0x22F0E7CB, then the picture state block, then the canvas block,
// each preceded by its length as a 32-bit count. Readers check every count against the bytes left before
// anything is allocated; writers write a temporary file and rename it over the old one.
#include <QByteArray>
#include <QString>

// One party of a layout file (the picture composition object or the canvas).
class LayoutBlock {
public:
    virtual ~LayoutBlock() = default;
    // Appends this party's state to `out`; false when the state could not be written.
    virtual bool saveBlock(QByteArray& out) = 0;
    // Takes back the state from exactly the bytes saveBlock wrote; false, with nothing changed, when they are
    // refused.
    virtual bool loadBlock(const QByteArray& block) = 0;
    // Whether loadBlock would take the block; nothing changes. A file of several parties is loaded only when
    // every party accepts its block, so that a refused file leaves each party as it was.
    virtual bool acceptsBlock(const QByteArray&) { return true; }
};

namespace modCairo {
constexpr quint32 layoutMagic = 0x22F0E7CB;
// Largest layout file accepted.
constexpr qint64 layoutMaxBytes = qint64(256) * 1024 * 1024;

// Splits the bytes of a layout file into its two blocks; false when the magic number is wrong, a count runs past
// the end or bytes are left over.
bool parseLayoutBytes(const QByteArray& file, QByteArray& pictureBlock, QByteArray& canvasBlock);
QByteArray buildLayoutBytes(const QByteArray& pictureBlock, const QByteArray& canvasBlock);

// Reads a layout file. Neither party is touched unless the whole file parses and both parties accept their
// blocks; true only when both took them.
bool loadLayoutFile(const QString& path, LayoutBlock* picture, LayoutBlock* canvas);
}  // namespace modCairo

namespace ModPubDB {
// Writes a layout file (replacing an existing one whole); true only when both blocks and the file were written.
bool saveLayoutFile(const QString& path, LayoutBlock* picture, LayoutBlock* canvas);
}  // namespace ModPubDB
