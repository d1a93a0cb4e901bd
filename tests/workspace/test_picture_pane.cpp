// The picture pane in the real main window over a library of pictures: the entry shown framed by the
// composition engine, the slide show's timer states on the injectable clock, the pane's own commands, the
// picks and the windows it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>

#include "../support/ManyScanJpeg.h"
#include "../support/NonRegularFiles.h"
#include "../support/PlatformMimeData.h"
#include "LibraryFixture.h"
#include "ShellFixture.h"
#include "TestClock.h"
#include "WorkspaceFixture.h"
#include "app/SystemSettings.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "composer/cPopupsrf.h"
#include "drawing/DrawTimers.h"
#include "drawing/ucCanvasModel.h"
#include "library/TreeControls.h"
#include "library/ctreebook.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cstatusbar.h"
#include "viewers/CMediaShow.h"
#include "workspace/CommandTable.h"
#include "workspace/ComposedPictureStage.h"
#include "workspace/LibraryPane.h"
#include "workspace/PicturePane.h"
#include "common/Provided.h"
#include "ui/UiWindows.h"
#include "viewers/ViewerWindows.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"
#include "workspace/widgets/PicturePaneBinding.h"

using namespace coffrel::workspace;
using coffrel::Dialogs;

namespace {

// Tests the picture pane inside a real, opened main window over a small library written to disk.
// The fixture registers a fake slide show, openLibrary() builds the library and opens it, and a
// test then selects an entry and drives the pane by direct calls, canvas keys or a workspace
// command. Dialog answers are queued before the call that asks for them. Results are read back
// from the composition engine, the composed image, the status line, the settings, and the log the
// fake show writes, which belongs to the fixture and not to the show.
QByteArray pngBytes(QColor c)
{
    return coffrel::test::pngBytes(c, 120, 90);
}

// A slide show that records what the pane asks of it; its ticks say "still moving" until told otherwise.
struct FakeShow : SlideShow {
    // Kept outside the show because the pane owns the shows it makes and a restart may make
    // another; the counts therefore add up over a whole test. A mode of -1 means no mode was ever
    // set.
    struct Log {
        int mode = -1, n = 0, triggers = 0, renders = 0, refreshes = 0, switches = 0;
        QList<qint32> ids;
        double animSec = 0;
        bool ranit = false;
        bool moving = true;
    };
    explicit FakeShow(Log& log) : log(log) {}
    void setShowMode(int m) override { log.mode = m; }
    // Cycles through 0 to 6: from 6 or above it goes back to 0, and from the initial -1 it goes to
    // 0.
    void showModeLoop() override { log.mode = log.mode >= 6 ? 0 : log.mode + 1; }
    double animSec() const override { return log.animSec; }
    void setAnimSec(double s) override { log.animSec = s; }
    // Steps by 0.4 and stops at 10, so 9.8 gives 10 and not 10.2; the step down stops at 0.1.
    void manimSec_add() override { log.animSec = std::min(10.0, log.animSec + 0.4); }
    void manimSec_dec() override { log.animSec = std::max(0.1, log.animSec - 0.4); }
    void setBAlpha(double) override {}
    void setBStartColor(qint32) override {}
    void setBEndColor(qint32) override {}
    bool ranit() const override { return log.ranit; }
    void setRanit(bool r) override { log.ranit = r; }
    // Ignores the canvas and the book and keeps the ids in the order given, so a test can check
    // both which pictures were collected and in what order.
    void setCbook(ucCanvasModel*, ctreebook*, const QList<qint32>& ids) override
    {
        log.ids = ids;
        log.n = qint32(ids.size());
    }
    bool InitMainSurface(int, int, bool, const SurfacePtr&) override { return true; }
    // The return value steers the pane's frame: true makes it render and refresh the current
    // state, false makes it switch to the next image.
    bool TimerTrigger(double) override
    {
        ++log.triggers;
        return log.moving;
    }
    void RenderCurrentState() override { ++log.renders; }
    void refresh(bool) override { ++log.refreshes; }
    void SwitchToNextImage() override { ++log.switches; }
    // A reference, so the log has to outlive every show made on it; the fixture's member does.
    Log& log;
};

// The later folders' windows the pane opens, answered by the test's functions.
struct FakeShows : SlideShows {
    // Has to be set before the provider is registered for use, since make() calls it without
    // checking; an empty std::function throws when called.
    std::function<std::unique_ptr<SlideShow>()> makeOne;
    std::unique_ptr<SlideShow> make() override { return makeOne(); }
};
struct FakeMultiPictureWindow : MultiPictureWindow {
    // Stands for the whole life of the window: it runs while the window would be open, and the
    // text it returns is the entry id the window reports on closing.
    std::function<QString(ctreebook*, const QString&, const QString&)> show;
    QString open(ctreebook* b, const QString& src, const QString& first) override { return show(b, src, first); }
};
struct FakeFilterColourDialog : coffrel::FilterColourDialog {
    std::function<void(qint32 record, const std::function<void()>& changed)> open;
    // Takes the change callback apart from the values so that a test needs no filter values of its
    // own. The dialog reports success whatever the test's function does.
    bool edit(qint32 record, const QString&, coffrel::PictureFilterValues& v,
              const std::function<void(const coffrel::PictureFilterValues&)>& changed) override
    {
        // Hands the values back unaltered, so the pane's handler for a change runs as during an
        // edit without any new setting.
        open(record, [&] { changed(v); });
        return true;
    }
};

// Providers are registered globally, so one left behind would answer in the next test. Called
// before a test for a known start and after it to drop fakes that point into the finished fixture.
void withdrawPictureWindows()
{
    coffrel::withdraw<SlideShows>();
    coffrel::withdraw<PictureBrowser>();
    coffrel::withdraw<MultiPictureWindow>();
    coffrel::withdraw<CubeWindow>();
    coffrel::withdraw<coffrel::WallpaperPicker>();
    coffrel::withdraw<coffrel::FilterColourDialog>();
}

class PicturePaneTest : public coffrel::test::WorkspaceShellTest {
protected:
    // The withdrawal has to come before the provide, or it would take the fake shows away again.
    // The other windows stay unregistered until a test provides them.
    void SetUp() override
    {
        WorkspaceShellTest::SetUp();
        installPicturePopups();
        withdrawPictureWindows();
        auto shows = std::make_unique<FakeShows>();
        // Captures the fixture, so the provider must be withdrawn before the fixture is destroyed,
        // which TearDown does. Every show it makes writes to the same log.
        shows->makeOne = [this] { return std::make_unique<FakeShow>(show); };
        coffrel::provide<SlideShows>(std::move(shows));
    }
    void TearDown() override
    {
        WorkspaceShellTest::TearDown();
        withdrawPictureWindows();
        // The factory is global as well; clearing it keeps the popup layer out of tests that do
        // not install it.
        coffrel::setMainPopupLayerFactory(nullptr);
    }
    // Root 1; "相册" 2 with the pictures 3 and 4 and the sub-category 5 (picture 6, text 7); "文档" 8 with a
    // text 9. Opened in the main window, every category filled.
    void openLibrary()
    {
        // Has to return void, because the ASSERT macros leave the function with a plain return.
        lib = std::make_unique<coffrel::test::TestLibrary>(QStringLiteral("picture-pane"));
        lib->add(2, 1, QStringLiteral("相册"), true);
        lib->add(3, 2, QStringLiteral("红"), false, pngBytes(Qt::red), QStringLiteral("png"));
        lib->add(4, 2, QStringLiteral("蓝"), false, pngBytes(Qt::blue), QStringLiteral("png"));
        lib->add(5, 2, QStringLiteral("更多"), true);
        lib->add(6, 5, QStringLiteral("绿"), false, pngBytes(Qt::green), QStringLiteral("png"));
        lib->add(7, 5, QStringLiteral("说明"), false, QByteArray("text"), QStringLiteral("txt"));
        lib->add(8, 1, QStringLiteral("文档"), true);
        lib->add(9, 8, QStringLiteral("笔记"), false, QByteArray("note"), QStringLiteral("txt"));
        // The test's own connection is closed before the main window opens the same file.
        lib->book.closeDB();
        ASSERT_TRUE(start());
        w = open();
        ws = dynamic_cast<LibraryWorkspace*>(w->workspace());
        ASSERT_NE(ws, nullptr);
        ASSERT_TRUE(ws->openLibrary(lib->path));
        // Keys are the entry id followed by "id". Category 5 lies inside 2, so its parent is
        // filled first.
        for (const char* k : {"2id", "5id", "8id"})
            ASSERT_TRUE(ws->pane().fillCategory(QString::fromLatin1(k)));
        QApplication::setActiveWindow(w);
        w->activateWindow();
        // Lets the pending show and activation events run, so the tests start with a window that
        // has settled.
        QCoreApplication::processEvents();
    }
    PicturePane& pane() { return ws->picturePane(); }
    // Gives null when the window has another media host or another kind of stage, which is why
    // tests assert on it before going further.
    cImageResizer* engine()
    {
        auto* host = dynamic_cast<MediaShowHost*>(w->cmedia());
        auto* stage = host ? dynamic_cast<ComposedPictureStage*>(host->media().mimgSizer()) : nullptr;
        return stage ? &stage->engine() : nullptr;
    }
    // Dereferences the cast directly, so it may be called only after openLibrary() has given the
    // window its MediaShowHost.
    CMediaShow& media() { return dynamic_cast<MediaShowHost*>(w->cmedia())->media(); }
    void select(qint32 id) { ws->pane().nodeClick(QString::number(id) + QStringLiteral("id")); }
    // Panel 1 holds the messages and panel 3 the frame rate. A missing bar or panel reads as empty
    // text, so a check for empty text cannot tell the two apart.
    QString status(int panel = 1)
    {
        QLabel* l = w->statusBar() ? w->statusBar()->panel(panel) : nullptr;
        return l ? l->text() : QString();
    }
    // Looks through every request recorded since the last clearAsked(), so clear first where an
    // earlier dialog could have carried the same text.
    bool askedFor(const QString& text)
    {
        for (const coffrel::DialogRequest& r : Dialogs::asked())
            if (r.text.contains(text))
                return true;
        return false;
    }

