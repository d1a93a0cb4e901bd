// The viewer host's construction, its controls, switching between them, sizing and teardown.
#include "viewers/CMediaShow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <optional>

#include "common/ClsGSType.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/WaitCursor.h"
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

// Both the stage and the GIF player may be passed in as null. The factory pointer is kept as it
// is, not owned, and a null one makes initCls return without building anything.
CMediaShow::CMediaShow(ViewerFactory* factory, std::unique_ptr<PictureStage> stage, std::unique_ptr<GifPlayer> gif,
                       QObject* parent)
    : QObject(parent), m_factory(factory), m_stage(std::move(stage)), m_gif(std::move(gif))
{
    // A stage passed in is kept and the canvas stage is the fallback. It has no canvas yet:
    // initCls binds one later.
    if (!m_stage)
        m_stage = std::make_unique<CanvasPictureStage>();
    // m_gif stays null when no GifPlayers is provided, so code using it tests it first.
    if (!m_gif)
        if (GifPlayers* players = provided<GifPlayers>())
            m_gif = players->make();
    m_stage->setStretch(true);
    // The first host of a run is number 12 (start-up sets the counter to 11).
    m_instanceNo = qint16(++viewerHostCounter);
}

CMediaShow::~CMediaShow()
{
    // teardown may already have run by now. It returns at once when m_stage is gone, so this
    // second call does nothing.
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
    // The host number is appended directly to the prefix, so host 12 turns "rt111" into "rt11112".
    // This keeps the control names of several hosts apart.
    return QString::fromLatin1(prefix) + QString::number(m_instanceNo);
}

void CMediaShow::reportMissing(const QString& text)
{
    // Hosts numbered below 10 tell the user in a message box. The others send the text out through
    // the showMsg signal and block nothing.
    if (m_instanceNo < 10)
        showMsgBox(nullptr, text, QStringLiteral("提示信息"));
    else
        raiseShowMsg(text, 0);
}

clsFilePath& CMediaShow::files()
{
    return *filePath();
}

ViewersPresent CMediaShow::present() const
{
    return m_offered;
}

void CMediaShow::initMediaUse(bool noRM, bool noWMP, bool noPDF, bool noDOC, bool noFlash, bool NoWeb)
{
    // The exclusions count only when set before initCls, which reads them while noting the
    // optional viewers. Later calls are ignored.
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
    // Without a factory m_initDone stays false, so a later call may still succeed. Once past this
    // test the setup runs a single time, and a container that could not be made is not tried
    // again.
    if (m_initDone || !m_factory)
        return;
    m_initDone = true;
    m_host = fm;
    m_container = m_factory->makeContainer(fm, controlName("Picture3"));
    if (!m_container)
        return;
    m_container->setKeyHandler([this](int key, int shift) { emit keyDown(hWnd(), key, shift); });
    // Messages from the viewers made here leave through showMsg, like the host's own messages. The
    // container must exist first, because each viewer is made inside it.
    auto make = [&](ViewerKind k, const char* prefix) {
        return m_factory->makeViewer(k, *m_container, controlName(prefix),
                                     [this](const QString& text) { raiseShowMsg(text, 0); });
    };
    if (auto rt = make(ViewerKind::RichText, "rt111"))
        m_ownRt1.reset(dynamic_cast<TextViewer*>(rt.release()));
    // m_rt1 is a plain pointer to the text viewer in use, which rtextbox may point elsewhere.
    // m_ownRt1 holds the ownership of the one made here.
    m_rt1 = m_ownRt1.get();

    if (auto cv = make(ViewerKind::Canvas, "picturex122"))
        m_canvas.reset(dynamic_cast<CanvasViewer*>(cv.release()));
    if (m_canvas) {
        // A starting size until SetRect is called: 70% of the host's width and 80% of its height,
        // cut to whole pixels. A host of 1001 x 501 gives 700 x 400.
        const QSize hs = m_container->hostSize();
        m_canvas->setGeometry(QRect(0, 0, int(hs.width() * 0.7), int(hs.height() * 0.8)));
    } else {
        writeLog(QStringLiteral("LoadCanvasControl error: ") + QStringLiteral("the canvas could not be made"));
        reportMissing(QStringLiteral("Picture1-OCX 没找到! "));
    }
    // The canvas has to be bound before initmImgSizer, which fills the stage's layout block and
    // the canvas together. With no canvas made, null is passed.
    m_stage->setCanvas(canvasModel());
    connectEvents();
    initmImgSizer(picparamFile);
    noteOptionalViewers();
    // Runs after noteOptionalViewers because it reads the offered flags set there.
    verifyCtrl();
    // The container starts hidden, and visiable(true) brings it up.
    m_container->setVisible(false);
}

