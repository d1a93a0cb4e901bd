/*
 * Checks that writeLog adds one stamped line per call to the log file and that a folder it cannot
 * write to does not disturb the caller.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "TestClock.h"
#include "common/AppGlobals.h"
#include "common/LogFile.h"

TEST(LogFile, AppendsDatedLinesAcrossCallsAndKeepsChinese)
{
    // The whole file is compared, so lines from earlier runs must go first.
    QFile::remove(coffrel::logFilePath());
    {
        coffrel::test::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        writeLog(QStringLiteral("main()错误：无法打开"));
        writeLog(QString());
    }
    QFile f(coffrel::logFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("2026-03-04 05:06:07 main()错误：无法打开\r\n2026-03-04 05:06:07 \r\n"));
}

TEST(LogFile, UnwritableFolderIsSilent)
{
    const QString keep = appFolder;
    appFolder = QStringLiteral("/proc/definitely/not/here/");
    writeLog(QStringLiteral("x"));
    appFolder = keep;
    SUCCEED();
}