    FakeShow::Log show;
    std::unique_ptr<coffrel::test::TestLibrary> lib;
    // This and the workspace pointer are null until openLibrary() has run.
    FormTamsel私密保险库* w = nullptr;
    LibraryWorkspace* ws = nullptr;
};

TEST_F(PicturePaneTest, APictureEntryShowsFramedOnTheCanvas)
{
    openLibrary();
    select(3);
    ASSERT_NE(engine(), nullptr);
    EXPECT_TRUE(engine()->isLoaded());
    EXPECT_TRUE(w->Picture1->isVisible());
    ASSERT_NE(pane().canvas(), nullptr);
    const QImage shown = pane().canvas()->composedImage();
    // Red picture in the middle, the frame's other colours at its edge.
    const QColor mid(shown.pixel(shown.width() / 2, shown.height() / 2));
    // Bounds instead of exact red (255, 0, 0) leave room for small colour shifts in the
    // composition.
    EXPECT_GT(mid.red(), 200);
    EXPECT_LT(mid.green(), 60);
    EXPECT_GT(engine()->border()->style(), 0);
}

TEST_F(PicturePaneTest, ASlideShowCoversTheCategoryWithItsSubCategoriesAndRefusesOneWithoutPictures)
{
    // Created before the library opens, so that the pane reads the test's time from the start.
    coffrel::test::FakeClock clock;
    openLibrary();
    select(3);
    pane().startSlideShow(true, 2);
    ASSERT_TRUE(pane().slideShowOn());
    EXPECT_EQ(show.mode, 2);
    EXPECT_EQ(show.n, 3);
    // The walk goes down into sub-category 5 and takes picture 6, but leaves out 7, which is a
    // text.
    EXPECT_EQ(show.ids, (QList<qint32>{3, 4, 6}));
    EXPECT_DOUBLE_EQ(show.animSec, systemSettings().filmShowSpeed);
    // While the show runs the media host leaves the keys alone and the engine's active scene is
    // off; the refused start further down checks that both are back to normal.
    EXPECT_TRUE(media().picture1NoKeyProcess);
    EXPECT_FALSE(engine()->doActiveScene());
    ASSERT_NE(w->phTimer(), nullptr);
    EXPECT_TRUE(w->phTimer()->running());
    EXPECT_TRUE(status().startsWith(QStringLiteral("按键: Esc-退出")));
    // True means the close is refused. The same call stops the show, so the next line finds it
    // off.
    EXPECT_TRUE(w->Form_QueryUnload());  // a close is refused once while the show runs
    EXPECT_FALSE(pane().slideShowOn());

    // Stopping opens a quiet second. Moving 2000 ms, well past it, lets the next start be judged
    // on its own category and not held back as a restart.
    clock.advance(2000);
    pane().resumeAfterStop();
    // Entry 9 is a text in category 8, which holds no picture, so the start has nothing to show.
    select(9);
    Dialogs::clearAsked();
    pane().startSlideShow(true, 0);
    EXPECT_FALSE(pane().slideShowOn());
    EXPECT_TRUE(askedFor(QStringLiteral("没有数据或不能获取数据！")));
    EXPECT_FALSE(media().picture1NoKeyProcess);
    EXPECT_TRUE(engine()->doActiveScene());
}

TEST_F(PicturePaneTest, TheShowRunsOnFramesPausesInTheMenuAndARestartWaitsOutTheQuietSecond)
{
    coffrel::test::FakeClock clock;
    openLibrary();
    select(4);
    // The test hands the frames itself: the window's frame timer runs, but its ticks (which come whenever
    // events run, and on a slow machine also while the show starts) reach nobody.
    w->phTimer()->blockSignals(true);
    pane().startSlideShow(true, 0);
    ASSERT_TRUE(pane().slideShowOn());
    ASSERT_TRUE(w->phTimer()->running());

    // The arguments are the seconds passed and the frame rate; the second ends up on the status
    // line as "FPS: 60".
    pane().frame(0.016, 60);
    EXPECT_EQ(show.triggers, 1);
    EXPECT_EQ(show.renders, 1);
    EXPECT_EQ(show.refreshes, 1);
    EXPECT_EQ(status(3), QStringLiteral("FPS: 60"));
    show.moving = false;
    // The show now reports that it has come to rest, so this frame triggers it a second time and
    // switches the image, while the render count stays at 1.
    pane().frame(0.016, 59);
    EXPECT_EQ(show.switches, 1);
    EXPECT_EQ(show.renders, 1);

    // While the picture menu is up no frame runs.
    w->setProperty("Tag", QStringLiteral("menuing"));
    pane().frame(0.016, 58);
    // Still the 2 from the two frames before, so the frame under the menu did not reach the show.
    EXPECT_EQ(show.triggers, 2);
    w->setProperty("Tag", QString());

    // A second start stops the show; the new one waits for the quiet second, frames meanwhile do nothing.
    pane().startSlideShow(true, 5);
    EXPECT_FALSE(pane().slideShowOn());
    EXPECT_TRUE(pane().stopping());
    EXPECT_FALSE(w->phTimer()->running());
    pane().frame(0.016, 60);
    EXPECT_EQ(show.triggers, 2);
    // The quiet second is checked at its edge: at 999 ms the restart still waits, and at exactly
    // 1000 ms it goes ahead.
    clock.advance(999);
    pane().resumeAfterStop();
    EXPECT_FALSE(pane().slideShowOn());
    clock.advance(1);
    pane().resumeAfterStop();
    EXPECT_TRUE(pane().slideShowOn());
    EXPECT_FALSE(pane().stopping());
    // The mode passed with the start that stopped the old show was kept through the wait and is
    // used now.
    EXPECT_EQ(show.mode, 5);
    EXPECT_TRUE(w->phTimer()->running());
}

TEST_F(PicturePaneTest, TheKeysOfARunningShowSteerItAndKeepTheSpeedSetting)
{
    openLibrary();
    select(3);
    // Set before the start, because the show takes its speed from this setting. From 9.8 one step
    // of 0.4 would give 10.2, so the first key press already meets the limit of 10, the second
    // stays there, and Left then gives 9.6.
    systemSettings().filmShowSpeed = 9.8;
    pane().startSlideShow(true, 0);
    ASSERT_TRUE(pane().slideShowOn());
    ucCanvasModel* c = pane().canvas();
    c->keyDown(Qt::Key_Right, 0);
    EXPECT_DOUBLE_EQ(systemSettings().filmShowSpeed, 10);
    c->keyDown(Qt::Key_Right, 0);
    EXPECT_DOUBLE_EQ(systemSettings().filmShowSpeed, 10);
    c->keyDown(Qt::Key_Left, 0);
    EXPECT_NEAR(systemSettings().filmShowSpeed, 9.6, 1e-9);
    c->keyDown(Qt::Key_M, 0);
    // The show was started in mode 0, so one step leads to 1.
    EXPECT_EQ(show.mode, 1);
    c->keyDown(Qt::Key_R, 0);
    EXPECT_TRUE(show.ranit);
    // Page Down steps the tree only when no show runs.
    c->keyDown(Qt::Key_PageDown, 0);
    EXPECT_EQ(ws->pane().selectedId(), 3);
    c->keyDown(Qt::Key_Escape, 0);
    EXPECT_FALSE(pane().slideShowOn());
    c->keyDown(Qt::Key_PageDown, 0);
    EXPECT_EQ(ws->pane().selectedId(), 4);
    c->keyDown(Qt::Key_PageUp, 0);
    c->keyDown(Qt::Key_PageUp, 0);  // the first sibling stays
    EXPECT_EQ(ws->pane().selectedId(), 3);
    coffrel::ITreeView& tree = ws->pane().tree();
    // Finds the last sibling by walking the tree itself, so the check for the End key does not
    // depend on how the tree sorts its entries.
    QString last = tree.firstChild(QStringLiteral("2id"));
    while (!tree.nextSibling(last).isEmpty())
        last = tree.nextSibling(last);
    c->keyDown(Qt::Key_End, 0);
    EXPECT_EQ(ws->pane().selectedKey(), last);
}

TEST_F(PicturePaneTest, ControlPointsPickAndDeleteTheirParts)
{
    openLibrary();
    select(3);
    cImageResizer* e = engine();
    ASSERT_NE(e, nullptr);
    // The answer has to be queued before the call, since the input is asked for inside
    // addTextBox().
    Dialogs::queueAnswer(QStringLiteral("第一个"));
    pane().addTextBox();
    auto* box = dynamic_cast<CImageTextBox*>(e->currImageTextBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("第一个"));
    EXPECT_EQ(box->currPosX(), 100);

    cControlPoint upper(QStringLiteral("k1"), 0, 0, 0, 5, 1, true);
    // A tag is the part's kind and its number, split by a semicolon. Picking ignores the case of
    // the kind, so "IMAGETEXT;3" makes box 3 the current one.
    upper.setTag(QStringLiteral("IMAGETEXT;3"));
    pane().cpSelected(&upper);
    EXPECT_EQ(e->currImageTextBoxID(), 3);

    // Deleting asks only for the exact kind "imageText"; a refusal keeps the box.
    cControlPoint point(QStringLiteral("k2"), 0, 0, 0, 5, 1, true);
    point.setTag(QStringLiteral("ImageText;1"));
    Dialogs::clearAsked();
    pane().cpDeleteRequest(&point);
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    point.setTag(QStringLiteral("imageText;1"));
    // Answer 7 refuses and leaves the text in place; answer 6 below confirms.
    Dialogs::queueAnswer(7);
    pane().cpDeleteRequest(&point);
    EXPECT_TRUE(askedFor(QStringLiteral("确实要删除此部件吗？")));
    EXPECT_EQ(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1))->text(), QStringLiteral("第一个"));
    Dialogs::queueAnswer(6);
    pane().cpDeleteRequest(&point);
    // Deleting empties the box and does not remove it: number 1 can still be fetched, and its text
    // is gone.
    EXPECT_TRUE(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1))->text().isEmpty());
}

