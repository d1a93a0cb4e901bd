// The module of the viewers over QtPdf, QtMultimedia and QtWebEngine (see ViewerEngines.h). It is built apart
// from the program's libraries and uses none of their globals: only Qt, the viewer interfaces and the web
// viewer's access rule.
#include <QAudio>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "common/widgets/PlainText.h"
#include "viewers/WebAccess.h"
#include "viewers/widgets/ViewerEngines.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

// The PDF view itself, or the one in a PDF pane.
QPdfView* pdfViewOf(QWidget* view)
{
    if (!view)
        return nullptr;
    auto* v = qobject_cast<QPdfView*>(view);
    return v ? v : view->findChild<QPdfView*>();
}

QPdfDocument* documentOf(QWidget* view)
{
    QPdfView* v = pdfViewOf(view);
    return v ? v->document() : nullptr;
}

QPdfView* newPdfView(QWidget* parent)
{
    auto* view = new QPdfView(parent);
    view->setDocument(new QPdfDocument(view));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    return view;
}

// Media play through Qt's FFmpeg back end where it is installed, unless the user names a back end in
// QT_MEDIA_BACKEND. Qt 6.4's GStreamer back end deadlocks now and then when a new medium is set: the seek that
// ends setSource() waits for the decoder's thread while that thread, announcing the medium's streams, waits for
// the seek's lock, and the program freezes for good. Set once, before the first player or device query picks
// the back end.
void chooseMediaBackend()
{
    static const bool chosen = [] {
        const QString ffmpeg =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND") && QFileInfo::exists(ffmpeg))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

// "m:ss" of a time in milliseconds.
QString clockText(qint64 ms)
{
    const qint64 s = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The theme's icon for a bar button: its symbolic (monochrome) form first, the one the desktop's own viewers
// show, else its full-colour one; null when the theme has neither. Adwaita's full-colour action icons are pale
// grey boxes at the bar's 16 pixels, which read as blank buttons.
QIcon barIcon(const char* name)
{
    const QString plain = QString::fromLatin1(name);
    for (const QString& n : {plain + QStringLiteral("-symbolic"), plain})
        if (QIcon::hasThemeIcon(n))
            return QIcon::fromTheme(n);
    return {};
}

QIcon themeIcon(const QWidget* w, const char* name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = barIcon(name);
    return icon.isNull() ? w->style()->standardIcon(fallback) : icon;
}

// The theme's icon where the desktop has one, else the short text.
void showLook(QToolButton* b, const char* themeName, const QString& text)
{
    const QIcon icon = barIcon(themeName);
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

QToolButton* barButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    // The keys stay with the pane, whatever was clicked.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A position slider that goes where the groove is clicked, as a player's bar does (the style's own click only
// steps a page toward it): the handle is put under the pointer, which then holds it as a drag would, and the
// medium goes there when the button is let go.
class SeekSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && maximum() > minimum()) {
            QStyleOptionSlider o;
            initStyleOption(&o);
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, this);
            const QPoint at = e->position().toPoint();
            if (!handle.contains(at)) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderGroove, this);
                const bool across = orientation() == Qt::Horizontal;
                const int length = across ? handle.width() : handle.height();
                const int from = across ? groove.left() : groove.top();
                const int span = (across ? groove.width() : groove.height()) - length;
                const int pos = (across ? at.x() : at.y()) - from - length / 2;
                setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), pos, std::max(span, 1),
                                                                  o.upsideDown));
            }
        }
        QSlider::mousePressEvent(e);
    }
};

// The media player's pane: the picture (a video, or for sound its cover or its title), and under it the
// transport bar: play/pause, the title, the position with its time, mute and the volume. Keys on the pane:
// Space plays or pauses, Left and Right seek five seconds.
class MediaPane : public QWidget {
public:
    static constexpr qint64 kSeekStep = 5000;

