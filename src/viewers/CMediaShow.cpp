// The viewer host's construction, its controls, switching between them, sizing and teardown.
#include "viewers/CMediaShow.h"

#include <QFile>

#include "common/ClsGSType.h"
#include "common/LogFile.h"
#include "common/clsFilePath.h"
#include "drawing/LayoutFile.h"
#include "drawing/ucCanvasModel.h"
#include "ui/MsgBoxes.h"
#include "ui/SkinLibrary.h"
#include "viewers/CanvasPictureStage.h"
#include "viewers/GifPlayer.h"

using namespace coffrel;

namespace {
// What the system adds to the container's width for hosts numbered below 10 (a scroll-bar arrow, less 4).
constexpr int kScrollArrowWidth = 17;

const char* const kMissingPdf = "AcroPDF-OCX 没找到! 需要安装 acrobat PDF浏览器才能浏览PDF类型文档!";
const char* const kMissingWmp = "WMP-OCX 没找到! 需要安装 Microsoft Media Player 控件, 浏览器才能浏览wmp类型文档!";
const char* const kMissingWeb =
    "WebBrowser-OCX 没找到! 需要安装 Microsoft Internet Explorer 控件, 浏览器才能浏览htm类型文档!";
const char* const kMissingRm = "rmBrowserx-OCX 没找到! 需要安装 realPlayer 控件, 浏览器才能浏览rm类型文档!";
// The office viewer stands on LibreOffice here: the text says what to install.
const char* const kMissingDoc =
    "Office 文档转换程序 soffice 没找到! 需要安装 LibreOffice, 才能在窗口内浏览 Office 类型文档!";
}  // namespace

CMediaShow::CMediaShow(ViewerFactory* factory, std::unique_ptr<PictureStage> stage, std::unique_ptr<GifPlayer> gif,
                       QObject* parent)
    : QObject(parent), m_factory(factory), m_stage(std::move(stage)), m_gif(std::move(gif))
{
    if (!m_stage)
        m_stage = std::make_unique<CanvasPictureStage>();
    if (!m_gif)
        m_gif = std::make_unique<MovieGifPlayer>();
    m_stage->setStretch(true);
    // The first host of a run is number 12 (start-up sets the counter to 11).
    m_instanceNo = qint16(++viewerHostCounter);
}

CMediaShow::~CMediaShow()
{
    teardown();
}

void CMediaShow::reportFailure(const QString& text)
{
    raiseShowMsg(text, 0);
}

void CMediaShow::raiseShowMsg(const QString& text, qint32 pid)
{
    emit showMsg(hWnd(), text, pid);
}

QString CMediaShow::controlName(const char* prefix) const
{
    return QString::fromLatin1(prefix) + QString::number(m_instanceNo);
}

void CMediaShow::reportMissing(const QString& text)
{
    if (m_instanceNo < 10)
        showMsgBox(nullptr, text, QStringLiteral("提示信息"));
    else
        raiseShowMsg(text, 0);
}

clsFilePath& CMediaShow::files()
{
    if (clsFilePath* fp = filePath())
        return *fp;
    if (!m_ownFiles)
        m_ownFiles = std::make_unique<clsFilePath>();
    return *m_ownFiles;
}

ViewersPresent CMediaShow::present() const
{
    ViewersPresent p;
    p.web = bool(m_web);
    p.media = bool(m_wmp);
    p.real = bool(m_rm);
    p.pdf = bool(m_pdf);
    p.office = bool(m_doc);
    return p;
}

void CMediaShow::initMediaUse(bool noRM, bool noWMP, bool noPDF, bool noDOC, bool noFlash, bool NoWeb)
{
    if (m_initDone)
        return;
    m_noRM = noRM;
    m_noWMP = noWMP;
    m_noPDF = noPDF;
    m_noDOC = noDOC;
    m_noFlash = noFlash;
    m_noWeb = NoWeb;
}

void CMediaShow::initCls(QObject* fm, const QString& picparamFile)
{
    if (m_initDone || !m_factory)
        return;
    m_initDone = true;
    m_host = fm;
    m_container = m_factory->makeContainer(fm, controlName("Picture3"));
    if (!m_container)
        return;
    m_container->setKeyHandler([this](int key, int shift) { emit keyDown(hWnd(), key, shift); });
    auto make = [&](ViewerKind k, const char* prefix) {
        return m_factory->makeViewer(k, *m_container, controlName(prefix),
                                     [this](const QString& text) { raiseShowMsg(text, 0); });
    };
    if (auto rt = make(ViewerKind::RichText, "rt111"))
        m_ownRt1.reset(dynamic_cast<TextViewer*>(rt.release()));
    m_rt1 = m_ownRt1.get();

    if (auto cv = make(ViewerKind::Canvas, "picturex122"))
        m_canvas.reset(dynamic_cast<CanvasViewer*>(cv.release()));
    if (m_canvas) {
        const QSize hs = m_container->hostSize();
        m_canvas->setGeometry(QRect(0, 0, int(hs.width() * 0.7), int(hs.height() * 0.8)));
    } else {
        writeLog(QStringLiteral("LoadCanvasControl error: ") + QStringLiteral("the canvas could not be made"));
        reportMissing(QStringLiteral("Picture1-OCX 没找到! "));
    }
    m_stage->setCanvas(canvasModel());
    connectEvents();
    initmImgSizer(picparamFile);
    makeOptionalViewers();
    verifyCtrl();
    m_container->setVisible(false);
}

