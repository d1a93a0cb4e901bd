// The controls of the real media and PDF viewers, offscreen: the media player's transport bar and keys on a
// sound and a video made here, the PDF viewer's page and zoom bar and keys on a PDF of three pages.
#include <QApplication>
#include <QAudioOutput>
#include <QLabel>
#include <QMediaPlayer>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVideoWidget>

#include "HostFixture.h"
#include "RealFiles.h"
#include "VideoClip.h"
#include "viewers/widgets/QtViewers.h"

using namespace coffrel;

namespace {

class ViewerBars : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        window.resize(800, 600);
        host = std::make_unique<CMediaShow>(qtViewerFactory());
        host->initCls(&window, QString());
        host->SetRect(0, 0, 800, 600);
        host->visiable(true);
        window.show();
    }
    void TearDown() override
    {
        host.reset();
        HostFixture::TearDown();
    }
    QWidget* pane(const char* name) const { return qobject_cast<QWidget*>(host->getControl(name)->object()); }
    template <typename W>
    W* part(const char* viewer, const char* name) const
    {
        W* w = pane(viewer)->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << viewer << ": no " << name;
        return w;
    }

    // Shows the medium and waits until it plays; the pane's player.
    QMediaPlayer* playing(const QByteArray& bytes, const QString& gs)
    {
        if (!host->showData(bytes, bytes.size(), gs))
            return nullptr;
        auto* player = pane("wmp")->findChild<QMediaPlayer*>();
        if (!player || !waitUntil([&] { return player->duration() > 0 && (player->playbackState() == QMediaPlayer::PlayingState); }, 60000))
            return nullptr;
        return player;
    }

    QWidget window;
    std::unique_ptr<CMediaShow> host;
};

}  // namespace

TEST_F(ViewerBars, TheMediaBarPlaysPausesSeeksAndShowsTheSoundsTitle)
{
    QMediaPlayer* player = playing(realfiles::wav(20000), QStringLiteral("wav"));
    ASSERT_NE(player, nullptr);
    QWidget* wmp = pane("wmp");
    auto* play = part<QToolButton>("wmp", "play");
    auto* time = part<QLabel>("wmp", "time");
    auto* still = part<QLabel>("wmp", "still");
    ASSERT_TRUE(play && time && still);
    EXPECT_EQ(play->toolTip(), QStringLiteral("暂停"));
    EXPECT_TRUE(waitUntil([&] { return time->text().endsWith(QStringLiteral(" / 0:20")); }, 10000)) << time->text().toStdString();
    EXPECT_EQ(part<QSlider>("wmp", "position")->maximum(), int(player->duration()));

    // Sound shows its title, not a black screen.
    EXPECT_TRUE(still->isVisible());
    EXPECT_FALSE(still->text().isEmpty());
    EXPECT_EQ(part<QLabel>("wmp", "title")->toolTip(), still->text());
    EXPECT_FALSE(wmp->findChild<QVideoWidget*>()->isVisible());

    // Space pauses and plays again; the button follows.
    QTest::keyClick(wmp, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 10000));
    EXPECT_EQ(play->toolTip(), QStringLiteral("播放"));
    play->click();
    ASSERT_TRUE(waitUntil([&] { return (player->playbackState() == QMediaPlayer::PlayingState); }, 10000));
    EXPECT_EQ(play->toolTip(), QStringLiteral("暂停"));
    QTest::keyClick(wmp, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 10000));

    // Right and Left seek five seconds, never before the start nor past the end; the time shows it.
    const qint64 at = player->position();
    QTest::keyClick(wmp, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return player->position() >= at + 4900; }, 10000)) << player->position();
    EXPECT_LT(player->position(), at + 6000);
    EXPECT_TRUE(waitUntil([&] { return time->text().startsWith(QStringLiteral("0:05")); }, 10000))
        << time->text().toStdString();
    QTest::keyClick(wmp, Qt::Key_Left);
    QTest::keyClick(wmp, Qt::Key_Left);
    ASSERT_TRUE(waitUntil([&] { return player->position() == 0; }, 10000)) << player->position();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(wmp, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return player->position() > 15000; }, 10000)) << player->position();
    EXPECT_LE(player->position(), player->duration());

    // A page step on the position slider seeks too.
    player->setPosition(0);
    auto* position = part<QSlider>("wmp", "position");
    position->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_TRUE(waitUntil([&] { return player->position() >= 4900; }, 10000)) << player->position();

    // Closing empties the bar.
    host->stopVoice();
    EXPECT_EQ(time->text(), QStringLiteral("0:00 / 0:00"));
    EXPECT_EQ(play->toolTip(), QStringLiteral("播放"));
}

TEST_F(ViewerBars, TheVolumeSliderAndMuteSetThePlayersSoundOutput)
{
    QMediaPlayer* player = playing(realfiles::wav(3000), QStringLiteral("wav"));
    ASSERT_NE(player, nullptr);
    auto* volume = part<QSlider>("wmp", "volume");
    auto* mute = part<QToolButton>("wmp", "mute");
    ASSERT_TRUE(volume && mute);
    EXPECT_EQ(volume->toolTip(), QStringLiteral("音量"));
    EXPECT_EQ(mute->toolTip(), QStringLiteral("静音"));
    // The pane's sound output; the player is given it only where the machine has a sound device.
    QAudioOutput* out = pane("wmp")->findChild<QAudioOutput*>();
    ASSERT_NE(out, nullptr);
    if (player->audioOutput())
        EXPECT_EQ(player->audioOutput(), out);
    EXPECT_FLOAT_EQ(out->volume(), 1.0f);
    volume->setValue(50);
    const float half = out->volume();
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 0.5f) << "heard loudness: half way is quieter than half the amplitude";
    volume->setValue(0);
    EXPECT_FLOAT_EQ(out->volume(), 0.0f);
    volume->setValue(80);
    EXPECT_GT(out->volume(), half);
    mute->click();
    EXPECT_TRUE(out->isMuted());
    EXPECT_EQ(mute->toolTip(), QStringLiteral("取消静音"));
    mute->click();
    EXPECT_FALSE(out->isMuted());
}