    explicit MediaPane(QWidget* parent) : QWidget(parent)
    {
        chooseMediaBackend();  // before the first multimedia object picks the back end
        setFocusPolicy(Qt::StrongFocus);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_screen = new QStackedWidget(this);
        m_video = new QVideoWidget(m_screen);
        m_still = new QLabel(m_screen);
        m_still->setObjectName(QStringLiteral("still"));
        m_still->setTextFormat(Qt::PlainText);  // a title or a file name, as written
        m_still->setAlignment(Qt::AlignCenter);
        m_still->setWordWrap(true);
        m_still->setMinimumSize(1, 1);
        QFont big = m_still->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        m_still->setFont(big);
        m_screen->addWidget(m_video);
        m_screen->addWidget(m_still);
        m_screen->setCurrentWidget(m_still);
        column->addWidget(m_screen, 1);

        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("transport"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        m_play = barButton(bar, "play");
        m_title = new QLabel(bar);
        m_title->setObjectName(QStringLiteral("title"));
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFixedWidth(180);
        m_position = new SeekSlider(Qt::Horizontal, bar);
        m_position->setObjectName(QStringLiteral("position"));
        m_position->setFocusPolicy(Qt::NoFocus);
        m_position->setToolTip(QStringLiteral("播放位置"));
        m_position->setSingleStep(int(kSeekStep));
        m_position->setPageStep(int(kSeekStep));
        m_time = new QLabel(bar);
        m_time->setObjectName(QStringLiteral("time"));
        m_mute = barButton(bar, "mute");
        m_mute->setCheckable(true);
        m_volume = new QSlider(Qt::Horizontal, bar);
        m_volume->setObjectName(QStringLiteral("volume"));
        m_volume->setFocusPolicy(Qt::NoFocus);
        m_volume->setToolTip(QStringLiteral("音量"));
        m_volume->setRange(0, 100);
        m_volume->setValue(100);
        m_volume->setFixedWidth(90);
        row->addWidget(m_play);
        row->addWidget(m_title);
        row->addWidget(m_position, 1);
        row->addWidget(m_time);
        row->addWidget(m_mute);
        row->addWidget(m_volume);
        column->addWidget(bar);

        m_player = new QMediaPlayer(this);
        m_player->setVideoOutput(m_video);
        m_audio = new QAudioOutput(this);
        QObject::connect(m_play, &QToolButton::clicked, this, [this] { togglePlay(); });
        QObject::connect(m_position, &QSlider::sliderMoved, this, [this](int v) { m_player->setPosition(v); });
        // The style's jump click puts the handle where it lands without a move the slider reports: the medium
        // goes where the handle was let go.
        QObject::connect(m_position, &QSlider::sliderReleased, this,
                         [this] { m_player->setPosition(m_position->sliderPosition()); });
        QObject::connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
            if (action != QAbstractSlider::SliderMove)
                m_player->setPosition(m_position->sliderPosition());
        });
        QObject::connect(m_volume, &QSlider::valueChanged, this, [this] { applyVolume(); });
        QObject::connect(m_mute, &QToolButton::toggled, this, [this] { applyVolume(); });
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { showState(); });
        QObject::connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 d) {
            m_position->setRange(0, int(std::min<qint64>(d, INT_MAX)));
            m_position->setEnabled(d > 0);
            showTime();
        });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this] { showTime(); });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
            if (!m_position->isSliderDown())
                m_position->setValue(int(std::min<qint64>(p, INT_MAX)));
            showTime();
        });
        QObject::connect(m_player, &QMediaPlayer::hasVideoChanged, this, [this] { showPicture(); });
        QObject::connect(m_player, &QMediaPlayer::metaDataChanged, this, [this] { showPicture(); });
        showState();
        applyVolume();
        reset(QString());
    }

    QMediaPlayer* player() const { return m_player; }

    // Gives the player the sound output, which the volume and mute set, once the machine has one: without
    // any, the FFmpeg back end would write its sound to a device that is not there and crash.
    void ensureAudio()
    {
        if (!m_player->audioOutput() && !QMediaDevices::audioOutputs().isEmpty())
            m_player->setAudioOutput(m_audio);
    }

    // Empties the bar for the medium `file` (the name the user knows it by; empty when there is none).
    void reset(const QString& file)
    {
        m_file = file;
        m_position->setRange(0, 0);
        m_position->setValue(0);
        m_position->setEnabled(false);
        showTime();
        showPicture();
    }

    void togglePlay()
    {
        if (m_player->source().isEmpty())
            return;
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    }

    void seekBy(qint64 ms)
    {
        if (m_player->source().isEmpty() || !m_player->isSeekable())
            return;
        qint64 to = std::max<qint64>(m_player->position() + ms, 0);
        if (m_player->duration() > 0)
            to = std::min(to, m_player->duration());
        m_player->setPosition(to);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            QWidget::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
            case Qt::Key_Space:
                togglePlay();
                return;
            case Qt::Key_Left:
                seekBy(-kSeekStep);
                return;
            case Qt::Key_Right:
                seekBy(kSeekStep);
                return;
            default:
                QWidget::keyPressEvent(e);
        }
    }