TEST_F(PicturePaneTest, AddingATextFillsTheFirstEmptyBoxAndWithTenFilledOverwritesTheFirst)
{
    openLibrary();
    select(3);
    cImageResizer* e = engine();
    // Each text goes into the first box without one, so text i lands in box i until all ten are
    // filled.
    for (int i = 1; i <= 10; ++i) {
        Dialogs::queueAnswer(QStringLiteral("文字%1").arg(i));
        pane().addTextBox();
    }
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(i))->text(), QStringLiteral("文字%1").arg(i));
    // With no empty box left the eleventh text replaces the one in box 1, and box 2 shows that
    // nothing was shifted along.
    Dialogs::queueAnswer(QStringLiteral("新的"));
    pane().addTextBox();
    EXPECT_EQ(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1))->text(), QStringLiteral("新的"));
    EXPECT_EQ(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(2))->text(), QStringLiteral("文字2"));
    // A cancelled input touches no box.
    Dialogs::queueAnswer(QVariant());
    pane().addTextBox();
    EXPECT_EQ(dynamic_cast<CImageTextBox*>(e->imageTextBoxN(1))->text(), QStringLiteral("新的"));
}

TEST_F(PicturePaneTest, CanvasMessagesPopUpWhereTheUserLastLeftAPopup)
{
    openLibrary();
    select(3);
    auto* layer = dynamic_cast<PicturePopupLayer*>(w->cpopsrf());
    ASSERT_NE(layer, nullptr);
    ucCanvasModel* c = pane().canvas();
    emit c->statusMessage(QStringLiteral("第一条"));
    EXPECT_EQ(status(), QStringLiteral("第一条"));
    ASSERT_EQ(layer->layer().count(), 1);
    CImageTextBox* b = layer->layer().currITBox();
    ASSERT_NE(b, nullptr);
    // Until the user has moved a popup it sits at half the canvas width, 20 above the bottom edge.
    EXPECT_DOUBLE_EQ(b->currPosX(), c->canvasWidth() / 2.0);
    EXPECT_DOUBLE_EQ(b->currPosY(), c->canvasHeight() - 20.0);
    double x = 60, y = 50;
    // Reports a move of the popup as if the user had dragged it; the pane remembers the place for
    // the next message.
    emit layer->layer().positionChanged(layer->layer().currBoxKey(), x, y);
    emit c->statusMessage(QStringLiteral("第二条"));
    // The new message takes the place of the old one, so the count stays at 1 and does not grow to
    // 2.
    ASSERT_EQ(layer->layer().count(), 1);
    EXPECT_DOUBLE_EQ(layer->layer().currITBox()->currPosX(), 60);
    EXPECT_DOUBLE_EQ(layer->layer().currITBox()->currPosY(), 50);
}

