// The multi-picture window as a user opens it: from the main window's picture command on a library entry (the
// page shows the category's pictures and, closed, the tree selects the first picture of the last page) and in
// folder mode, as the folder window opens it; the filter, background and frame-curve dialogs shown over it.
// With COFFREL_SHOTS set, each is photographed into that folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>
#include <QTimer>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "WorkspaceFixture.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "composition/widgets/FormPicMulti.h"
#include "composition/widgets/FormPicSelectAlpha.h"
#include "composition/widgets/FormSelectAlpha.h"
#include "composition/widgets/FormSpline.h"
#include "composition/widgets/FormSrfText.h"
#include "composition/widgets/Install.h"
#include "drawing/DrawingWindows.h"
#include "drawing/ucCanvasModel.h"
#include "drawing/widgets/ucCanvas.h"
#include "workspace/LibraryPane.h"
#include "workspace/MainMenus.h"
#include "workspace/PicturePane.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/widgets/LibraryWorkspace.h"

using namespace coffrel::workspace;

namespace {

// Grabs the whole X screen with ImageMagick's import when COFFREL_SHOTS names a folder. The call
// blocks until import ends and its exit code is dropped, so a missing tool changes no test result.
// Windows must be painted before the call, hence the waitMs that goes before it.
void shot(const QString& name)
{
    const QString dir = qEnvironmentVariable("COFFREL_SHOTS");
    if (!dir.isEmpty())
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                      dir + QStringLiteral("/") + name + QStringLiteral(".png")});
}

// Keeps the event loop turning for at least ms milliseconds, so windows paint and timers fire
// while the test waits. A single-shot timer that falls due meanwhile runs inside this loop, so arm
// one only when its callback may run here.
void waitMs(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class FromMainWindow : public coffrel::test::WorkspaceShellTest {};

// The picture's colour at the centre of each of the page's items.
bool itemsShowPictures(coffrel::composition::FormPicMulti* form)
{
    // Point 4 is the one the tests place with absPositionTo, so each item is sampled where the
    // test put it. Items must not cover each other's point 4, or a neighbour's picture would pass
    // for a missing one.
    const SurfacePtr base = form->window().canvas().baseSurface();
    for (int i = 0; i < form->window().itemCount(); ++i) {
        CpictureSrf* it = form->window().item(i);
        const int x = int(it->mcpPosX(4)), y = int(it->mcpPosY(4));
        // The bounds are tested before the pixel is read, so an item placed off the surface fails
        // the check instead of reading outside it. The shift leaves the alpha: an opaque
        // 0xFFC82828 gives 255 and passes, an unpainted 0 gives 0 and fails.
        if (x < 0 || y < 0 || x >= base->width() || y >= base->height() || (base->pixel(x, y) >> 24) < 200)
            return false;
    }
    // A page without items would pass the loop untested, so it counts as a failure.
    return form->window().itemCount() > 0;
}

}  // namespace