void CMediaShow::noteOptionalViewers()
{
    // Only what the factory offers is noted here: an engine is made the first time content of its kind is
    // shown (ensureViewer), so start-up loads none of them. What is not there is told now, as each host starts.
    auto note = [&](bool excluded, ViewerKind k, bool& offered, const char* missing) {
        // An excluded kind is neither looked up nor reported as missing, and its offered flag is
        // left untouched.
        if (excluded)
            return;
        offered = m_factory->offers(k);
        if (!offered)
            reportMissing(QString::fromUtf8(missing));
    };
    note(m_noPDF, ViewerKind::Pdf, m_offered.pdf, kMissingPdf);
    // No Flash player exists on this system: a Flash file is answered when it is shown, not at every start.
    note(m_noWMP, ViewerKind::Media, m_offered.media, kMissingWmp);
    note(m_noWeb, ViewerKind::Web, m_offered.web, kMissingWeb);
    note(m_noRM, ViewerKind::RealMedia, m_offered.real, kMissingRm);
    note(m_noDOC, ViewerKind::Office, m_offered.office, kMissingDoc);
}

ViewerControl* CMediaShow::ensureViewer(ViewerKind k)
{
    // One body serves members of different viewer types: T is taken from the unique_ptr passed in,
    // and the cast below uses it. The result is null when the viewer cannot be had.
    auto make = [&](auto& member, bool& offered, const char* prefix, const char* missing) -> ViewerControl* {
        using T = typename std::remove_reference_t<decltype(member)>::element_type;
        // An existing viewer is returned as it is. If the kind is not offered or there is no
        // container, member is still empty and the caller gets null.
        if (member || !offered || !m_container)
            return member.get();
        std::unique_ptr<ViewerControl> v;
        {
            // The first viewer of these kinds loads the engines module (about half a second): the hourglass and
            // a status text meanwhile, painted before the load holds the thread.
            raiseShowMsg(QStringLiteral("正在载入查看器……"), 0);
            coffrel::WaitCursor hourglass;
            // Delivers just the posted repaint requests. Running the whole event loop here could
            // let user input re-enter the host before the viewer is stored.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            v = m_factory->makeViewer(k, *m_container, controlName(prefix),
                                      [this](const QString& text) { raiseShowMsg(text, 0); });
            raiseShowMsg(QString(), 0);
        }
        // member takes the object over only if it has the expected type, and then v must let go,
        // or both would delete it. If the cast fails, v still owns the object and destroys it on
        // return.
        member.reset(dynamic_cast<T*>(v.get()));
        if (member)
            v.release();
        if (!member) {
            // Offered but not made (its engine would not load): absent from now on, told once.
            offered = false;
            reportMissing(QString::fromUtf8(missing));
            return nullptr;
        }
        // resizeAll reached only the viewers existing at that time, so a late one takes the
        // current size here. It stays hidden until setCtlOff shows it.
        member->setVisible(false);
        member->setGeometry(QRect(0, 0, m_rect.width(), m_rect.height()));
        return member.get();
    };
    switch (k) {
        case ViewerKind::Pdf:
            return make(m_pdf, m_offered.pdf, "pdf122", kMissingPdf);
        case ViewerKind::Media:
            return make(m_wmp, m_offered.media, "WMP122", kMissingWmp);
        case ViewerKind::RealMedia:
            return make(m_rm, m_offered.real, "RealAudio122", kMissingRm);
        case ViewerKind::Web: {
            // Noted before make runs, so that the blank page is loaded just once, on creation. A
            // later call leaves the page being shown alone.
            const bool fresh = !m_web;
            ViewerControl* v = make(m_web, m_offered.web, "Web122", kMissingWeb);
            if (fresh && m_web)
                m_web->navigate(QStringLiteral("about:blank"));
            return v;
        }
        case ViewerKind::Office: {
            // A new office viewer takes over the menu setting chosen before it existed, and starts
            // parked. One already made is not parked again, which would close its document.
            const bool fresh = !m_doc;
            ViewerControl* v = make(m_doc, m_offered.office, "FramerControl122", kMissingDoc);
            if (fresh && m_doc) {
                m_doc->setMenuShow(m_menuShow);
                parkOffice();
            }
            return v;
        }
        // The container, text viewer and canvas are made in initCls, not on demand, so they are
        // returned as they stand. Flash gives null.
        default:
            return madeControl(k);
    }
}

