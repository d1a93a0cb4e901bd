#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "app/StartUp.h"
#include "common/AppGlobals.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"

namespace {

TEST(StartUp, CreatesTheGlobalsAndTheRunFolderAndClearsThemAtShutDown)
{
    const QByteArray oldTmp = qgetenv("TMPDIR");
    QString sys = coffrel::test::freshDir(QStringLiteral("systmp"));
    qputenv("TMPDIR", QFile::encodeName(sys));
    ASSERT_TRUE(coffrel::startUp());
    ASSERT_NE(coffrel::filePath(), nullptr);
    ASSERT_NE(coffrel::settings(), nullptr);
    EXPECT_EQ(appTitle, QStringLiteral("Coffrel"));
    EXPECT_EQ(coffrel::settings()->path(), appFolder + QStringLiteral("Coffrel.ini"));
    ASSERT_TRUE(tmpFolder.startsWith(sys + QStringLiteral("vorn_tmp-"))) << tmpFolder.toStdString();
    const QString run = tmpFolder;
    EXPECT_TRUE(QFileInfo(run + QStringLiteral("tmpfile")).isDir());
    EXPECT_TRUE(coffrel::filePath()->tmpFileName(QStringLiteral("txt")).startsWith(run));

    coffrel::shutDown();
    EXPECT_EQ(coffrel::filePath(), nullptr);
    EXPECT_EQ(coffrel::settings(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(run));
    EXPECT_FALSE(QFileInfo::exists(appFolder + QStringLiteral("tmp")));
    qputenv("TMPDIR", oldTmp);
}

}  // namespace
