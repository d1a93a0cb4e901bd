/*
 * Keeps an in-memory map of pictures behind the SkinPictureStore interface, so a test knows the
 * ids and can count how often pictures are asked for.
 */
#pragma once
#include <QColor>
#include <QImage>
#include <QMap>

#include "TestSupport.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"

// A skin library of plain pictures, each a PNG of the given size in its own colour.
class FakeSkinStore : public SkinPictureStore {
public:
    explicit FakeSkinStore(int n, QSize size = QSize(100, 100))
    {
        // Ids are 10, 20, 30 and so on; 0 stays free for randomPictureId() to return when the
        // store is empty.
        for (int i = 1; i <= n; ++i)
            pictures[i * 10] = png(size, QColor::fromHsv(i * 25 % 360, 200, 200));
    }
    static QByteArray png(QSize s, QColor c)
    {
        return coffrel::test::pngBytes(c, s.width(), s.height());
    }
    qint32 pictureCount() override { return qint32(pictures.size()); }
    qint32 randomPictureId(const QString&) override
    {
        ++calls;
        if (pictures.isEmpty())
            return 0;
        return pictures.keys().at(randomInRange(0, qint32(pictures.size()) - 1));
    }
    QByteArray pictureBytes(qint32 id) override
    {
        ++calls;
        return pictures.value(id);
    }
    QString pictureFormat(qint32 id) override { return pictures.contains(id) ? QStringLiteral("png") : QString(); }
    QMap<qint32, QByteArray> pictures;
    // Grows with random picks and byte reads; pictureCount() and pictureFormat() leave it alone.
    int calls = 0;
};
