// The built-in pictures this build rendered ahead (coffrel_prerender), read as the program reads them: after the
// font aliases, which change what the application's font resolves to, and without a display, as here.
#include <gtest/gtest.h>

#include <QFile>

#include "drawing/cCairo.h"
#include "ui/BuiltinPictures.h"
#include "ui/PrerenderedPictures.h"

TEST(PrerenderedBuild, TheBuildsFilesAreCurrentAndHoldThePicturesTheProgramDraws)
{
    const QString dir = QStringLiteral(COFFREL_BUILD_PRERENDERED);
    if (!QFile::exists(dir + QStringLiteral("220.argb")))
        GTEST_SKIP() << "no pictures rendered in " << dir.toStdString();
    ASSERT_TRUE(coffrel::loadFontAliases());
    EXPECT_TRUE(coffrel::prerenderedKey(220).contains(" rules=")) << coffrel::prerenderedKey(220).constData();
    for (const qint32 id : coffrel::startupBuiltinIds()) {
        const QImage read = coffrel::readPrerendered(dir, id, coffrel::prerenderedKey(id));
        ASSERT_FALSE(read.isNull()) << id << " is missing or stale";
        EXPECT_EQ(read, coffrel::drawBuiltinPicture(id).convertToFormat(QImage::Format_ARGB32_Premultiplied)) << id;
    }
}
