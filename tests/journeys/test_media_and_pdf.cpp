// A sound and a PDF as a user meets them: dropped into a new library, clicked in the tree, and used through the
// viewers' own bars with the mouse. The sound is played, paused, sought with the position slider and turned
// down; the PDF is paged on, sent to a page typed in beside its count, zoomed in and fitted to the width again.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QDataStream>
#include <QLabel>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "Journey.h"
#include "MediaClips.h"
#include "SliderPart.h"
#include "app/widgets/MainWindow.h"
#include "common/Dialogs.h"
#include "library/ctreebook.h"

using namespace coffrel;
using namespace coffrel::test;

namespace {

// A 440 Hz tone of `seconds`, 8 kHz mono 16-bit PCM.
QByteArray toneWav(int seconds)
{
    QByteArray pcm;
    for (int i = 0; i < seconds * 8000; ++i) {
        const qint16 v = qint16(6000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.writeRawData("RIFF", 4);
    ds << quint32(36 + pcm.size());
    ds.writeRawData("WAVEfmt ", 8);
    ds << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    ds.writeRawData("data", 4);
    ds << quint32(pcm.size());
    ds.writeRawData(pcm.constData(), int(pcm.size()));
    return out;
}

// A PDF of `pages` A5 pages, each with a black band across its top that says its number.
void writePdf(const QString& path, int pages)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    pdf.setPageMargins(QMarginsF());
    QPainter p(&pdf);
    QFont f = p.font();
    f.setPointSize(40);
    p.setFont(f);
    p.setPen(Qt::white);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            pdf.newPage();
        const QRect band(0, 0, pdf.width(), pdf.height() / 8);
        p.fillRect(band, Qt::black);
        p.drawText(band, Qt::AlignCenter, QStringLiteral("Page %1").arg(i));
    }
}

// The top of a page at the top of the view: its black band fills most of the view's top eighth.
bool pageTopShown(QPdfView* view)
{
    const QImage seen = Journey::seen(view->viewport());
    return Journey::colourShare(seen.copy(0, 0, seen.width(), seen.height() / 8), Qt::black, 120) > 0.5;
}

// The visible widget of type W named `name` in the main window (a viewer's bar part).
template <class W>
W* shownPart(QWidget& w, const char* name)
{
    for (W* part : w.findChildren<W*>(QString::fromLatin1(name)))
        if (part->isVisible())
            return part;
    return nullptr;
}

using coffrel::test::sliderPart;

// The mouse takes a horizontal slider's handle and lets it go `share` of the way along the groove.
void dragHandle(QSlider* s, double share)
{
    const QRect handle = sliderPart(s, QStyle::SC_SliderHandle);
    const QRect groove = sliderPart(s, QStyle::SC_SliderGroove);
    const QPoint from = handle.center();
    const QPoint to(groove.left() + handle.width() / 2 + int(share * (groove.width() - handle.width())), from.y());
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(s, from + (to - from) * i / 4);
    QTest::mouseRelease(s, Qt::LeftButton, {}, to);
}

class MediaViewers : public Journey {
protected:
    // A new library made from the toolbar, and these files dropped on its root as a file manager drops them.
    void newLibraryWith(FormTamsel私密保险库& w, const QString& libFile, const QStringList& files, const QString& title)
    {
        step(QStringLiteral("new-library"), [&] {
            Dialogs::queueAnswer(libFile);
            ASSERT_TRUE(clickToolbar(w, QStringLiteral("create2")));
            ASSERT_TRUE(waitFor([&] { return w.cbook() && w.cbook()->openOK(); }));
            ASSERT_GE(w.tvw1->topLevelItemCount(), 1);
            const QRect root = w.tvw1->visualItemRect(w.tvw1->topLevelItem(0));
            EXPECT_TRUE(dropFiles(w, root.center(), files));
            ASSERT_TRUE(waitFor([&] { return treeItemTitled(w.tvw1, title) != nullptr; }, 3000));
        });
    }

    // The media viewer's bar in the main window.
    struct SoundBar {
        QMediaPlayer* player = nullptr;
        QToolButton* play = nullptr;
        QSlider* position = nullptr;
        QLabel* time = nullptr;
        QWidget* pane = nullptr;
    };

