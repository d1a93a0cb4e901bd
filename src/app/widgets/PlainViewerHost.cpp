/*
 * Supplies the main window's viewer host and workspace through replaceable factories, falling back
 * to plain built-in objects when no factory is set or it returns null. The fallback host creates
 * its controls hidden on the widget given to initCls; SetRect then decides where they lie, while
 * setCtlOff and visiable together decide which one shows. The controls are held in QPointers,
 * which turn null when Qt deletes them with their parent, so they are tested before use.
 */
#include "app/widgets/PlainViewerHost.h"

#include <QTextEdit>

#include "common/Fail.h"
#include "common/widgets/PlainText.h"
#include "drawing/widgets/ucCanvas.h"

namespace coffrel {

namespace {
MainViewerHostFactory& hostFactory()
{
    // Built on the first call, so a setter that runs during another file's static initialisation
    // still finds it ready.
    static MainViewerHostFactory f;
    return f;
}
MainWorkspaceFactory& workspaceFactory()
{
    static MainWorkspaceFactory f;
    return f;
}
}  // namespace

void setMainViewerHostFactory(MainViewerHostFactory factory)
{
    hostFactory() = std::move(factory);
}
void setMainWorkspaceFactory(MainWorkspaceFactory factory)
{
    workspaceFactory() = std::move(factory);
}
std::unique_ptr<MainViewerHost> makeMainViewerHost()
{
    if (hostFactory())
        if (auto h = hostFactory()())
            return h;
    return std::make_unique<PlainViewerHost>();
}
std::unique_ptr<MainWorkspace> makeMainWorkspace(FormTamsel私密保险库& window)
{
    if (workspaceFactory())
        if (auto w = workspaceFactory()(window))
            return w;
    return std::make_unique<MainWorkspace>();
}

PlainViewerHost::~PlainViewerHost()
{
    // The controls live on the host window; they go with the host.
    delete m_back.data();
    delete m_canvas.data();
}

bool PlainViewerHost::initCls(QWidget* host, const QString& layoutFile)
{
    // Refuses a second call while the first host widget lives; once that is destroyed m_host reads
    // null and the controls can be made again.
    if (!host || m_host)
        return false;
    m_host = host;
    m_layoutFile = layoutFile;
    m_back = new QWidget(host);
    m_back->setObjectName(QStringLiteral("Picture3"));
    m_back->setAutoFillBackground(true);
    m_text = new QTextEdit(m_back);
    m_text->setObjectName(QStringLiteral("rt1"));
    m_text->setFrameShape(QFrame::NoFrame);
    coffrel::guardRichText(m_text);
    m_canvas = new ucCanvas(host);
    m_canvas->setObjectName(QStringLiteral("picture1"));
    m_back->hide();
    m_canvas->hide();
    return true;
}

QWidget* PlainViewerHost::getControl(const QString& name) const
{
    // Lower-cased, so the object name "Picture3" and "picture3" find the same control.
    const QString n = name.toLower();
    if (n == QLatin1String("rt1"))
        return m_text;
    if (n == QLatin1String("picture1"))
        return m_canvas;
    if (n == QLatin1String("picture3"))
        return m_back;
    return nullptr;
}

void PlainViewerHost::setCtlOff(QWidget* current)
{
    m_current = current;
    // The test for null matters: without it a null `current` would equal an m_text that is already
    // gone.
    const bool text = current && current == m_text.data();
    if (m_back)
        m_back->setVisible(text && m_visible);
    if (m_canvas)
        m_canvas->setVisible(current && current == m_canvas.data() && m_visible);
}

void PlainViewerHost::visiable(bool show)
{
    m_visible = show;
    // Applies the remembered control again under the new flag; as m_visible starts false,
    // setCtlOff alone shows nothing before visiable(true).
    setCtlOff(m_current);
}

void PlainViewerHost::SetRect(int left, int top, int width, int height)
{
    m_rect = QRect(left, top, std::max(0, width), std::max(0, height));
    place();
}

void PlainViewerHost::place()
{
    if (m_back) {
        m_back->setGeometry(m_rect);
        // m_text is a child of m_back, so its position counts from that box's corner, not from the
        // host's.
        if (m_text)
            m_text->setGeometry(QRect(QPoint(0, 0), m_rect.size()));
    }
    if (m_canvas)
        m_canvas->setGeometry(m_rect);
}

void PlainViewerHost::showfile(const QString& pathOrAddress, const QString& kind, const QString&)
{
    if (showMsg)
        showMsg(m_host ? m_host->window() : nullptr,
                coffrel::logFailure(pathOrAddress, QStringLiteral("不能显示这一类内容（") +
                                                       (kind.isEmpty() ? pathOrAddress : kind) + QStringLiteral("）")),
                1);
}

}  // namespace coffrel