private:
    void showState()
    {
        const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
        m_play->setIcon(playing ? themeIcon(this, "media-playback-pause", QStyle::SP_MediaPause)
                                : themeIcon(this, "media-playback-start", QStyle::SP_MediaPlay));
        m_play->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    }

    // The time played and the medium's length. A medium whose length the back end cannot tell once loaded
    // (Qt 6.4's FFmpeg back end gives none for Matroska and WebM, and cannot seek in them) shows the time played
    // alone, its position slider idle.
    void showTime()
    {
        const QString played = clockText(m_player->position());
        const QMediaPlayer::MediaStatus st = m_player->mediaStatus();
        const bool loaded = st != QMediaPlayer::NoMedia && st != QMediaPlayer::LoadingMedia &&
                            st != QMediaPlayer::InvalidMedia;
        if (m_player->duration() <= 0 && loaded && !m_player->source().isEmpty())
            m_time->setText(played);
        else
            m_time->setText(played + QStringLiteral(" / ") + clockText(m_player->duration()));
    }

    // The medium's own title, else the name the user knows it by.
    QString title() const
    {
        const QString own = m_player->metaData().stringValue(QMediaMetaData::Title).trimmed();
        return own.isEmpty() ? m_file : own;
    }

    // A video shows itself; sound shows its cover where it has one, else its title.
    void showPicture()
    {
        const QString t = title();
        m_title->setText(m_title->fontMetrics().elidedText(t, Qt::ElideMiddle, m_title->maximumWidth()));
        m_title->setToolTip(coffrel::plainToolTip(t));
        if (m_player->hasVideo()) {
            m_screen->setCurrentWidget(m_video);
            return;
        }
        QImage cover = m_player->metaData().value(QMediaMetaData::CoverArtImage).value<QImage>();
        if (cover.isNull())
            cover = m_player->metaData().value(QMediaMetaData::ThumbnailImage).value<QImage>();
        if (!cover.isNull()) {
            m_still->setPixmap(QPixmap::fromImage(cover.scaled(QSize(320, 320), Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation)));
        } else {
            m_still->setPixmap(QPixmap());
            m_still->setText(t);
        }
        m_screen->setCurrentWidget(m_still);
    }

    // The slider's 0 … 100 is heard as loudness: the output's linear volume follows the ear's scale.
    void applyVolume()
    {
        const bool muted = m_mute->isChecked() || m_volume->value() == 0;
        m_mute->setIcon(muted ? themeIcon(this, "audio-volume-muted", QStyle::SP_MediaVolumeMuted)
                              : themeIcon(this, "audio-volume-high", QStyle::SP_MediaVolume));
        m_mute->setToolTip(m_mute->isChecked() ? QStringLiteral("取消静音") : QStringLiteral("静音"));
        m_audio->setVolume(float(QAudio::convertVolume(m_volume->value() / 100.0, QAudio::LogarithmicVolumeScale,
                                                       QAudio::LinearVolumeScale)));
        m_audio->setMuted(m_mute->isChecked());
    }

    QStackedWidget* m_screen = nullptr;
    QVideoWidget* m_video = nullptr;
    QLabel* m_still = nullptr;
    QToolButton* m_play = nullptr;
    QLabel* m_title = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QToolButton* m_mute = nullptr;
    QSlider* m_volume = nullptr;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QString m_file;
};

