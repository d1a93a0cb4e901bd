#pragma once
// What the composition object and the framed picture object share of their picture-state block (magic
// pictureStateMagic, then the parameter record, then each object's layers) and of their set-up: the block's
// limits and messages, the record at its head, the names it carries, the defaults both start from.
#include <QIODevice>
#include <QString>
#include <array>

#include "composer/PictureParams.h"

namespace coffrel::pictureState {

// A picture-state block is a few kilobytes; a file far beyond that is no block of ours.
inline constexpr qint64 maxBytes = qint64(64) * 1024 * 1024;
QString saveOp();  // "saveFile出错："
QString loadOp();  // "loadFile出错："

// The text is a number (a picture named by a number is a resource, not a file).
bool readsAsNumber(const QString& s);
// The record at the block's head written into file; the failure text, empty when written.
QString writeRecord(QIODevice& file, const PictureParams& p);
// The record read from file's place and checked against the object's default points. start is where the
// block began and pos the record's length; false with the failure text in why.
bool readRecord(QIODevice& file, const std::array<PictureParams::Point, 5>& defaults, PictureParams& p,
                qint64& start, qsizetype& pos, QString& why);
// The magic at file's place (read past it).
bool readMagic(QIODevice& file);
// The names of a loaded record rerooted to this program folder: a back picture's file as the picture sources
// resolve it under "背景图片/", the source file under "图片目录/" (unless it is a number).
void rerootNames(PictureParams& p);
// The record's source names a file that is there.
bool sourceFileThere(const PictureParams& p);
// The defaults both objects start from; the points' colour and the rest are each object's own. The three
// colours are drawn from the random source.
void resetSharedDefaults(PictureParams& p);

}  // namespace coffrel::pictureState
