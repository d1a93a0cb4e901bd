// A category of pictures shown as a slide show, as thumbnails, in the picture browser, in the multi-picture and
// 3D windows (the 3D window's layout kept and read back when it opens again), then composed in the picture pane
// (a frame, a text box, a scene) from its picture menu, saved as a layout and loaded back over other changes.
// Each window is checked by what it shows: its caption and the pictures' colours on its canvas.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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
#include "drawing/widgets/ucCanvas.h"
#include "gl3d/widgets/FormOpenGL.h"
#include "library/ctreebook.h"
#include "pictures/widgets/FormPictureBrowser.h"
#include "pictures/widgets/ThumbnailWindow.h"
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

// The album's pictures, by entry id: one plain colour each, so a canvas shows which it draws.
const QColor kRed(200, 40, 40), kBlue(40, 60, 200), kGreen(40, 180, 60);
// Goes from an entry id back to the colour its picture was painted with. Ids 3, 4 and 5 are the
// ones the test gives its pictures; every other id falls through to green, so the answer means
// something for those three only.
QColor colourOf(qint32 id)
{
    return id == 3 ? kRed : id == 4 ? kBlue : kGreen;
}

// Reaches the composing engine through the main window's media object: host, then stage, then the
// engine the stage holds. A failed cast on the way gives nullptr instead of a crash, so a wait can
// poll this until the picture pane is ready. The pointer is borrowed, and the steps that use it
// look it up afresh.
cImageResizer* engineOf(FormTamsel私密保险库& w)
{
    auto* host = dynamic_cast<workspace::MediaShowHost*>(w.cmedia());
    auto* stage = host ? dynamic_cast<workspace::ComposedPictureStage*>(host->media().mimgSizer()) : nullptr;
    return stage ? &stage->engine() : nullptr;
}

// Adds to Journey a way to pick from the picture pane's menu by an item's text, with no real popup
// to click.
class PictureCategory : public Journey {
protected:
    // Picks `key` from the picture pane's menu, as a right-click on the picture shows it.
    static void pictureMenu(FormTamsel私密保险库& w, const QString& key)
    {
        workspace::MainWindowMenus& menus = workspaceOf(w).menus();
        // The answer has to be scripted before the menu is shown, since showing it is what uses
        // the script.
        ScriptedPresenter* shown = scriptMenu(*menus.spopMenu(), {key});
        menus.showMenuAt(workspace::menuset::picture, 0, 0);
        // One menu must have been shown, no more and no fewer. Whether the pick did anything is
        // left to the caller, which looks at the engine afterwards.
        EXPECT_EQ(shown->shown.size(), 1);
    }
};

