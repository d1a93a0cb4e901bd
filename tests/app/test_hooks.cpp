/*
 * Checks what changes when the program's hooks are installed and removed again. Each test drives
 * one path through them: painting from the open skin library, opening the wallpaper library at
 * start-up, and showing a wait while a library is compacted. The first two also run the same call
 * without the hooks, so the difference can only come from installHooks. The hooks are global
 * state, so every test pairs installHooks with removeHooks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>

#include "ManyScanJpeg.h"
#include "app/StartUp.h"
#include "app/widgets/Hooks.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "library/LibraryHooks.h"
#include "library/clsDAODB.h"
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
    QByteArray pictureBytes(qint32 id) override
    {
        // Id 9 yields a progressive JPEG with one scan more than the reader's limit, so it has
        // bytes but must be refused; other unknown ids, such as 8, yield no bytes at all.
        return id == 7 ? png : id == 9 ? coffrel::test::progressiveJpeg(200, coffrel::kMaxJpegScans + 1) : QByteArray();
    }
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
    // A picture past the reader's bounds is refused, the reason in the log.
    EXPECT_TRUE(coffrel::skinPicture(9).isNull());
    QFile log(coffrel::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("墙纸图片 9 不能读取: 是扫描多于 100 次的渐进式 JPEG 图片，不予解码")));

    coffrel::removeHooks();
    EXPECT_TRUE(coffrel::skinPicture(7).isNull());
    releaseSkinLib();
}

TEST(InstalledHooks, StartUpOpensTheWallpaperLibraryOnlyThroughTheInstalledHooks)
{
    const QString file = appFolder + QStringLiteral("wallpaper.dat");
    {
        // The inner block destroys the ctreebook before startUp runs. The file must exist for both
        // starts, so that the null library of the first one is due to the absent hooks and not to
        // a missing file.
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

TEST(InstalledHooks, CompactionShowsTheHourglassAndTheWaitWindow)
{
    using coffrel::Dialogs;
    const QString file = appFolder + QStringLiteral("big.cfk");
    {
        ctreebook book;
        ASSERT_TRUE(book.createBookMDB(file));
    }
    coffrel::installHooks();
    QList<Qt::CursorShape> during;
    coffrel::LibraryHooks& h = coffrel::libraryHooks();
    // The installed hook is copied first because the replacement calls it; going through
    // h.beginWait there would recurse without end. The lambda captures locals by reference, so it
    // may only run while this test body does.
    auto begin = h.beginWait;
    h.beginWait = [&](const QString& t) {
        begin(t);
        // Read after begin has run, so the cursor it sets is seen. With no override cursor the
        // pointer is null, and ArrowCursor is recorded instead.
        during.append(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor);
    };
    clsDAODB checker;
    EXPECT_TRUE(checker.compactDB(file).endsWith(QStringLiteral(" 整理完成。")));
    coffrel::removeHooks();

    // The one-element list also proves that the wait began exactly once.
    EXPECT_EQ(during, QList<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor comes back";
    const QList<coffrel::DialogRequest> asked = Dialogs::asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].customKind, QStringLiteral("timedMessage"));
    EXPECT_EQ(asked[0].text, QStringLiteral("正在整理机密库 -- ") + file +
                                 QStringLiteral("，如果机密库较大（>500M），则需要较长时间，请等待......"));
    EXPECT_EQ(asked[1].customKind, QStringLiteral("timedMessageEnd"));
}