    // A twenty-second sound put into a new library and clicked in the tree: it plays at once in the media
    // viewer, its title shown where a video would be. The viewer's bar (no player when it never played).
    SoundBar openSound(FormTamsel私密保险库& w)
    {
        const QString disk = folder(QStringLiteral("disk"));
        writeFile(disk + QStringLiteral("琴声.wav"), toneWav(20));
        newLibraryWith(w, disk + QStringLiteral("声音.cfk"), {disk + QStringLiteral("琴声.wav")}, QStringLiteral("琴声"));
        SoundBar bar;
        step(QStringLiteral("sound-shown"), [&] {
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("琴声")));
            ASSERT_TRUE(waitFor([&] { return (bar.position = shownPart<QSlider>(w, "position")) != nullptr; }));
            bar.play = shownPart<QToolButton>(w, "play");
            bar.time = shownPart<QLabel>(w, "time");
            ASSERT_TRUE(bar.play && bar.time);
            bar.pane = bar.position->parentWidget()->parentWidget();
            auto* player = bar.pane->findChild<QMediaPlayer*>();
            ASSERT_NE(player, nullptr);
            ASSERT_TRUE(waitFor([&] { return player->playbackState() == QMediaPlayer::PlayingState && player->duration() > 0; }));
            EXPECT_NEAR(player->duration(), 20000, 100);
            EXPECT_EQ(bar.position->maximum(), int(player->duration()));
            EXPECT_TRUE(bar.time->text().endsWith(QStringLiteral(" / 0:20"))) << bar.time->text().toStdString();
            EXPECT_EQ(bar.play->toolTip(), QStringLiteral("暂停"));
            QLabel* still = shownPart<QLabel>(w, "still");
            ASSERT_NE(still, nullptr);
            EXPECT_TRUE(still->text().contains(QStringLiteral("琴声"))) << still->text().toStdString();
            bar.player = player;
        });
        return bar;
    }

    void pause(const SoundBar& bar)
    {
        QTest::mouseClick(bar.play, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return bar.player->playbackState() == QMediaPlayer::PausedState; }, 5000));
        EXPECT_EQ(bar.play->toolTip(), QStringLiteral("播放"));
    }
};

TEST_F(MediaViewers, ASoundPausedSoughtAndTurnedDown)
{
    run([&](FormTamsel私密保险库& w) {
        const SoundBar bar = openSound(w);
        ASSERT_NE(bar.player, nullptr);
        QMediaPlayer* player = bar.player;
        QSlider* position = bar.position;
        step(QStringLiteral("sound-paused"), [&] { pause(bar); });

        step(QStringLiteral("sound-sought"), [&] {
            // The handle dragged three quarters along: the sound goes where the handle was let go, paused still.
            dragHandle(position, 0.75);
            const int put = position->value();
            EXPECT_NEAR(put, 15000, 500);
            EXPECT_TRUE(waitFor([&] { return std::abs(player->position() - put) < 100; }, 5000))
                << player->position() << " after the handle was put at " << put;
            EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
            EXPECT_TRUE(waitFor([&] { return bar.time->text() == QStringLiteral("0:%1 / 0:20").arg(put / 1000); }, 5000))
                << bar.time->text().toStdString();

            // A click on the groove with the button the style jumps with puts the handle there, and the sound
            // with it.
            const int jump = position->style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons, nullptr, position);
            const Qt::MouseButton button = (jump & Qt::MiddleButton) ? Qt::MiddleButton
                                           : (jump & Qt::LeftButton) ? Qt::LeftButton
                                                                     : Qt::NoButton;
            if (button != Qt::NoButton) {
                const QRect groove = sliderPart(position, QStyle::SC_SliderGroove);
                QTest::mouseClick(position, button, {}, QPoint(groove.left() + groove.width() / 4, groove.center().y()));
                const int clicked = position->value();
                EXPECT_NEAR(clicked, 5000, 1000);
                EXPECT_TRUE(waitFor([&] { return std::abs(player->position() - clicked) < 100; }, 5000))
                    << player->position() << " after a click on the groove put the handle at " << clicked;
            }
        });

        step(QStringLiteral("sound-turned-down"), [&] {
            auto* volume = shownPart<QSlider>(w, "volume");
            auto* mute = shownPart<QToolButton>(w, "mute");
            ASSERT_TRUE(volume && mute);
            // The sound output the bar sets; the player is given it where the machine has a sound device.
            auto* out = bar.pane->findChild<QAudioOutput*>();
            ASSERT_NE(out, nullptr);
            if (player->audioOutput()) {
                EXPECT_EQ(player->audioOutput(), out);
            }
            EXPECT_FLOAT_EQ(out->volume(), 1.0f);
            dragHandle(volume, 0.5);
            EXPECT_NEAR(volume->value(), 50, 8);
            EXPECT_GT(out->volume(), 0.0f);
            EXPECT_LT(out->volume(), 0.5f) << "half way along is heard as half as loud";
            QTest::mouseClick(mute, Qt::LeftButton);
            EXPECT_TRUE(out->isMuted());
            EXPECT_EQ(mute->toolTip(), QStringLiteral("取消静音"));
            QTest::mouseClick(mute, Qt::LeftButton);
            EXPECT_FALSE(out->isMuted());
        });
    });
}

