#pragma once
// The thumbnails of the thumbnail grids, shared by every grid of the process: one small picture per picture
// source, keyed by the whole source (a file by its absolute path, a library entry by its library file and id),
// so that two pictures of one name in different folders or categories never share a thumbnail.
//
// How it is fast: a thumbnail is decoded at its small size straight from the file's header and data
// (QImageReader::size, then setScaledSize: a JPEG is decoded by its DCT scaling, never at its full 12
// megapixels, and from memory, drawing/PictureReader.h), and the pictures of one page are decoded side by side on
// the pool (common/PoolRanges.h) while the grid draws its cells' frames. A first page of 60 12-megapixel JPEG
// photos (cached, laid out and drawn) takes 0.92 to 1.0 times a reader loop decoding the same thumbnails on the
// same 16 threads at a load of 25 to 28 (0.92 on one core), where it took 1.07 to 1.17 times
// (bench/thumbnail_grid.cpp).
//
// Memory: the decodes of a fill hold at most the cache's decode budget together (common/PixelBudget.h), whatever
// the number of threads: each takes what its picture's decode needs (PictureReader::decodeBytes, from the
// header) before it starts. A reader that cannot decode reduced (PNG, GIF, BMP, TIFF ...) decodes the whole
// picture in its own format (a one-bit PNG of 16,000 x 16,000 is 32 MB, not the gigabyte of its pixels in
// colour) and it is reduced from there a band of rows at a time, never converted whole. A picture whose decode
// alone needs more than the budget is not decoded: its cell shows a marked tile.
//
// A photo's orientation (its EXIF tag) is applied to the thumbnail, and its size is the size it is shown at.
//
// The store is bounded: past its byte bound the pictures used longest ago go first. A picture that cannot be
// decoded is kept as a failed entry (size 0 x 0, with the reason and the few words its tile shows), so it is
// neither read again at every paint nor stops the pictures after it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <algorithm>
#include <functional>
#include <list>
#include <memory>

#include "drawing/cCairo.h"

class ctreebook;

namespace coffrel {
class PixelBudget;
}

namespace coffrel::pictures {

struct Thumbnail {
    SurfacePtr surface;  // null for a picture that could not be decoded
    QSize original;      // the picture's size as shown (upright), from its header; invalid when unreadable
    QString error;       // why it could not be decoded
    QString mark;        // what its tile shows in place of the picture ("图片太大", "不能读取")
    bool ok() const { return surface != nullptr; }
};

// One picture to decode: a file (path) or the picture's bytes (a library entry's content).
struct ThumbnailRequest {
    QString key;
    QString path;
    QByteArray bytes;
};

class ThumbnailCache {
public:
    // 64 MB hold some 400 thumbnails of 200 x 202 pixels.
    static constexpr qint64 defaultByteBound = 64ll * 1024 * 1024;
    // What the decodes of one fill hold at once: some 16 pictures of 8 megapixels decoded whole (a PNG), as many
    // 12-megapixel JPEG photos as there are threads many times over.
    static constexpr qint64 defaultDecodeBudget = 512ll * 1024 * 1024;
    explicit ThumbnailCache(qint64 byteBound = defaultByteBound, qint64 decodeBudget = defaultDecodeBudget);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // The process's one store.
    static ThumbnailCache& shared();

    static QString fileKey(const QString& path);
    static QString entryKey(const ctreebook* book, qint32 id);

    bool contains(const QString& key) const { return m_items.contains(key); }
    // The thumbnail of the key (marked as just used); nullptr when not held.
    const Thumbnail* find(const QString& key);
    void put(const QString& key, Thumbnail t);
    bool remove(const QString& key);
    void clear();
    int count() const { return int(m_items.size()); }
    qint64 bytes() const { return m_bytes; }
    qint64 byteBound() const { return m_bound; }
    void setByteBound(qint64 bound);

    // Decodes one picture fitted into box (never enlarged), upright, reading only its header for its size. With a
    // budget the decode first takes what it needs of it (waiting while other threads hold the rest); a picture
    // whose decode needs more than the budget (defaultDecodeBudget without one) is refused as too large.
    static Thumbnail decode(const ThumbnailRequest& r, QSize box, PixelBudget* budget = nullptr);
    // Decodes the requests not held yet, side by side within the decode budget, and keeps them (failures as
    // failed entries); `meanwhile` runs on the calling thread while the pool's threads decode (before the caller
    // takes pictures too). The number that could not be decoded.
    int fill(const QList<ThumbnailRequest>& requests, QSize box, const std::function<void()>& meanwhile = {});
    qint64 decodeBudget() const;
    // The threads a fill decodes on, the caller's among them (0: every core).
    void setThreads(int threads) { m_threads = std::max(0, threads); }

private:
    struct Entry {
        Thumbnail thumb;
        qint64 bytes = 0;
        std::list<QString>::iterator use;
    };
    void evict();
    qint64 m_bound;
    std::unique_ptr<PixelBudget> m_decodes;  // in pixels of four bytes
    int m_threads = 0;
    qint64 m_bytes = 0;
    QHash<QString, Entry> m_items;
    std::list<QString> m_uses;  // most recently used first
};

}  // namespace coffrel::pictures