void CMediaShow::makeOptionalViewers()
{
    auto make = [&](ViewerKind k, const char* prefix) {
        return m_factory->makeViewer(k, *m_container, controlName(prefix),
                                     [this](const QString& text) { raiseShowMsg(text, 0); });
    };
    auto take = [](auto& member, std::unique_ptr<ViewerControl> v) {
        using T = typename std::remove_reference_t<decltype(member)>::element_type;
        member.reset(dynamic_cast<T*>(v.release()));
    };
    if (!m_noPDF) {
        take(m_pdf, make(ViewerKind::Pdf, "pdf122"));
        if (!m_pdf)
            reportMissing(QString::fromUtf8(kMissingPdf));
    }
    // No Flash player exists on this system: a Flash file is answered when it is shown, not at every start.
    if (!m_noWMP) {
        take(m_wmp, make(ViewerKind::Media, "WMP122"));
        if (!m_wmp)
            reportMissing(QString::fromUtf8(kMissingWmp));
    }
    if (!m_noWeb) {
        take(m_web, make(ViewerKind::Web, "Web122"));
        if (!m_web)
            reportMissing(QString::fromUtf8(kMissingWeb));
    }
    if (!m_noRM) {
        take(m_rm, make(ViewerKind::RealMedia, "RealAudio122"));
        if (!m_rm)
            reportMissing(QString::fromUtf8(kMissingRm));
    }
    if (!m_noDOC) {
        take(m_doc, make(ViewerKind::Office, "FramerControl122"));
        if (m_doc) {
            m_doc->setMenuShow(m_menuShow);
            parkOffice();
        } else {
            reportMissing(QString::fromUtf8(kMissingDoc));
        }
    }
    if (m_web)
        m_web->navigate(QStringLiteral("about:blank"));
}

std::array<ViewerControl*, 8> CMediaShow::viewerList() const
{
    return {m_rt1, m_web.get(), m_doc.get(), nullptr, m_pdf.get(), m_wmp.get(), m_rm.get(), m_canvas.get()};
}

void CMediaShow::verifyCtrl()
{
    static const char* const names[8] = {"rt1",      "WebBrowser1", "FramerControl1", "ShockwaveFlash1",
                                         "AcroPDF1", "wmp1",        "rmBrowser1",     "Picture1"};
    const auto list = viewerList();
    for (int i = 0; i < 8; ++i)
        if (!list[size_t(i)])
            writeLog(QStringLiteral("verifyCtrl: ") + QString::fromLatin1(names[i]) + QStringLiteral(" is nothing"));
}

bool CMediaShow::initmImgSizer(const QString& paramFile)
{
    mparamFile = paramFile;
    if (!paramFile.isEmpty() && QFile::exists(paramFile) && canvasModel())
        return modCairo::loadLayoutFile(paramFile, m_stage->layoutBlock(), canvasModel());
    if (ucCanvasModel* cm = canvasModel())
        cm->resetToDefault();
    m_stage->resetMPMToZero();
    return false;
}

ucCanvasModel* CMediaShow::canvasModel() const
{
    return m_canvas ? m_canvas->canvas() : nullptr;
}

ViewerControl* CMediaShow::getControl(const QString& cname2) const
{
    const QString n = cname2.toLower();
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* c : names)
            if (n == QLatin1String(c))
                return true;
        return false;
    };
    if (is({"picture3", "container", "con"}))
        return m_container.get();
    if (is({"rt1", "txt"}))
        return m_rt1;
    if (is({"picture1", "pic", "jpg", "png"}))
        return m_canvas.get();
    if (is({"pdf1", "pdf"}))
        return m_pdf.get();
    if (is({"wmp1", "wmp"}))
        return m_wmp.get();
    if (is({"web1", "htm"}))
        return m_web.get();
    if (is({"rm1", "rm"}))
        return m_rm.get();
    if (is({"dso1", "doc"}))
        return m_doc.get();
    return nullptr;  // "flash1"/"swf" too: no Flash player exists
}

void CMediaShow::rtextbox(TextViewer* x)
{
    if (m_current == m_rt1)
        m_current = x;
    m_rt1 = x;
}

