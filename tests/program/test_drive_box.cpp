// The folder area's drive box on the real main window: the home folder, the file system's root and the mounted
// volumes, each picked by the keys a user presses on the box, fill the folder tree, and the home folder stays
// in the box (and is picked again) after the root has been picked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QTreeWidget>

#include "ShellFixture.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/MainWindowParts.h"
#include "workspace/widgets/Install.h"

namespace {

// A key pressed and let go on a widget, as the keyboard gives it.
void pressKey(QWidget* w, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

class DriveBox : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        coffrel::workspace::install();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        coffrel::setMainWorkspaceFactory(nullptr);
        coffrel::setMainViewerHostFactory(nullptr);
        coffrel::setMainPopupLayerFactory(nullptr);
    }
};

TEST_F(DriveBox, TheHomeFolderStaysPickableAfterTheRootWasPicked)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    QComboBox* box = w->Drive1;
    ASSERT_NE(box, nullptr);
    const QString home = QDir::homePath() + QLatin1Char('/');
    ASSERT_GE(box->count(), 2);
    EXPECT_EQ(box->itemData(0).toString(), home);
    auto treeRoot = [w] { return w->tvw2->topLevelItemCount() ? w->tvw2->topLevelItem(0)->text(0) : QString(); };
    EXPECT_EQ(treeRoot(), home);
    box->setFocus();
    // Down to the root, up to the home folder, down to the root and up again: each pick fills the tree.
    for (int round = 0; round < 2; ++round) {
        pressKey(box, Qt::Key_Down);
        EXPECT_EQ(box->currentData().toString(), QStringLiteral("/")) << round;
        EXPECT_EQ(treeRoot(), QStringLiteral("/")) << round;
        EXPECT_EQ(box->itemData(0).toString(), home) << round << ": the home folder is still in the box";
        pressKey(box, Qt::Key_Up);
        EXPECT_EQ(box->currentData().toString(), home) << round;
        EXPECT_EQ(treeRoot(), home) << round;
    }
}

}  // namespace
