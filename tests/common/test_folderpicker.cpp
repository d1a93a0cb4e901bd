#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/FolderPicker.h"

using coffrel::Dialogs;

namespace {
// Twips for a pixel width on the test screen (the one pixel of line width added).
qint32 twips(int px)
{
    return qint32(px * 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX()) + 1;
}
}  // namespace

TEST(FolderPicker, AsksThroughTheDialogServiceAndTrimsTheAnswer)
{
    const QString dir = coffrel::test::freshDir("picker");
    Dialogs::queueAnswer(QStringLiteral("  /some/folder  "));
    EXPECT_EQ(selectFolder(0, QStringLiteral("请选择结果文件保存目录"), dir), QStringLiteral("/some/folder"));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].kind, coffrel::DialogKind::Folder);
    EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("请选择结果文件保存目录"));
    EXPECT_EQ(Dialogs::asked()[0].dir, QDir::cleanPath(dir));

    // Cancel gives the empty text; a missing or empty start folder opens without a selection.
    Dialogs::clearAsked();
    EXPECT_EQ(selectFolder(0, QStringLiteral("t"), dir + "missing"), QString());
    EXPECT_EQ(selectFolder(0, QStringLiteral("t"), QString()), QString());
    ASSERT_EQ(Dialogs::asked().size(), 2);
    EXPECT_TRUE(Dialogs::asked()[0].dir.isEmpty());
    EXPECT_TRUE(Dialogs::asked()[1].dir.isEmpty());
}

TEST(FolderPicker, OptionsFlagsAndFullPaths)
{
    cBrowseForFolder b;
    EXPECT_EQ(b.title(), QStringLiteral("选择目录"));
    EXPECT_EQ(b.flags(), 0);
    b.setValidateEditBox(true);
    b.setStatusText(true);
    b.setEditBox(true);
    b.setUseNewUI(true);
    EXPECT_EQ(b.flags(), 0x74);
    b.setFileSystemOnly(true);
    EXPECT_EQ(b.flags(), 0x7D);
    EXPECT_FALSE(b.SetStatus(QStringLiteral("x")));  // no dialog shown
    EXPECT_FALSE(b.SetFolder(QStringLiteral("/")));
    b.setInitialDir(QStringLiteral("rel\\sub"));
    Dialogs::queueAnswer(QStringLiteral("/data/照片"));
    EXPECT_EQ(b.BrowseForFolder(), QStringLiteral("/data/照片"));
    EXPECT_EQ(b.InitialDir(), QDir::cleanPath(QDir::currentPath() + "/rel/sub"));
    EXPECT_EQ(b.DisplayName().toString(), QStringLiteral("照片"));
    EXPECT_EQ(b.SpecialFolderLocation(0x28), QDir::homePath());
    EXPECT_EQ(b.SpecialFolderLocation(12345), QString());
}

TEST(FolderPicker, CompactPathKeepsTheNameAndFits)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const QString path = QStringLiteral("/home/user/documents/projects/coffrel/pictures/holiday.jpg");
    const qint32 wide = twips(fm.horizontalAdvance(path) + 10);
    EXPECT_EQ(compactPath(path, wide, &f), path);
    const qint32 narrow = twips(fm.horizontalAdvance(QStringLiteral("/home/.../holiday.jpg")) + 2);
    const QString c = compactPath(path, narrow, &f);
    EXPECT_TRUE(c.endsWith(QStringLiteral(".../holiday.jpg"))) << c.toStdString();
    EXPECT_TRUE(path.startsWith(c.left(c.indexOf(QStringLiteral("...")))));
    EXPECT_LE(fm.horizontalAdvance(c), fm.horizontalAdvance(QStringLiteral("/home/.../holiday.jpg")) + 2);
    // Too narrow even for the name: the name itself is cut.
    const QString tiny = compactPath(path, twips(30), &f);
    EXPECT_TRUE(tiny.endsWith(QStringLiteral("...")));
    EXPECT_LE(fm.horizontalAdvance(tiny), 30);
}
