#include "gl3d/OpenGLWindow.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Fail.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "common/Dialogs.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "gl3d/SceneMath.h"
#include "library/ctreebook.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/PictureMenuTargets.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "viewers/ViewerWindows.h"

using coffrel::pictures::MenuFrameLayer;

namespace coffrel::gl3d {

namespace {
// The window's view-settings record (its background and filter).
constexpr qint32 windowRecord = 23;
double rnd()
{
    return coffrel::appRandom().next();
}
const Rnd appRnd = [] { return rnd(); };

// The window's picture item as the shared picture commands see it: its two frame layers, its alpha, fade,
// second picture, colour operation and centre point; decorations go to the window's own layer.
class PictureTarget : public coffrel::pictures::MenuPicture {
public:
    PictureTarget(OpenGLWindow& w, CpicSrfOpengl& p)
        : m_w(w), m_p(p), m_border(coffrel::pictures::frameTarget(&p.frame())),
          m_back(coffrel::pictures::frameTarget(&p.frameBack()))
    {
    }
    MenuFrameLayer* border() override { return m_border.get(); }
    MenuFrameLayer* borderBack() override { return m_back.get(); }
    bool fixSize() const override { return m_p.fixSize(); }
    void setFixSize(bool v) override { m_p.setFixSize(v); }
    double pictureAlpha() const override { return m_p.pictureAlpha(); }
    void setPictureAlpha(double a) override { m_p.setPictureAlpha(a); }
    double borderBackAlpha() const override { return m_p.frameBack().Alpha(); }
    void setBorderBackAlpha(double a) override { m_p.frameBack().setAlpha(a); }
    double picBorderHideOut() const override { return m_p.picBorderHideOut(); }
    void setPicBorderHideOut(double v) override { m_p.setPicBorderHideOut(float(v)); }
    qint32 combinedPicOP() const override { return m_p.combinedPicOP(); }
    void setCombinedPicOP(qint32 op) override { m_p.setCombinedPicOP(op); }
    QVariant combinedBackPic() const override { return m_p.combinedBackPic(); }
    void setCombinedBackPic(const QVariant& v) override { m_p.setCombinedBackPic(v.toString()); }
    double cpRadius() const override { return m_p.cpRadius(); }
    void setCpRadius(double r) override { m_p.setCpRadius(r); }
    qint32 cpColor() const override { return m_p.cpColor(); }
    void setCpColor(qint32 c) override { m_p.setCpColor(c); }
    double cpAlpha() const override { return m_p.cpAlpha(); }
    void setCpAlpha(double a) override { m_p.setCpAlpha(a); }
    void resetCPparam() override { m_p.resetCPparam(); }
    void refresh(bool showCP) override { m_w.renderPicture(showCP); }
    bool addDecoration(const QString& src, const QString& gs) override
    {
        m_w.decoratorPic(src, gs);
        return true;
    }
    void removeDecorations() override { m_w.decoratorPic(QString(), QString()); }
    void drawDecorations() override { m_w.redrawDecorations(false); }

private:
    OpenGLWindow& m_w;
    CpicSrfOpengl& m_p;
    std::unique_ptr<MenuFrameLayer> m_border, m_back;
};
}  // namespace

OpenGLWindow::OpenGLWindow(ucCanvasModel& canvas, QObject* parent) : QObject(parent), m_canvas(canvas)
{
    m_gl = std::make_unique<CTexture>();
    m_gl->getNextPicSrf = [this](int m, SurfacePtr& s) { return nextPictureForMovie(m, s); };
    m_decorations = std::make_unique<cDecoratorPic>();
    connect(m_decorations.get(), &cDecoratorPic::needRefresh, this, [this] { redrawDecorations(false); });
    connect(m_decorations.get(), &cDecoratorPic::showMsg, this, [this](const QString& m) { showTip(m); });
    m_processor = std::make_unique<coffrel::pictures::CpubMenuProcess>();
    m_processor->showMsg = [this](const QString& m) { showTip(m); };
    m_processor->wandUpdate = [this](int what) {
        if (what == 1 || what == 2)
            renderPicture(false);
        else if (what == 3)
            m_canvas.redraw(false);
    };
    // Picks no command wanted: a picture of the list is shown.
    m_processor->showFileID = [this](const QString& f) { return showListEntry(f); };
    m_processor->IDseleced = [this](qint32 id) { showListEntry(QString::number(id)); };
}

OpenGLWindow::~OpenGLWindow()
{
    unload();
}

namespace {
// The folder of the layout files, in the program folder.
QString layoutDir()
{
    return appFolder + QStringLiteral("布局配置目录/");
}
}  // namespace

bool OpenGLWindow::load()
{
    const QString op = QStringLiteral("立体图片方式窗口--Form_Load");
    m_showDecorations = true;
    m_canvas.prepare();
    if (!m_gl->InitGL(&m_canvas))
        return fail(op, m_gl->lastError());
    m_gl->fSpinX = 20;
    m_gl->fSpinY = 10;
    m_gl->resizeViewport(0, 0);
    m_tips.bind(&m_canvas);
    m_decorations->init(m_canvas.controlPoints(), m_canvas.canvasWidth(), m_canvas.canvasHeight(), QString(),
                        m_canvas.decorationContext());
    m_decorations->resetMPMToZero();
    m_pic = std::make_unique<CpicSrfOpengl>();
    m_pic->setCanvas(&m_canvas);
    m_pic->resetMPMToZero();
    m_pic->positionJusted = [this](int, double x, double y) {
        m_centerX = int(std::nearbyint(x));
        m_centerY = int(std::nearbyint(y));
        m_gl->PositionTo(float(m_centerX), float(m_centerY), -3.0f);
        m_gl->centerTo(float(m_centerX), float(m_centerY));
    };
    listPictures();
    // The layout the window was closed with comes back, added to the default picture item; without one the
    // item is fed from the list.
    QDir().mkpath(layoutDir());
    const QString setting = systemSettings().layoutFile(LayoutFile::openGL);
    m_layoutFile = setting.isEmpty() ? QString()
                                     : coffrel::filePath()->justToAppPath(setting, QStringLiteral("布局配置目录\\"));
    const bool fromLayout = !m_layoutFile.isEmpty() && QFileInfo::exists(m_layoutFile) && loadLayoutFile(m_layoutFile, false);
    if (!fromLayout && !m_list.isEmpty()) {
        QString format;
        const PictureSource src = sourceAt(1, format);
        m_pic->init(&m_canvas, src, format);
    }
    m_centerX = int(std::nearbyint(m_pic->ctlpointX(4)));
    m_centerY = int(std::nearbyint(m_pic->ctlpointY(4)));
    m_gl->setBakSrc(m_pic->frameBack().PicFile());
    m_tips.start();
    m_loaded = true;
    return true;
}

void OpenGLWindow::listPictures()
{
    m_list.clear();
    if (m_book) {
        bool ok = false;
        const qint32 category = m_srcPicPath.toInt(&ok);
        if (!ok || category <= 0)
            return;
        QList<qint32> ids;
        m_book->getAllNRSubID2(category, ids, QStringLiteral("2"));
        for (qint32 id : ids)
            m_list << QString::number(id);
    } else if (!m_srcPicPath.isEmpty()) {
        QStringList files{QString()};
        coffrel::filePath()->AllFilesByGS(m_srcPicPath, files, 2, true);
        files.removeFirst();  // the list is 1-based
        m_list = files;
    }
}

PictureSource OpenGLWindow::sourceAt(int index, QString& format) const
{
    format.clear();
    if (index < 1 || index > m_list.size())
        return {};
    const QString& entry = m_list[index - 1];
    if (m_book) {
        const qint32 id = entry.toInt();
        QByteArray bytes;
        if (m_book->getNR(id, bytes) <= 0)
            return {};
        format = m_book->gsByid(id);
        return PictureSource(bytes);
    }
    if (entry.isEmpty())
        return {};
    format = entry.section(QLatin1Char('.'), -1).toLower();
    return PictureSource(entry);
}

void OpenGLWindow::applyBackground()
{
    modCairo::applyWindowBackground(m_canvas, windowRecord, true);
}

void OpenGLWindow::activate()
{
    if (m_activated || !m_loaded)
        return;
    m_activated = true;
    m_canvas.setVisible(true);
    int start = 1;
    if (!m_firstPicFile.isEmpty()) {
        for (int i = 0; i < m_list.size(); ++i)
            if (m_list[i].compare(m_firstPicFile, Qt::CaseInsensitive) == 0) {
                start = i + 1;
                break;
            }
    }
    m_picIndex = start;
    m_gl->resizeViewport(0, 0);
    applyBackground();
    showPage();
    if (m_list.isEmpty())
        renderPicture(true);
}

void OpenGLWindow::resized()
{
    if (!m_loaded)
        return;
    m_canvas.resizeLayers(false);
    m_tips.bind(&m_canvas);
    m_decorations->init(m_canvas.controlPoints(), m_canvas.canvasWidth(), m_canvas.canvasHeight(), QString(),
                        m_canvas.decorationContext());
    applyBackground();
    m_gl->resizeViewport(0, 0);
    if (m_pic && m_pic->initOK())
        m_pic->setCenter(std::min(m_pic->ctlpointX(4), double(m_canvas.canvasWidth())),
                         std::min(m_pic->ctlpointY(4), double(m_canvas.canvasHeight())));
    renderPicture(false);
}

void OpenGLWindow::unload()
{
    if (!m_gl)
        return;
    if (m_loaded) {
        // The composition is kept for the next opening, in the layout file last used or the default one.
        if (m_layoutFile.isEmpty() || !QFileInfo::exists(m_layoutFile))
            m_layoutFile = layoutDir() + QStringLiteral("Vesk立体模式1.cfg");
        systemSettings().layoutFile(LayoutFile::openGL) = m_layoutFile;
        if (!saveLayoutFile(m_layoutFile))
            emit showMsg(QStringLiteral("保存文件出错！"));
    }
    m_gl->stopMovies();
    // The window's picture is the renderer's current one (a travel may have replaced the name kept here).
    unsigned current = m_gl->currTextID();
    m_gl->deleteTexture(current);
    m_texId = 0;
    m_tips.stop();
    m_tips.clear();
    m_pic.reset();
    m_textBoxes.clear();
    if (m_decorations)
        m_decorations->removeAll();
    m_processor.reset();
    m_gl.reset();
    m_loaded = false;
}

void OpenGLWindow::goBookPage(int mode, int n)
{
    const int count = picCount();
    if (count == 0)
        return;
    switch (mode) {
    case 0:
        m_picIndex = 1;
        break;
    case 999:
        m_picIndex = count;
        break;
    // The walk stops at either end; it never wraps round.
    case 1:
        m_picIndex = std::min(m_picIndex + 1, count);
        break;
    case -1:
        m_picIndex = std::max(m_picIndex - 1, 1);
        break;
    case 2:
        m_picIndex = std::clamp(m_picIndex + n, 1, count);
        break;
    default:
        return;  // no page command: the page stays as it is
    }
    showPage();
}

void OpenGLWindow::showPage()
{
    if (m_list.isEmpty())
        return;
    if (m_picIndex < 1)
        m_picIndex = 1;
    if (m_picIndex > picCount())
        m_picIndex = picCount();
    m_shownPicFile = m_list[m_picIndex - 1];
    fillPage(m_picIndex);
}

void OpenGLWindow::fillPage(int index)
{
    if (index < 1)
        index = 1;
    if (m_pic && index <= picCount()) {
        QString format;
        const PictureSource src = sourceAt(index, format);
        if (!format.isEmpty())
            m_pic->init(&m_canvas, src, format);
    }
    renderPicture(false);
}

void OpenGLWindow::placeRenderer()
{
    m_gl->PositionTo(float(m_centerX), float(m_centerY), -3.0f);
    m_gl->centerTo(float(m_centerX), float(m_centerY));
}

void OpenGLWindow::renderPicture(bool full)
{
    // Nothing is drawn before the window shows (the layout read at load, the resize of the show): its first
    // picture is drawn once, by activate. Drawing a full-screen picture costs about 0.3 s.
    if (!m_gl || !m_gl->OpenGLOK() || !m_activated)
        return;
    placeRenderer();
    modCairo::clearContext(m_canvas.baseContext());
    if (m_pic && m_pic->initOK()) {
        m_pic->refresh();
        const SurfacePtr s = m_pic->mainSrf();
        if (s && m_gl->loadTextureSrf(s, m_texId, true)) {
            m_gl->Render(m_texId, true, false);
            m_gl->readPixelsToSrf(m_canvas.baseSurface());
        }
    }
    if (ContextPtr cc = m_canvas.baseContext()) {
        cc->rectangle(0, 0, 4, 4);
        cc->setSourceColor(0, 0.05);
        cc->setLineWidth(0.1);
        cc->stroke();
    }
    redrawLayers(full);
}

void OpenGLWindow::redrawLayers(bool full)
{
    m_gl->clearScreen();
    for (ContextPtr cc : {m_canvas.sceneContext(), m_canvas.textContext(), m_canvas.spareContext(),
                          m_canvas.decorationContext(), m_canvas.popupContext()})
        modCairo::clearContext(cc);
    const ContextPtr text = m_canvas.textContext();
    for (const auto& box : m_textBoxes)
        if (text && box->ok())
            box->draw(text, 0);
    if (m_showDecorations && m_decorations)
        m_decorations->draw(m_canvas.decorationContext(), 0, false, 0);
    m_canvas.redraw(full);
}

void OpenGLWindow::redrawTextBoxes()
{
    const ContextPtr text = m_canvas.textContext();
    modCairo::clearContext(text);
    for (const auto& box : m_textBoxes)
        if (text && box->ok())
            box->draw(text, 0);
    m_canvas.redraw(false);
}

void OpenGLWindow::decoratorPic(const QString& file, const QString& gs)
{
    if (file.trimmed().isEmpty()) {
        m_decorations->removeAllData();
    } else {
        const double W = m_canvas.canvasWidth(), H = m_canvas.canvasHeight();
        m_decorations->add(file, gs, W - 60, rnd() * (H - 100) + 50, 1, 0);
    }
    redrawDecorations(false);
}

void OpenGLWindow::redrawDecorations(bool full)
{
    const ContextPtr cc = m_canvas.decorationContext();
    modCairo::clearContext(cc);
    if (!full)
        modCairo::clearContext(m_canvas.sceneContext());
    if (m_showDecorations && cc)
        m_decorations->draw(cc, 0, false, 0);
    m_canvas.redraw(full);
}

void OpenGLWindow::pointSelected(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString owner = cp->kind().toLower();
    if (owner == QLatin1String("imagetext")) {
        for (size_t i = 0; i < m_textBoxes.size(); ++i)
            if (m_textBoxes[i]->myKey() == cp->key())
                m_currentTextBox = int(i);
    } else if (owner == QLatin1String("decorator")) {
        m_decorations->setCurrSelectedKey(cp->key());
    } else if (owner == QLatin1String("popup")) {
        m_tips.select(cp->key());
    }
}

void OpenGLWindow::pointDeleteRequested(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString owner = cp->kind().toLower();
    const QString key = cp->key();
    if (owner == QLatin1String("imagetext")) {
        if (!Dialogs::askYesNo(QStringLiteral("确实要删除此部件吗？")))
            return;
        for (size_t i = 0; i < m_textBoxes.size(); ++i) {
            if (m_textBoxes[i]->myKey() != key)
                continue;
            m_textBoxes.erase(m_textBoxes.begin() + std::ptrdiff_t(i));
            // The box now at the removed one's place (or the last) becomes current.
            if (m_currentTextBox >= int(m_textBoxes.size()))
                m_currentTextBox = int(m_textBoxes.size()) - 1;
            break;
        }
        redrawTextBoxes();
    } else if (owner == QLatin1String("decorator")) {
        if (!Dialogs::askYesNo(QStringLiteral("确实要删除此部件吗？")))
            return;
        m_decorations->remove(key);
        redrawDecorations(false);
    } else if (owner == QLatin1String("popup")) {
        m_tips.remove(key);
    }
}

bool OpenGLWindow::runPictureCommands(const QString& key)
{
    coffrel::pictures::CpubMenuProcess& p = *m_processor;
    const std::unique_ptr<coffrel::pictures::MenuCanvas> canvas = coffrel::pictures::canvasTarget(&m_canvas);
    std::unique_ptr<PictureTarget> picture = m_pic ? std::make_unique<PictureTarget>(*this, *m_pic) : nullptr;
    // Bound for this command only: a picker it opens reports its picks while the command runs.
    p.init(canvas.get(), picture.get());
    struct Unbind {
        coffrel::pictures::CpubMenuProcess& p;
        ~Unbind() { p.init(nullptr, nullptr); }
    } unbind{p};
    if (p.windowBackground(m_selectMode, key, windowRecord)) {
        applyBackground();
        renderPicture(true);
        return true;
    }
    if (p.frame(picture.get(), m_selectMode, key, windowRecord)) {
        if (m_pic)
            m_gl->setBakSrc(m_pic->frameBack().PicFile());
        renderPicture(false);
        return true;
    }
    const std::unique_ptr<coffrel::pictures::MenuTextBox> box = coffrel::pictures::textBoxTarget(currentTextBox());
    if (p.textBox(box.get(), key, windowRecord)) {
        redrawTextBoxes();
        return true;
    }
    const std::unique_ptr<coffrel::pictures::MenuDecorations> decorations =
        coffrel::pictures::decorationsTarget(m_decorations.get());
    if (p.decorationLayer(decorations.get(), m_selectMode, key, windowRecord, m_lastMouseX, m_lastMouseY)) {
        redrawDecorations(true);
        return true;
    }
    if (p.picture(picture.get(), m_selectMode, key)) {
        renderPicture(false);
        return true;
    }
    return false;
}

CImageTextBox* OpenGLWindow::currentTextBox() const
{
    if (m_currentTextBox < 0 || m_currentTextBox >= int(m_textBoxes.size()))
        return nullptr;
    return m_textBoxes[size_t(m_currentTextBox)].get();
}

void OpenGLWindow::addTextBox(const QString& text)
{
    if (text.isEmpty())
        return;
    // A copy of the current box (all its settings) when there is one, placed in the middle of the canvas.
    CImageTextBox* current = currentTextBox();
    std::unique_ptr<CImageTextBox> box =
        current ? current->clony() : std::make_unique<CImageTextBox>(qint32(m_textBoxes.size() + 1));
    box->setCc(m_canvas.textContext());
    box->setText(text);
    box->setCurrPosX(m_canvas.canvasWidth() / 2.0);
    box->setCurrPosY(m_canvas.canvasHeight() / 2.0);
    box->reSetSrf();
    box->setControlPoints(m_canvas.controlPoints());
    m_textBoxes.push_back(std::move(box));
    m_currentTextBox = int(m_textBoxes.size()) - 1;
    redrawLayers(true);
}

bool OpenGLWindow::nextPictureForMovie(int m, SurfacePtr& tsrf)
{
    const int count = picCount();
    if (count == 0 || !m_pic)
        return false;
    int index;
    if (m == 2) {
        index = int(roundEven(rnd() * (count - 1) + 1));
    } else {
        index = m_picIndex + 1;
        if (index < 1)
            index = count;
        if (index > count)
            index = 1;
        m_picIndex = index;
    }
    QString format;
    const PictureSource src = sourceAt(index, format);
    if (format.isEmpty())
        return false;
    if (!m_pic->init(&m_canvas, src, format))
        return false;
    m_pic->refresh();
    if (!m_pic->mainSrf())
        return false;
    tsrf = m_pic->mainSrf();
    m_shownPicFile = m_list[index - 1];
    return true;
}

void OpenGLWindow::startMovie(int code)
{
    m_gl->startMovies(code);
}

void OpenGLWindow::multiPictureRoll(bool fromMenu, int sub)
{
    const std::optional<QString> answer = Dialogs::inputBox(QStringLiteral("图片数："), QString(),
                                                            QString::number(m_gl->moviesPixCount()));
    if (answer && !answer->trimmed().isEmpty()) {
        bool ok = false;
        const int n = answer->trimmed().toInt(&ok);
        if (ok)
            m_gl->setMoviesPixCount(n);
        else if (fromMenu)
            return;
    }
    m_gl->setMoviesSubID(sub);
    startMovie(18);
}

bool OpenGLWindow::menuCommand(const QString& key)
{
    if (key.isEmpty() || !m_gl)
        return false;
    if (m_processor && runPictureCommands(key))
        return true;
    const int code = movieCodeOfKey(key);
    if (code == 5 || code == 18) {
        const int sub = movieSubId(key, 6, 5, appRnd);
        if (code == 18) {
            multiPictureRoll(true, sub);
            return true;
        }
        m_gl->setMoviesSubID(sub);
        startMovie(5);
        return true;
    }
    if (code == 6) {
        m_gl->setMoviesSubID(movieSubId(key, 16, 15, appRnd));
        startMovie(6);
        return true;
    }
    if (code > 0) {
        startMovie(code);
        return true;
    }
    if (key == QStringLiteral("停止XY轴滚动")) {
        m_gl->stopMovies();
        showPage();
        if (m_list.isEmpty())
            renderPicture(false);
    } else if (key == QStringLiteral("图片复位")) {
        m_gl->fSpinX = 0;
        m_gl->fSpinY = 0;
        renderPicture(false);
    } else if (key == QStringLiteral("顺序铺排")) {
        tilePictures(15, false);
    } else if (key == QStringLiteral("随机铺排")) {
        tilePictures(15, true);
    } else if (key == QStringLiteral("浏览缩略图")) {
        browseThumbnails();
    } else if (key == QStringLiteral("添加文字")) {
        CImageTextBox* current = currentTextBox();
        const std::optional<QString> answer = Dialogs::inputBox(QStringLiteral("请输入要显示的文字"),
                                                                QStringLiteral("输入"), current ? current->text() : QString());
        if (answer)
            addTextBox(*answer);
    } else if (key == QStringLiteral("所选文字盒至顶层") || key == QStringLiteral("所选文字盒至底层")) {
        if (!currentTextBox())
            return true;
        auto box = std::move(m_textBoxes[size_t(m_currentTextBox)]);
        m_textBoxes.erase(m_textBoxes.begin() + m_currentTextBox);
        const bool top = key == QStringLiteral("所选文字盒至顶层");
        m_textBoxes.insert(top ? m_textBoxes.end() : m_textBoxes.begin(), std::move(box));
        m_currentTextBox = top ? int(m_textBoxes.size()) - 1 : 0;
        redrawLayers(true);
    } else if (key == QStringLiteral("载入布局配置")) {
        chooseLayout(false);
    } else if (key == QStringLiteral("保存布局配置")) {
        chooseLayout(true);
    } else if (key == QStringLiteral("刷新窗口")) {
        redrawLayers(true);
    } else if (key == QStringLiteral("显示弹出信息")) {
        qint16& v = systemSettings().showPopupSrf;
        v = v != 0 ? 0 : 1;
    } else if (key == QStringLiteral("放大")) {
        zoomView(8);
    } else if (key == QStringLiteral("缩小")) {
        zoomView(-8);
    } else if (key == QStringLiteral("设置图片过滤参数")) {
        auto* dialog = coffrel::provided<coffrel::FilterColourDialog>();
        if (!dialog)
            return false;
        const ViewSettings& now = viewSettings[windowRecord];
        coffrel::PictureFilterValues values{now.filterThreshold, now.filterStartColor, now.filterEndColor,
                                            now.filterDirection};
        dialog->edit(windowRecord, QStringLiteral("设置背景滤色参数"), values,
                     [this](const coffrel::PictureFilterValues& v) {
                         ViewSettings& r = viewSettings[windowRecord];
                         r.filterThreshold = v.threshold;
                         r.filterStartColor = v.startColor;
                         r.filterEndColor = v.endColor;
                         r.filterDirection = v.direction;
                         applyBackground();
                         renderPicture(true);
                     });
    } else if (key == QStringLiteral("是否显示装饰图")) {
        m_showDecorations = !m_showDecorations;
        redrawLayers(true);
    } else if (key == QStringLiteral("保存当前图片")) {
        coffrel::saveCanvasAs(m_canvas, &m_tips);
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") ||
               key == QStringLiteral("svg文件")) {
        coffrel::exportCanvas(m_canvas, key.left(3), &m_tips);
    } else if (key == QStringLiteral("退出系统")) {
        m_gl->stopMovies();
        if (closeWindow)
            closeWindow();
    } else if (m_pic && (modCairo::applySceneCommand(m_pic.get(), key) ||
                         modCairo::applyColorOpCommand(m_pic.get(), key))) {
        renderPicture(false);
    } else {
        return false;
    }
    return true;
}

void OpenGLWindow::keyCommand(int keyCode, int shift)
{
    if (!m_gl)
        return;
    switch (keyCode) {
    case 81:  // Q
        if (shift & 7) {
            m_gl->stopMovies();
            showPage();
            if (closeWindow)
                closeWindow();
        } else if (m_gl->moviesIsRunning()) {
            m_gl->stopMovies();
            showPage();
            if (m_list.isEmpty())
                renderPicture(false);
        } else if (closeWindow) {
            closeWindow();
        }
        return;
    case 79:  // O
        tilePictures(15, false);
        return;
    case 90:  // Z
        multiPictureRoll(false, int(roundEven(rnd() * 5)));
        return;
    case 27:  // Esc
        m_gl->stopMovies();
        showPage();
        if (m_list.isEmpty())
            renderPicture(false);
        return;
    case 107:
        zoomView(8);
        return;
    case 109:
        zoomView(-8);
        return;
    case 36:
        goBookPage(0, 0);
        return;
    case 35:
        goBookPage(999, 0);
        return;
    case 40:
    case 39:
    case 32:
        goBookPage(1, 0);
        return;
    case 34:
        goBookPage(2, 5);
        return;
    case 33:
        goBookPage(2, -5);
        return;
    case 38:
    case 37:
        goBookPage(-1, 0);
        return;
    case 87:  // W
        if (scaleWindow)
            scaleWindow(10);
        return;
    case 69:  // E
        if (scaleWindow)
            scaleWindow(-10);
        return;
    case 67:  // C
        m_gl->fSpinX = 0;
        m_gl->fSpinY = 0;
        renderPicture(false);
        return;
    case 83:
        startMovie(1);
        return;
    case 68:
        startMovie(2);
        return;
    case 70:
        startMovie(3);
        return;
    case 82:
        m_gl->setMoviesSubID(int(roundEven(rnd() * 16)));
        startMovie(6);
        return;
    case 72:
        startMovie(7);
        return;
    case 73:
        startMovie(17);
        return;
    case 74:
        startMovie(9);
        return;
    case 71:
        startMovie(8);
        return;
    case 76:
        startMovie(15);
        return;
    case 75:
        startMovie(16);
        return;
    default:
        return;
    }
}

void OpenGLWindow::mouseDown(int button, int, double x, double y)
{
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (button == 1) {
        if (m_canvas.isDraggingPoint())
            return;
        m_dragLastX = m_dragX = int(std::nearbyint(x));
        m_dragLastY = m_dragY = int(std::nearbyint(y));
        m_dragging = true;
        return;
    }
    if (showMenuAt)
        showMenuAt(x, y);
}

void OpenGLWindow::mouseMove(int, int, double x, double y)
{
    m_dragX = int(std::nearbyint(x));
    m_dragY = int(std::nearbyint(y));
    if (m_dragging && m_gl) {
        m_gl->fSpinX -= float(m_dragX - m_dragLastX);
        m_gl->fSpinY -= float(m_dragY - m_dragLastY);
    }
    m_dragLastX = m_dragX;
    m_dragLastY = m_dragY;
}

void OpenGLWindow::mouseUp(int, int, double, double)
{
    if (m_dragging && m_gl && !m_gl->moviesIsRunning()) {
        // The current picture texture (a travel may have replaced the window's own since).
        m_gl->Render(m_gl->currTextID(), true, false);
        m_gl->readPixelsToSrf(m_canvas.baseSurface());
        redrawLayers(true);
    }
    m_dragging = false;
}

void OpenGLWindow::zoomView(int step)
{
    if (step < 0)
        m_gl->zoomRatio = float(m_gl->zoomRatio * 0.9);
    else if (step > 0)
        m_gl->zoomRatio = float(m_gl->zoomRatio * 1.1);
    renderPicture(false);
}

bool OpenGLWindow::showListEntry(const QString& entry)
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].compare(entry, Qt::CaseInsensitive) == 0) {
            m_gl->stopMovies();
            m_picIndex = i + 1;
            showPage();
            return true;
        }
    return false;
}

