#pragma once
// The record buffer of a library object: one tree record and one content row, carried to another library's
// tables as they are.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace coffrel::library {

struct TreeRecBuffer {
    qint32 id = 0, pid = 0, size = 0, attr = 0;
    QString bt;
    bool path = false, readed = false;
    QDateTime dt;
};

struct NrRecBuffer {
    qint32 id = 0, size = 0, crc = 0, encodeType = 0;
    bool zed = false;
    QByteArray nr;
    QString gs;
};

struct RecordBuffer {
    TreeRecBuffer tree;
    NrRecBuffer nr;
};

}  // namespace coffrel::library
