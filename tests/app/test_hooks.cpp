#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "common/AppGlobals.h"
#include "library/ctreebook.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/SkinPictureSource.h"

namespace {
// A skin library with one PNG picture under id 7.
class OnePictureStore : public SkinPictureStore {
public:
    OnePictureStore()
    {
        QImage img(3, 2, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    qint32 pictureCount() override { return 1; }
    qint32 randomPictureId(const QString&) override { return 7; }
    QByteArray pictureBytes(qint32 id) override { return id == 7 ? png : QByteArray(); }
    QString pictureFormat(qint32 id) override { return id == 7 ? QStringLiteral("png") : QString(); }
    QByteArray png;
};
}  // namespace

TEST(InstalledHooks, SharedWindowsPaintWithTheOpenSkinLibraryWhileInstalled)
{
    coffrel::setSkinLibrary(std::make_unique<OnePictureStore>());
    EXPECT_TRUE(coffrel::skinPicture(7).isNull());  // nothing installed yet: the plain look

    coffrel::installHooks();
    EXPECT_EQ(coffrel::skinPicture(7).size(), QSize(3, 2));
    EXPECT_EQ(coffrel::skinPicture(0).size(), QSize(3, 2));  // 0 picks a random picture
    EXPECT_TRUE(coffrel::skinPicture(8).isNull());

    coffrel::removeHooks();
    EXPECT_TRUE(coffrel::skinPicture(7).isNull());
    releaseSkinLib();
}

TEST(InstalledHooks, StartUpOpensTheWallpaperLibraryOnlyThroughTheInstalledHooks)
{
    const QString file = appFolder + QStringLiteral("wallpaper.dat");
    {
        ctreebook book;
        ASSERT_TRUE(book.createBookMDB(file));
    }
    ASSERT_TRUE(coffrel::startUp());
    EXPECT_EQ(coffrel::skinLibrary(), nullptr);  // no opener without the hooks
    coffrel::shutDown();

    coffrel::installHooks();
    ASSERT_TRUE(coffrel::startUp());
    EXPECT_NE(coffrel::skinLibrary(), nullptr);
    coffrel::shutDown();
    coffrel::removeHooks();
    EXPECT_EQ(coffrel::skinLibrary(), nullptr);
}
