/*
 * Converts pictures to and from 16-bit pixel words and wraps those words in a file with a header,
 * deflated by zlib when they are long enough. Encoding packs rows in parallel bands and then
 * compresses the whole; decoding checks the header before it allocates, then inflates on the
 * calling thread while pool threads unpack finished parts. Decoded pictures live in memory from
 * newPicture, which may hand out the block of a picture freed earlier, so its contents are stale
 * and decoders must write or clear each pixel. That spare block is the state shared between calls,
 * guarded by one mutex.
 */
#include "composition/JpsFormat.h"

#include <QThreadPool>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>
#include <zlib.h>

#include "common/PoolRanges.h"
#include "library/BulkMemory.h"

namespace coffrel::jps {

namespace {

constexpr size_t rowsPerBand = 64;

// The reason is optional: callers may pass a null why.
void setWhy(QString* why, const char* text)
{
    if (why)
        *why = QString::fromUtf8(text);
}

// Every word's pixel, made once (256 KB).
const quint32* wordTable()
{
    // Initialisation of a local static is thread-safe, so several pool threads may ask for the
    // table first at the same time.
    static const std::vector<quint32> table = [] {
        std::vector<quint32> t(65536);
        for (size_t w = 0; w < t.size(); ++w)
            t[w] = decodePixel(quint16(w));
        return t;
    }();
    return table.data();
}

// Joins two bytes, low one first, into a table index: 0x1F, 0x80 gives 0x801F, which maps to
// 0xFF0404FC. The buffers must not overlap, as __restrict promises.
void unpackWords(const uchar* __restrict in, quint32* __restrict out, size_t n)
{
    const quint32* table = wordTable();
    for (size_t k = 0; k < n; ++k)
        out[k] = table[size_t(in[2 * k]) | (size_t(in[2 * k + 1]) << 8)];
}

// A decoded picture's memory is mapped on its own and offered for huge pages, and the last one freed is kept for
// the next picture of about its size: a 12-megapixel picture is 48 MB of fresh memory, whose first touch page by
// page cost more than inflating it (bench/jps_codec.cpp), and a folder of pictures decoded one after another
// reuses it.
struct BulkBlock {
    void* p = nullptr;
    size_t n = 0;
};

std::mutex& spareLock()
{
    static std::mutex m;
    return m;
}
BulkBlock& spare()
{
    static BulkBlock b;
    return b;
}

// QImage calls this when the last copy sharing the memory goes away, on whichever thread that
// happens. The freed block becomes the spare, and the block it displaces is released after the
// lock is dropped, so other threads don't wait for that.
void freeBulk(void* info)
{
    auto* b = static_cast<BulkBlock*>(info);
    BulkBlock old;
    {
        std::lock_guard<std::mutex> lock(spareLock());
        old = spare();
        spare() = *b;
    }
    coffrel::library::bulkFree(old.p, old.n);
    delete b;
}

QImage newPicture(int w, int h)
{
    const size_t n = size_t(w) * size_t(h) * 4;
    BulkBlock block;
    {
        std::lock_guard<std::mutex> lock(spareLock());
        // The spare must be large enough but less than about twice the need: a 48 MB block serves
        // pictures above 24 MB and up to 48 MB. Taking it empties the slot, so two pictures never
        // share a block.
        if (spare().p && spare().n >= n && spare().n / 2 < n) {
            block = spare();
            spare() = {};
        }
    }
    if (!block.p) {
        try {
            block = {coffrel::library::bulkAllocate(n), n};
        } catch (...) {
            return {};
        }
    }
    // The picture carries a heap copy of the block record, which freeBulk deletes. The record
    // keeps the block's real size, which can exceed the picture's.
    return QImage(static_cast<uchar*>(block.p), w, h, qsizetype(w) * 4, QImage::Format_ARGB32, freeBulk,
                  new BulkBlock(block));
}

}  // namespace

// Other formats are converted to straight ARGB first, because encodePixel reads unpremultiplied
// fields. Example: 0xFF102030 has top five bits 2, 4 and 6 and becomes 0x8886, which decodes to
// 0xFF142434.
QByteArray encodeRaw(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage src = picture.format() == QImage::Format_ARGB32 ? picture
                                                                  : picture.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    QByteArray raw(qsizetype(w) * h * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(raw.data());
    const uchar* bits = src.constBits();
    const size_t bpl = size_t(src.bytesPerLine());
    // Bands cover separate rows and so write separate bytes of the output, which needs no lock.
    coffrel::forRanges(size_t(h), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(bits + y * bpl);
            uchar* o = out + y * size_t(w) * 2;
            for (int x = 0; x < w; ++x)
                qToLittleEndian<quint16>(encodePixel(line[x]), o + 2 * x);
        }
    });
    return raw;
}