// An Ogg sound, the commonest kind of Linux sound, dropped into a library and clicked: it plays in the program's
// own player, shown by its title; nothing is asked about the desktop's program.
TEST_F(MediaViewers, AnOggSoundPlaysInTheProgramsPlayer)
{
    run([&](FormTamsel私密保险库& w) {
        const QString disk = folder(QStringLiteral("disk"));
        writeFile(disk + QStringLiteral("琴声.ogg"), mediaClip(QStringLiteral("tone.ogg")));
        newLibraryWith(w, disk + QStringLiteral("声音.cfk"), {disk + QStringLiteral("琴声.ogg")}, QStringLiteral("琴声"));
        step(QStringLiteral("ogg-playing"), [&] {
            Dialogs::clearAsked();
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("琴声")));
            QSlider* position = nullptr;
            ASSERT_TRUE(waitFor([&] { return (position = shownPart<QSlider>(w, "position")) != nullptr; }));
            auto* player = position->parentWidget()->parentWidget()->findChild<QMediaPlayer*>();
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(waitFor([&] {
                return player->duration() > 0 && (player->playbackState() == QMediaPlayer::PlayingState ||
                                                  player->mediaStatus() == QMediaPlayer::EndOfMedia);
            }));
            EXPECT_NEAR(player->duration(), 1000, 100);
            QLabel* still = shownPart<QLabel>(w, "still");
            ASSERT_NE(still, nullptr);
            EXPECT_TRUE(still->text().contains(QStringLiteral("琴声"))) << still->text().toStdString();
            EXPECT_TRUE(Dialogs::asked().isEmpty()) << Dialogs::asked().value(0).text.toStdString();
        });
    });
}