void OpenGLWindow::browseThumbnails()
{
    auto* picker = coffrel::provided<coffrel::ThumbnailPicker>();
    if (!picker) {
        emit showMsg(coffrel::logFailure(QStringLiteral("缩略图窗口"), QStringLiteral("无法打开")));
        return;
    }
    if (m_book) {
        picker->pickEntry(m_book, m_srcPicPath.toInt(), m_shownPicFile.toInt(),
                          [this](qint32 id) { return showListEntry(QString::number(id)); });
    } else {
        const QString file = picker->pickFile(QStringLiteral("浏览缩略图"), m_srcPicPath,
                                              [this](const QString& f) { return showListEntry(f); });
        if (!file.isEmpty())
            showListEntry(file);
    }
}

PictureSource OpenGLWindow::nextPictureSource(bool random)
{
    const int count = picCount();
    if (count == 0)
        return {};
    int index;
    if (random) {
        index = int(roundEven(rnd() * (count - 1) + 1));
    } else {
        index = m_tileIndex + 1;
        if (index > count)
            index = 1;
        m_tileIndex = index;
    }
    QString format;
    return sourceAt(index, format);
}

void OpenGLWindow::tilePictures(int count, bool random)
{
    if (!m_pic)
        return;
    std::unique_ptr<CpicSrfOpengl> copy = m_pic->clony();
    const double W = m_canvas.canvasWidth(), H = m_canvas.canvasHeight();
    ContextPtr cc = m_canvas.baseContext();
    if (!cc)
        return;
    modCairo::clearContext(cc);
    m_tileIndex = m_picIndex - 1;
    for (int i = 1; i <= count; ++i) {
        const PictureSource source = nextPictureSource(random);
        const PictureSource frame{qint32(randomWallPaperId())};
        const SurfacePtr tile = modCairo::borderedPictureSurface(copy.get(), source, frame, 300, 300);
        const double x = (W - 0.66 * 300) * rnd() + 300 / 3.0;
        const double y = (H - 0.66 * 300) * rnd() + 300 / 3.0;
        const double angle = rnd() * 3.14 / 2;
        if (!tile)
            continue;
        cc->save();
        cc->translate(x, y);
        cc->rotate(angle);
        cc->drawSurface(tile, -tile->width() / 2.0, -tile->height() / 2.0, 0, 0, 1, 1);
        cc->restore();
    }
    copy.reset();
    m_canvas.redraw(false);
}

