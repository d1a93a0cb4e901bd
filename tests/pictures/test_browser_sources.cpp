// The picture browsers' two sources over a real library and a real folder: type lists, picture lists and their
// order, passwords, reading a position, and a folder of many pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "LibraryFixture.h"
#include "pictures/BrowserSources.h"

using namespace coffrel::pictures;

namespace {

QByteArray png(QColor c)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(c);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

QStringList texts(const QList<TypeItem>& types)
{
    QStringList out;
    for (const TypeItem& t : types)
        out << t.text;
    return out;
}

TEST(LibraryPictures, CategoriesListTheirPicturesDepthFirstBehindTheirPasswords)
{
    coffrel::test::TestLibrary lib(QStringLiteral("browse"));
    lib.add(2, 1, QStringLiteral("风景"), true);
    lib.add(3, 2, QStringLiteral("山"), true);
    lib.add(11, 2, QStringLiteral("湖"), false, png(Qt::blue), QStringLiteral("png"));
    lib.add(12, 2, QStringLiteral("说明"), false, "text", QStringLiteral("txt"));
    lib.add(13, 3, QStringLiteral("峰"), false, png(Qt::gray), QStringLiteral("png"));
    lib.add(14, 2, QStringLiteral("林"), false, png(Qt::green), QStringLiteral("png"));
    lib.add(15, 1, QStringLiteral("根下"), false, png(Qt::red), QStringLiteral("png"));

    QList<std::pair<qint32, QString>> asked;
    bool grant = true;
    LibraryPictures src(&lib.book, [&](ctreebook*, qint32 id, const QString& prompt) {
        asked.append({id, prompt});
        return grant;
    });
    const QList<TypeItem> types = src.types();
    EXPECT_EQ(texts(types), (QStringList{QStringLiteral("风景"), QStringLiteral("山"), QStringLiteral("全部内容")}));
    EXPECT_EQ(src.typeIndexOf(types, QStringLiteral("山")), 1);
    EXPECT_EQ(src.typeIndexOf(types, QStringLiteral("根")), -1);

    ASSERT_TRUE(src.choose(types[0]));
    EXPECT_EQ(src.ids(), (QList<qint32>{11, 14, 13}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, 2);
    EXPECT_EQ(asked[0].second, QStringLiteral("请输入类型<风景>口令: "));

    PictureRead r;
    ASSERT_TRUE(src.readAt(2, r));
    EXPECT_EQ(src.currentId(), 14);
    EXPECT_EQ(r.kind, QStringLiteral("png"));
    EXPECT_EQ(r.title, QStringLiteral("林"));
    EXPECT_EQ(QImage::fromData(r.bytes).pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(src.readAt(4, r));
    EXPECT_EQ(src.positionOfCurrent(), 2);

    // The whole library asks the library's own password, with its file's name.
    ASSERT_TRUE(src.choose(types[2]));
    EXPECT_EQ(asked.last().first, 1);
    EXPECT_TRUE(asked.last().second.startsWith(QStringLiteral("请输入图库<")));
    EXPECT_TRUE(asked.last().second.contains(QFileInfo(lib.path).fileName()));
    EXPECT_EQ(src.count(), 4);
    EXPECT_GT(src.positionOfCurrent(), 0);  // entry 14 is in the new list too

    // Refused: the list stays as it was.
    grant = false;
    EXPECT_FALSE(src.choose(types[1]));
    EXPECT_EQ(src.count(), 4);
}

TEST(LibraryPictures, ALibraryWithPicturesOnlyUnderTheRootStillOffersTheWholeLibrary)
{
    coffrel::test::TestLibrary lib(QStringLiteral("rootonly"));
    lib.add(11, 1, QStringLiteral("a"), false, png(Qt::blue), QStringLiteral("png"));
    lib.add(12, 1, QStringLiteral("b"), false, png(Qt::red), QStringLiteral("jpg"));
    LibraryPictures src(&lib.book);
    const QList<TypeItem> types = src.types();
    ASSERT_EQ(texts(types), QStringList{QStringLiteral("全部内容")});
    ASSERT_TRUE(src.choose(types[0]));
    EXPECT_EQ(src.ids(), (QList<qint32>{11, 12}));
}

TEST(FolderPictures, FoldersDepthFirstAndPicturesInNaturalOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/sub/deeper"));
    QDir().mkpath(root + QStringLiteral("/another"));
    for (const char* n : {"10.jpg", "2.jpg", "1.PNG", "notes.txt", "sub/3.png"}) {
        QFile f(root + QLatin1Char('/') + QString::fromLatin1(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::yellow));
    }
    FolderPictures src(root);
    const QList<TypeItem> types = src.types();
    EXPECT_EQ(texts(types), (QStringList{root, root + QStringLiteral("/another"), root + QStringLiteral("/sub"),
                                         root + QStringLiteral("/sub/deeper")}));
    EXPECT_EQ(src.typeIndexOf(types, (root + QStringLiteral("/SUB/")).toUpper()), 2);

    ASSERT_TRUE(src.choose(types[0]));
    ASSERT_EQ(src.count(), 3);
    EXPECT_TRUE(src.files()[0].endsWith(QStringLiteral("/1.PNG")));
    EXPECT_TRUE(src.files()[1].endsWith(QStringLiteral("/2.jpg")));
    EXPECT_TRUE(src.files()[2].endsWith(QStringLiteral("/10.jpg")));
    EXPECT_EQ(src.positionOfFile(src.files()[2].toUpper()), 3);
    EXPECT_EQ(src.positionOfFile(QString()), 0);
    PictureRead r;
    ASSERT_TRUE(src.readAt(1, r));
    EXPECT_EQ(r.kind, QStringLiteral("png"));
    EXPECT_EQ(src.currentFile(), src.files()[0]);

    // A folder with only sub-folders of pictures lists none; a missing root lists no folder.
    ASSERT_TRUE(src.choose(types[1]));
    EXPECT_EQ(src.count(), 0);
    EXPECT_TRUE(FolderPictures(root + QStringLiteral("/missing")).types().isEmpty());
    EXPECT_TRUE(FolderPictures(QString()).types().isEmpty());
}

}  // namespace
