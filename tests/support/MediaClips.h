#pragma once
// One-second clips of the common Linux sound and film kinds, kept in tests/support/media (1 to 11 KB each): a
// 440 Hz tone, and for the films a 64 x 48 test picture at 10 frames a second with the tone. Made with FFmpeg
// 5.1 (Debian 12), with A = -f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -ac 1 and
// V = -f lavfi -i testsrc=duration=1:size=64x48:rate=10, each with -fflags +bitexact:
//   tone.ogg            A -c:a libvorbis -q:a 0
//   tone.opus           A -c:a libopus -b:a 12k
//   tone.flac           A -c:a flac -compression_level 12
//   tone.m4a, tone.aac  A -c:a aac -b:a 16k
//   film.webm           V A -c:v libvpx -b:v 50k -c:a libvorbis -q:a 0
//   film.mkv            V A -c:v libx264 -preset veryslow -crf 40 -pix_fmt yuv420p -c:a aac -b:a 16k
//   film.ogv            V A -c:v libtheora -q:v 1 -c:a libvorbis -q:a 0
#include <QByteArray>
#include <QFile>
#include <QString>

namespace coffrel::test {

// The folder of the clips, ending with "/".
inline QString mediaClipDir()
{
    return QStringLiteral(COFFREL_TEST_SUPPORT "/media/");
}

// The bytes of one clip ("tone.ogg"); empty when it cannot be read.
inline QByteArray mediaClip(const QString& name)
{
    QFile f(mediaClipDir() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace coffrel::test
