// The picture reader every loader goes through: files that are no regular files or too large are never read,
// an SVG is decoded without the files it names (a FIFO among them would hold the decoder for ever), and what
// remains of an SVG still draws; a progressive JPEG of too many scans is refused before any decoding.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include "../support/ManyScanJpeg.h"
#include "../support/NonRegularFiles.h"
#include "PictureFixture.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "common/PictureReader.h"
#include "drawing/PictureLoading.h"
#include "drawing/PictureSource.h"

using coffrel::PictureReader;
using coffrel::svgWithoutReferences;

namespace {

// The red rectangle fills the whole 64 by 64 picture and the image lies over its upper left
// quarter, so a pixel there tells whether the named image was drawn. The reference goes in as it
// stands, without escaping, so it must hold no quote or ampersand.
QByteArray svgWithImage(const QString& href)
{
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "width=\"64\" height=\"64\">"
               "<rect id=\"r\" width=\"64\" height=\"64\" fill=\"#ff0000\"/>"
               "<image x=\"0\" y=\"0\" width=\"32\" height=\"32\" xlink:href=\"%1\"/></svg>")
        .arg(href)
        .toUtf8();
}

// A file that can't be opened or takes fewer bytes than given counts as a failure. The file is
// closed on return, so a loader can open it straight away.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own. The
// bound is asked for after the stream is set up, because it depends on those settings, and a
// buffer of that size lets a single call with Z_FINISH complete the stream. The buffer is then cut
// to the bytes really written.
QByteArray gzip(const QByteArray& in)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(in.size()))) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST(PictureReader, AProgressiveJpegOfTooManyScansIsRefusedByEveryLoader)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("readerscans"));
    // The limit itself is still accepted and one scan more is refused, which pins the comparison
    // to "more than" the limit. The last case makes decoding costly enough for the time check
    // below to mean something.
    struct Case {
        int scans;
        bool refused;
    } cases[] = {{10, false}, {coffrel::kMaxJpegScans, false}, {coffrel::kMaxJpegScans + 1, true}, {20000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scans);
        const QByteArray bytes = coffrel::test::progressiveJpeg(600, c.scans);
        const QString file = dir + QStringLiteral("p%1.jpg").arg(c.scans);
        ASSERT_TRUE(writeFile(file, bytes));
        QElapsedTimer t;
        t.start();
        // The same picture goes in as bytes and as a file, since both ways must refuse it and only
        // the file's message can begin with a path.
        PictureReader fromBytes(bytes), fromFile(file);
        const QImage a = fromBytes.read(), b = fromFile.read();
        // Every loader, at full size and reduced.
        const bool loaded[] = {
            !modGDIPlusResize::loadImageFromBytes(bytes).isNull(),
            !modGDIPlusResize::loadImageFromFile(file, 100, 100).isNull(),
            modGDIPlusResize::bytesToPictureSurface(bytes, 100, 100) != nullptr,
            modGDIPlusResize::fileToPictureSurface(file) != nullptr,
            modGDIPlusResize::fileToFittedSurface(file, 100, 100, 0) != nullptr,
            !coffrel::readPicture(bytes).isNull(),
            !coffrel::readPicture(file).isNull(),
        };
        // The index in a failure message follows the order of the list above: 0 is
        // loadImageFromBytes, 6 is readPicture with the file.
        for (size_t i = 0; i < std::size(loaded); ++i)
            EXPECT_EQ(loaded[i], !c.refused) << "loader " << i;
        if (!c.refused) {
            EXPECT_EQ(a.size(), QSize(600, 600));
            // JPEG is lossy, so the colour is compared with a tolerance.
            EXPECT_TRUE(fx::near(a.pixel(100, 300), 0xFFC83C28, 12)) << std::hex << a.pixel(100, 300);
            EXPECT_EQ(b.size(), QSize(600, 600));
            continue;
        }
        EXPECT_TRUE(a.isNull());
        EXPECT_TRUE(b.isNull());
        // The clock starts once the picture is built and written, so these 2 seconds cover nine
        // attempts: the two readers and the seven loaders.
        EXPECT_LT(t.elapsed(), 2000) << "refused before decoding";
        EXPECT_EQ(fromBytes.errorString(), QStringLiteral("是扫描多于 100 次的渐进式 JPEG 图片，不予解码"));
        EXPECT_EQ(fromFile.errorString(), file + QStringLiteral(" 是扫描多于 100 次的渐进式 JPEG 图片，不予解码"));
        QString refused;
        coffrel::readPicture(file, &refused);
        EXPECT_EQ(refused, fromFile.errorString());
    }
}