TEST_F(PicturePaneTest, SavesTheShownPictureOnlyInAKindTheCanvasWrites)
{
    openLibrary();
    select(3);
    const QString dir = coffrel::test::freshDir(QStringLiteral("pane-save"));
    // The ending decides: ".jpeg" is turned down with a message and no file is left behind, while
    // ".png" below is written.
    Dialogs::queueAnswer(dir + QStringLiteral("shot.jpeg"));
    pane().savePanePicture();
    EXPECT_EQ(status(), QStringLiteral("保存文件出错！"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("shot.jpeg")));
    Dialogs::queueAnswer(dir + QStringLiteral("shot.png"));
    pane().savePanePicture();
    const QImage saved(dir + QStringLiteral("shot.png"));
    ASSERT_FALSE(saved.isNull());
    // What is saved is the composed canvas at its own size, not the 120 by 90 source picture.
    EXPECT_EQ(saved.size(), QSize(pane().canvas()->canvasWidth(), pane().canvas()->canvasHeight()));
    Dialogs::queueAnswer(QString());
    pane().savePanePicture();  // cancelled: nothing
}

// The pane takes an empty text as a box of its own (the folder reading window does not); a cancel touches none.
TEST_F(PicturePaneTest, AddTextTakesAnEmptyAnswerAndACancelTouchesNoBox)
{
    openLibrary();
    select(3);
    cImageResizer* e = engine();
    ASSERT_NE(e, nullptr);
    Dialogs::queueAnswer(QStringLiteral("first"));
    pane().addTextBox();
    const qint32 first = e->currImageTextBoxID();
    // An invalid QVariant is a cancel, whereas the empty QString further down is a valid answer.
    // The pane has to tell them apart, because an empty text still claims a box.
    Dialogs::queueAnswer(QVariant());  // cancelled
    pane().addTextBox();
    EXPECT_EQ(e->currImageTextBoxID(), first);
    Dialogs::queueAnswer(QString());
    pane().addTextBox();
    // The empty answer moved the current box on to another one, which starts at the usual place,
    // 100 and 200.
    EXPECT_NE(e->currImageTextBoxID(), first);
    auto* box = dynamic_cast<CImageTextBox*>(e->currImageTextBox());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_DOUBLE_EQ(box->currPosX(), 100);
    EXPECT_DOUBLE_EQ(box->currPosY(), 200);
}