bool OpenGLWindow::saveLayoutFile(const QString& path)
{
    using namespace coffrel::composition;
    CanvasLayoutSave parts;
    if (m_pic) {
        CpicSrfOpengl* p = m_pic.get();
        parts.items.push_back([p](QIODevice& dev) { return p->SaveFile(dev); });
    }
    for (const auto& b : m_textBoxes)
        parts.boxes.push_back(b.get());
    parts.record = m_record;
    parts.view = viewSettings[windowRecord];
    parts.canvas = &m_canvas;
    return saveCanvasLayout(path, parts);
}

bool OpenGLWindow::loadLayoutFile(const QString& path, bool clear)
{
    using namespace coffrel::composition;
    std::vector<std::unique_ptr<CpicSrfOpengl>> read;
    CanvasLayoutRead got;
    const LayoutLoad answer = loadCanvasLayout(
        path,
        [this, &read](QIODevice& dev) {
            auto it = std::make_unique<CpicSrfOpengl>();
            it->setCanvas(&m_canvas);
            if (!it->loadFile(dev))
                return false;
            read.push_back(std::move(it));
            return true;
        },
        nullptr, &m_canvas, got);
    if (answer == LayoutLoad::WrongMagic)
        emit showMsg(QStringLiteral("非正确配置文件。"));
    if (answer != LayoutLoad::Loaded)
        return false;
    if (!read.empty()) {
        // The window shows one picture: the first item read, on the picture the window showed.
        std::unique_ptr<CpicSrfOpengl> first = std::move(read.front());
        first->positionJusted = m_pic ? m_pic->positionJusted : nullptr;
        m_pic = std::move(first);
        m_centerX = int(std::nearbyint(m_pic->ctlpointX(4)));
        m_centerY = int(std::nearbyint(m_pic->ctlpointY(4)));
        fillPage(m_picIndex);
    }
    if (clear) {
        m_textBoxes.clear();
        m_currentTextBox = -1;
    }
    for (auto& box : got.boxes) {
        box->setCc(m_canvas.textContext());
        box->setControlPoints(m_canvas.controlPoints());
        box->reSetSrf();
        m_textBoxes.push_back(std::move(box));
    }
    m_record = got.record;
    ViewSettings v = got.view;
    v.useWallpaper = 1;
    v.name = QStringLiteral("背景参数");
    if (v.reserved2 == 0)
        v.reserved2 = 1;
    if (v.filterThreshold == 0)
        v.filterThreshold = 1;
    if (v.backAlpha == 0)
        v.backAlpha = 0.98;
    if (!v.backFile.isEmpty())
        v.backFile = coffrel::filePath()->justToAppPath(v.backFile, QStringLiteral("背景图片\\"));
    viewSettings[windowRecord] = v;
    return true;
}

void OpenGLWindow::chooseLayout(bool save)
{
    const QString title = QStringLiteral("请选择多图组合模式窗口窗面配置文件");
    const QString filter = QStringLiteral("配置文件 (*.cfg)");
    const QString path = save ? Dialogs::saveFileName(title, m_layoutFile, filter)
                              : Dialogs::openFileName(title, m_layoutFile, filter);
    if (path.isEmpty())
        return;
    if (save) {
        if (!saveLayoutFile(path)) {
            emit showMsg(QStringLiteral("保存文件出错！"));
            return;
        }
    } else {
        if (!loadLayoutFile(path, true))
            return;
        m_canvas.resizeLayers(false);
        applyBackground();
        renderPicture(false);
    }
    m_layoutFile = path;
    systemSettings().layoutFile(LayoutFile::openGL) = path;
}

}  // namespace coffrel::gl3d