class QtMedia : public WidgetViewer<MediaViewer> {
public:
    QtMedia(QWidget* parent, const QString& name, ViewerKind kind, ViewerReport report)
        : WidgetViewer(new MediaPane(parent), name, kind), m_report(std::move(report))
    {
        QMediaPlayer* player = pane()->player();
        QObject::connect(player, &QMediaPlayer::errorOccurred, m_w,
                         [this](QMediaPlayer::Error e, const QString& why) {
                             if (e != QMediaPlayer::NoError)
                                 tell(why);
                         });
        QObject::connect(player, &QMediaPlayer::mediaStatusChanged, m_w, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia)
                tell(QString());
        });
    }
    bool play(const QString& path, const QString& title) override
    {
        if (!m_w || !QFileInfo(path).isFile())
            return false;
        m_told = false;
        m_file = title.isEmpty() ? QFileInfo(path).fileName() : title;
        pane()->ensureAudio();
        pane()->reset(m_file);
        const QString file = QFileInfo(path).absoluteFilePath();
        const QUrl url = QUrl::fromLocalFile(file);
        // Qt 6.4's FFmpeg back end does not find a file whose path has letters outside ASCII (a folder named
        // "音乐"): it plays nothing, with no length and no error. Such a file is given to it opened.
        QMediaPlayer* player = pane()->player();
        QFile* before = std::exchange(m_device, nullptr);
        if (std::any_of(file.cbegin(), file.cend(), [](QChar c) { return c.unicode() > 0x7f; })) {
            // The player's child: it outlives the player's reading of it, also when the player goes.
            auto* device = new QFile(file, player);
            if (!device->open(QIODevice::ReadOnly)) {
                delete device;
                player->setSource(QUrl());
                forget(before);
                return false;
            }
            player->setSourceDevice(device, url);
            m_device = device;
        } else {
            player->setSource(url);
        }
        forget(before);
        player->play();
        return true;
    }
    void close() override
    {
        if (!m_w)
            return;
        pane()->player()->stop();
        pane()->player()->setSource(QUrl());
        forget(std::exchange(m_device, nullptr));
        pane()->reset(QString());
    }
    bool isPlaying() const override
    {
        return m_w && pane()->player()->playbackState() == QMediaPlayer::PlayingState;
    }

private:
    MediaPane* pane() const { return static_cast<MediaPane*>(m_w.data()); }

    // A medium's file the player no longer reads, closed once the events have run.
    static void forget(QFile* device)
    {
        if (device)
            device->deleteLater();
    }

    // One report per medium: the back end often says the same twice.
    void tell(const QString& why)
    {
        if (m_told || !m_report)
            return;
        m_told = true;
        m_report(QStringLiteral("媒体文件 ") + m_file + QStringLiteral(" 不能播放") +
                 (why.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + why));
    }

    ViewerReport m_report;
    QString m_file;
    bool m_told = false;
    QPointer<QFile> m_device;  // the medium opened for the player, when it is given so
};

// The PDF viewer's pane: a bar with the page number and the page count, the previous and the next page, zoom
// out, the zoom in per cent and zoom in, fit to the width and fit the whole page, over the view of every page.
// Keys on the pane: PgUp and PgDn go a page back and on, Home and End to the first and the last page, Ctrl+plus
// (as typed on any keyboard: Ctrl+= and Ctrl+Shift+= too) and Ctrl+minus zoom, Ctrl+0 fits the width again.
class PdfPane : public QWidget {
public:
    static constexpr qreal kZoomStep = 1.25;
    static constexpr qreal kMinZoom = 0.1;
    static constexpr qreal kMaxZoom = 8.0;