TEST_F(PicturePaneTest, LayoutFilesRoundTripAndAFileOfAnotherKindChangesNothing)
{
    openLibrary();
    select(3);
    const QString dir = coffrel::test::freshDir(QStringLiteral("pane-layout"));
    cImageResizer* e = engine();
    e->setPictureAlpha(0.6);
    Dialogs::queueAnswer(dir + QStringLiteral("a.cfg"));
    pane().savePaneLayout();
    ASSERT_TRUE(QFile::exists(dir + QStringLiteral("a.cfg")));
    EXPECT_EQ(pane().paneLayoutFile(), dir + QStringLiteral("a.cfg"));
    // Saving records the path twice, in the pane and in the settings.
    EXPECT_EQ(systemSettings().layoutFile(LayoutFile::mainBookLib), dir + QStringLiteral("a.cfg"));

    QFile junk(dir + QStringLiteral("junk.cfg"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64, 'x'));
    // Closed before loading so that the 64 bytes are on disk and not still in the buffer.
    junk.close();
    // Differs from the saved 0.6, so a junk file that was wrongly applied, or that reset the
    // layout, would show as a changed value.
    e->setPictureAlpha(0.9);
    Dialogs::queueAnswer(dir + QStringLiteral("junk.cfg"));
    pane().loadPaneLayout();
    EXPECT_DOUBLE_EQ(e->pictureAlpha(), 0.9);
    // A failed load must leave the remembered path on the last good layout.
    EXPECT_EQ(pane().paneLayoutFile(), dir + QStringLiteral("a.cfg"));

    Dialogs::queueAnswer(dir + QStringLiteral("a.cfg"));
    pane().loadPaneLayout();
    // Compared with a tolerance because the value has been through the file.
    EXPECT_NEAR(e->pictureAlpha(), 0.6, 1e-6);
}

