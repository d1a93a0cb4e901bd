// A category of pictures shown as a slide show and in the 3D window, then composed in the picture pane (a
// frame, a text box, a scene) from its picture menu, saved as a layout and loaded back over other changes.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include "Journey.h"
#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "WorkspaceFixture.h"
#include "app/widgets/MainWindow.h"
#include "common/Dialogs.h"
#include "composer/CImageTextBox.h"
#include "composer/CExtPicSrf.h"
#include "composer/cImageResizer.h"
#include "composition/widgets/FormPicMulti.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "library/ctreebook.h"
#include "viewers/CMediaShow.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/PicturePane.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

cImageResizer* engineOf(FormTamsel私密保险库& w)
{
    auto* host = dynamic_cast<workspace::MediaShowHost*>(w.cmedia());
    auto* stage = host ? dynamic_cast<workspace::ComposedPictureStage*>(host->media().mimgSizer()) : nullptr;
    return stage ? &stage->engine() : nullptr;
}

class PictureCategory : public Journey {
protected:
    // Picks `key` from the picture pane's menu, as a right-click on the picture shows it.
    static void pictureMenu(FormTamsel私密保险库& w, const QString& key)
    {
        workspace::MainWindowMenus& menus = workspaceOf(w).menus();
        ScriptedPresenter* shown = scriptMenu(*menus.spopMenu(), {key});
        menus.showMenuAt(workspace::menuset::picture, 0, 0);
        EXPECT_EQ(shown->shown.size(), 1);
    }
};

