#pragma once
// Pictures on disk and in a library for the thumbnail grid and the pickers: the file-kind classifier and the
// file utility the grid lists folders with, and small pictures of one colour each.
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/clsFilePath.h"

namespace coffrel::test {

inline QByteArray pictureBytes(int w, int h, QColor c, const char* format = "PNG")
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return b;
}

inline QString writePicture(const QString& folder, const QString& name, int w, int h, QColor c,
                            const char* format = "PNG")
{
    QDir().mkpath(folder);
    const QString p = folder + name;
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(pictureBytes(w, h, c, format));
    return p;
}

struct PictureGlobals {
    ClsGSType kinds;
    clsFilePath files;
    PictureGlobals()
    {
        setGsType(&kinds);
        setFilePath(&files);
    }
    ~PictureGlobals()
    {
        setGsType(nullptr);
        setFilePath(nullptr);
    }
};

}  // namespace coffrel::test
