#pragma once
// Small helpers the library's tests share: code page 936 bytes of a text, and the files below a folder.
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "common/TextCodec.h"

namespace coffrel::test {

// The text in code page 936, as the library stores texts.
inline QByteArray gb(const char* utf8)
{
    return coffrel::toGB(QString::fromUtf8(utf8));
}

// Every file and folder below dir, hidden ones included, by name, as "sub/name" relative to dir.
inline QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDir d(dir);
    for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        out << fi.fileName();
        if (fi.isDir())
            for (const QString& s : filesUnder(fi.absoluteFilePath()))
                out << fi.fileName() + QLatin1Char('/') + s;
    }
    return out;
}

}  // namespace coffrel::test