TEST_F(PictureCategory, ShowComposeSaveAndLoadBack)
{
    TestLibrary lib(QStringLiteral("album"));
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(3, 2, QStringLiteral("红"), false, pngBytes(QColor(200, 40, 40), 400, 300), QStringLiteral("png"));
    lib.add(4, 2, QStringLiteral("蓝"), false, pngBytes(QColor(40, 60, 200), 300, 400), QStringLiteral("png"));
    lib.add(5, 2, QStringLiteral("绿"), false, pngBytes(QColor(40, 180, 60), 400, 300), QStringLiteral("png"));
    lib.book.closeDB();
    const QString layout = folder(QStringLiteral("layouts")) + QStringLiteral("相册布局.cfg");

    run(
        [&](FormTamsel私密保险库& w) {
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            workspace::PicturePane& pane = ws.picturePane();
            step(QStringLiteral("picture"), [&] {
                QTreeWidgetItem* album = treeItemTitled(w.tvw1, QStringLiteral("相册"));
                ASSERT_NE(album, nullptr);
                w.tvw1->expandItem(album);
                ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("红")) != nullptr; }));
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
                ASSERT_TRUE(waitFor([&] { return w.Picture1->isVisible() && engineOf(w) && engineOf(w)->isLoaded(); }));
            });

            step(QStringLiteral("slide-show"), [&] {
                pane.startSlideShow(true, 0);
                ASSERT_TRUE(waitFor([&] { return pane.slideShowOn(); }, 10000));
                waitFor([] { return false; }, 600);  // a few frames of the show
                shootNow(QStringLiteral("slide-show-running"));
                QTest::keyClick(w.Picture1, Qt::Key_Escape);
                EXPECT_TRUE(waitFor([&] { return !pane.slideShowOn(); }, 5000)) << "Esc ends the show";
                pane.resumeAfterStop();
            });

            step(QStringLiteral("3d-window"), [&] {
                bool rendered = false;
                QElapsedTimer opening;
                qint64 shownMs = -1, drawnMs = -1;
                whenShown<gl3d::FormOpenGL>([&](gl3d::FormOpenGL* form) {
                    shownMs = opening.elapsed();
                    waitFor([&] { return form->window().canvas().baseSurface() != nullptr; }, 5000);
                    drawnMs = opening.elapsed();
                    waitFor([] { return false; }, 300);
                    rendered = form->window().canvas().baseSurface() != nullptr;
                    shootNow(QStringLiteral("3d"));
                    form->window().keyCommand(81, 0);  // Q closes
                });
                opening.start();
                pane.openCubeWindow();
                EXPECT_TRUE(rendered);
                note(QStringLiteral("3d-window-shown"), shownMs);
                note(QStringLiteral("3d-window-drawn"), drawnMs);
            });

            step(QStringLiteral("multi-picture-window"), [&] {
                // Three items on the page show the category's three pictures in list order; Q closes and the
                // tree keeps the first picture of the page.
                bool shown = false;
                whenShown<composition::FormPicMulti>([&](composition::FormPicMulti* form) {
                    composition::PicMultiWindow& m = form->window();
                    waitFor([&] { return m.itemCount() > 0 && m.item(0)->picReady(); }, 5000);
                    m.menuCommand(QStringLiteral("增加一个图片框"));
                    m.menuCommand(QStringLiteral("增加一个图片框"));
                    m.goBookPage(0, 0);
                    // Side by side: each picture fills the screen at first.
                    for (int i = 0; i < m.itemCount(); ++i) {
                        m.item(i)->setZoomRatio(0.25);
                        m.item(i)->absPositionTo(4, form->width() * (0.2 + 0.3 * i), form->height() * 0.5);
                    }
                    m.redrawPicItems(true);
                    waitFor([] { return false; }, 300);
                    const QRgb expected[] = {qRgb(200, 40, 40), qRgb(40, 60, 200), qRgb(40, 180, 60)};
                    const SurfacePtr base = m.canvas().baseSurface();
                    base->flush();
                    shown = m.picCount() == 3 && m.itemCount() == 3;
                    for (int i = 0; shown && i < 3; ++i) {
                        const QRgb got = base->pixel(int(m.item(i)->mcpPosX(4)), int(m.item(i)->mcpPosY(4)));
                        shown = std::abs(qRed(got) - qRed(expected[i])) < 30 &&
                                std::abs(qGreen(got) - qGreen(expected[i])) < 30 &&
                                std::abs(qBlue(got) - qBlue(expected[i])) < 30;
                    }
                    shootNow(QStringLiteral("multi-picture"));
                    m.keyCommand(81, 0);  // Q closes
                });
                pane.openMultiPictureWindow();
                EXPECT_TRUE(shown) << "each item shows its picture";
                EXPECT_EQ(ws.pane().selectedId(), 3);
            });

            step(QStringLiteral("compose"), [&] {
                cImageResizer* e = engineOf(w);
                ASSERT_NE(e, nullptr);
                pictureMenu(w, QStringLiteral("彩色随机相框"));
                EXPECT_EQ(e->border()->style(), 22);
                Dialogs::queueAnswer(QStringLiteral("春天的相册"));
                pane.addTextBox();
                auto* box = dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), QStringLiteral("春天的相册"));
                pictureMenu(w, QStringLiteral("场景类型_下雪"));
                EXPECT_EQ(e->bookMarkActiveStyle(), 4);
            });

            step(QStringLiteral("layout-saved"), [&] {
                Dialogs::queueAnswer(layout);
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("保存布局配置")));
                EXPECT_TRUE(QFile::exists(layout));
            });

            step(QStringLiteral("layout-loaded"), [&] {
                cImageResizer* e = engineOf(w);
                ASSERT_NE(e, nullptr);
                pictureMenu(w, QStringLiteral("无相框"));
                pictureMenu(w, QStringLiteral("场景类型_无动态场景"));
                EXPECT_EQ(e->border()->style(), 3);
                Dialogs::queueAnswer(layout);
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("载入布局配置")));
                EXPECT_EQ(e->border()->style(), 22);
                EXPECT_EQ(e->bookMarkActiveStyle(), 4);
                auto* box = dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), QStringLiteral("春天的相册"));
            });
        },
        {lib.path});
}

}  // namespace
