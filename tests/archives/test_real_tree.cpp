// The zip tree controller once on the real tree widget the reading window will show.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "archives/ArchiveTree.h"
#include "common/TextCodec.h"
#include "library/widgets/QtTreeControls.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

// Loads a zip of 303 entries through CTreeZip into a QTreeWidget wrapped in QtTreeView, then reads
// the rows back from the widget itself. The view and image list are bound with initTVW before
// settvw fills the tree and returns the root's key.
TEST(ArchiveTreeOnWidgets, FillsTheRealTreeWidget)
{
    const QString dir = freshDir(QStringLiteral("realtree"));
    QList<ZipItem> items;
    // i % 3 spreads the 300 files evenly, so 照片0, 照片1 and 照片2 get 100 each.
    for (int i = 0; i < 300; ++i)
        items << zipFile(toGB(QStringLiteral("照片%1/图 %2.jpg").arg(i % 3).arg(i)), "x");
    items << zipFile("readme.txt", "hello") << zipFile("Readme.txt", "Hello") << zipFolder("空");
    const QString zip = dir + QStringLiteral("photos.zip");
    ASSERT_TRUE(writeZipFile(zip, items));
    QTreeWidget widget;
    widget.resize(320, 480);
    QtTreeView view(&widget);
    ImageList images;
    view.setImageList(&images);
    CTreeZip z;
    z.initTVW(&view, &images);
    ASSERT_EQ(z.settvw(zip), QStringLiteral("k"));
    widget.show();
    ASSERT_EQ(widget.topLevelItemCount(), 1);
    QTreeWidgetItem* root = widget.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("photos.zip"));
    // Three picture folders, two readme files that differ in case, and the empty folder 空 make
    // six, in archive order.
    ASSERT_EQ(root->childCount(), 6);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("照片0"));
    EXPECT_EQ(root->child(0)->childCount(), 100);
    EXPECT_EQ(root->child(3)->text(0), QStringLiteral("readme.txt"));
    EXPECT_EQ(root->child(4)->text(0), QStringLiteral("Readme.txt"));
    EXPECT_EQ(root->child(5)->text(0), QStringLiteral("空"));
    // Optional screenshot: the variable's value is the file name to save to.
    if (qEnvironmentVariableIsSet("COFFREL_SHOT")) {
        root->setExpanded(true);
        root->child(0)->setExpanded(true);
        widget.grab().save(qEnvironmentVariable("COFFREL_SHOT"));
    }
}