TEST_F(FromMainWindow, TheMultiPictureCommandShowsTheCategoryAndSelectsTheFirstPictureOfTheLastPage)
{
    coffrel::test::TestLibrary lib(QStringLiteral("multi"));
    // Category 2 holds the four pictures added below, with ids 3 to 6: picture n has id n + 2,
    // which the check on the selected id relies on.
    lib.add(2, 1, QStringLiteral("相册"), true);
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 60, 200), QColor(40, 180, 60), QColor(220, 200, 40)};
    for (int i = 0; i < 4; ++i)
        lib.add(3 + i, 2, QStringLiteral("图%1").arg(i + 1), false, coffrel::test::pngBytes(colours[i], 400, 300),
                QStringLiteral("png"));
    // The fixture lets go of the database before the workspace opens the same path.
    lib.book.closeDB();
    coffrel::composition::install();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(lib.path));
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    // Node keys are the id followed by "id". Entry 4 is the second picture, so the window starts
    // in the middle of the category and not at its head.
    ws->pane().nodeClick(QStringLiteral("4id"));

    // Set by callbacks that run while openMultiPictureWindow blocks. A dialog that does not appear
    // leaves its flag false, and the expectation after the call fails.
    bool shown = false, filterShown = false, curveShown = false;
    // Armed before the blocking call further down: the callback fires inside the window's modal
    // loop, the one place from which the test can drive it.
    QTimer::singleShot(300, [&] {
        auto* form = qobject_cast<coffrel::composition::FormPicMulti*>(QApplication::activeModalWidget());
        if (!form) {
            // Another modal window would block the test for good, so it is closed and the flags
            // stay false.
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        waitMs(400);
        // Two items on the page: the start entry and the one after it.
        form->window().menuCommand(QStringLiteral("增加一个图片框"));
        form->window().goBookPage(0, 0);
        // The centres go to 70% and 30% of the width, for example 700 and 300 in a window 1000
        // wide, so that each item is sampled on its own picture.
        form->window().item(1)->absPositionTo(4, form->width() * 0.7, form->height() * 0.5);
        form->window().item(0)->absPositionTo(4, form->width() * 0.3, form->height() * 0.5);
        form->window().addTextBox(QStringLiteral("多图浏览"));
        form->window().redrawAll(true);
        waitMs(300);
        shown = itemsShowPictures(form);
        shot(QStringLiteral("h54-multi-picture-window"));
        // The window's filter dialog over it, then the frame-curve editor.
        QTimer::singleShot(300, [&] {
            // The same pattern one level deeper: the timer is armed first, then menuCommand blocks
            // in the dialog until accept() here lets it return. Only after that is the timer for
            // the curve editor armed, so the two callbacks cannot meet the wrong dialog.
            if (auto* d = qobject_cast<coffrel::composition::FormPicSelectAlpha*>(QApplication::activeModalWidget())) {
                d->alphaSlider()->setValue(140);
                waitMs(300);
                filterShown = true;
                shot(QStringLiteral("h54-filter-dialog"));
                d->accept();
            }
        });
        form->window().menuCommand(QStringLiteral("设置图片过滤参数"));
        QTimer::singleShot(300, [&] {
            if (auto* d = qobject_cast<coffrel::composition::FormSpline*>(QApplication::activeModalWidget())) {
                waitMs(300);
                // The text passed to edit holds sixteen numbers, which are eight x y pairs, so
                // eight points are expected.
                curveShown = d->editor().count() == 8;
                shot(QStringLiteral("h54-frame-curve-editor"));
                d->cancel();
            }
        });
        coffrel::provided<coffrel::CurveEditor>()->edit(QStringLiteral(
            "44.00 462.45 77.00 195.12 175.00 47.17 566.00 40.14 647.00 214.10 597.00 309.81 558.00 538.10 132.00 "
            "592.22"));
        form->window().goBookPage(999, 0);  // the last page starts at the third picture
        // Closes the window, which lets openMultiPictureWindow return and the checks below run.
        form->window().keyCommand(27, 0);
    });
    ws->picturePane().openMultiPictureWindow();
    EXPECT_TRUE(shown) << "each item shows its picture";
    EXPECT_TRUE(filterShown);
    EXPECT_TRUE(curveShown);
    // Two items on a page and four pictures put the third and fourth on the last page; the third
    // has id 3 + 2 = 5.
    EXPECT_EQ(ws->pane().selectedId(), 5) << "the first picture of the last page";

    // The top bar's "滤色": the background settings dialog on the pane in front.
    bool backShown = false;
    // Again armed before the blocking call. Any other modal window is closed, so a wrong dialog
    // fails the check on backShown and does not hang the test.
    QTimer::singleShot(300, [&] {
        if (auto* d = qobject_cast<coffrel::composition::FormSelectAlpha*>(QApplication::activeModalWidget())) {
            waitMs(300);
            backShown = d->picid() > 0;
            shot(QStringLiteral("h54-background-dialog"));
            d->accept();
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();
        }
    });
    ws->picturePane().chooseFilterColours();
    EXPECT_TRUE(backShown);
    closeWindow();
}

