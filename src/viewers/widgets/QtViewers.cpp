#include "viewers/widgets/QtViewers.h"

#include <unistd.h>

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QVideoWidget>

#include "common/ShiftState.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/widgets/MSubclass.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/OfficeConverter.h"
#include "viewers/widgets/WebViewers.h"
#include "viewers/widgets/WidgetViewer.h"

namespace coffrel {

namespace {

class ContainerWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(int, int)> onKey;

protected:
    // Keys the viewers inside do not take come here too.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (onKey)
            onKey(MSubclass::virtualKeyOf(e->key()), coffrel::shiftState(e->modifiers()));
        QWidget::keyPressEvent(e);
    }
};

class QtContainer : public WidgetViewer<ContainerViewer> {
public:
    QtContainer(QWidget* host, const QString& name) : WidgetViewer(new ContainerWidget(host), name), m_host(host)
    {
        m_w->setAutoFillBackground(true);
        QPalette pal = m_w->palette();
        pal.setColor(QPalette::Window, Qt::black);
        m_w->setPalette(pal);
        m_w->setFocusPolicy(Qt::StrongFocus);
    }
    QSize hostSize() const override { return m_host ? m_host->contentsRect().size() : QSize(); }
    void setKeyHandler(std::function<void(int, int)> handler) override
    {
        if (auto* c = static_cast<ContainerWidget*>(m_w.data()))
            c->onKey = std::move(handler);
    }
    void clearPicture() override
    {
        if (m_w)
            setWidgetPicture(m_w, QImage());
    }
    void paintPartBack(int part) override
    {
        if (m_w)
            drawPartBack(m_w, part);
    }

private:
    QPointer<QWidget> m_host;
};

class QtText : public WidgetViewer<TextViewer> {
public:
    QtText(QWidget* parent, const QString& name) : WidgetViewer(new QTextEdit(parent), name)
    {
        edit()->setAcceptRichText(false);
    }
    void setText(const QString& text) override
    {
        if (edit())
            edit()->setPlainText(text);
    }
    QString text() const override { return m_w ? static_cast<QTextEdit*>(m_w.data())->toPlainText() : QString(); }
    void select(int start, int length) override
    {
        if (!edit())
            return;
        QTextCursor c(edit()->document());
        const int end = edit()->document()->characterCount() - 1;
        c.setPosition(std::clamp(start, 0, end));
        c.setPosition(std::clamp(start + length, 0, end), QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }

private:
    QTextEdit* edit() const { return static_cast<QTextEdit*>(m_w.data()); }
};

class QtCanvas : public WidgetViewer<CanvasViewer> {
public:
    QtCanvas(QWidget* parent, const QString& name) : WidgetViewer(new ucCanvas(parent), name) {}
    ucCanvasModel* canvas() override { return m_w ? static_cast<ucCanvas*>(m_w.data())->model() : nullptr; }
};

QPdfView* makePdfView(QWidget* parent)
{
    auto* view = new QPdfView(parent);
    view->setDocument(new QPdfDocument(view));
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    return view;
}

class QtPdf : public WidgetViewer<PdfViewer> {
public:
    QtPdf(QWidget* parent, const QString& name) : WidgetViewer(makePdfView(parent), name)
    {
        m_doc = static_cast<QPdfView*>(m_w.data())->document();
    }
    bool loadFile(const QString& path) override
    {
        if (!m_w)
            return false;
        m_doc->close();
        return path.isEmpty() || m_doc->load(path) == QPdfDocument::Error::None;
    }
    int pageCount() const override { return m_w ? m_doc->pageCount() : 0; }

private:
    QPdfDocument* m_doc = nullptr;  // a child of the view
};

class QtMedia : public WidgetViewer<MediaViewer> {
public:
    QtMedia(QWidget* parent, const QString& name, ViewerKind kind, ViewerReport report)
        : WidgetViewer(new QVideoWidget(parent), name, kind), m_report(std::move(report))
    {
        m_player = new QMediaPlayer(m_w);
        m_audio = new QAudioOutput(m_w);
        m_player->setAudioOutput(m_audio);
        m_player->setVideoOutput(static_cast<QVideoWidget*>(m_w.data()));
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_w,
                         [this](QMediaPlayer::Error e, const QString& why) {
                             if (e != QMediaPlayer::NoError)
                                 tell(why);
                         });
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_w, [this](QMediaPlayer::MediaStatus s) {
            if (s == QMediaPlayer::InvalidMedia)
                tell(QString());
        });
    }
    bool play(const QString& path) override
    {
        if (!m_w || !QFileInfo(path).isFile())
            return false;
        m_told = false;
        m_file = QFileInfo(path).fileName();
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_player->play();
        return true;
    }
    void close() override
    {
        if (!m_w)
            return;
        m_player->stop();
        m_player->setSource(QUrl());
    }
    bool isPlaying() const override { return m_w && m_player->playbackState() == QMediaPlayer::PlayingState; }