QImage decodeRaw(const QByteArray& raw, int width, int height)
{
    QImage img = newPicture(width, height);
    if (img.isNull())
        return img;
    const auto* in = reinterpret_cast<const uchar*>(raw.constData());
    // Taken once, before the threads start, since the non-const bits() can detach the image.
    uchar* bits = img.bits();
    const size_t bpl = size_t(img.bytesPerLine());
    const size_t words = size_t(raw.size()) / 2;
    coffrel::forRanges(size_t(height), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<quint32*>(bits + y * bpl);
            const size_t first = y * size_t(width);
            // Compared before subtracting, because the unsigned difference would wrap. With width
            // 4 and 10 words, row 2 starts at word 8 and has 2 pixels left to read; row 3 starts
            // at 12 and has none.
            const size_t have = first >= words ? 0 : std::min(size_t(width), words - first);
            for (size_t x = 0; x < have; ++x)
                line[x] = decodePixel(qFromLittleEndian<quint16>(in + 2 * (first + x)));
            if (have < size_t(width))
                std::memset(line + have, 0, (size_t(width) - have) * 4);
        }
    });
    return img;
}

QByteArray encode(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QByteArray raw = encodeRaw(picture);
    QByteArray data;
    // The choice depends on the raw size: 11 x 11 pixels make 242 bytes and are stored as they
    // are, 12 x 11 make 264 and are compressed.
    if (raw.size() >= compressFrom) {
        // compressBound gives the worst-case size; compress then replaces len with the size really
        // used, and the array is cut to it.
        uLongf len = compressBound(uLong(raw.size()));
        data.resize(qsizetype(len));
        if (compress(reinterpret_cast<Bytef*>(data.data()), &len, reinterpret_cast<const Bytef*>(raw.constData()),
                     uLong(raw.size())) != Z_OK)
            return {};
        data.resize(qsizetype(len));
    } else {
        data = raw;
    }
    // The fields below fill the first 20 bytes; the zero fill supplies the other 16.
    QByteArray file(headerBytes, '\0');
    auto* h = reinterpret_cast<uchar*>(file.data());
    qToLittleEndian<quint32>(magic, h);
    qToLittleEndian<qint32>(qint32(data.size()), h + 4);
    qToLittleEndian<qint32>(qint32(raw.size()), h + 8);
    qToLittleEndian<qint32>(picture.width(), h + 12);
    qToLittleEndian<qint32>(picture.height(), h + 16);
    file += data;
    return file;
}

// Fills header before judging it, so after a refusal by value the fields still hold what the file
// said. The checks run from magic to lengths, and decode relies on them for its buffer sizes.
bool readHeader(const QByteArray& file, Header& header, QString* why)
{
    if (file.size() < headerBytes) {
        setWhy(why, "file shorter than its header");
        return false;
    }
    const auto* h = reinterpret_cast<const uchar*>(file.constData());
    header.magic = qFromLittleEndian<quint32>(h);
    header.storedLength = qFromLittleEndian<qint32>(h + 4);
    header.rawLength = qFromLittleEndian<qint32>(h + 8);
    header.width = qFromLittleEndian<qint32>(h + 12);
    header.height = qFromLittleEndian<qint32>(h + 16);
    if (header.magic != magic) {
        setWhy(why, "not a jps file");
        return false;
    }
    if (header.storedLength < 10 || header.width < 2 || header.height < 2) {
        setWhy(why, "header sizes too small");
        return false;
    }
    if (header.width > maxSide || header.height > maxSide || qint64(header.width) * header.height > maxPixels) {
        setWhy(why, "picture too large");
        return false;
    }
    // Ties the raw length to the dimensions, so 100 x 50 must state 10000. The 64-bit product
    // can't overflow.
    if (qint64(header.rawLength) != qint64(header.width) * header.height * 2) {
        setWhy(why, "raw length is not width x height x 2");
        return false;
    }
    // Keeps decode's view of the stored bytes inside the file. Extra bytes after them are
    // accepted.
    if (qint64(header.storedLength) > qint64(file.size()) - headerBytes) {
        setWhy(why, "stored length runs past the end of the file");
        return false;
    }
    return true;
}