    explicit PdfPane(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("pages"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(4, 2, 4, 2);
        m_prev = barButton(bar, "previous");
        m_prev->setIcon(themeIcon(this, "go-previous", QStyle::SP_ArrowBack));
        m_prev->setToolTip(QStringLiteral("上一页"));
        m_page = new QSpinBox(bar);
        m_page->setObjectName(QStringLiteral("page"));
        m_page->setKeyboardTracking(false);
        m_page->setFocusPolicy(Qt::ClickFocus);
        m_count = new QLabel(bar);
        m_count->setObjectName(QStringLiteral("count"));
        m_next = barButton(bar, "next");
        m_next->setIcon(themeIcon(this, "go-next", QStyle::SP_ArrowForward));
        m_next->setToolTip(QStringLiteral("下一页"));
        m_zoomOut = barButton(bar, "zoomOut");
        showLook(m_zoomOut, "zoom-out", QStringLiteral("－"));
        m_zoomOut->setToolTip(QStringLiteral("缩小"));
        m_zoom = new QLabel(bar);
        m_zoom->setObjectName(QStringLiteral("zoom"));
        m_zoom->setToolTip(QStringLiteral("缩放比例"));
        m_zoom->setAlignment(Qt::AlignCenter);
        m_zoom->setMinimumWidth(m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("8888%")));
        m_zoomIn = barButton(bar, "zoomIn");
        showLook(m_zoomIn, "zoom-in", QStringLiteral("＋"));
        m_zoomIn->setToolTip(QStringLiteral("放大"));
        m_fitWidth = barButton(bar, "fitWidth");
        showLook(m_fitWidth, "zoom-fit-width", QStringLiteral("适合宽度"));
        m_fitWidth->setToolTip(QStringLiteral("适合宽度"));
        m_fitWidth->setCheckable(true);
        m_fitPage = barButton(bar, "fitPage");
        showLook(m_fitPage, "zoom-fit-best", QStringLiteral("适合页面"));
        m_fitPage->setToolTip(QStringLiteral("适合页面"));
        m_fitPage->setCheckable(true);
        row->addWidget(m_prev);
        row->addWidget(m_page);
        row->addWidget(m_count);
        row->addWidget(m_next);
        row->addSpacing(12);
        row->addWidget(m_zoomOut);
        row->addWidget(m_zoom);
        row->addWidget(m_zoomIn);
        row->addWidget(m_fitWidth);
        row->addWidget(m_fitPage);
        row->addStretch(1);
        column->addWidget(bar);
        m_view = newPdfView(this);
        m_view->installEventFilter(this);
        // A fitted page's zoom changes with the view's size.
        m_view->viewport()->installEventFilter(this);
        column->addWidget(m_view, 1);
        setFocusProxy(m_view);

        m_laidOut = new QTimer(this);
        m_laidOut->setSingleShot(true);
        m_laidOut->setInterval(0);
        QObject::connect(m_laidOut, &QTimer::timeout, this, [this] {
            if (m_keptPage >= 0)
                goToPage(std::exchange(m_keptPage, -1));
        });
        for (QScrollBar* bar : {m_view->verticalScrollBar(), m_view->horizontalScrollBar()})
            QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] {
                if (m_keptPage >= 0)
                    m_laidOut->start();
            });

        QPdfPageNavigator* nav = m_view->pageNavigator();
        QObject::connect(m_prev, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
        QObject::connect(m_next, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
        QObject::connect(m_page, &QSpinBox::valueChanged, this, [this](int v) {
            if (!m_syncing)
                goToPage(v - 1);
        });
        QObject::connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomBy(kZoomStep); });
        QObject::connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomBy(1 / kZoomStep); });
        QObject::connect(m_fitWidth, &QToolButton::clicked, this,
                         [this] { setZoom(QPdfView::ZoomMode::FitToWidth); });
        QObject::connect(m_fitPage, &QToolButton::clicked, this,
                         [this] { setZoom(QPdfView::ZoomMode::FitInView); });
        QObject::connect(m_view, &QPdfView::zoomModeChanged, this, [this] { showPlace(); });
        QObject::connect(m_view, &QPdfView::zoomFactorChanged, this, [this] { showPlace(); });
        QObject::connect(nav, &QPdfPageNavigator::currentPageChanged, this, [this] { showPlace(); });
        QObject::connect(m_view->document(), &QPdfDocument::pageCountChanged, this, [this] { showPlace(); });
        QObject::connect(m_view->document(), &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status st) {
            // A new document opens at its first page.
            m_keptPage = -1;
            if (st == QPdfDocument::Status::Ready)
                goToPage(0);
            showPlace();
        });
        showPlace();
    }

    QPdfView* view() const { return m_view; }
    int currentPage() const { return m_view->pageNavigator()->currentPage(); }
    int pageCount() const { return m_view->document()->pageCount(); }

    void goToPage(int page)
    {
        if (pageCount() <= 0)
            return;
        page = std::clamp(page, 0, pageCount() - 1);
        // The view scrolls to a page's top only when the navigator's page changes: the page already current
        // (scrolled into, or laid out anew) is gone to by way of a neighbour. The view's own zoom goes with it.
        QPdfPageNavigator* nav = m_view->pageNavigator();
        if (page == nav->currentPage() && pageCount() > 1)
            nav->jump(page == 0 ? 1 : page - 1, QPointF(), m_view->zoomFactor());
        nav->jump(page, QPointF(), m_view->zoomFactor());
        showPlace();
    }

    // Zooms from what is shown now; a fitted view zooms from the size its fit gives the page.
    void zoomBy(qreal step)
    {
        if (pageCount() <= 0)
            return;
        const qreal now = m_view->zoomMode() == QPdfView::ZoomMode::Custom ? m_view->zoomFactor() : fittedZoom();
        setZoom(QPdfView::ZoomMode::Custom, std::clamp(now * step, kMinZoom, kMaxZoom));
    }

    // A new zoom on the page the user is on. The view keeps its scroll offset, which at another zoom lies in
    // another page, and lays the pages out anew as its events run (a scroll bar shown or hidden fits the width
    // again): the page is gone to once the scroll ranges have stopped changing.
    void setZoom(QPdfView::ZoomMode mode, qreal factor = 1.0)
    {
        if (m_keptPage < 0)
            m_keptPage = currentPage();
        m_view->setZoomMode(mode);
        if (mode == QPdfView::ZoomMode::Custom)
            m_view->setZoomFactor(factor);
        m_laidOut->start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == m_view && e->type() == QEvent::KeyPress && takeKey(static_cast<QKeyEvent*>(e)))
            return true;
        if (watched == m_view->viewport() && e->type() == QEvent::Resize)
            showZoom();
        return QWidget::eventFilter(watched, e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!takeKey(e))
            QWidget::keyPressEvent(e);
    }

