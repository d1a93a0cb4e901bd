// The picture browsers' two sources over a real library and a real folder: type lists, picture lists and their
// order, passwords, reading a position, and a folder of many pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <unistd.h>

#include "../support/NonRegularFiles.h"
#include "LibraryFixture.h"
#include "TestSupport.h"
#include "common/FileOps.h"
#include "pictures/BrowserSources.h"
#include "pictures/ThumbnailCache.h"

using namespace coffrel::pictures;

namespace {

// The same colour gives the same bytes on each call, so a test can compare what was read with a
// fresh call.
QByteArray png(QColor c)
{
    return coffrel::test::pngBytes(c, 8, 6);
}

// Reduces the list to its captions, so that one comparison checks both content and order.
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
    // The arguments are id, parent, title, whether it is a category, then bytes and kind. Category
    // 2 holds pictures 11 and 14, text 12 and category 3, which holds picture 13; picture 15 lies
    // directly under root 1.
    lib.add(2, 1, QStringLiteral("风景"), true);
    lib.add(3, 2, QStringLiteral("山"), true);
    lib.add(11, 2, QStringLiteral("湖"), false, png(Qt::blue), QStringLiteral("png"));
    lib.add(12, 2, QStringLiteral("说明"), false, "text", QStringLiteral("txt"));
    lib.add(13, 3, QStringLiteral("峰"), false, png(Qt::gray), QStringLiteral("png"));
    lib.add(14, 2, QStringLiteral("林"), false, png(Qt::green), QStringLiteral("png"));
    lib.add(15, 1, QStringLiteral("根下"), false, png(Qt::red), QStringLiteral("png"));

    QList<std::pair<qint32, QString>> asked;
    bool grant = true;
    // Records each password question and answers with grant, captured by reference so that the
    // test can refuse later on.
    LibraryPictures src(&lib.book, [&](ctreebook*, qint32 id, const QString& prompt) {
        asked.append({id, prompt});
        return grant;
    });
    const QList<TypeItem> types = src.types();
    // The categories come in tree order, and the entry for the whole library follows them.
    EXPECT_EQ(texts(types), (QStringList{QStringLiteral("风景"), QStringLiteral("山"), QStringLiteral("全部内容")}));
    EXPECT_EQ(src.typeIndexOf(types, QStringLiteral("山")), 1);
    EXPECT_EQ(src.typeIndexOf(types, QStringLiteral("根")), -1);

    ASSERT_TRUE(src.choose(types[0]));
    // The category's own pictures come first, then those of its subcategory, although category 3
    // was added before picture 11. Entry 12 is text and is left out.
    EXPECT_EQ(src.ids(), (QList<qint32>{11, 14, 13}));
    // One question for the chosen category; subcategory 3, whose picture is listed too, is not
    // asked about.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, 2);
    EXPECT_EQ(asked[0].second, QStringLiteral("请输入类型<风景>口令: "));

    PictureRead r;
    // Positions count from 1, so 2 is the second id of the list, 14.
    ASSERT_TRUE(src.readAt(2, r));
    EXPECT_EQ(src.currentId(), 14);
    EXPECT_EQ(r.kind, QStringLiteral("png"));
    EXPECT_EQ(r.title, QStringLiteral("林"));
    EXPECT_EQ(QImage::fromData(r.bytes).pixelColor(0, 0), QColor(Qt::green));
    // The list has three pictures, so position 4 fails, and the failed read leaves the current
    // picture at 14.
    EXPECT_FALSE(src.readAt(4, r));
    EXPECT_EQ(src.positionOfCurrent(), 2);

    // The whole library asks the library's own password, with its file's name.
    ASSERT_TRUE(src.choose(types[2]));
    EXPECT_EQ(asked.last().first, 1);
    EXPECT_TRUE(asked.last().second.startsWith(QStringLiteral("请输入图库<")));
    EXPECT_TRUE(asked.last().second.contains(QFileInfo(lib.path).fileName()));
    // All pictures of the library, 11, 13, 14 and 15; the text entry is not counted.
    EXPECT_EQ(src.count(), 4);
    EXPECT_GT(src.positionOfCurrent(), 0);  // entry 14 is in the new list too