TEST_F(MediaViewers, ASoundPlaysOnStopsWhenPausedAndGoesOnFromWhereItWasPut)
{
    // Qt's FFmpeg player runs its clock on the sound device: without one a sound's position never moves.
    if (QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "the machine has no sound output device: a sound's position does not move without one";
    run([&](FormTamsel私密保险库& w) {
        const SoundBar bar = openSound(w);
        ASSERT_NE(bar.player, nullptr);
        QMediaPlayer* player = bar.player;
        step(QStringLiteral("sound-playing"), [&] {
            EXPECT_TRUE(waitFor([&] { return player->position() >= 1000 && bar.position->value() >= 1000; }, 10000))
                << player->position();
            EXPECT_TRUE(waitFor([&] { return bar.time->text().startsWith(QStringLiteral("0:01 / 0:20")); }, 5000))
                << bar.time->text().toStdString();
        });

        step(QStringLiteral("sound-paused"), [&] {
            pause(bar);
            waitFor([] { return false; }, 100);  // the player's last word on where it stopped
            const qint64 at = player->position();
            waitFor([] { return false; }, 600);
            EXPECT_LE(std::abs(player->position() - at), 20) << "paused, the position stays";
            EXPECT_EQ(bar.position->value(), int(player->position()));
        });

        step(QStringLiteral("sound-played-on"), [&] {
            dragHandle(bar.position, 0.75);
            const int put = bar.position->value();
            QTest::mouseClick(bar.play, Qt::LeftButton);
            ASSERT_TRUE(waitFor([&] { return player->playbackState() == QMediaPlayer::PlayingState; }, 5000));
            EXPECT_TRUE(waitFor([&] { return player->position() > put + 300; }, 5000)) << player->position();
            EXPECT_LT(player->position(), put + 5000) << "it goes on from where the handle was put";
        });
    });
}

TEST_F(MediaViewers, APdfPagedAndZoomedFromItsBar)
{
    const QString disk = folder(QStringLiteral("disk"));
    writePdf(disk + QStringLiteral("说明书.pdf"), 3);

    run([&](FormTamsel私密保险库& w) {
        newLibraryWith(w, disk + QStringLiteral("文档.cfk"), {disk + QStringLiteral("说明书.pdf")}, QStringLiteral("说明书"));

        QPdfView* view = nullptr;
        QSpinBox* page = nullptr;
        QLabel* count = nullptr;
        QToolButton *next = nullptr, *zoomIn = nullptr, *fitWidth = nullptr;
        step(QStringLiteral("open-pdf"), [&] {
            clickItem(w.tvw1, treeItemTitled(w.tvw1, QStringLiteral("说明书")));
            ASSERT_TRUE(waitFor([&] {
                for (QPdfView* v : w.findChildren<QPdfView*>())
                    if (v->isVisible() && v->document() && v->document()->pageCount() > 0)
                        view = v;
                return view && view->document()->pageCount() > 0;
            }));
            QWidget* pane = view->parentWidget();
            page = pane->findChild<QSpinBox*>(QStringLiteral("page"));
            count = pane->findChild<QLabel*>(QStringLiteral("count"));
            next = pane->findChild<QToolButton*>(QStringLiteral("next"));
            zoomIn = pane->findChild<QToolButton*>(QStringLiteral("zoomIn"));
            fitWidth = pane->findChild<QToolButton*>(QStringLiteral("fitWidth"));
            ASSERT_TRUE(page && count && next && zoomIn && fitWidth);
            EXPECT_TRUE(page->isVisible() && next->isVisible() && zoomIn->isVisible()) << "the bar shows";
            EXPECT_EQ(count->text(), QStringLiteral("/ 3"));
            EXPECT_EQ(page->value(), 1);
            EXPECT_TRUE(fitWidth->isChecked());
            EXPECT_TRUE(waitFor([&] { return pageTopShown(view); }, 5000)) << "the first page is drawn from its top";
        });

        step(QStringLiteral("pdf-next-page"), [&] {
            ASSERT_TRUE(view);
            const int top = view->verticalScrollBar()->value();
            QTest::mouseClick(next, Qt::LeftButton);
            EXPECT_EQ(view->pageNavigator()->currentPage(), 1);
            EXPECT_EQ(page->value(), 2);
            EXPECT_TRUE(waitFor([&] { return view->verticalScrollBar()->value() > top; }, 5000)) << "the view goes there";
            EXPECT_TRUE(waitFor([&] { return pageTopShown(view); }, 3000)) << "the page's top at the view's top";
        });

        step(QStringLiteral("pdf-page-typed"), [&] {
            ASSERT_TRUE(view);
            // The page number typed in over the old one, beside the count, and Enter.
            QTest::mouseClick(page, Qt::LeftButton);
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(page, QStringLiteral("3"));
            QTest::keyClick(page, Qt::Key_Return);
            EXPECT_EQ(view->pageNavigator()->currentPage(), 2);
            EXPECT_EQ(page->value(), 3);
            EXPECT_EQ(count->text(), QStringLiteral("/ 3"));
            EXPECT_FALSE(next->isEnabled()) << "no page after the last";
            EXPECT_TRUE(waitFor([&] { return pageTopShown(view); }, 3000)) << "the page's top at the view's top";
            // A number past the count is not taken: the last page stays.
            QTest::keyClick(page, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(page, QStringLiteral("9"));
            QTest::keyClick(page, Qt::Key_Return);
            EXPECT_EQ(view->pageNavigator()->currentPage(), 2);
            EXPECT_EQ(page->value(), 3);
        });

        step(QStringLiteral("pdf-zoomed-in"), [&] {
            ASSERT_TRUE(view);
            const QMargins m = view->documentMargins();
            const QSizeF pt = view->document()->pagePointSize(0);
            const qreal byWidth = (view->viewport()->width() - m.left() - m.right()) / (pt.width() * view->logicalDpiX() / 72.0);
            QTest::mouseClick(zoomIn, Qt::LeftButton);
            EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::Custom);
            EXPECT_FALSE(fitWidth->isChecked());
            EXPECT_TRUE(waitFor([&] { return view->horizontalScrollBar()->maximum() > 0; }, 5000));
            // The page the user was on stays shown, from its top, once the view has laid the pages out anew;
            // one step in from the width fit, the page a quarter wider than the view was.
            EXPECT_TRUE(waitFor([&] { return pageTopShown(view); }, 3000)) << "the page's top at the view's top";
            waitFor([] { return false; }, 150);
            EXPECT_EQ(page->value(), 3) << "zooming keeps the page";
            EXPECT_TRUE(pageTopShown(view));
            EXPECT_NEAR(view->zoomFactor() / byWidth, 1.25, 0.03);
        });

        step(QStringLiteral("pdf-fit-width"), [&] {
            ASSERT_TRUE(view);
            QTest::mouseClick(fitWidth, Qt::LeftButton);
            EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
            EXPECT_TRUE(fitWidth->isChecked());
            EXPECT_TRUE(waitFor([&] { return view->horizontalScrollBar()->maximum() == 0; }, 5000));
            EXPECT_TRUE(waitFor([&] { return pageTopShown(view); }, 3000)) << "the page's top at the view's top";
            waitFor([] { return false; }, 150);
            EXPECT_EQ(page->value(), 3) << "fitting keeps the page";
            EXPECT_TRUE(pageTopShown(view));
        });
    });
}

}  // namespace