std::array<ViewerControl*, 8> CMediaShow::viewerList() const
{
    // The positions must match the two arrays in verifyCtrl. The fourth place is Flash and stays
    // null, and others are null until made, so callers test each entry.
    return {m_rt1, m_web.get(), m_doc.get(), nullptr, m_pdf.get(), m_wmp.get(), m_rm.get(), m_canvas.get()};
}

void CMediaShow::verifyCtrl()
{
    static const char* const names[8] = {"rt1",      "WebBrowser1", "FramerControl1", "ShockwaveFlash1",
                                         "AcroPDF1", "wmp1",        "rmBrowser1",     "Picture1"};
    // The optional viewers not made yet but offered are made when first shown: only what is missing is told.
    const bool offered[8] = {false, m_offered.web, m_offered.office, false, m_offered.pdf, m_offered.media,
                             m_offered.real, false};
    // A name is logged when its viewer is neither made nor offered. The Flash entry is null and
    // marked not offered, so it is logged on each run.
    const auto list = viewerList();
    for (int i = 0; i < 8; ++i)
        if (!list[size_t(i)] && !offered[i])
            writeLog(QStringLiteral("verifyCtrl: ") + QString::fromLatin1(names[i]) + QStringLiteral(" is nothing"));
}

bool CMediaShow::initmImgSizer(const QString& paramFile)
{
    // The path is kept even when the file does not exist yet, because teardown writes the layout
    // to it.
    mparamFile = paramFile;
    if (!paramFile.isEmpty() && QFile::exists(paramFile) && canvasModel())
        return modCairo::loadLayoutFile(paramFile, m_stage->layoutBlock(), canvasModel());
    // Without a readable starting point (no path, no file or no canvas) the canvas and the stage
    // go back to their defaults, and false tells the caller that no layout was loaded.
    if (ucCanvasModel* cm = canvasModel())
        cm->resetToDefault();
    m_stage->resetMPMToZero();
    return false;
}

ucCanvasModel* CMediaShow::canvasModel() const
{
    return m_canvas ? m_canvas->canvas() : nullptr;
}

namespace {
// The names a control goes by (any letter case). "flash1"/"swf" name none: no Flash player exists.
std::optional<ViewerKind> controlKind(const QString& cname)
{
    static const struct {
        const char* name;
        ViewerKind kind;
    } names[] = {{"picture3", ViewerKind::Container},
                 {"container", ViewerKind::Container},
                 {"con", ViewerKind::Container},
                 {"rt1", ViewerKind::RichText},
                 {"txt", ViewerKind::RichText},
                 {"picture1", ViewerKind::Canvas},
                 {"pic", ViewerKind::Canvas},
                 {"jpg", ViewerKind::Canvas},
                 {"png", ViewerKind::Canvas},
                 {"pdf1", ViewerKind::Pdf},
                 {"pdf", ViewerKind::Pdf},
                 {"wmp1", ViewerKind::Media},
                 {"wmp", ViewerKind::Media},
                 {"web1", ViewerKind::Web},
                 {"htm", ViewerKind::Web},
                 {"rm1", ViewerKind::RealMedia},
                 {"rm", ViewerKind::RealMedia},
                 {"dso1", ViewerKind::Office},
                 {"doc", ViewerKind::Office}};
    // The table is in lower case, so the name is lowered first: "PDF" becomes "pdf" and finds the
    // Pdf kind. An unlisted name such as "swf" gives no kind.
    const QString n = cname.toLower();
    for (const auto& c : names)
        if (n == QLatin1String(c.name))
            return c.kind;
    return std::nullopt;
}
}  // namespace

ViewerControl* CMediaShow::madeControl(ViewerKind k) const
{
    // A plain lookup that creates nothing: an optional viewer not shown so far comes back as null.
    // ensureViewer is the one that makes it.
    switch (k) {
        case ViewerKind::Container:
            return m_container.get();
        case ViewerKind::RichText:
            return m_rt1;
        case ViewerKind::Canvas:
            return m_canvas.get();
        case ViewerKind::Pdf:
            return m_pdf.get();
        case ViewerKind::Media:
            return m_wmp.get();
        case ViewerKind::Web:
            return m_web.get();
        case ViewerKind::RealMedia:
            return m_rm.get();
        case ViewerKind::Office:
            return m_doc.get();
        case ViewerKind::Flash:
            return nullptr;
    }
    return nullptr;
}

ViewerControl* CMediaShow::getControl(const QString& cname2) const
{
    // Asking for a control this way does not load its engine, which suits tests such as
    // ctlVisable. An unknown name gives null, as does a viewer not made yet.
    const std::optional<ViewerKind> k = controlKind(cname2);
    return k ? madeControl(*k) : nullptr;
}