TEST(PictureReader, SvgLosesEveryReferenceOutsideItselfAndKeepsTheRest)
{
    const QString png = QString::fromLatin1(fx::pngBytes(fx::solidImage(8, 8, 0xFF00FF00)).toBase64());
    const QByteArray innerSvg = svgWithImage(QStringLiteral("/etc/passwd"));
    // The name "database.png" begins with the letters of "data" but without the colon, so a test
    // for the bare word would wrongly keep it.
    struct Case {
        const char* name;
        QString href;
        bool kept;
    } cases[] = {
        {"absolute path", QStringLiteral("/tmp/a.png"), false},
        {"file url", QStringLiteral("file:///tmp/a.png"), false},
        {"relative path", QStringLiteral("a.png"), false},
        {"web address", QStringLiteral("http://example.com/a.png"), false},
        {"name starting with data", QStringLiteral("database.png"), false},
        {"inside the document", QStringLiteral("#r"), true},
        {"inline png", QStringLiteral("data:image/png;base64,") + png, true},
    };
    for (const Case& c : cases) {
        const QByteArray out = svgWithoutReferences(svgWithImage(c.href));
        // Without this check an empty result would pass as "reference removed", since it contains
        // nothing at all.
        ASSERT_FALSE(out.isEmpty()) << c.name;
        EXPECT_EQ(out.contains(c.href.toUtf8()), c.kept) << c.name << ": " << out.constData();
        EXPECT_TRUE(out.contains("<rect")) << c.name;
    }
    // A plain "href" (SVG 2) goes as "xlink:href" does; an inline SVG is cleaned in its turn.
    const QByteArray plain =
        svgWithoutReferences(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><image "
                                        "href=\"/tmp/x.png\" width=\"1\" height=\"1\"/></svg>"));
    EXPECT_FALSE(plain.contains("/tmp/x.png")) << plain.constData();
    const QByteArray nested = svgWithoutReferences(
        svgWithImage(QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(innerSvg.toBase64())));
    // The inner SVG is in Base64, so its text can't be searched for in the outer document. It is
    // cut out from behind "base64,", which is 7 characters long, up to the closing quote of the
    // attribute, and decoded first.
    const qsizetype at = nested.indexOf("base64,");
    ASSERT_GT(at, 0) << nested.constData();
    const QByteArray inner = QByteArray::fromBase64(nested.mid(at + 7, nested.indexOf('"', at) - at - 7));
    EXPECT_TRUE(inner.contains("<rect")) << inner.constData();
    EXPECT_FALSE(inner.contains("/etc/passwd")) << inner.constData();
    // Gzipped in, plain out; what is no XML gives nothing.
    EXPECT_FALSE(svgWithoutReferences(gzip(svgWithImage(QStringLiteral("/tmp/a.png")))).contains("/tmp/a.png"));
    EXPECT_TRUE(svgWithoutReferences(gzip(svgWithImage(QStringLiteral("/tmp/a.png")))).contains("<rect"));
    EXPECT_TRUE(svgWithoutReferences(QByteArray("<svg><rect></svg>")).isEmpty());
    // These are the two signature bytes of gzip with no gzip data behind them: failed unpacking
    // must give an empty result too.
    EXPECT_TRUE(svgWithoutReferences(QByteArray("\x1f\x8b not gzip")).isEmpty());
}

