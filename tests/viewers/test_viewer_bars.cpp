// The controls of the real media and PDF viewers, offscreen: the media player's transport bar and keys on a
// sound and a video made here, the common Linux sound and film kinds played from real clips, the PDF viewer's
// page and zoom bar and keys on a PDF of three pages.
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
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVideoWidget>

#include "HostFixture.h"
#include "MediaClips.h"
#include "OutsideName.h"
#include "RealFiles.h"
#include "SliderPart.h"
#include "VideoClip.h"
#include "ui/widgets/DesktopLook.h"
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

using coffrel::test::sliderPart;

// The pixels of an icon a user sees on a light bar: opaque and dark.
int darkMarks(const QIcon& icon, const QSize& size)
{
    const QImage picture = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += qAlpha(picture.pixel(x, y)) > 160 && qGray(picture.pixel(x, y)) < 90 ? 1 : 0;
    return n;
}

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

TEST_F(ViewerBars, AnEntrysTitleThatLooksLikeHtmlIsShownAsWritten)
{
    coffrel::test::OutsideName name;
    ASSERT_TRUE(name.ok());
    const QByteArray wav = realfiles::wav(2000);
    ASSERT_TRUE(host->showData(wav, wav.size(), QStringLiteral("wav"), coffrel::test::OutsideName::text()));
    auto* still = part<QLabel>("wmp", "still");
    auto* title = part<QLabel>("wmp", "title");
    ASSERT_TRUE(still && title);
    ASSERT_TRUE(waitUntil([&] { return still->text() == coffrel::test::OutsideName::text(); }, 60000))
        << still->text().toStdString();
    still->repaint();
    title->repaint();
    EXPECT_EQ(coffrel::test::shownWords(still).toStdString(), still->text().toStdString());
    EXPECT_EQ(coffrel::test::shownWords(title).toStdString(), title->text().toStdString());
    EXPECT_EQ(coffrel::test::shownWords(title->toolTip(), Qt::AutoText).toStdString(),
              coffrel::test::OutsideName::text().toStdString());
    EXPECT_FALSE(name.opened());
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

// A left click on the position slider's groove puts the medium there, as in every player; the handle then
// holds under the pointer.
TEST_F(ViewerBars, AClickOnThePositionGrooveGoesThere)
{
    QMediaPlayer* player = playing(realfiles::wav(20000), QStringLiteral("wav"));
    ASSERT_NE(player, nullptr);
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }, 10000));
    auto* position = part<QSlider>("wmp", "position");
    ASSERT_TRUE(position);
    for (const double share : {0.75, 0.1, 0.5}) {
        const QRect groove = sliderPart(position, QStyle::SC_SliderGroove);
        const int handle = sliderPart(position, QStyle::SC_SliderHandle).width();
        const QPoint at(groove.left() + handle / 2 + int(share * (groove.width() - handle)), groove.center().y());
        QTest::mouseClick(position, Qt::LeftButton, {}, at);
        const int want = int(share * 20000);
        EXPECT_NEAR(position->value(), want, 800) << share;
        EXPECT_TRUE(waitUntil([&] { return std::abs(player->position() - want) < 800; }, 10000))
            << share << ": at " << player->position();
    }
}

// A medium on the disk under a name in Chinese (its folder's, its own) plays as any other: its length is known
// and the bar shows it.
TEST_F(ViewerBars, AMediumUnderAChineseNamePlays)
{
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("音乐")));
    const QString path = dir + QStringLiteral("音乐/琴声.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(realfiles::wav(3000));
    f.close();
    ASSERT_TRUE(host->showfile(path, QStringLiteral("wav")));
    auto* player = pane("wmp")->findChild<QMediaPlayer*>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(waitUntil([&] { return player->duration() > 0; }, 30000));
    EXPECT_NEAR(player->duration(), 3000, 100);
    auto* time = part<QLabel>("wmp", "time");
    ASSERT_TRUE(time);
    EXPECT_TRUE(waitUntil([&] { return time->text().endsWith(QStringLiteral(" / 0:03")); }, 5000)) << time->text().toStdString();
    // The next medium, and none, leave the player as before.
    const QByteArray ogg = test::mediaClip(QStringLiteral("tone.ogg"));
    ASSERT_TRUE(host->showData(ogg, ogg.size(), QStringLiteral("ogg")));
    EXPECT_TRUE(waitUntil([&] { return player->duration() > 0 && player->duration() < 2000; }, 30000)) << player->duration();
    host->stopVoice();
    EXPECT_EQ(time->text(), QStringLiteral("0:00 / 0:00"));
}