TEST_F(PicturePaneTest, TheCompositionWindowsGetTheCategoryAndTheTreeFollowsTheirAnswer)
{
    openLibrary();
    struct Call {
        QString src, first;
    };
    QList<Call> calls;
    // While the window opens the hourglass is on and the status line says so; both go once it shows.
    QStringList opening;
    auto multi = std::make_unique<FakeMultiPictureWindow>();
    multi->show = [&](ctreebook*, const QString& src, const QString& first) {
        calls.append({src, first});
        // Records the status text and the hourglass twice, before and after the events run, which
        // gives the four entries compared below: message, "1", empty, "0".
        opening << status() << QString::number(QGuiApplication::overrideCursor() != nullptr);
        QCoreApplication::processEvents();  // the window's own loop
        opening << status() << QString::number(QGuiApplication::overrideCursor() != nullptr);
        // The tree is expected to move to this entry once the window has closed.
        return QStringLiteral("6");
    };
    coffrel::provide<MultiPictureWindow>(std::move(multi));
    // On a category the window lists that category's pictures.
    select(2);
    pane().openMultiPictureWindow();
    ASSERT_EQ(calls.size(), 1);
    // With a category selected, the source is that category and no first picture is named. With
    // picture 3 selected, the source is its category 2 and the first picture is 3.
    EXPECT_EQ(calls[0].src, QStringLiteral("2"));
    EXPECT_TRUE(calls[0].first.isEmpty());
    EXPECT_EQ(opening, (QStringList{QStringLiteral("正在打开多图组合模式……"), QStringLiteral("1"), QString(), QStringLiteral("0")}));
    EXPECT_EQ(ws->pane().selectedId(), 6);
    // Needed because the first call left the tree on entry 6, which lies in another category.
    select(3);
    pane().openMultiPictureWindow();
    EXPECT_EQ(calls[1].src, QStringLiteral("2"));
    EXPECT_EQ(calls[1].first, QStringLiteral("3"));

    // Without the window the command fails.
    coffrel::withdraw<CubeWindow>();
    pane().openCubeWindow();
    EXPECT_EQ(status(), CommandTable::cannotRunText(QStringLiteral("立体浏览模式")));
}