    // Refused: the list stays as it was.
    grant = false;
    EXPECT_FALSE(src.choose(types[1]));
    // Category 3 would have given a list of one picture, so a count of 4 shows that the refused
    // choice changed nothing.
    EXPECT_EQ(src.count(), 4);
}

TEST(LibraryPictures, ALibraryWithPicturesOnlyUnderTheRootStillOffersTheWholeLibrary)
{
    coffrel::test::TestLibrary lib(QStringLiteral("rootonly"));
    lib.add(11, 1, QStringLiteral("a"), false, png(Qt::blue), QStringLiteral("png"));
    // The bytes are PNG although the kind says "jpg"; the entry is listed all the same.
    lib.add(12, 1, QStringLiteral("b"), false, png(Qt::red), QStringLiteral("jpg"));
    LibraryPictures src(&lib.book);
    const QList<TypeItem> types = src.types();
    // Without any category the whole-library entry is the only way to reach these pictures.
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
        // Every file gets the same PNG bytes, even notes.txt, so whether a file is listed depends
        // on its name and not on its content.
        f.write(png(Qt::yellow));
    }
    FolderPictures src(root);
    const QList<TypeItem> types = src.types();
    // The root comes first, then its folders by name, each followed by its own subfolders. The
    // folder "another" is offered although it holds no picture.
    EXPECT_EQ(texts(types), (QStringList{root, root + QStringLiteral("/another"), root + QStringLiteral("/sub"),
                                         root + QStringLiteral("/sub/deeper")}));
    // Upper case and a trailing slash make no difference when a folder is looked up.
    EXPECT_EQ(src.typeIndexOf(types, (root + QStringLiteral("/SUB/")).toUpper()), 2);

    ASSERT_TRUE(src.choose(types[0]));
    // Only the folder's own pictures count: sub/3.png is left out, and so is the text file, while
    // the upper-case ending of 1.PNG is accepted.
    ASSERT_EQ(src.count(), 3);
    EXPECT_TRUE(src.files()[0].endsWith(QStringLiteral("/1.PNG")));
    // Numbers in names are compared by value; plain text order would put 10.jpg before 2.jpg.
    EXPECT_TRUE(src.files()[1].endsWith(QStringLiteral("/2.jpg")));
    EXPECT_TRUE(src.files()[2].endsWith(QStringLiteral("/10.jpg")));
    // File positions count from 1 and ignore case; 0 means not in the list, as for the empty name
    // below.
    EXPECT_EQ(src.positionOfFile(src.files()[2].toUpper()), 3);
    EXPECT_EQ(src.positionOfFile(QString()), 0);
    PictureRead r;
    ASSERT_TRUE(src.readAt(1, r));
    // The kind is given in lower case although the file is named 1.PNG.
    EXPECT_EQ(r.kind, QStringLiteral("png"));
    EXPECT_EQ(src.currentFile(), src.files()[0]);

    // A folder with only sub-folders of pictures lists none; a missing root lists no folder.
    ASSERT_TRUE(src.choose(types[1]));
    EXPECT_EQ(src.count(), 0);
    // A missing or empty root is no error: the type list is just empty.
    EXPECT_TRUE(FolderPictures(root + QStringLiteral("/missing")).types().isEmpty());
    EXPECT_TRUE(FolderPictures(QString()).types().isEmpty());
}

