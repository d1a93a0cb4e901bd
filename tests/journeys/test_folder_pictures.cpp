// A folder of pictures read in the folder window, opened from the main window, and browsed full window from
// there: the browser starts on the selected file and walks the folder in natural order, a right click on the
// picture opens its menu, and closing it selects the file shown last back in the folder window.
#include <QTest>
#include <QWindow>

#include "Journey.h"
#include "ScriptedMenu.h"
#include "WorkspaceFixture.h"
#include "app/widgets/MainWindow.h"
#include "archives/widgets/FormTreePath.h"
#include "common/AppGlobals.h"
#include "drawing/widgets/ucCanvas.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

const QColor kRed(200, 40, 40), kGreen(40, 180, 60), kBlue(40, 60, 200);

class FolderWindowPictures : public Journey {};

TEST_F(FolderWindowPictures, BrowsedFromTheFolderWindowAndBack)
{
    run([&](FormTamsel私密保险库& w) {
        step(QStringLiteral("folder-browser"), [&] {
            // The folder window opens on the program's picture folder when it is given none.
            const QString pics = appFolder + QStringLiteral("图片目录/");
            writeFile(pics + QStringLiteral("10.png"), pngBytes(kRed, 300, 300));
            writeFile(pics + QStringLiteral("2.png"), pngBytes(kGreen, 500, 300));
            writeFile(pics + QStringLiteral("1.png"), pngBytes(kBlue, 300, 400));
            QString caption, backInFolderWindow;
            double first = -1, second = -1;
            int menus = 0;
            whenShown<archives::FormTreePath>([&](archives::FormTreePath* t) {
                waitFor([] { return false; }, 200);
                ASSERT_TRUE(t->gotoPath(pics + QStringLiteral("2.png"), true));
                whenShown<pictures::PictureBrowserWindow>([&](pictures::PictureBrowserWindow* b) {
                    b->resize(900, 600);
                    waitFor([] { return false; }, 300);
                    caption = b->windowTitle();
                    first = colourShare(seen(b->canvas()), kGreen);
                    QTest::keyClick(b->canvas(), Qt::Key_Right);
                    waitFor([] { return false; }, 300);
                    second = colourShare(seen(b->canvas()), kRed);
                    ScriptedPresenter* menu = scriptMenu(*b->menu(), {QString()});
                    const QPoint onPicture = b->canvas()->mapTo(b, b->canvas()->rect().center());
                    QTest::mouseClick(b->windowHandle(), Qt::RightButton, {}, onPicture);
                    menus = int(menu->shown.size());
                    shootNow(QStringLiteral("folder-browser-window"));
                    b->close();
                });
                EXPECT_TRUE(t->browsePictureFolder());
                backInFolderWindow = t->currDocFile();
                t->close();
            });
            EXPECT_TRUE(workspaceOf(w).menus().commands().run(workspace::command::showFolderWindow));
            EXPECT_EQ(caption, QStringLiteral("图库浏览    2/3"));
            EXPECT_GT(first, 0.05) << "the selected picture is drawn";
            EXPECT_GT(second, 0.05) << "the next picture in natural order is drawn";
            EXPECT_EQ(menus, 1);
            EXPECT_EQ(backInFolderWindow, pics + QStringLiteral("10.png"));
        });
    });
}

}  // namespace