TEST_F(PicturePaneTest, PicksActOnlyInTheirModeAndAWallpaperPickNeverMovesTheTree)
{
    openLibrary();
    select(3);
    // Mode 1 takes picks of library entries and mode 2 takes files for the background; a pick
    // meant for the other mode must change nothing.
    pane().setSelectMode(1);
    EXPECT_FALSE(pane().wallpaperPicked(4));
    EXPECT_EQ(ws->pane().selectedId(), 3);
    EXPECT_TRUE(pane().showBookID(4));
    EXPECT_EQ(ws->pane().selectedId(), 4);
    // In mode 1 showFileID() still returns true, so the unchanged setting is what proves that the
    // file was not taken.
    const QString before = viewSettings[1].backFile;
    EXPECT_TRUE(pane().showFileID(QStringLiteral("/tmp/x.png")));
    EXPECT_EQ(viewSettings[1].backFile, before);

    pane().setSelectMode(2);
    EXPECT_FALSE(pane().showBookID(3));
    EXPECT_EQ(ws->pane().selectedId(), 4);
    EXPECT_TRUE(pane().showFileID(QStringLiteral("/tmp/x.png")));
    // The path goes into the setting as text; the test never creates such a file.
    EXPECT_EQ(viewSettings[1].backFile, QStringLiteral("/tmp/x.png"));
    EXPECT_EQ(viewSettings[1].backMode, 6);

}

