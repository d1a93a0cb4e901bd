#pragma once
// The layout files of the two book windows: the window's own block (its magic number, then its layout record),
// the book's parameter block right after it, and the canvas's settings block after that. The picture book
// window's record carries one number more than the text book window's.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <array>
#include <functional>

#include "composer/RecordIO.h"
#include "ui/FontRecord.h"

class ucCanvasModel;

namespace coffrel::books {

inline constexpr quint32 pictureLayoutMagic = 0xB2C5DDEAu;
inline constexpr quint32 textLayoutMagic = 0x3EF2BBACu;

struct BookLayoutRecord {
    FontRecord font{QString(), 0, 0, 0, 0, 0, 0};  // a fresh window writes zeros
    QString reservedText;
    QString title;
    qint32 position = 0;  // text window: the reading position
    qint32 number5 = 0;   // picture window only: kept between 1 and 10
    std::array<QString, 11> texts;
    std::array<qint32, 101> numbers{};

    bool operator==(const BookLayoutRecord&) const = default;
};

enum class LayoutKind { PictureBook, TextBook };

QByteArray layoutRecordToBytes(const BookLayoutRecord& r, LayoutKind kind);
bool layoutRecordFromBytes(const QByteArray& data, qsizetype& pos, BookLayoutRecord& r, LayoutKind kind);

// Writes the whole file: the window's block, then `writeBook` appends the book's block at the device's
// position, then the canvas writes its block after it. True when the canvas reports success.
bool writeLayoutFile(const QString& path, LayoutKind kind, const BookLayoutRecord& r,
                     const std::function<bool(QIODevice&)>& writeBook, const ucCanvasModel& canvas);

enum class LayoutRead { Done, Missing, WrongMagic, Failed };
// Reads the whole file into the record, the book (`stageBook` reads its block at the device's position into
// scratch state, see StagedRead; none: the file has no book block) and the canvas. A wrong magic, or a file
// refused in any of its blocks, changes nothing.
LayoutRead readLayoutFile(const QString& path, LayoutKind kind, BookLayoutRecord& r,
                          const std::function<StagedRead(QIODevice&)>& stageBook, ucCanvasModel& canvas);

}  // namespace coffrel::books