TEST(FolderPictures, OnlyRegularPictureFilesWithinTheLimitAreRead)
{
    // Names of pictures over what is no picture file: /dev/zero (never ends), a FIFO (waits for a writer), a
    // sparse file just over the limit (standing for an 8 GB one); beside them one real picture.
    const QString root = coffrel::test::freshDir(QStringLiteral("folderhostile"));
    {
        // The inner block closes the file, which writes its bytes to disk before anything reads
        // them.
        QFile f(root + QStringLiteral("b_ok.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::red));
    }
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(root + QStringLiteral("zero.jpg")).constData()), 0);
    {
        QFile f(root + QStringLiteral("a_big.jpg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::blue));
    }
    // Extends the file to one byte over the limit without writing data. It still begins with a
    // valid PNG, so only its size can be the reason for refusing it.
    ASSERT_EQ(::truncate(QFile::encodeName(root + QStringLiteral("a_big.jpg")).constData(),
                         coffrel::fileops::kMaxPictureFileBytes + 1),
              0);
    auto fifo = std::make_shared<coffrel::test::TestFifo>(root + QStringLiteral("c_fifo.jpg"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());

    // Shared pointers, because the function run under the time limit holds its own copies; what it
    // uses stays valid even if it runs longer than this test.
    auto src = std::make_shared<FolderPictures>(root);
    ASSERT_TRUE(src->choose(TypeItem{root, 0}));
    // The link to /dev/zero is listed like a picture, so it has to be refused when it is read.
    ASSERT_TRUE(src->files().contains(root + QStringLiteral("zero.jpg"))) << src->files().join(' ').toStdString();
    // The FIFO is no file the folder lists; read by name all the same, it is refused too.
    const QStringList names = {QStringLiteral("a_big.jpg"), QStringLiteral("b_ok.png"), QStringLiteral("zero.jpg")};
    auto results = std::make_shared<QList<PictureRead>>();
    auto read = std::make_shared<QList<bool>>();
    coffrel::test::finishesWithin(
        std::chrono::seconds(5),
        [src, names, root, results, read] {
            for (const QString& n : names) {
                PictureRead r;
                read->append(src->readAt(src->positionOfFile(root + n), r));
                // Added for failed reads too, so that an index in results matches the same index
                // in names.
                results->append(r);
            }
            FolderPictures withFifo(root);
            PictureRead r;
            read->append(withFifo.choose(TypeItem{root, 0}) && withFifo.readAt(1, r) && r.title == "c_fifo.jpg");
        },
        "reading the folder's pictures");
    ASSERT_EQ(read->size(), 4);
    EXPECT_FALSE((*read)[0]) << "a_big.jpg";
    EXPECT_TRUE((*read)[1]) << "b_ok.png";
    EXPECT_EQ((*results)[1].bytes, png(Qt::red));
    EXPECT_FALSE((*read)[2]) << "zero.jpg";
    // A refused read hands back no bytes, not even a part of them.
    EXPECT_TRUE((*results)[2].bytes.isEmpty());
    EXPECT_FALSE((*read)[3]) << "c_fifo.jpg";
    EXPECT_FALSE(fifo->released());
}

TEST(ThumbnailCache, AnSvgNamingAFifoIsThumbnailedWithoutWaitingOnIt)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("thumbfifo"));
    auto fifo = std::make_shared<coffrel::test::TestFifo>(dir + QStringLiteral("fifo"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo->ok());
    // The drawing is complete without the image element: the green rectangle covers it, and only
    // the small image names the FIFO, by its full path.
    const QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"30\">"
                                          "<rect width=\"40\" height=\"30\" fill=\"#00ff00\"/>"
                                          "<image width=\"10\" height=\"10\" xlink:href=\"%1fifo\"/></svg>")
                               .arg(dir)
                               .toUtf8();
    {
        QFile f(dir + QStringLiteral("a.svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(svg);
    }
    auto cache = std::make_shared<ThumbnailCache>();
    // Starts at -1, so the 0 expected below also shows that fill() ran and returned.
    auto failed = std::make_shared<int>(-1);
    coffrel::test::finishesWithin(
        std::chrono::seconds(5),
        [cache, failed, dir, svg] {
            *failed = cache->fill({ThumbnailRequest{QStringLiteral("file"), dir + QStringLiteral("a.svg"), {}},
                                   ThumbnailRequest{QStringLiteral("bytes"), QString(), svg}},
                                  QSize(20, 20));
        },
        "thumbnailing an SVG that names a FIFO");
    EXPECT_EQ(*failed, 0);
    // The same SVG was given once as a file and once as bytes, and both ways must produce a
    // thumbnail.
    for (const char* key : {"file", "bytes"}) {
        const Thumbnail* t = cache->find(QLatin1String(key));
        ASSERT_TRUE(t && t->ok()) << key;
        // The size kept is the drawing's own 40 by 30, not the 20 by 20 asked for the thumbnail.
        EXPECT_EQ(t->original, QSize(40, 30)) << key;
    }
    EXPECT_FALSE(fifo->released());
}

}  // namespace