// The common kinds of Linux sound and films play in the program's player from their entries' content: nothing
// is handed to the desktop, and a film shows its picture. Qt 6.4's FFmpeg back end tells no length of a
// Matroska or WebM film (nor seeks in one): the bar then shows the time played alone, its slider idle.
TEST_F(ViewerBars, TheCommonLinuxSoundAndFilmKindsPlayInThePlayer)
{
    const struct {
        const char* clip;
        const char* gs;
        bool film;
        bool matroska;
    } kinds[] = {{"tone.ogg", "ogg", false, false},   {"tone.ogg", "oga", false, false},
                 {"tone.opus", "opus", false, false}, {"tone.flac", "flac", false, false},
                 {"tone.m4a", "m4a", false, false},   {"tone.aac", "aac", false, false},
                 {"film.webm", "webm", true, true},   {"film.mkv", "mkv", true, true}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.gs);
        const QByteArray bytes = test::mediaClip(QString::fromLatin1(k.clip));
        ASSERT_FALSE(bytes.isEmpty()) << k.clip;
        Dialogs::clearAsked();
        ASSERT_TRUE(host->showData(bytes, bytes.size(), QString::fromLatin1(k.gs)));
        EXPECT_TRUE(Dialogs::asked().isEmpty()) << "no question about the desktop's program";
        ASSERT_NE(host->currentControl(), nullptr);
        ASSERT_EQ(host->currentControl(), host->getControl("wmp"));
        auto* player = pane("wmp")->findChild<QMediaPlayer*>();
        ASSERT_NE(player, nullptr);
        // Playing, or (a second is short) played to its end; a film's picture is known by then.
        EXPECT_TRUE(waitUntil([&] {
            return (k.film ? player->hasVideo() : player->hasAudio()) &&
                   (player->playbackState() == QMediaPlayer::PlayingState ||
                    player->mediaStatus() == QMediaPlayer::EndOfMedia);
        }, 30000)) << "state " << player->playbackState() << ", error " << player->errorString().toStdString();
        EXPECT_EQ(player->error(), QMediaPlayer::NoError) << player->errorString().toStdString();
        if (k.film)
            EXPECT_TRUE(pane("wmp")->findChild<QVideoWidget*>()->isVisible());
        auto* position = part<QSlider>("wmp", "position");
        auto* time = part<QLabel>("wmp", "time");
        ASSERT_TRUE(position && time);
        if (!k.matroska || player->duration() > 0) {
            EXPECT_NEAR(player->duration(), 1000, 200);
            EXPECT_TRUE(position->isEnabled());
            EXPECT_TRUE(waitUntil([&] { return time->text().endsWith(QStringLiteral(" / 0:01")); }, 5000))
                << time->text().toStdString();
        } else {
            EXPECT_FALSE(position->isEnabled());
            EXPECT_TRUE(waitUntil([&] { return !time->text().contains(QLatin1Char('/')); }, 5000))
                << time->text().toStdString();
        }
    }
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

// The zoom in per cent beside the zoom buttons, fitted or not; Ctrl++ as every keyboard types it (Ctrl+Shift+=
// gives "+" with Shift on a US one, Ctrl+= without) and Ctrl+- zoom; Home and End go to the first and the last
// page; with the program's icon theme the bar's buttons show dark marks a user can see, or their words.
TEST_F(ViewerBars, ThePdfBarShowsItsZoomAndTakesEveryKeyboardsKeys)
{
    useDesktopIcons();
    ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("zoom-in"))) << "the program's icon theme (adwaita-icon-theme)";
    const QByteArray three = realfiles::pdf(dir + QStringLiteral("three.pdf"), 3);
    ASSERT_TRUE(host->showData(three, three.size(), "pdf"));
    auto* view = pane("pdf")->findChild<QPdfView*>();
    ASSERT_NE(view, nullptr);
    auto* zoom = part<QLabel>("pdf", "zoom");
    auto* page = part<QSpinBox>("pdf", "page");
    ASSERT_TRUE(zoom && page);
    QApplication::processEvents();
    const auto percent = [](qreal z) { return QStringLiteral("%1%").arg(qRound(z * 100)); };
    const QMargins m = view->documentMargins();
    const auto fitted = [&] {
        return (view->viewport()->width() - m.left() - m.right()) / (300 * view->logicalDpiX() / 72.0);
    };
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoom->text(), percent(fitted())) << "the width fit's own zoom";

    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        qreal step;
    } presses[] = {{Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.25},
                   {Qt::Key_Equal, Qt::ControlModifier, 1.25},
                   {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.25},
                   {Qt::Key_Minus, Qt::ControlModifier, 0.8},
                   {Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier, 0.8}};
    qreal now = fitted();
    for (const Press& p : presses) {
        SCOPED_TRACE(QKeySequence(p.key | p.mods).toString().toStdString());
        QTest::keyClick(view, p.key, p.mods);
        EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::Custom);
        EXPECT_NEAR(view->zoomFactor() / now, p.step, 0.02);
        now = view->zoomFactor();
        EXPECT_EQ(zoom->text(), percent(now));
    }
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_EQ(zoom->text(), percent(fitted()));
    // A fitted page's zoom follows the view's size.
    window.resize(600, 600);
    host->SetRect(0, 0, 600, 600);
    EXPECT_TRUE(waitUntil([&] { return zoom->text() == percent(fitted()); }, 5000))
        << zoom->text().toStdString() << " at a width fit of " << percent(fitted()).toStdString();

    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 2);
    EXPECT_EQ(page->value(), 3);
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->pageNavigator()->currentPage(), 0);
    EXPECT_EQ(page->value(), 1);

    for (const char* name : {"previous", "next", "zoomIn", "zoomOut", "fitWidth", "fitPage"}) {
        auto* b = part<QToolButton>("pdf", name);
        ASSERT_TRUE(b);
        if (b->toolButtonStyle() == Qt::ToolButtonTextOnly) {
            EXPECT_FALSE(b->text().isEmpty()) << name;
            continue;
        }
        EXPECT_GE(darkMarks(b->icon(), b->iconSize()), 12) << name << ": a pale or empty picture";
    }
}