private:
    // One report per medium: the back end often says the same twice.
    void tell(const QString& why)
    {
        if (m_told || !m_report)
            return;
        m_told = true;
        m_report(QStringLiteral("媒体文件 ") + m_file + QStringLiteral(" 不能播放") +
                 (why.isEmpty() ? QStringLiteral("。") : QStringLiteral(": ") + why));
    }

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    ViewerReport m_report;
    QString m_file;
    bool m_told = false;
};

class QtOffice : public WidgetViewer<OfficeViewer> {
public:
    QtOffice(QWidget* parent, const QString& name, ViewerReport report)
        : WidgetViewer(makePdfView(parent), name), m_report(std::move(report))
    {
        m_doc = static_cast<QPdfView*>(m_w.data())->document();
        m_converter = new OfficeConverter(m_w);
        QObject::connect(m_converter, &OfficeConverter::converted, m_w, [this](const QString& pdf) {
            m_doc->close();
            if (m_doc->load(pdf) != QPdfDocument::Error::None && m_report)
                m_report(QStringLiteral("Office 文档 ") + m_file + QStringLiteral(" 不能显示。"));
        });
        QObject::connect(m_converter, &OfficeConverter::failed, m_w, [this](const QString& why) {
            if (m_report)
                m_report(QStringLiteral("Office 文档 ") + m_file + QStringLiteral(" 不能显示: ") + why);
        });
    }
    bool open(const QString& path, bool) override
    {
        if (!m_w)
            return false;
        m_doc->close();
        m_file = QFileInfo(path).fileName();
        return m_converter->convert(path);
    }
    void close() override
    {
        if (!m_w)
            return;
        m_converter->cancel();
        m_doc->close();
    }
    void activate() override
    {
        if (m_w && m_w->isVisible())
            m_w->setFocus();
    }
    void setMenuShow(bool) override {}

private:
    QPdfDocument* m_doc = nullptr;
    OfficeConverter* m_converter = nullptr;
    ViewerReport m_report;
    QString m_file;
};

}  // namespace

std::unique_ptr<ContainerViewer> QtViewerFactory::makeContainer(QObject* host, const QString& name)
{
    auto* w = qobject_cast<QWidget*>(host);
    if (!w)
        return nullptr;
    return std::make_unique<QtContainer>(w, name);
}

std::unique_ptr<ViewerControl> QtViewerFactory::makeViewer(ViewerKind kind, ContainerViewer& container,
                                                           const QString& name, const ViewerReport& report)
{
    auto* parent = qobject_cast<QWidget*>(container.object());
    if (!parent)
        return nullptr;
    switch (kind) {
        case ViewerKind::Container:
        case ViewerKind::Flash:
            return nullptr;  // no Flash player exists here
        case ViewerKind::RichText:
            return std::make_unique<QtText>(parent, name);
        case ViewerKind::Canvas:
            return std::make_unique<QtCanvas>(parent, name);
        case ViewerKind::Pdf:
            return std::make_unique<QtPdf>(parent, name);
        case ViewerKind::Media:
        case ViewerKind::RealMedia:
            return std::make_unique<QtMedia>(parent, name, kind, report);
        case ViewerKind::Web:
            return makeWebViewer(parent, name, webEngineUsable());
        case ViewerKind::Office:
            if (!OfficeConverter().available())
                return nullptr;
            return std::make_unique<QtOffice>(parent, name, report);
    }
    return nullptr;
}

QtViewerFactory* qtViewerFactory()
{
    static QtViewerFactory f;
    return &f;
}

bool webEngineUsable()
{
    if (!qEnvironmentVariableIsEmpty("COFFREL_NO_WEBENGINE"))
        return false;
    const QString p = QGuiApplication::platformName();
    return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

void prepareViewerPlatform()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace coffrel
