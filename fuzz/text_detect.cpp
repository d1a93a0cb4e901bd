// Feeds arbitrary bytes to the text-encoding detection and conversion and to the path splitting; the UTF-8 check
// fed in two pieces must answer as fed whole.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "common/TextSniff.h"
#include "common/clsFilePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static clsFilePath fp;
    const QByteArray in(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray b = in;
    if (fp.binIsUnicode(b))
        fp.unicode2ANSI(b);
    else if (fp.binIsUTF8(b))
        fp.UTF82ANSI(b);
    fp.binIsUTF8_3(in);
    coffrel::text::utf16WithoutMark(in);
    coffrel::text::Utf8Check whole, pieces;
    whole.feed(in);
    const qsizetype cut = size ? qsizetype(data[0]) % (qsizetype(size) + 1) : 0;
    pieces.feed(QByteArrayView(in).first(cut));
    pieces.feed(QByteArrayView(in).sliced(cut));
    if (whole.valid() != pieces.valid())
        __builtin_trap();
    fp.DecodeToBytes(in);
    const QString s = QString::fromUtf8(in);
    fp.justPath(s);
    fp.GetFileName(s);
    fp.GetFileNameNoEXT(s);
    fp.getFileExtName(s);
    fp.getFilePathName(s, true);
    fp.getFileTitleName(s, true);
    fp.ddStrLeft(s, qint64(size / 2));
    fp.ddStrRight(s, qint64(size / 3));
    return 0;
}