void CMediaShow::setPullMode(qint32 m)
{
    m_stage->setPullMode(m);
}

void CMediaShow::picStrechMode(bool x)
{
    m_stage->setStretch(x);
}

void CMediaShow::visiable(bool ff)
{
    if (m_container)
        m_container->setVisible(ff);
}

bool CMediaShow::ctlVisable(const QString& cname) const
{
    ViewerControl* c = getControl(cname);
    if (c && c == m_doc.get())
        return m_docShow;
    return c && c->isVisible();
}

void CMediaShow::clearBackPic()
{
    if (m_container)
        m_container->clearPicture();
}

// The office viewer is hidden when it is not the one shown.
void CMediaShow::parkOffice()
{
    if (m_doc) {
        m_doc->setVisible(false);
        m_doc->close();
    }
}

void CMediaShow::stopVoice()
{
    if (m_wmp)
        m_wmp->close();
    if (m_rm)
        m_rm->close();
}

void CMediaShow::stopPlayers()
{
    if (m_pdf)
        m_pdf->loadFile(QString());
    if (m_wmp)
        m_wmp->close();
    if (m_web)
        m_web->navigate(QStringLiteral("about:blank"));
    if (m_rm)
        m_rm->close();
}

void CMediaShow::setCtlOffAll()
{
    for (ViewerControl* v : viewerList())
        if (v)
            v->setVisible(false);
    m_stage->stopMovies();
    if (m_doc)
        m_doc->setVisible(false);
}

void CMediaShow::setCtlOff(ViewerControl* showobj)
{
    m_current = showobj;
    if (m_doc && showobj == m_doc.get() && m_docShow) {
        m_doc->setGeometry(QRect(0, 0, m_rect.width(), m_rect.height()));
        m_doc->setVisible(true);
        m_doc->raise();
        m_doc->activate();
    } else {
        parkOffice();
        m_docShow = false;
    }
    for (ViewerControl* v : viewerList())
        if (v && v != showobj && v != m_doc.get())
            v->setVisible(false);
    if (!showobj)
        return;  // everything hidden, nothing stopped
    if (!showobj->isVisible())
        showobj->setVisible(true);
    showobj->raise();
    stopPlayers();
    if (m_canvas && !m_canvas->isVisible()) {
        if (m_stage->moviesIsRunning())
            m_stage->stopMovies();
        m_gif->stopShow();
    }
}

void CMediaShow::SetRect(qint32 x, qint32 y, qint32 w, qint32 h)
{
    m_rect = QRect(x, y, std::max(0, w), std::max(0, h));
    resizeAll();
    if (ucCanvasModel* cm = canvasModel())
        m_stage->bindDecorations(cm->canvasWidth(), cm->canvasHeight());
}

void CMediaShow::resizeAll()
{
    if (!m_container)
        return;
    const int w = m_rect.width(), h = m_rect.height();
    m_container->setGeometry(QRect(m_rect.x(), m_rect.y(), m_instanceNo < 10 ? w + kScrollArrowWidth - 4 : w, h));
    m_container->paintPartBack(0);
    const QRect inner(0, 0, w, h);
    for (ViewerControl* v : viewerList())
        if (v && v != m_doc.get())
            v->setGeometry(inner);
    if (m_doc) {
        if (m_docShow) {
            m_doc->setVisible(true);
            m_doc->activate();
            m_doc->setGeometry(inner);
        } else {
            m_doc->setVisible(false);
        }
    }
}

void CMediaShow::resizeWMP1()
{
    if (m_wmp)
        m_wmp->setGeometry(QRect(0, 0, m_rect.width(), m_rect.height()));
}

SurfacePtr CMediaShow::myPictureSrf() const
{
    ucCanvasModel* cm = canvasModel();
    return cm ? cm->snapshot() : nullptr;
}

void CMediaShow::teardown()
{
    if (!m_stage)
        return;
    m_gif->stopShow();
    if (!mparamFile.isEmpty() && canvasModel())
        ModPubDB::saveLayoutFile(mparamFile, m_stage->layoutBlock(), canvasModel());
    m_stage->stopMovies();
    m_stage->setShowMode(999);
    m_stage->closeAll();
    m_stage->setCanvas(nullptr);
    if (m_pdf)
        m_pdf->loadFile(QString());
    if (m_wmp)
        m_wmp->close();
    if (m_rm)
        m_rm->close();
    if (m_doc)
        m_doc->close();
    m_current = nullptr;
    m_pdf.reset();
    m_wmp.reset();
    m_web.reset();
    m_rm.reset();
    m_doc.reset();
    m_gif.reset();
    m_canvas.reset();
    m_ownRt1.reset();
    m_rt1 = nullptr;
    m_container.reset();
    moveOn();
    for (const QString& f : std::as_const(m_handedOff))
        QFile::remove(f);
    m_handedOff.clear();
    m_stage.reset();
}