TEST(PictureReader, AnSvgNamingAFifoLoadsWithoutWaitingOnIt)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("svgfifo"));
    auto fifo = std::make_shared<coffrel::test::TestFifo>(dir + QStringLiteral("fifo"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());
    // The FIFO is named as a file URL, as an absolute path and as a bare name. The bare name
    // points to it as well, because the SVG lies in the same folder.
    for (const QString& href : {QStringLiteral("file://") + dir + QStringLiteral("fifo"), dir + QStringLiteral("fifo"),
                                QStringLiteral("fifo")}) {
        const QString svg = dir + QStringLiteral("a.svg");
        ASSERT_TRUE(writeFile(svg, svgWithImage(href)));
        ASSERT_TRUE(writeFile(dir + QStringLiteral("b.svgz"), gzip(svgWithImage(href))));
        const QByteArray bytes = svgWithImage(href);
        QElapsedTimer t;
        t.start();
        // The work below captures copies and this shared list, not references to locals, so what
        // it uses stays valid even if it runs on after the test has given up waiting.
        auto loads = std::make_shared<std::vector<bool>>();
        coffrel::test::finishesWithin(
            std::chrono::seconds(5),
            [svg, dir, bytes, loads] {
                loads->push_back(!modGDIPlusResize::loadImageFromFile(svg).isNull());
                loads->push_back(bool(modGDIPlusResize::fileToPictureSurface(dir + QStringLiteral("b.svgz"), 32, 32)));
                loads->push_back(bool(modGDIPlusResize::bytesToPictureSurface(bytes)));
                loads->push_back(bool(cCairoSurface::fromFile(svg)));
                loads->push_back(!modGDIPlusResize::loadImageFromBytes(bytes).isNull());
            },
            "loading an SVG that names a FIFO");
        // This limit lies below the 5 seconds the loads may take and the 8 given to the FIFO, so a
        // load held up for that long can't pass.
        EXPECT_LT(t.elapsed(), 4000) << href.toStdString();
        EXPECT_FALSE(fifo->released()) << href.toStdString();
        // The picture itself still draws: its red rectangle, without the image it named.
        for (size_t i = 0; i < loads->size(); ++i)
            EXPECT_TRUE((*loads)[i]) << href.toStdString() << " loader " << i;
    }
    // The file is the one left by the last round, which names the FIFO by its bare name. Pixel (2,
    // 2) lies where the image would have been, so red there means that nothing was painted over
    // the rectangle.
    const SurfacePtr s = cCairoSurface::fromFile(dir + QStringLiteral("a.svg"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->image().pixel(2, 2), 0xFFFF0000u);
}

TEST(PictureReader, OnlyRegularFilesWithinThePictureLimitAreRead)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("readerfiles"));
    const QString zero = dir + QStringLiteral("zero.jpg"), big = dir + QStringLiteral("a_big.png");
    // Reading /dev/zero never comes to an end, so a reader that trusted the name and followed the
    // link would not return.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // A sparse file just over the limit: a real PNG at its start, so only its size refuses it.
    ASSERT_TRUE(writeFile(big, fx::pngBytes(fx::solidImage(8, 8, 0xFF0000FF))));
    // Here truncate makes the file longer: the added part is a hole, which takes hardly any disk
    // space on file systems with sparse files.
    ASSERT_EQ(::truncate(QFile::encodeName(big).constData(), coffrel::fileops::kMaxPictureFileBytes + 1), 0);
    coffrel::test::TestFifo fifo(dir + QStringLiteral("fifo.png"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo.ok());
    for (const QString& path : {zero, big, dir + QStringLiteral("fifo.png")}) {
        auto why = std::make_shared<QString>();
        // The result starts as true, so work that never gets to store its answer counts as a
        // failure and not as a refusal.
        auto got = std::make_shared<bool>(true);
        coffrel::test::finishesWithin(
            std::chrono::seconds(5),
            [path, why, got] {
                PictureReader r(path);
                *got = !r.read().isNull();
                *why = r.errorString();
                // Both ways in are tried: the reader above and the plain reading of the file's
                // bytes. If either one succeeds, the result is true.
                QByteArray bytes;
                *got = *got || coffrel::fileops::readPictureFile(path, bytes);
            },
            "reading a file that is no picture file");
        EXPECT_FALSE(*got) << path.toStdString();
        EXPECT_TRUE(why->contains(path)) << why->toStdString();
    }
    EXPECT_FALSE(fifo.released());
    QByteArray bytes;
    QString why;
    EXPECT_FALSE(coffrel::fileops::readPictureFile(big, bytes, &why));
    // The file is only one byte over the limit, so in whole megabytes both figures in the message
    // come out as 512.
    EXPECT_TRUE(why.endsWith(QStringLiteral(" 太大 (512 MB, 最多 512 MB)"))) << why.toStdString();
}

TEST(PictureReader, AFileReadsByItsContentWhateverItsNameSays)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("readernames"));
    const QByteArray png = fx::pngBytes(fx::solidImage(20, 10, 0xFF102030));
    // The same PNG bytes are stored under a right, a misleading and a missing extension, and must
    // read alike.
    for (const char* name : {"a.png", "lies.jpg", "noext"}) {
        ASSERT_TRUE(writeFile(dir + QLatin1String(name), png));
        PictureReader r(dir + QLatin1String(name));
        // The size is asked for before read(), so it must be known without the picture having been
        // fetched by the caller.
        EXPECT_EQ(r->size(), QSize(20, 10)) << name;
        EXPECT_EQ(r.read().pixel(3, 3), 0xFF102030u) << name << " " << r.errorString().toStdString();
    }
    // A TGA has no signature: its name tells the reader the format, as a file name does for Qt's reader.
    if (QImageWriter::supportedImageFormats().contains("tga")) {
        // This part runs only where Qt can write TGA files. Elsewhere the test ends with the loop
        // above.
        ASSERT_TRUE(fx::solidImage(6, 4, 0xFF405060).save(dir + QStringLiteral("t.tga")));
        EXPECT_EQ(PictureReader(dir + QStringLiteral("t.tga")).read().size(), QSize(6, 4));
    }
}

}  // namespace