TEST_F(PicturePaneTest, TheCanvasAsksForBackgroundPicturesOnlyForAnyPicture)
{
    openLibrary();
    // Starts as true so that the false expected below has to be written by the call.
    bool handled = true;
    EXPECT_TRUE(pane().pictureFileRequest(5, handled).isEmpty());
    EXPECT_FALSE(handled);
    // An empty result has two meanings, told apart by the flag: 5 is not handled at all, while
    // -999 is handled but has no picture to give.
    EXPECT_TRUE(pane().pictureFileRequest(-999, handled).isEmpty());  // "背景图片" holds no picture
    EXPECT_TRUE(handled);
    int id = 12345;
    pane().pictureDataRequest(id, handled);
    EXPECT_FALSE(handled);
    // A drop of plain text is refused; a picture is taken onto the canvas.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    // The effect is set to 1 before each drop; a refusal writes 0 and an accepted picture leaves
    // it at 1.
    int effect = 1;
    pane().dataDropped(&text, effect);
    EXPECT_EQ(effect, 0);
    QMimeData pic;
    QImage yellow(50, 40, QImage::Format_RGB32);
    yellow.fill(Qt::yellow);
    pic.setImageData(yellow);
    effect = 1;
    pane().dataDropped(&pic, effect);
    EXPECT_EQ(effect, 1);
    const QColor mid(pane().canvas()->composedImage().pixel(pane().canvas()->canvasWidth() / 2,
                                                            pane().canvas()->canvasHeight() / 2));
    // Yellow has equal red and green and little blue, so the check holds even if the composition
    // darkens the picture somewhat.
    EXPECT_EQ(mid.red(), mid.green());
    EXPECT_GT(mid.red(), 150);
    EXPECT_LT(mid.blue(), 40);
    // Another program's picture is read from its bytes within the reader's bounds: too many scans are refused
    // with the reason on the status line, the canvas as it was.
    coffrel::test::PlatformPictureData many(QStringLiteral("image/jpeg"),
                                            coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1));
    effect = 1;
    pane().dataDropped(&many, effect);
    EXPECT_EQ(effect, 0);
    // Shows that the refusal came from reading the raw bytes, with no decoding by Qt's own image
    // conversion beforehand.
    EXPECT_EQ(many.qtDecodes, 0);
    EXPECT_TRUE(status().contains(QStringLiteral("渐进式 JPEG"))) << status().toStdString();
    EXPECT_EQ(QColor(pane().canvas()->composedImage().pixel(pane().canvas()->canvasWidth() / 2,
                                                            pane().canvas()->canvasHeight() / 2)),
              mid);
    // A dropped file that is a FIFO is refused at once, never opened to wait for a writer.
    coffrel::test::TestFifo fifo(coffrel::test::freshDir(QStringLiteral("dropfifo")) + QStringLiteral("a.png"),
                                 std::chrono::seconds(3));
    ASSERT_TRUE(fifo.ok());
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(coffrel::test::home() + QStringLiteral("dropfifo/a.png"))});
    effect = 1;
    QElapsedTimer t;
    t.start();
    pane().dataDropped(&file, effect);
    // The limit lies below the 3 seconds given to the FIFO, so a drop that waited on it for that
    // long would fail here.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(fifo.released());
    EXPECT_EQ(effect, 0);
}

TEST_F(PicturePaneTest, TheFilterColourDialogEditsThePaneInFront)
{
    openLibrary();
    select(3);
    QList<int> opened;
    auto dialog = std::make_unique<FakeFilterColourDialog>();
    dialog->open = [&](qint32 picid, const std::function<void()>& onChange) {
        opened.append(picid);
        // Runs the change callback while the dialog is still open, as a live edit would.
        onChange();
    };
    coffrel::provide<coffrel::FilterColourDialog>(std::move(dialog));
    ws->runCommand(QStringLiteral("Command5"));
    // The 7 is the number of the filter record, not an entry id: entry 3 is the one selected. The
    // list also shows that the dialog was opened exactly once.
    EXPECT_EQ(opened, QList<int>{7});
}

}  // namespace