private:
    bool takeKey(QKeyEvent* e)
    {
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        // "+" is typed with Shift on many keyboards (Shift+= on a US one): Ctrl with or without it zooms.
        const bool ctrl = (mods & ~Qt::ShiftModifier) == Qt::ControlModifier;
        const int key = e->key();
        if (mods == Qt::NoModifier && key == Qt::Key_PageUp)
            goToPage(currentPage() - 1);
        else if (mods == Qt::NoModifier && key == Qt::Key_PageDown)
            goToPage(currentPage() + 1);
        else if ((mods == Qt::NoModifier || mods == Qt::ControlModifier) && key == Qt::Key_Home)
            goToPage(0);
        else if ((mods == Qt::NoModifier || mods == Qt::ControlModifier) && key == Qt::Key_End)
            goToPage(pageCount() - 1);
        else if (e->matches(QKeySequence::ZoomIn) || (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)))
            zoomBy(kZoomStep);
        else if (e->matches(QKeySequence::ZoomOut) || (ctrl && (key == Qt::Key_Minus || key == Qt::Key_Underscore)))
            zoomBy(1 / kZoomStep);
        else if (mods == Qt::ControlModifier && e->key() == Qt::Key_0)
            setZoom(QPdfView::ZoomMode::FitToWidth);
        else
            return false;
        return true;
    }

    // The zoom at which the current page fills the view's width (the view draws a page at its point size
    // times the screen's dots per point).
    qreal fittedZoom() const
    {
        const QSizeF pt = m_view->document()->pagePointSize(std::max(currentPage(), 0));
        if (pt.width() <= 0 || pt.height() <= 0)
            return 1.0;
        const qreal dpp = logicalDpiX() / 72.0;
        const QMargins m = m_view->documentMargins();
        const QSize area = m_view->viewport()->size() - QSize(m.left() + m.right(), m.top() + m.bottom());
        const qreal byWidth = area.width() / (pt.width() * dpp);
        if (m_view->zoomMode() == QPdfView::ZoomMode::FitInView)
            return std::min(byWidth, area.height() / (pt.height() * dpp));
        return byWidth;
    }

    void showPlace()
    {
        const int count = pageCount();
        m_syncing = true;
        m_page->setRange(count > 0 ? 1 : 0, std::max(count, 0));
        m_page->setValue(count > 0 ? currentPage() + 1 : 0);
        m_syncing = false;
        m_page->setEnabled(count > 0);
        m_count->setText(QStringLiteral("/ %1").arg(std::max(count, 0)));
        m_prev->setEnabled(count > 0 && currentPage() > 0);
        m_next->setEnabled(count > 0 && currentPage() < count - 1);
        m_zoomIn->setEnabled(count > 0);
        m_zoomOut->setEnabled(count > 0);
        m_fitWidth->setChecked(m_view->zoomMode() == QPdfView::ZoomMode::FitToWidth);
        m_fitPage->setChecked(m_view->zoomMode() == QPdfView::ZoomMode::FitInView);
        showZoom();
    }

    // The size the page is drawn at, in per cent of its own (a fitted page's too); empty without a document.
    void showZoom()
    {
        if (pageCount() <= 0) {
            m_zoom->clear();
            return;
        }
        const qreal z = m_view->zoomMode() == QPdfView::ZoomMode::Custom ? m_view->zoomFactor() : fittedZoom();
        m_zoom->setText(QStringLiteral("%1%").arg(qRound(z * 100)));
    }

    QPdfView* m_view = nullptr;
    QToolButton* m_prev = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_zoomOut = nullptr;
    QLabel* m_zoom = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_fitWidth = nullptr;
    QToolButton* m_fitPage = nullptr;
    bool m_syncing = false;
    // The page a zoom change goes back to once the view has laid the pages out; -1: none pending.
    int m_keptPage = -1;
    QTimer* m_laidOut = nullptr;
};

