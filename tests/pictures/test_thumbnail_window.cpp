// The thumbnail window: the page of the entry it opens on, the folder button only in folder mode, "刷新" laying
// the grid out for the slider's size (kept as the setting) while a resize keeps the columns, and the picks it
// hands back after closing and at once.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "ThumbnailFixture.h"
#include "app/SystemSettings.h"
#include "common/Dialogs.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/widgets/ThumbnailWindow.h"

using namespace coffrel;
using namespace coffrel::pictures;

namespace {

TEST(ThumbnailWindow, OpensOnTheEntrysPageWithoutMarkingIt)
{
    test::PictureGlobals globals;
    test::TestLibrary lib(QStringLiteral("thumbwin"));
    lib.add(2, 1, QStringLiteral("cat"), true);
    const QByteArray png = test::pictureBytes(30, 20, Qt::yellow);
    for (qint32 id = 10; id < 40; ++id)
        lib.add(id, 2, QStringLiteral("Pic%1").arg(id), false, png, QStringLiteral("png"));
    systemSettings().thumbnailWidth = 60;
    FormThunmb w;
    w.resize(400, 300);
    w.setPicLib(&lib.book);
    w.setInitID(QVariant(qint32(2)));
    w.setNRID(35);
    std::vector<qint32> picked;
    w.onBookPicked = [&picked](qint32 id) { picked.push_back(id); };
    w.show();
    ASSERT_EQ(w.grid().itemCount(), 30);
    const int per = w.grid().layout().perPage;
    ASSERT_GT(per, 0);
    EXPECT_EQ(w.grid().currentPage(), (35 - 10) / per);
    EXPECT_FALSE(w.folderButton()->isVisible());
    EXPECT_EQ(w.grid().ikey(0), QStringLiteral("Pic10.png"));  // the window's keys keep their case

    // A resize keeps the columns; "刷新" lays out for the slider and keeps its value as the setting.
    const int columns = w.grid().layout().columns;
    w.resize(1000, 300);
    EXPECT_EQ(w.grid().layout().columns, columns);
    w.slider()->setValue(100);
    w.refresh();
    EXPECT_EQ(systemSettings().thumbnailWidth, 100);
    EXPECT_DOUBLE_EQ(w.grid().layout().w, 100);
    EXPECT_NE(w.grid().layout().columns, columns);

    // A double click reports at once and leaves the window open; closing gives the last entry picked.
    w.grid().setPage(0);
    ucCanvasModel* canvas = w.canvas()->model();
    canvas->mouseDoubleClick(ucCanvasModel::LeftButton, 0, 60, 62);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], 10);
    EXPECT_TRUE(w.isVisible());
    canvas->mousePress(ucCanvasModel::LeftButton, 0, 124, 62);
    canvas->mouseRelease(ucCanvasModel::LeftButton, 0, 124, 62);
    EXPECT_EQ(w.nameBox()->text(), QStringLiteral("Pic11.png(30x20)"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pic11.png"));
    w.close();
    EXPECT_EQ(w.selectID(), 11);
}

TEST(ThumbnailWindow, FolderModeListsAnotherFolder)
{
    test::PictureGlobals globals;
    const QString a = test::freshDir(QStringLiteral("wa")), b = test::freshDir(QStringLiteral("wb"));
    test::writePicture(a, QStringLiteral("one.png"), 20, 20, Qt::red);
    test::writePicture(b, QStringLiteral("two.png"), 20, 20, Qt::blue);
    test::writePicture(b, QStringLiteral("three.png"), 20, 20, Qt::blue);
    FormThunmb w;
    w.resize(400, 300);
    w.setInitID(a);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("缩略图浏览与选择"));
    EXPECT_TRUE(w.folderButton()->isVisible());
    ASSERT_EQ(w.grid().itemCount(), 1);
    Dialogs::queueAnswer(b);
    w.chooseFolder();
    EXPECT_EQ(w.grid().itemCount(), 2);
    EXPECT_EQ(w.canvas()->model()->controlPoints()->count(), 2);
    Dialogs::queueAnswer(QString());  // cancelled: the list stays
    w.chooseFolder();
    EXPECT_EQ(w.grid().itemCount(), 2);
    w.close();
    EXPECT_TRUE(w.selectFile().isEmpty());
    EXPECT_EQ(w.selectID(), 0);
}

// A picture that cannot be read is reported once, in the message window, not in the text box.
TEST(ThumbnailWindow, APictureThatCannotBeReadIsReportedInTheMessageWindow)
{
    test::PictureGlobals globals;
    const QString a = test::freshDir(QStringLiteral("wbad"));
    test::writePicture(a, QStringLiteral("one.png"), 20, 20, Qt::red);
    QFile bad(a + QStringLiteral("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    Dialogs::clearAsked();
    FormThunmb w;
    w.resize(400, 300);
    w.setInitID(a);
    w.show();
    ASSERT_EQ(w.grid().itemCount(), 2);
    w.DrawThumb();
    const QList<DialogRequest> asked = Dialogs::asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, DialogKind::Message);
    EXPECT_TRUE(asked[0].text.startsWith(QStringLiteral("建立影像列表错误："))) << asked[0].text.toStdString();
    EXPECT_TRUE(w.nameBox()->text().isEmpty());
    w.close();
}

}  // namespace