// The text pane's image mode on a text entry: the text-on-picture window opens over the main window with the
// entry's title above the page, and a text box added there stays on the canvas beside the title.
TEST_F(FromMainWindow, TheImageModeShowsTheEntryUnderItsTitleWithTheTextBoxesAdded)
{
    coffrel::test::TestLibrary lib(QStringLiteral("textpicture"));
    lib.add(2, 1, QStringLiteral("文集"), true);
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。\n");
    // The text is stored in the GB encoding, so the entry goes through decoding on its way to the
    // page.
    lib.add(3, 2, QStringLiteral("春晓"), false, coffrel::toGB(text), QStringLiteral("txt"));
    lib.book.closeDB();
    coffrel::composition::install();
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto* ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
    ASSERT_NE(ws, nullptr);
    ASSERT_TRUE(ws->openLibrary(lib.path));
    ASSERT_TRUE(ws->pane().fillCategory(QStringLiteral("2id")));
    ws->pane().nodeClick(QStringLiteral("3id"));
    waitMs(300);
    // No timer is needed here: the window is not run modally, so the call returns and the test
    // goes on to look for it among the top-level widgets.
    ws->menus().dispatchMenuCommand(menuset::text, QStringLiteral("textread图像模式"), 0);
    FormSrfText* form = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FormSrfText*>(t); f && f->isVisible())
            form = f;
    ASSERT_NE(form, nullptr) << "the image mode opens the text-on-picture window";
    EXPECT_EQ(form->bookTitle(), QStringLiteral("春晓"));
    waitMs(400);
    // Counts the pixels of the text layer that are not fully transparent. The layer is fetched
    // anew at each call, so the count belongs to the page shown at that moment.
    const auto textPixels = [form] {
        const SurfacePtr layer = form->canvas()->model()->layerSurface(ucCanvasModel::TextLayer);
        const QImage img = layer->image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += qAlpha(img.pixel(x, y)) != 0;
        return n;
    };
    // The baseline, taken before a box is added; the later count is compared with it.
    const int titleOnly = textPixels();
    EXPECT_GT(titleOnly, 0) << "the title is drawn";
    // Queued before the command, because the command asks for the box's text through Dialogs and
    // takes this answer.
    coffrel::Dialogs::queueAnswer(QStringLiteral("春晓 孟浩然"));
    form->menuKey(QStringLiteral("添加文字"));
    form->keyCommand(Qt::Key_Right, false);
    waitMs(400);
    EXPECT_GT(textPixels(), titleOnly + 50) << "the box stays beside the title after the page turned";
    shot(QStringLiteral("h6-text-picture-window"));
    // The close is worked off before the main window under it is closed.
    form->close();
    QCoreApplication::processEvents();
    closeWindow();
}

// Runs without the main window's fixture, so it sets up by itself the file kinds and the providers
// that it needs.
TEST(FolderMode, TheMultiPictureWindowOpensOnAFolderAndAnswersTheFileShownLast)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("folder"));
    for (int i = 1; i <= 6; ++i) {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 55, 200, 220));
        ASSERT_TRUE(img.save(dir + QStringLiteral("f%1.png").arg(i)));
    }
    ClsGSType kinds;
    // The pointer is to a local object, so the last line of the test takes it back before kinds
    // goes out of scope.
    coffrel::setGsType(&kinds);
    coffrel::composition::install();
    bool shown = false;
    bool tipShown = false;
    QString expected;
    QTimer::singleShot(300, [&] {
        auto* form = qobject_cast<coffrel::composition::FormPicMulti*>(QApplication::activeModalWidget());
        if (!form)
            return;
        waitMs(400);
        // Two more boxes make three items on the page; the loop below puts their centres at 20%,
        // 50% and 80% of the width.
        for (int i = 0; i < 2; ++i)
            form->window().menuCommand(QStringLiteral("增加一个图片框"));
        for (int i = 0; i < 3; ++i)
            form->window().item(i)->absPositionTo(4, form->width() * (0.2 + 0.3 * i), form->height() * 0.5);
        form->window().showPage();
        waitMs(300);
        shown = itemsShowPictures(form) && form->window().picCount() == 6;
        // The window's messages pop up on the canvas.
        emit form->window().showMsg(QStringLiteral("多图提示"));
        // Read straight after the signal with no event processing between, so the tip has to be up
        // by the time emit returns.
        tipShown = form->tips().lastTip() == QStringLiteral("多图提示") && form->tips().popups().count() == 1;
        shot(QStringLiteral("h54-multi-picture-folder"));
        form->window().goBookPage(1, 0);  // the next page: pictures 4 to 6
        // Index 3 is the fourth picture, the first of the second page of three. value() gives an
        // empty string when the list is too short, which is why expected is also checked for being
        // non-empty.
        expected = form->window().pictureList().value(3);
        form->window().keyCommand(81, 0);
    });
    auto* window = coffrel::provided<MultiPictureWindow>();
    ASSERT_NE(window, nullptr);
    // freshDir ends in a slash, which chopped(1) takes off. The call blocks until the callback
    // closes the window, then answers a file path.
    const QString answer = window->open(nullptr, dir.chopped(1), dir + QStringLiteral("f1.png"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(tipShown);
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(answer, expected);
    coffrel::setGsType(nullptr);
}