QImage decode(const QByteArray& file, QString* why)
{
    Header hd;
    if (!readHeader(file, hd, why))
        return {};
    // A view without a copy, valid only while file is alive, which covers this call.
    const QByteArray stored = QByteArray::fromRawData(file.constData() + headerBytes, hd.storedLength);
    if (hd.rawLength < compressFrom)
        return decodeRaw(stored, hd.width, hd.height);

    // Inflated a part at a time into a buffer of the raw words; each part inflated is unpacked into the picture
    // on the pool's threads while the next one inflates, and the calling thread unpacks any part no thread took.
    QImage img = newPicture(hd.width, hd.height);
    if (img.isNull()) {
        setWhy(why, "no memory for the picture");
        return {};
    }
    auto* out = reinterpret_cast<quint32*>(img.bits());  // rows are width x 4 bytes: no padding
    const size_t pixels = size_t(hd.width) * size_t(hd.height);
    std::unique_ptr<uchar[]> raw(new (std::nothrow) uchar[pixels * 2]);
    if (!raw) {
        setWhy(why, "no memory for the pixel data");
        return {};
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        setWhy(why, "zlib refused to start");
        return {};
    }
    // An even size means no pixel word straddles two parts. A 4000 x 3000 picture has 24,000,000
    // raw bytes and so 23 parts, the last one short.
    constexpr size_t part = 1 << 20;  // bytes, even
    const size_t parts = (pixels * 2 + part - 1) / part;
    struct Unpack {
        std::vector<std::atomic<int>> state;  // 0 waiting, 1 taken
        std::atomic<size_t> left{0};
        std::mutex m;
        std::condition_variable cv;
        explicit Unpack(size_t n) : state(n) {}
    };
    // Shared ownership matters because a queued task may first run after decode has returned. It
    // then finds its part taken and leaves, touching only this object and not the raw buffer or
    // the picture.
    auto job = std::make_shared<Unpack>(parts);
    const uchar* rawp = raw.get();
    auto unpackPart = [job, rawp, out](size_t i, size_t bytes) {
        int expect = 0;
        // The exchange lets exactly one thread claim a part, whether a pool thread or the caller's
        // sweep below.
        if (!job->state[i].compare_exchange_strong(expect, 1))
            return;
        unpackWords(rawp + i * part, out + i * (part / 2), bytes / 2);
        if (job->left.fetch_sub(1) == 1) {
            // Notifying under the lock keeps the wake-up from falling between the waiter's test of
            // left and its going to sleep.
            std::lock_guard<std::mutex> lock(job->m);
            job->cv.notify_all();
        }
    };
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData()));
    zs.avail_in = uInt(stored.size());
    size_t produced = 0;
    std::vector<size_t> partBytes;
    int rc = Z_OK;
    QThreadPool* pool = QThreadPool::globalInstance();
    while (produced < pixels * 2) {
        const size_t want = std::min(part, pixels * 2 - produced);
        zs.next_out = raw.get() + produced;
        zs.avail_out = uInt(want);
        // inflate may stop before the output is full, so it is called until this part is full or
        // it returns something other than Z_OK.
        while (zs.avail_out > 0) {
            rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK)
                break;
        }
        const size_t got = want - zs.avail_out;
        if (got > 0) {
            const size_t i = partBytes.size();
            partBytes.push_back(got);
            // Counted before the task is queued, so its decrement can't come first. left may touch
            // zero while inflating goes on, which is harmless: the wait starts only after the last
            // part is counted.
            job->left.fetch_add(1);
            pool->start([unpackPart, i, got] { unpackPart(i, got); });
        }
        produced += got;
        if (rc != Z_OK || got < want)
            break;
    }
    // The whole stream must end within the raw length, as zlib's uncompress() requires.
    if (rc == Z_OK && produced == pixels * 2) {
        unsigned char extra;
        zs.next_out = &extra;
        zs.avail_out = 1;
        // With the output exactly full, inflate may not have reported the end yet. One spare byte
        // lets it finish: Z_STREAM_END is accepted, while a byte written means the stream is
        // longer than the header says.
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_OK && zs.avail_out == 0)
            rc = Z_BUF_ERROR;
    }
    inflateEnd(&zs);
    // The parts no thread has taken yet are unpacked here; then every part is waited for.
    for (size_t i = 0; i < partBytes.size(); ++i)
        unpackPart(i, partBytes[i]);
    {
        // Must come before any return from here on, since leaving frees the raw buffer and the
        // picture that workers may still be using.
        std::unique_lock<std::mutex> lock(job->m);
        job->cv.wait(lock, [&] { return job->left.load() == 0; });
    }
    if (rc != Z_STREAM_END) {
        setWhy(why, "pixel data does not inflate");
        return {};
    }
    // An odd last byte is no whole word: those pixels stay transparent black, as do those the data never reached.
    const size_t done = produced / 2;
    // Needed because the picture's memory may hold an earlier picture. For 10 pixels and 15 bytes
    // produced, 7 are unpacked and the last 3 cleared.
    if (done < pixels)
        std::memset(out + done, 0, (pixels - done) * 4);
    return img;
}

// Alpha plays no part in the match, so transparent pixels of that colour change too. A picture in
// another format is converted and stays ARGB32 even if nothing matches.
void replaceColor(QImage& picture, quint32 findColor, quint32 newColor, int newAlpha)
{
    if (picture.isNull())
        return;
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Windows colour (red low) to the rgb of an ARGB word (red high).
    auto rgbOf = [](quint32 c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // Example: 0x102011 becomes 0x112010, with red and blue swapped.
    const quint32 find = rgbOf(findColor);
    const quint32 put = (quint32(qBound(0, newAlpha, 255)) << 24) | rgbOf(newColor);
    const int w = picture.width();
    uchar* bits = picture.bits();
    const size_t bpl = size_t(picture.bytesPerLine());
    coffrel::forRanges(size_t(picture.height()), rowsPerBand, [&](size_t y0, size_t y1) {
        for (size_t y = y0; y < y1; ++y) {
            auto* line = reinterpret_cast<quint32*>(bits + y * bpl);
            for (int x = 0; x < w; ++x)
                if ((line[x] & 0xFFFFFF) == find)
                    line[x] = put;
        }
    });
}

}  // namespace coffrel::jps