ViewerControl* CMediaShow::openControl(const QString& cname2)
{
    // Unlike getControl, this may create the viewer and so hold the thread while its engine loads.
    const std::optional<ViewerKind> k = controlKind(cname2);
    return k ? ensureViewer(*k) : nullptr;
}

void CMediaShow::rtextbox(TextViewer* x)
{
    // If the text viewer is the one being shown, the replacement becomes current as well. The
    // host's own viewer stays alive in m_ownRt1, and x is not owned.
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
    // For the office viewer the m_docShow flag is the answer, not the control's own visibility.
    // The null test comes first, since an unmade viewer would otherwise equal an empty m_doc.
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
    // The document is closed but the viewer object is kept, so showing the next one needs no new
    // engine load.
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
    // Empties the viewers without destroying them. The canvas's movies and the GIF player are not
    // touched here; setCtlOff deals with those.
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
    // Hides without choosing a successor: m_current and m_docShow keep their values.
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
    // m_docShow must be true before the office viewer is passed in. Otherwise the branch below
    // closes its document and clears the flag.
    if (m_doc && showobj == m_doc.get() && m_docShow) {
        m_doc->setGeometry(QRect(0, 0, m_rect.width(), m_rect.height()));
        m_doc->setVisible(true);
        m_doc->raise();
        m_doc->activate();
    } else {
        parkOffice();
        m_docShow = false;
    }
    // The office viewer is skipped because the branch above has already shown or parked it.
    for (ViewerControl* v : viewerList())
        if (v && v != showobj && v != m_doc.get())
            v->setVisible(false);
    if (!showobj)
        return;  // everything hidden, nothing stopped
    if (!showobj->isVisible())
        showobj->setVisible(true);
    showobj->raise();
    // This also empties the viewer just brought up, so new content for the PDF, media or web
    // viewer has to be loaded after setCtlOff, not before.
    stopPlayers();
    // With the canvas hidden nothing drawn on it can be seen, so its movies and the GIF are
    // stopped. While it is visible they run on.
    if (m_canvas && !m_canvas->isVisible()) {
        if (m_stage->moviesIsRunning())
            m_stage->stopMovies();
        if (m_gif)
            m_gif->stopShow();
    }
}

void CMediaShow::SetRect(qint32 x, qint32 y, qint32 w, qint32 h)
{
    // Negative sizes become 0. The decorations are bound after resizeAll, so that they get the
    // canvas size left by the new layout.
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
    // The container sits at the rectangle's position while the viewers inside start at 0,0. For a
    // width of 800, host 12 gets 800 and host 5 gets 800 + 17 - 4 = 813.
    m_container->setGeometry(QRect(m_rect.x(), m_rect.y(), m_instanceNo < 10 ? w + kScrollArrowWidth - 4 : w, h));
    m_container->paintPartBack(0);
    const QRect inner(0, 0, w, h);
    for (ViewerControl* v : viewerList())
        if (v && v != m_doc.get())
            v->setGeometry(inner);
    // The office viewer is left out of the loop above because its visibility follows m_docShow,
    // which is applied again on each resize.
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
    // Gives null when no canvas was made, so callers must test the result.
    ucCanvasModel* cm = canvasModel();
    return cm ? cm->snapshot() : nullptr;
}

void CMediaShow::teardown()
{
    // m_stage doubles as the mark that teardown has run: it is released last, and a second call
    // stops here.
    if (!m_stage)
        return;
    if (m_gif)
        m_gif->stopShow();
    // The layout is saved first, while the stage and canvas still hold their state. The steps
    // below close the stage and take the canvas from it.
    if (!mparamFile.isEmpty() && canvasModel())
        ModPubDB::saveLayoutFile(mparamFile, m_stage->layoutBlock(), canvasModel());
    m_stage->stopMovies();
    m_stage->setShowMode(999);
    m_stage->closeAll();
    // The stage must let go of the canvas before m_canvas is destroyed further down, or it would
    // keep a dangling pointer.
    m_stage->setCanvas(nullptr);
    if (m_pdf)
        m_pdf->loadFile(QString());
    if (m_wmp)
        m_wmp->close();
    if (m_rm)
        m_rm->close();
    if (m_doc)
        m_doc->close();
    // m_current points to a viewer without owning it, so it is cleared before the viewers go. The
    // container follows after them, since they were made inside it.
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
    // The files are removed after the viewers are destroyed, so that none of them still has one
    // open.
    for (const QString& f : std::as_const(m_handedOff))
        QFile::remove(f);
    m_handedOff.clear();
    m_stage.reset();
}
