/*
 * Checks how icons get from the built-in artwork, icon files and the desktop into an ImageList,
 * where they are found by string key. cImageListD fills the list in setImgList() according to a
 * type number, and imgIndex() then returns the key to use, or "not" when nothing fits. cIconData
 * reads the icon file format, for which small files are built in memory here, whole ones and
 * damaged ones. The last test compares the built-in icons with their PNG files pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <QtEndian>
#include <thread>

#include "TestSupport.h"
#include "common/FileIcons.h"

using coffrel::ImageList;

namespace {

// A Windows icon file holding one PNG image of the given size and colour.
QByteArray icoFile(int size, QColor colour)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray png;
    {
        // The inner scope closes the buffer before png is read below.
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    // 22 bytes of header: 6 for the file, with type 1 at offset 2 and count 1 at offset 4, then 16
    // for the single image entry with its size, planes, bits per pixel, data length and data
    // offset.
    QByteArray ico(22, '\0');
    uchar* d = reinterpret_cast<uchar*>(ico.data());
    qToLittleEndian<quint16>(1, d + 2);
    qToLittleEndian<quint16>(1, d + 4);
    // One byte each, so sizes go up to 255; 256 would become 0, which is how the format writes
    // 256.
    d[6] = uchar(size);
    d[7] = uchar(size);
    qToLittleEndian<quint16>(1, d + 10);
    qToLittleEndian<quint16>(32, d + 12);
    qToLittleEndian<quint32>(quint32(png.size()), d + 14);
    qToLittleEndian<quint32>(22, d + 18);
    return ico + png;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure this leaves writeFile() but not the calling test, which goes on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QRgb centre(const QIcon& icon)
{
    const QImage img = icon.pixmap(16, 16).toImage();
    return img.pixel(8, 8);
}

}  // namespace

TEST(FileIcons, ExtensionTableRowsAndResourceNumbers)
{
    const auto& t = cImageListD::extTable();
    ASSERT_EQ(t.size(), 118);
    const QList<std::pair<QString, int>> rows = {{"7z", 1001},   {"exe", 1028}, {"exe2", 1029}, {"jpg", 1045},
                                                 {"jpg2", 1046}, {"not", 1068}, {"path", 1072}, {"zip", 1116},
                                                 {"up", 101},    {"down", 102}};
    for (const auto& [key, id] : rows) {
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& r) { return r.key == key; });
        ASSERT_NE(it, t.end()) << key.toStdString();
        EXPECT_EQ(it->resourceId, id) << key.toStdString();
    }
    // Every row has artwork at both sizes.
    for (const auto& r : t) {
        const QIcon icon = coffrel::groupIconResource(r.resourceId);
        ASSERT_FALSE(icon.isNull()) << r.key.toStdString();
        EXPECT_EQ(icon.pixmap(32, 32).width(), 32);
        EXPECT_EQ(icon.pixmap(16, 16).width(), 16);
    }
    EXPECT_TRUE(cImageListD().ok());
}

TEST(FileIcons, BuiltinTypeAnswersOnlyTableKeys)
{
    cImageListD d;
    ImageList list(18, 18);
    d.setImgList(&list, 16, QString(), 1);
    EXPECT_EQ(list.count(), 118);
    EXPECT_EQ(d.imgIndex("doc"), "doc");
    EXPECT_EQ(d.imgIndex("up"), "up");
    EXPECT_EQ(d.imgIndex("down"), "down");
    EXPECT_EQ(d.imgIndex("blib"), "not");
    EXPECT_EQ(d.imgIndex("drv"), "not");
    EXPECT_EQ(d.imgIndex("abc"), "not");
    EXPECT_FALSE(list.hasKey("abc"));  // nothing is loaded for type 1
    EXPECT_EQ(d.vbaImg().himl(), d.vbaImg().GetSystemImagelist(1));
}

TEST(FileIcons, IconFolderAddsOnlyMissingKeys)
{
    const QString dir = coffrel::test::freshDir("iconfolder");
    writeFile(dir + "doc.ico", icoFile(16, Qt::red));
    writeFile(dir + "XYZ.ico", icoFile(16, Qt::blue));
    // The header announces 5 images and ends there. The length 6 is given because the bytes
    // contain zeros, at which a plain C string would end.
    writeFile(dir + "broken.ico", QByteArray("\0\0\1\0\5\0", 6));  // directory missing
    writeFile(dir + ".hidden.ico", icoFile(16, Qt::green));
    cImageListD d;
    ImageList list;
    d.setImgList(&list, 16, dir, 2);
    // 118 built-in icons and xyz, whose key is the file name in lower case; doc is there already,
    // broken cannot be read and the name with the leading dot is passed over.
    EXPECT_EQ(list.count(), 119);
    EXPECT_EQ(d.imgIndex("xyz"), "xyz");
    EXPECT_EQ(qBlue(centre(list.image("xyz"))), 255);
    EXPECT_NE(centre(list.image("doc")), qRgb(255, 0, 0));  // the built-in icon stays
    EXPECT_EQ(d.imgIndex("broken"), "not");
    EXPECT_FALSE(list.hasKey(".hidden"));

    // A missing folder leaves the built-in icons only.
    cImageListD d2;
    ImageList list2;
    d2.setImgList(&list2, 16, dir + "nothere", 2);
    EXPECT_EQ(list2.count(), 118);
}

TEST(FileIcons, OnDemandTypeAddsDesktopIconsOnce)
{
    cImageListD d;
    ImageList list;
    d.setImgList(&list, 16, QString(), 0);  // 0 keeps the default type 3
    EXPECT_EQ(d.currImgListType(), 3);
    for (const char* k : {"path", "ico", "drv", "blib", "exe", "down", "up", "lnk", "snb"})
        EXPECT_TRUE(list.hasKey(k)) << k;
    // This type starts with nine keys and loads others when they are asked for: "abc" makes it 10,
    // and asking again finds the stored entry.
    EXPECT_EQ(list.count(), 9);
    EXPECT_EQ(d.imgIndex("abc"), "abc");
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(d.imgIndex("abc"), "abc");
    EXPECT_EQ(list.count(), 10);
    EXPECT_EQ(d.imgIndex("pdf"), "pdf");

    // Without the base icon of "path" the desktop's folder icon is asked for.
    list.clear();
    EXPECT_EQ(d.imgIndex("path"), "path");
    EXPECT_TRUE(list.hasKey("path"));
    // Without an image list nothing can be had.
    cImageListD none;
    EXPECT_EQ(none.imgIndex("txt"), "not");
}

TEST(FileIcons, FormIconFromAnImage)
{
    cIconData ic;
    ASSERT_TRUE(ic.LoadFromData(icoFile(16, Qt::blue)));
    QWidget form;
    EXPECT_TRUE(ic.SetFormIcon(&form, 0));
    EXPECT_EQ(form.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    QWindow window;
    EXPECT_TRUE(ic.SetFormIcon(&window, 0));
    EXPECT_FALSE(window.icon().isNull());
    EXPECT_FALSE(ic.SetFormIcon(&form, 1));  // no such image: the icon stays
    EXPECT_FALSE(form.windowIcon().isNull());
    // Neither a widget nor a window, so there is no icon to set and the call reports false, as it
    // does for null.
    QObject plain;
    EXPECT_FALSE(ic.SetFormIcon(&plain, 0));
    EXPECT_FALSE(ic.SetFormIcon(nullptr, 0));
}

TEST(FileIcons, IconDataIsReadWithinItsBounds)
{
    cIconData ic;
    const QByteArray good = icoFile(32, Qt::red);
    ASSERT_TRUE(ic.LoadFromData(good));
    EXPECT_EQ(ic.count(), 1);
    EXPECT_EQ(ic.width(0), 32);
    EXPECT_EQ(ic.height(0), 32);
    EXPECT_EQ(ic.Length(0), good.size() - 22);
    EXPECT_FALSE(ic.hIcon(0).isNull());
    EXPECT_EQ(ic.width(1), 0);
    EXPECT_TRUE(ic.Data(1).isEmpty());
    QImage canvas(40, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    EXPECT_TRUE(ic.draw(p, 4, 4, 0));
    p.end();
    // The 32-pixel image drawn at 4,4 covers 4 to 35 in both directions, so 20,20 lies inside it.
    EXPECT_EQ(canvas.pixel(20, 20), qRgb(255, 0, 0));

    // Count 0, too short for the directory, image data past the end.
    QByteArray zero = good;
    // Byte 4 is the low byte of the image count. A failed load also drops the image read before,
    // so count() is 0 afterwards.
    zero[4] = 0;
    EXPECT_FALSE(ic.LoadFromData(zero));
    EXPECT_EQ(ic.count(), 0);
    EXPECT_FALSE(ic.LoadFromData(good.left(20)));
    QByteArray past = good;
    // The data offset now equals the file size, so the first image byte would lie past the end.
    // The file still loads; its one entry gives empty data and a null icon.
    qToLittleEndian<quint32>(quint32(good.size()), reinterpret_cast<uchar*>(past.data()) + 18);
    ASSERT_TRUE(ic.LoadFromData(past));
    EXPECT_TRUE(ic.Data(0).isEmpty());
    EXPECT_TRUE(ic.hIcon(0).isNull());
    QByteArray huge = good;
    // 0xFFFFFFF0 + 22 wraps round to 6 in 32 bits, so a bounds check done in that width would let
    // this length pass.
    qToLittleEndian<quint32>(0xFFFFFFF0u, reinterpret_cast<uchar*>(huge.data()) + 14);
    ASSERT_TRUE(ic.LoadFromData(huge));
    EXPECT_TRUE(ic.Data(0).isEmpty());
    EXPECT_FALSE(ic.LoadFromFile(coffrel::test::home() + "missing.ico"));
}

TEST(FileIcons, FolderTreeIconsAddBuiltinsAndExtensions)
{
    ClsIcon ci;
    // Without an image list ClsIcon gives an empty key, where cImageListD gives "not".
    EXPECT_EQ(ci.imgIdx("txt"), "");
    ImageList list;
    ci.setImageListClient(&list);
    for (const char* k : {"path", "not", "ico", "snb"})
        EXPECT_TRUE(list.hasKey(k)) << k;
    EXPECT_EQ(ci.imgIdx("txt"), "txt");
    EXPECT_EQ(ci.imgIdx("txt"), "txt");
    EXPECT_EQ(list.count(), 5);
    const QString file = coffrel::test::freshDir("clsicon") + "a.png";
    writeFile(file, icoFile(16, Qt::red));
    EXPECT_EQ(ci.imgIdxFile(file), file);
    EXPECT_TRUE(list.hasKey(file));
}

TEST(FileIcons, ResourceNumbersOfTheBaseSets)
{
    for (int id : {101, 102, 103, 104, 137, 139, 140, 152})
        EXPECT_FALSE(cImageListD().resIconToPicture(id).isNull()) << id;
    for (int id : {411, 424, 501, 502})
        EXPECT_FALSE(coffrel::bitmapResource(id).isNull()) << id;
    EXPECT_TRUE(cImageListD().resIconToPicture(999).isNull());
    EXPECT_TRUE(coffrel::groupIconResource(1117).isNull());
}

// The built-in icons are read by the PNG reader alone (no image-format plugin is asked): every one has the
// sizes and the pixels of its files as Qt's own reading gives them, whether it was read when first asked for or
// ahead on another thread (every other key, the start-up's keys and a key without artwork here).
TEST(FileIcons, BuiltinIconsHoldTheirFilesPixels)
{
    coffrel::builtinIcon(QStringLiteral("bin"));  // makes the resources known
    QStringList keys;
    for (QDirIterator it(QStringLiteral(":/coffrel/icons/16")); it.hasNext();)
        keys.append(QFileInfo(it.next()).completeBaseName());
    QStringList ahead = coffrel::startupBuiltinIconKeys();
    for (qsizetype i = 0; i < keys.size(); i += 2)
        ahead.append(keys.at(i));
    ahead.append(QStringLiteral("no-such-key"));
    // Joined before the first comparison, so the icons named in ahead are ready by then.
    std::thread([&ahead] { coffrel::prepareBuiltinIcons(ahead); }).join();
    for (const QString& key : coffrel::startupBuiltinIconKeys())
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
    int files = 0;
    for (const QString& key : keys) {
        const QIcon icon = coffrel::builtinIcon(key);
        QList<QSize> sizes;
        for (int s : {16, 32}) {
            const QImage file(QStringLiteral(":/coffrel/icons/%1/%2.png").arg(s).arg(key));
            // A key may lack one of the two sizes; it is then left out of the expected sizes too.
            if (file.isNull())
                continue;
            sizes.append(file.size());
            ++files;
            // The file's image goes through QPixmap as well, so both sides have had the same
            // conversion.
            EXPECT_EQ(icon.pixmap(s, s).toImage(), QPixmap::fromImage(file).toImage()) << key.toStdString() << ' ' << s;
        }
        EXPECT_EQ(icon.availableSizes(), sizes) << key.toStdString();
    }
    // Guards against passing with nothing compared, as when the resource folder lists no files.
    EXPECT_GT(files, 200);
    EXPECT_TRUE(coffrel::builtinIcon(QStringLiteral("no-such-key")).isNull());
}
