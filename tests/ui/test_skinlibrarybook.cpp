/*
 * Writes a two-picture library file with ctreebook, then reads it back through the skin library
 * functions, so that storing, opening and decoding are checked as one chain. The book has to be
 * closed before initSkinLib opens the same file, and the opener hook has to be set first.
 * Afterwards the file is overwritten with text and must yield no library.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "FakeSkinStore.h"
#include "TestSupport.h"
#include "common/AppGlobals.h"
#include "library/ctreebook.h"
#include "ui/SkinLibrary.h"
#include "ui/SkinLibraryBook.h"
#include "ui/UiHooks.h"

namespace {
// Stores the picture as an encoded content row, as imports do.
bool addPicture(ctreebook& book, qint32 id, const QByteArray& plain, const QString& gs)
{
    // encodeData takes the copy and zed by reference, so the row stores whatever it left in both,
    // while size keeps the length of the plain picture.
    QByteArray b = plain;
    bool zed = true;
    if (!book.encodeData(b, qint32(plain.size()), zed))
        return false;
    auto* nr = book.nrRS();
    return nr->addNew() && nr->setValue(QStringLiteral("id"), id) && nr->setValue(QStringLiteral("zed"), zed) &&
           nr->setValue(QStringLiteral("size"), qint32(plain.size())) && nr->setValue(QStringLiteral("nr"), b) &&
           nr->setValue(QStringLiteral("gs"), gs) && nr->update();
}
}  // namespace

TEST(SkinLibraryBook, PicturesComeDecodedFromTheWallpaperLibrary)
{
    const QString file = appFolder + QStringLiteral("wallpaper.dat");
    QFile::remove(file);
    QByteArray red = FakeSkinStore::png({30, 20}, Qt::red), blue = FakeSkinStore::png({10, 10}, Qt::blue);
    {
        ctreebook book;
        ASSERT_TRUE(book.createBookMDB(file));
        ASSERT_TRUE(book.openDB(file));
        ASSERT_TRUE(addPicture(book, 5, red, QStringLiteral("PNG")));
        ASSERT_TRUE(addPicture(book, 9, blue, QStringLiteral("jpg")));
        book.closeDB();
    }
    coffrel::uiHooks().openSkinLibrary = coffrel::openLibrarySkinStore;
    initSkinLib();
    EXPECT_EQ(skinPictureCount, 2);
    qint32 id = 5;
    QByteArray b;
    EXPECT_EQ(loadWallPaperData(id, b, false), red.size());
    EXPECT_EQ(b, red);
    SkinPictureStore* s = coffrel::skinLibrary();
    ASSERT_NE(s, nullptr);
    // The row was stored with "PNG", but the format is reported in lower case.
    EXPECT_EQ(s->pictureFormat(5), QStringLiteral("png"));
    EXPECT_EQ(s->randomPictureId(QStringLiteral("jpg")), 9);
    EXPECT_EQ(s->randomPictureId(QStringLiteral("gif")), 0);
    EXPECT_TRUE(s->pictureBytes(77).isEmpty());
    for (int i = 0; i < 20; ++i) {
        // The call writes the picked id back, so id has to return to 0 before each draw to ask for
        // a random picture again.
        id = 0;
        ASSERT_GT(loadWallPaperData(id, b, false), 0);
        ASSERT_TRUE(id == 5 || id == 9) << id;
    }
    releaseSkinLib();

    // A file that is no library leaves no skin library behind.
    QFile junk(file);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a library at all");
    junk.close();
    initSkinLib();
    EXPECT_EQ(coffrel::skinLibrary(), nullptr);
    EXPECT_EQ(randomWallPaperId(), 0);
    coffrel::uiHooks().openSkinLibrary = nullptr;
    QFile::remove(file);
}