class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestGuard(const WebAccess& access) : m_access(access) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!m_access.allows(info.requestUrl())) {
            info.block(true);
            ++refused;
        }
    }
    std::atomic<int> refused{0};

private:
    const WebAccess& m_access;
};

class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, const WebAccess& access) : QWebEnginePage(profile), m_access(access) {}
    int refusedNavigations = 0;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (m_access.allowsNavigation(url))
            return true;
        ++refusedNavigations;
        return false;
    }
    // Pages never open windows of their own.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    const WebAccess& m_access;
};

class EngineWeb : public WidgetViewer<WebViewer> {
public:
    EngineWeb(QWidget* parent, const QString& name) : WidgetViewer(new QWebEngineView(parent), name)
    {
        // Off the record: nothing of a page is written to disk.
        m_profile = std::make_unique<QWebEngineProfile>();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_guard = std::make_unique<RequestGuard>(m_access);
        m_profile->setUrlRequestInterceptor(m_guard.get());
        m_page = std::make_unique<GuardedPage>(m_profile.get(), m_access);
        QWebEngineSettings* s = m_page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        view()->setPage(m_page.get());
    }
    ~EngineWeb() override
    {
        // The view, then its page, then the profile the page belongs to.
        delete m_w.data();
        m_page.reset();
        m_profile.reset();
    }
    void navigate(const QString& target) override
    {
        if (!m_w)
            return;
        if (target == QLatin1String("about:blank")) {
            m_access.setPage(QString());
            m_page->setUrl(QUrl(target));
            return;
        }
        m_access.setPage(target);
        m_page->load(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }
    QString engineName() const override { return QStringLiteral("QtWebEngine"); }
    int refusedRequests() const override { return m_guard->refused + m_page->refusedNavigations; }

private:
    QWebEngineView* view() const { return static_cast<QWebEngineView*>(m_w.data()); }

    WebAccess m_access;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<RequestGuard> m_guard;
    std::unique_ptr<GuardedPage> m_page;
};

class Engines : public ViewerEngines {
public:
    QWidget* makePdfView(QWidget* parent) override { return newPdfView(parent); }
    QWidget* makePdfPane(QWidget* parent) override { return new PdfPane(parent); }
    bool loadPdf(QWidget* view, const QString& path) override
    {
        QPdfDocument* doc = documentOf(view);
        if (!doc)
            return false;
        doc->close();
        return path.isEmpty() || doc->load(path) == QPdfDocument::Error::None;
    }
    void setPdfZoom(QWidget* view, int percent) override
    {
        QPdfView* v = pdfViewOf(view);
        if (!v)
            return;
        if (percent <= 0) {
            v->setZoomMode(QPdfView::ZoomMode::FitToWidth);
            return;
        }
        v->setZoomMode(QPdfView::ZoomMode::Custom);
        v->setZoomFactor(percent / 100.0);
    }
    void closePdf(QWidget* view) override
    {
        if (QPdfDocument* doc = documentOf(view))
            doc->close();
    }
    int pdfPageCount(QWidget* view) const override
    {
        const QPdfDocument* doc = documentOf(view);
        return doc ? doc->pageCount() : 0;
    }
    std::unique_ptr<MediaViewer> makeMedia(QWidget* parent, const QString& name, ViewerKind kind,
                                           ViewerReport report) override
    {
        return std::make_unique<QtMedia>(parent, name, kind, std::move(report));
    }
    std::unique_ptr<WebViewer> makeEngineWeb(QWidget* parent, const QString& name) override
    {
        return std::make_unique<EngineWeb>(parent, name);
    }
};

}  // namespace

}  // namespace coffrel

extern "C" Q_DECL_EXPORT coffrel::ViewerEngines* coffrel_viewer_engines()
{
    static coffrel::Engines engines;
    return &engines;
}