// One long session whose steps lean on each other: the 3D layout saved in one step is read back in
// the next, and the frame, text and scene made in the compose step are what the last two steps
// save and restore. Moving or dropping a step can break those after it.
TEST_F(PictureCategory, ShowComposeSaveAndLoadBack)
{
    TestLibrary lib(QStringLiteral("album"));
    // The category is entry 2, and the three pictures below are entries 3, 4 and 5 under it.
    // colourOf and the later checks on selected ids count on these numbers.
    lib.add(2, 1, QStringLiteral("相册"), true);
    lib.add(3, 2, QStringLiteral("红"), false, pngBytes(kRed, 400, 300), QStringLiteral("png"));
    lib.add(4, 2, QStringLiteral("蓝"), false, pngBytes(kBlue, 300, 400), QStringLiteral("png"));
    lib.add(5, 2, QStringLiteral("绿"), false, pngBytes(kGreen, 400, 300), QStringLiteral("png"));
    // The fixture lets go of the library before run hands lib.path to the program, which then
    // opens the same file itself.
    lib.book.closeDB();
    const QString layouts = folder(QStringLiteral("layouts"));
    const QString layout = layouts + QStringLiteral("相册布局.cfg");
    const QString multiLayout = layouts + QStringLiteral("多图布局.cfg");
    const QString cubeLayout = layouts + QStringLiteral("立体布局.cfg");

    run(
        [&](FormTamsel私密保险库& w) {
            workspace::LibraryWorkspace& ws = workspaceOf(w);
            workspace::PicturePane& pane = ws.picturePane();
            step(QStringLiteral("picture"), [&] {
                QTreeWidgetItem* album = treeItemTitled(w.tvw1, QStringLiteral("相册"));
                ASSERT_NE(album, nullptr);
                w.tvw1->expandItem(album);
                // The pictures' tree items are waited for after the category is expanded, not
                // taken to be there at once, because the click below needs a real item.
                ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, QStringLiteral("红")) != nullptr; }));
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
                // engineOf is tested for null before isLoaded is called on it, as the stage may
                // not exist yet while this polls. The later steps need the picture loaded, hence
                // an ASSERT.
                ASSERT_TRUE(waitFor([&] { return w.Picture1->isVisible() && engineOf(w) && engineOf(w)->isLoaded(); }));
            });

            step(QStringLiteral("image-mode-on-a-picture"), [&] {
                // The tree menu's image mode reads texts on pictures: on a picture it says so and opens nothing.
                treeMenu(w, treeItemTitled(w.tvw1, QStringLiteral("红")), QStringLiteral("图像模式浏览"));
                EXPECT_TRUE(waitFor([&] { return status(w) == QStringLiteral("本模式只能浏览文本格式内容。"); }, 5000))
                    << status(w).toStdString();
            });

            step(QStringLiteral("slide-show"), [&] {
                pane.startSlideShow(true, 0);
                ASSERT_TRUE(waitFor([&] { return pane.slideShowOn(); }, 10000));
                // A condition that is never true makes waitFor a plain pause of the given length;
                // the same idiom is used for the other fixed pauses below.
                waitFor([] { return false; }, 600);  // a few frames of the show
                shootNow(QStringLiteral("slide-show-running"));
                QTest::keyClick(w.Picture1, Qt::Key_Escape);
                EXPECT_TRUE(waitFor([&] { return !pane.slideShowOn(); }, 5000)) << "Esc ends the show";
                pane.resumeAfterStop();
            });

            step(QStringLiteral("thumbnails"), [&] {
                // The category's pictures as thumbnails; a double click shows one in the main window at once, and
                // it stays the tree's selection after the window closes.
                QString caption;
                // The window's values are gathered in these locals while it is open and checked
                // after it has closed, when the window can no longer be asked.
                int count = 0;
                qint32 picked = 0;
                double red = 0, blue = 0, green = 0, pickedInPane = 0;
                // The callback is set up before the command that opens the window. It must close
                // the window itself, because the checks come after that command returns.
                whenShown<pictures::FormThunmb>([&](pictures::FormThunmb* t) {
                    caption = t->windowTitle();
                    count = t->grid().itemCount();
                    const QImage grid = seen(t->canvas());
                    red = colourShare(grid, kRed);
                    blue = colourShare(grid, kBlue);
                    green = colourShare(grid, kGreen);
                    picked = t->grid().bookID(1);
                    // The double click lands on the centre of cell 1, the same index whose entry
                    // id was read just above, so the colour looked for in the main window is that
                    // of the cell clicked.
                    QTest::mouseDClick(t->canvas(), Qt::LeftButton, {}, t->grid().layout().centre(1).toPoint());
                    QCoreApplication::processEvents();
                    // Sampled while the thumbnail window is still open, which is what shows that
                    // the pick takes effect at once and not on closing.
                    pickedInPane = colourShare(seen(w.Picture1), colourOf(picked));
                    shootNow(QStringLiteral("thumbnail-window"));
                    t->close();
                });
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("浏览缩略图")));
                EXPECT_EQ(caption, QStringLiteral("缩略图浏览与选择"));
                EXPECT_EQ(count, 3);
                // Each colour needs more than half a percent of the canvas, so one missing
                // thumbnail fails the check whatever the other two cover.
                for (double share : {red, blue, green})
                    EXPECT_GT(share, 0.005) << "every thumbnail is drawn";
                // picked starts at 0, so this stops the step when the window never came up or the
                // cell had no entry, before the id is used for the tree check.
                ASSERT_GT(picked, 0);
                EXPECT_GT(pickedInPane, 0.05) << "the picked picture shows in the main window";
                EXPECT_EQ(ws.pane().tree().selectedKey(), keyOfId(picked));
            });

            step(QStringLiteral("picture-browser"), [&] {
                // The browser opens on the selected picture; the arrow key goes on to the next, whose colour fills
                // the canvas; closing selects the picture shown last.
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
                QStringList captions;
                double first = 0, second = 0;
                qint32 shownLast = 0;
                whenShown<pictures::PictureBrowserWindow>([&](pictures::PictureBrowserWindow* b) {
                    // A set size, with a short pause to redraw, keeps the colour shares measured
                    // below from depending on the size the window opens at.
                    b->resize(900, 600);
                    waitFor([] { return false; }, 200);
                    captions << b->windowTitle();
                    first = colourShare(seen(b->canvas()), kRed);
                    QTest::keyClick(b->canvas(), Qt::Key_Right);
                    // The result of this wait is not looked at: if the caption never changes, the
                    // comparison of both captions further down fails and shows them.
                    waitFor([&] { return b->windowTitle() != captions.first(); }, 3000);
                    waitFor([] { return false; }, 200);
                    captions << b->windowTitle();
                    // The static_cast checks nothing at run time. It holds as long as this command
                    // opens the browser on a LibraryPictures source; with another kind of source
                    // it must change too.
                    shownLast = static_cast<pictures::LibraryPictures&>(b->source()).currentId();
                    second = colourShare(seen(b->canvas()), colourOf(shownLast));
                    shootNow(QStringLiteral("browser-window"));
                    b->close();
                });
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("全屏浏览")));
                EXPECT_EQ(captions, (QStringList{QStringLiteral("图库浏览    1/3"), QStringLiteral("图库浏览    2/3")}));
                EXPECT_GT(first, 0.05) << "the selected picture is drawn";
                // The second colour is looked up from the id shown last, so a browser that stayed
                // on the red picture would pass the colour check. This line rules that out.
                EXPECT_NE(shownLast, 3);
                EXPECT_GT(second, 0.05) << "the next picture is drawn";
                EXPECT_EQ(ws.pane().tree().selectedKey(), keyOfId(shownLast));
            });

            step(QStringLiteral("multi-picture"), [&] {
                // The category's pictures side by side on one canvas; the window's layout saved to a file.
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
                QString caption;
                int pictures = 0, items = 0;
                double red = 0, others = 0;
                bool closed = false;
                whenShown<composition::FormPicMulti>([&](composition::FormPicMulti* m) {
                    waitFor([] { return false; }, 300);
                    caption = m->windowTitle();
                    pictures = m->window().picCount();
                    items = m->window().itemCount();
                    const QImage canvas = seen(m->canvasWidget());
                    red = colourShare(canvas, kRed);
                    others = colourShare(canvas, kBlue) + colourShare(canvas, kGreen);
                    // The file name is queued before the command, which takes it as the answer to
                    // its dialog.
                    Dialogs::queueAnswer(multiLayout);
                    EXPECT_TRUE(m->window().menuCommand(QStringLiteral("保存布局配置")));
                    shootNow(QStringLiteral("multi-picture-window"));
                    QTest::keyClick(m->canvasWidget(), Qt::Key_Escape);
                    QCoreApplication::processEvents();
                    closed = !m->isVisible();
                    // If Esc did not close the window, it is closed here so that the opening call
                    // can still return; closed keeps the failure for the check below.
                    if (!closed)
                        m->reject();
                });
                pane.openMultiPictureWindow();
                EXPECT_EQ(caption, QStringLiteral("多图浏览"));
                EXPECT_EQ(pictures, 3);
                EXPECT_GE(items, 1);
                EXPECT_GT(red, 0.005) << "the selected picture is drawn";
                // With a single item on the canvas only the selected picture can show, so the
                // other colours are asked for only when there are more items.
                if (items > 1) {
                    EXPECT_GT(others, 0.005) << "the other pictures are drawn beside it";
                }
                EXPECT_TRUE(closed) << "Esc closes the window";
                // QFileInfo gives size 0 for a file that does not exist, so this covers both a
                // missing and an empty layout.
                EXPECT_GT(QFileInfo(multiLayout).size(), 0);
            });

            step(QStringLiteral("3d-window"), [&] {
                // The selected picture on the 3D page; a text box added and the layout saved to a file of the
                // user's, which the window keeps when it closes.
                clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("红")));
                QString caption;
                bool rendered = false;
                double red = 0;
                QElapsedTimer opening;
                // Both times count from just before the window is opened. They stay at -1 if it
                // never shows.
                qint64 shownMs = -1, drawnMs = -1;
                whenShown<gl3d::FormOpenGL>([&](gl3d::FormOpenGL* form) {
                    shownMs = opening.elapsed();
                    waitFor([&] { return form->window().canvas().baseSurface() != nullptr; }, 5000);
                    // Read before the settling pause below, so that the pause is not counted. If
                    // the surface never came, this is about the time the wait gave up, and
                    // rendered tells the two cases apart.
                    drawnMs = opening.elapsed();
                    waitFor([] { return false; }, 300);
                    caption = form->windowTitle();
                    rendered = form->window().canvas().baseSurface() != nullptr;
                    red = colourShare(seen(form->canvasWidget()), kRed, 120);
                    // Two answers are needed, the box's text and then the file name, each queued
                    // right before the command that asks for it.
                    Dialogs::queueAnswer(QStringLiteral("立体的字"));
                    EXPECT_TRUE(form->window().menuCommand(QStringLiteral("添加文字")));
                    Dialogs::queueAnswer(cubeLayout);
                    EXPECT_TRUE(form->window().menuCommand(QStringLiteral("保存布局配置")));
                    shootNow(QStringLiteral("3d"));
                    form->window().keyCommand(81, 0);  // Q closes
                });
                // The clock starts after the callback is set up and right before the call that
                // opens the window, so it measures the opening alone.
                opening.start();
                pane.openCubeWindow();
                EXPECT_EQ(caption, QStringLiteral("图片立体浏览"));
                EXPECT_TRUE(rendered);
                EXPECT_GT(red, 0.02) << "the picture is drawn on the page";
                EXPECT_GT(QFileInfo(cubeLayout).size(), 0);
                // The two times are only noted; no limit is set on them, so a slow machine does
                // not fail here.
                note(QStringLiteral("3d-window-shown"), shownMs);
                note(QStringLiteral("3d-window-drawn"), drawnMs);
            });

            step(QStringLiteral("3d-layout-loaded"), [&] {
                // Opened again, the window reads the layout it was closed with: the text box is back.
                QString file;
                int boxes = 0;
                whenShown<gl3d::FormOpenGL>([&](gl3d::FormOpenGL* form) {
                    waitFor([&] { return form->window().canvas().baseSurface() != nullptr; }, 5000);
                    file = form->window().layoutFile();
                    boxes = form->window().textBoxCount();
                    shootNow(QStringLiteral("3d-again"));
                    form->window().keyCommand(81, 0);
                });
                pane.openCubeWindow();
                // No file name is queued in this step, so the path can only be the one the program
                // kept from the step before.
                EXPECT_EQ(file, cubeLayout);
                EXPECT_EQ(boxes, 1);
            });

            step(QStringLiteral("multi-picture-items"), [&] {
                // Three items on the page show the category's three pictures in list order; Q closes and the
                // tree keeps the first picture of the page.
                bool shown = false;
                whenShown<composition::FormPicMulti>([&](composition::FormPicMulti* form) {
                    composition::PicMultiWindow& m = form->window();
                    // The count is tested first, so item 0 is not asked for while the page is
                    // still empty.
                    waitFor([&] { return m.itemCount() > 0 && m.item(0)->picReady(); }, 5000);
                    // Two more items beside the one the window is expected to open with make
                    // three, one for each picture; the count is checked below before any item is
                    // compared.
                    m.menuCommand(QStringLiteral("增加一个图片框"));
                    m.menuCommand(QStringLiteral("增加一个图片框"));
                    m.goBookPage(0, 0);
                    // Side by side: each picture fills the screen at first.
                    for (int i = 0; i < m.itemCount(); ++i) {
                        m.item(i)->setZoomRatio(0.25);
                        // The centres fall at 0.2, 0.5 and 0.8 of the width, half way down: in a
                        // form 1000 wide, at x = 200, 500 and 800. Point 4 is the one placed here
                        // and the one read back below, so both must name the same point.
                        m.item(i)->absPositionTo(4, form->width() * (0.2 + 0.3 * i), form->height() * 0.5);
                    }
                    m.redrawPicItems(true);
                    waitFor([] { return false; }, 300);
                    // The same colours as kRed, kBlue and kGreen, in the order of entries 3, 4 and
                    // 5. Keep them in step with those constants.
                    const QRgb expected[] = {qRgb(200, 40, 40), qRgb(40, 60, 200), qRgb(40, 180, 60)};
                    const SurfacePtr base = m.canvas().baseSurface();
                    // Drawing still pending has to reach the surface before single pixels are read
                    // from it.
                    base->flush();
                    // Also guards the loop: with any other count shown is false and no item is
                    // touched, so the indices 0 to 2 stay in range.
                    shown = m.picCount() == 3 && m.itemCount() == 3;
                    for (int i = 0; shown && i < 3; ++i) {
                        const QRgb got = base->pixel(int(m.item(i)->mcpPosX(4)), int(m.item(i)->mcpPosY(4)));
                        // Each channel may be off by up to 29, so a red of 200 passes from 171 to
                        // 229. The three colours lie much further apart than that, so one cannot
                        // pass for another.
                        shown = std::abs(qRed(got) - qRed(expected[i])) < 30 &&
                                std::abs(qGreen(got) - qGreen(expected[i])) < 30 &&
                                std::abs(qBlue(got) - qBlue(expected[i])) < 30;
                    }
                    shootNow(QStringLiteral("multi-picture"));
                    m.keyCommand(81, 0);  // Q closes
                });
                pane.openMultiPictureWindow();
                EXPECT_TRUE(shown) << "each item shows its picture";
                // Entry 3 is the red picture, the first in the category.
                EXPECT_EQ(ws.pane().selectedId(), 3);
            });

            step(QStringLiteral("compose"), [&] {
                cImageResizer* e = engineOf(w);
                ASSERT_NE(e, nullptr);
                pictureMenu(w, QStringLiteral("彩色随机相框"));
                EXPECT_EQ(e->border()->style(), 22);
                Dialogs::queueAnswer(QStringLiteral("春天的相册"));
                pane.addTextBox();
                // The cast gives nullptr both when there is no box 1 and when it is of another
                // type, so the ASSERT below covers both before the text is read.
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
                // The frame and the scene are changed away from what was saved, so that finding 22
                // and 4 again can only come from loading the layout.
                pictureMenu(w, QStringLiteral("无相框"));
                pictureMenu(w, QStringLiteral("场景类型_无动态场景"));
                // Makes sure the frame really changed before the load; otherwise a 22 afterwards
                // could simply be left over.
                EXPECT_EQ(e->border()->style(), 3);
                Dialogs::queueAnswer(layout);
                EXPECT_TRUE(ws.menus().commands().run(QStringLiteral("载入布局配置")));
                EXPECT_EQ(e->border()->style(), 22);
                EXPECT_EQ(e->bookMarkActiveStyle(), 4);
                // The box is fetched from the engine again after the load, not carried over from
                // the compose step, so the check reads what the engine holds now.
                auto* box = dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1));
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->text(), QStringLiteral("春天的相册"));
            });
        },
        {lib.path});
}

}  // namespace