TEST_F(ViewerBars, AVideoPlaysInThePaneWithTheSameBar)
{
    const QByteArray video = coffrel::test::mjpegAvi();
    ASSERT_FALSE(video.isEmpty());
    QMediaPlayer* player = playing(video, QStringLiteral("avi"));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] { return player->hasVideo(); }, 10000));
    QWidget* wmp = pane("wmp");
    EXPECT_TRUE(wmp->findChild<QVideoWidget*>()->isVisible());
    EXPECT_FALSE(part<QLabel>("wmp", "still")->isVisible());
    EXPECT_TRUE(part<QToolButton>("wmp", "play")->isVisible());
    QTest::keyClick(wmp, Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 10000));
    QTest::keyClick(wmp, Qt::Key_Right);
    EXPECT_TRUE(waitUntil([&] { return player->position() >= 2000; }, 10000)) << player->position();
}

TEST_F(ViewerBars, ThePdfBarTurnsPagesAndZooms)
{
    const QByteArray three = realfiles::pdf(dir + QStringLiteral("three.pdf"), 3);
    ASSERT_TRUE(host->showData(three, three.size(), "pdf"));
    auto* view = pane("pdf")->findChild<QPdfView*>();
    ASSERT_NE(view, nullptr);
    auto* page = part<QSpinBox>("pdf", "page");
    auto* count = part<QLabel>("pdf", "count");
    auto* prev = part<QToolButton>("pdf", "previous");
    auto* next = part<QToolButton>("pdf", "next");
    auto* fitWidth = part<QToolButton>("pdf", "fitWidth");
    auto* fitPage = part<QToolButton>("pdf", "fitPage");
    auto* zoomIn = part<QToolButton>("pdf", "zoomIn");
    ASSERT_TRUE(page && count && prev && next && fitWidth && fitPage && zoomIn);
    for (auto [button, tip] : {std::pair{prev, "上一页"}, {next, "下一页"}, {zoomIn, "放大"}, {fitWidth, "适合宽度"},
                               {fitPage, "适合页面"}})
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip));
    EXPECT_EQ(part<QToolButton>("pdf", "zoomOut")->toolTip(), QStringLiteral("缩小"));

    EXPECT_EQ(count->text(), QStringLiteral("/ 3"));
    EXPECT_EQ(page->value(), 1);
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(fitWidth->isChecked());
    QApplication::processEvents();

    // Next moves to page 2, and the view goes there.
    const int top = view->verticalScrollBar()->value();
    next->click();
    EXPECT_EQ(view->pageNavigator()->currentPage(), 1);
    EXPECT_EQ(page->value(), 2);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return view->verticalScrollBar()->value() > top; }, 10000));
    // PgDn to the last page and no further, PgUp back; the page number typed in goes there.
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 2);
    EXPECT_FALSE(next->isEnabled());
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(page->value(), 2);
    page->setValue(1);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 0);
    // Scrolling to the end shows the last page's number.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_TRUE(waitUntil([&] { return page->value() == 3; }, 5000)) << page->value();
    page->setValue(1);

    // Fit page, zoom in from the fitted size, Ctrl+minus, Ctrl+0 back to the width.
    fitPage->click();
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitInView);
    EXPECT_TRUE(fitPage->isChecked());
    EXPECT_FALSE(fitWidth->isChecked());
    fitWidth->click();
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_FALSE(fitPage->isChecked());
    zoomIn->click();
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::Custom);
    EXPECT_FALSE(fitWidth->isChecked());
    // One step in from the width fit: the 300 pt page is a quarter wider than the view's width.
    const qreal in = view->zoomFactor();
    const QMargins m = view->documentMargins();
    const qreal fitted = (view->viewport()->width() - m.left() - m.right()) / (300 * view->logicalDpiX() / 72.0);
    EXPECT_NEAR(in / fitted, 1.25, 0.03);
    EXPECT_TRUE(waitUntil([&] { return view->horizontalScrollBar()->maximum() > 0; }, 10000));
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(view->zoomFactor(), in);
    QTest::keyClick(view, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), in);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_LE(view->zoomFactor(), 8.0);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);

    // Another document opens at its first page with its own count; none leaves the bar empty and idle.
    QTest::keyClick(view, Qt::Key_PageDown);
    const QByteArray two = realfiles::pdf(dir + QStringLiteral("two.pdf"), 2);
    ASSERT_TRUE(host->showData(two, two.size(), "pdf"));
    EXPECT_EQ(count->text(), QStringLiteral("/ 2"));
    EXPECT_EQ(page->value(), 1);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 0);
    host->control<PdfViewer>("pdf")->loadFile(QString());
    EXPECT_EQ(count->text(), QStringLiteral("/ 0"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(zoomIn->isEnabled());
    zoomIn->click();
    QTest::keyClick(view, Qt::Key_PageDown);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
}
