#include "composition/PicMultiWindow.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/PictureMenuTargets.h"
#include "ui/ViewSettings.h"
#include "viewers/ViewerWindows.h"

namespace coffrel::composition {

namespace {
const char* const layoutFolder = "布局配置目录";
const char* const defaultLayout = "多图组合模式1.cfg";

QString layoutDir()
{
    return appFolder + QString::fromUtf8(layoutFolder) + QLatin1Char('/');
}

double rnd()
{
    return coffrel::appRandom().next();
}

// Half to even, as every rounding of the program.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}
}  // namespace

PicMultiWindow::PicMultiWindow(ucCanvasModel& canvas, QObject* parent) : QObject(parent), m_canvas(canvas)
{
    connect(&m_decorations, &cDecoratorPic::needRefresh, this, [this] { redrawDecorations(true); });
    connect(&m_decorations, &cDecoratorPic::showMsg, this, &PicMultiWindow::showMsg);
}

PicMultiWindow::~PicMultiWindow()
{
    m_items.clear();
    m_orphan.reset();
    m_boxes.clear();
}

// ---- picture list -------------------------------------------------------------------------------------------

void PicMultiWindow::setSrcPicPath(const QString& source)
{
    m_srcPicPath = source;
    buildPicList(source);
}

void PicMultiWindow::buildPicList(const QString& source)
{
    m_list.clear();
    m_picIndex = 1;
    if (m_book) {
        bool ok = false;
        const qint32 category = source.trimmed().toInt(&ok);
        if (!ok || category <= 0)
            return;
        QList<qint32> ids;
        m_book->getAllNRSubID2(category, ids, QStringLiteral("2"));
        for (qint32 id : ids)
            m_list << QString::number(id);
    } else if (!source.isEmpty() && QFileInfo(source).isDir()) {
        QStringList files{QString()};
        coffrel::filePath()->AllFilesByGS(source, files, 2, true);
        files.removeFirst();  // the list comes 1-based
        m_list = files;
    }
}

int PicMultiWindow::findInPicList(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

void PicMultiWindow::goBookPage(int pid, int radd)
{
    const int n = itemCount();
    const int count = picCount();
    if (count == 0)
        return;
    int index = m_picIndex;
    if (m_randomMode) {
        if (pid != 0 && pid != 1 && pid != 2 && pid != 999 && pid != -1)
            return;
        index = 1;
    } else {
        switch (pid) {
        case 0: index = 1; break;
        case 1:
            index = m_picIndex + n;
            if (index > count - n)
                index = count - n + 1;
            break;
        case 2:
            index = std::max(1, m_picIndex + radd);
            if (index > count - n)
                index = count - n + 1;
            break;
        case 999: index = count - n + 1; break;
        case -1: index = std::max(1, m_picIndex - n); break;
        default: return;
        }
    }
    m_picIndex = index;
    showPage();
}

void PicMultiWindow::showPage()
{
    if (m_list.isEmpty())
        return;
    const int n = itemCount();
    if (m_picIndex > picCount() - n)
        m_picIndex = picCount() - n + 1;
    if (m_picIndex < 1)
        m_picIndex = 1;
    m_shownPicFile = m_list[m_picIndex - 1];
    fillPage(m_picIndex);
}

void PicMultiWindow::fillPage(int start)
{
    if (start < 1) {
        start = 1;
        m_picIndex = 1;
    }
    const int count = picCount();
    for (int i = 0; i < itemCount(); ++i) {
        const int index = m_randomMode ? roundEven(rnd() * (count - 1) + 1) : start + i;
        if (index >= 1 && index <= count)
            fillPicItem(m_list[index - 1], i);
    }
    redrawPicItems(false);
}

void PicMultiWindow::fillPicItem(const QString& name, int i)
{
    CpictureSrf* it = item(i);
    if (!it)
        return;
    if (m_book) {
        const qint32 id = name.toInt();
        QByteArray bytes;
        if (id <= 0 || m_book->getNR(id, bytes) <= 0)
            return;
        it->init(&m_canvas, PictureSource(bytes), m_book->gsByid(id));
    } else {
        it->init(&m_canvas, PictureSource(name), QFileInfo(name).suffix().toLower());
    }
}

// ---- life cycle ---------------------------------------------------------------------------------------------

std::unique_ptr<CpictureSrf> PicMultiWindow::newItem()
{
    auto it = std::make_unique<CpictureSrf>();
    it->setOwner(this);
    it->setCanvas(&m_canvas);
    bindItem(it.get());
    return it;
}

void PicMultiWindow::bindItem(CpictureSrf* it)
{
    it->setOwner(this);
    connect(it, &CpictureSrf::showMsg, this, &PicMultiWindow::showMsg);
    connect(it, &CpictureSrf::positionJusted, this, [this, it](qint32 pid) {
        if (pid < 0 || pid > 4 || it != m_current)
            return;
        if (cControlPoint* p = it->ctlPoint(pid)) {
            m_record.pointX[size_t(pid)] = qint32(std::nearbyint(p->x()));
            m_record.pointY[size_t(pid)] = qint32(std::nearbyint(p->y()));
        }
    });
    connect(it, &CpictureSrf::decoratorPic, this, [this](const QString& name, const QString& gs) {
        if (name.trimmed().isEmpty()) {
            m_decorations.removeAllData();
            return;
        }
        m_decorations.add(name, gs, m_canvas.canvasWidth() - 60, rnd() * (m_canvas.canvasHeight() - 100) + 50, 1, 0);
        modCairo::clearContext(m_canvas.decorationContext());
        m_decorations.Draw2(m_canvas.decorationContext(), 0, 0);
    });
}

void PicMultiWindow::makeCurrent(CpictureSrf* it)
{
    m_current = it;
}

void PicMultiWindow::load()
{
    m_record.showDecorations = 1;
    m_canvas.prepare();
    QDir().mkpath(layoutDir());
    const QString setting = systemSettings().layoutFile(LayoutFile::multiPic);
    m_layoutFile = setting.isEmpty()
                       ? QString()
                       : coffrel::filePath()->justToAppPath(setting, QString::fromUtf8(layoutFolder) + QLatin1Char('\\'));
    m_decorations.setCc(m_canvas.decorationContext());
    m_decorations.init(m_canvas.controlPoints(), m_canvas.canvasWidth(), m_canvas.canvasHeight(), QString(),
                       m_canvas.decorationContext());
    if (!loadLayoutFile(m_layoutFile, false)) {
        m_canvas.resetToDefault();
        auto it = newItem();
        it->resetMPMToZero();
        m_decorations.resetMPMToZero();
        it->absPositionTo(4, m_canvas.canvasWidth() / 2.0, m_canvas.canvasHeight() / 2.0);
        makeCurrent(it.get());
        m_items.push_back(std::move(it));
    }
    m_processor = std::make_unique<coffrel::pictures::CpubMenuProcess>();
    m_processor->showMsg = [this](const QString& m) { emit showMsg(m); };
    m_processor->wandUpdate = [this](int what) {
        if (what == 1 || what == 2)
            redrawPicItems(false);
        else if (what == 3)
            m_canvas.redraw(false);
    };
    // Picks no command wanted: a picture of the list is shown.
    m_processor->showFileID = [this](const QString& f) { return showListEntry(f); };
    m_processor->IDseleced = [this](qint32 id) { showListEntry(QString::number(id)); };
    m_loaded = true;
}

void PicMultiWindow::activate()
{
    if (m_activated || !m_loaded)
        return;
    m_activated = true;
    m_canvas.setVisible(true);
    applyBackground();
    m_picIndex = std::max(1, findInPicList(m_firstPicFile));
    showPage();
    if (!m_items.empty())
        makeCurrent(m_items.front().get());
    if (m_list.isEmpty())
        redrawAll(true);
}

void PicMultiWindow::resized()
{
    if (!m_loaded)
        return;
    m_canvas.resizeLayers(false);
    applyBackground();
    if (m_current && m_current->picReady() && !m_current->srcFname().isEmpty())
        m_current->init(&m_canvas, PictureSource(m_current->srcFname()), QString());
    redrawAll(true);
}

void PicMultiWindow::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    if (m_layoutFile.isEmpty() || !QFileInfo::exists(m_layoutFile))
        m_layoutFile = layoutDir() + QString::fromUtf8(defaultLayout);
    systemSettings().layoutFile(LayoutFile::multiPic) = m_layoutFile;
    saveLayoutFile(m_layoutFile);
    m_processor.reset();
    m_items.clear();
    m_orphan.reset();
    m_current = nullptr;
    m_boxes.clear();
    m_currentBox = nullptr;
    m_decorations.removeAll();
    m_list.clear();
}

// ---- background ---------------------------------------------------------------------------------------------

void PicMultiWindow::applyBackground()
{
    modCairo::applyWindowBackground(m_canvas, viewRecord, false);
}

// ---- redraws ------------------------------------------------------------------------------------------------

void PicMultiWindow::redrawPicItems(bool flag)
{
    modCairo::clearContext(m_canvas.baseContext());
    if (!flag)
        modCairo::clearContext(m_canvas.sceneContext());
    for (const auto& it : m_items)
        if (it->picReady())
            it->refresh(true);
    m_canvas.redraw(flag);
}

void PicMultiWindow::redrawTextBoxes(bool flag)
{
    modCairo::clearContext(m_canvas.textContext());
    for (const auto& box : m_boxes)
        if (box->ok())
            box->refresh();
    m_canvas.redraw(flag);
}

void PicMultiWindow::redrawDecorations(bool flag)
{
    modCairo::clearContext(m_canvas.decorationContext());
    if (!flag)
        modCairo::clearContext(m_canvas.sceneContext());
    if (m_record.showDecorations != 0)
        m_decorations.draw(m_canvas.decorationContext(), 0, false, 0);
    m_canvas.redraw(flag);
}

void PicMultiWindow::redrawAll(bool flag)
{
    for (ContextPtr cc : {m_canvas.baseContext(), m_canvas.sceneContext(), m_canvas.textContext(),
                          m_canvas.spareContext(), m_canvas.decorationContext()})
        modCairo::clearContext(cc);
    for (const auto& it : m_items)
        if (it->picReady())
            it->refresh(true);
    const ContextPtr text = m_canvas.textContext();
    for (const auto& box : m_boxes)
        if (text && box->ok())
            box->draw(text, 0);
    if (m_record.showDecorations != 0)
        m_decorations.draw(m_canvas.decorationContext(), 0, false, 0);
    m_canvas.redraw(flag);
}

// ---- items --------------------------------------------------------------------------------------------------

void PicMultiWindow::addPicItem(const PictureSource& source)
{
    std::unique_ptr<CpictureSrf> it;
    if (m_current) {
        it = m_current->clony();
        bindItem(it.get());
        it->setCanvas(&m_canvas);
    } else {
        it = newItem();
    }
    it->absPositionTo(4, m_canvas.canvasWidth() / 2.0, m_canvas.canvasHeight() / 2.0);
    it->init(&m_canvas, source, QString());
    makeCurrent(it.get());
    m_items.push_back(std::move(it));
    redrawPicItems(false);
}

void PicMultiWindow::removePicItem(const QString& key)
{
    for (size_t p = 0; p < m_items.size(); ++p) {
        if (m_items[p]->myKey() != key)
            continue;
        const bool wasCurrent = m_items[p].get() == m_current;
        std::unique_ptr<CpictureSrf> gone = std::move(m_items[p]);
        m_items.erase(m_items.begin() + std::ptrdiff_t(p));
        if (wasCurrent) {
            if (m_items.empty()) {
                // The removed item stays current, drawn no more.
                gone->CloseAll();
                m_orphan = std::move(gone);
                m_current = m_orphan.get();
            } else {
                makeCurrent(m_items[std::min(p, m_items.size() - 1)].get());
            }
        }
        return;
    }
}

void PicMultiWindow::removeLastPicItem()
{
    if (m_items.empty())
        return;
    removePicItem(m_items.back()->myKey());
    if (!m_items.empty())
        makeCurrent(m_items.back().get());
    redrawPicItems(false);
}

void PicMultiWindow::zoomPicItems(int step)
{
    for (const auto& it : m_items)
        it->setZoomRatio(it->zoomRatio() * (step <= 0 ? 0.9 : 1.1));
    redrawPicItems(false);
}

void PicMultiWindow::itemToTop()
{
    auto at = std::find_if(m_items.begin(), m_items.end(), [this](const auto& p) { return p.get() == m_current; });
    if (at == m_items.end())
        return;
    auto moved = std::move(*at);
    m_items.erase(at);
    m_items.push_back(std::move(moved));
    redrawPicItems(false);
}

void PicMultiWindow::itemToBottom()
{
    auto at = std::find_if(m_items.begin(), m_items.end(), [this](const auto& p) { return p.get() == m_current; });
    if (at == m_items.end())
        return;
    auto moved = std::move(*at);
    m_items.erase(at);
    m_items.insert(m_items.begin(), std::move(moved));
    redrawPicItems(false);
}

void PicMultiWindow::moreItems()
{
    if (m_book) {
        if (m_list.isEmpty())
            return;
        QByteArray bytes;
        if (m_book->getNR(m_list.front().toInt(), bytes) > 0)
            addPicItem(PictureSource(bytes));
    } else if (m_current) {
        addPicItem(PictureSource(m_current->srcFname()));
    }
}

// ---- text boxes ---------------------------------------------------------------------------------------------

void PicMultiWindow::addTextBox(const QString& text)
{
    std::unique_ptr<CImageTextBox> box = m_currentBox ? m_currentBox->clony() : std::make_unique<CImageTextBox>();
    box->setCc(m_canvas.textContext());
    box->setText(text);
    box->setCurrPosX(m_canvas.canvasWidth() / 2.0);
    box->setCurrPosY(m_canvas.canvasHeight() / 2.0);
    box->reSetSrf();
    box->setControlPoints(m_canvas.controlPoints());
    m_currentBox = box.get();
    m_boxes.push_back(std::move(box));
    redrawTextBoxes(false);
}

void PicMultiWindow::removeTextBox(const QString& key)
{
    for (size_t p = 0; p < m_boxes.size(); ++p) {
        if (m_boxes[p]->myKey() != key)
            continue;
        const bool wasCurrent = m_boxes[p].get() == m_currentBox;
        m_boxes.erase(m_boxes.begin() + std::ptrdiff_t(p));
        if (wasCurrent)
            m_currentBox = m_boxes.empty() ? nullptr : m_boxes[std::min(p, m_boxes.size() - 1)].get();
        return;
    }
}

void PicMultiWindow::textBoxToTop()
{
    auto at = std::find_if(m_boxes.begin(), m_boxes.end(), [this](const auto& p) { return p.get() == m_currentBox; });
    if (at == m_boxes.end())
        return;
    auto moved = std::move(*at);
    m_boxes.erase(at);
    m_boxes.push_back(std::move(moved));
    redrawTextBoxes(false);
}

void PicMultiWindow::textBoxToBottom()
{
    auto at = std::find_if(m_boxes.begin(), m_boxes.end(), [this](const auto& p) { return p.get() == m_currentBox; });
    if (at == m_boxes.end())
        return;
    auto moved = std::move(*at);
    m_boxes.erase(at);
    m_boxes.insert(m_boxes.begin(), std::move(moved));
    redrawTextBoxes(false);
}

// ---- parts chosen on the canvas -----------------------------------------------------------------------------

void PicMultiWindow::selectPart(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString kind = cp->kind().toLower();
    if (kind == QStringLiteral("imagetext")) {
        for (const auto& b : m_boxes)
            if (b->myKey() == cp->key())
                m_currentBox = b.get();
    } else if (kind == QStringLiteral("decorator")) {
        m_decorations.setCurrSelectedKey(cp->key());
    } else if (kind == QStringLiteral("mcc")) {
        const QString key = cp->key().section(QLatin1Char('_'), 0, 0);
        for (const auto& it : m_items)
            if (it->myKey() == key)
                makeCurrent(it.get());
    }
}

void PicMultiWindow::deletePart(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString kind = cp->kind().toLower();
    if (kind != QStringLiteral("imagetext") && kind != QStringLiteral("mcc") && kind != QStringLiteral("decorator"))
        return;
    if (Dialogs::msgBox(QStringLiteral("确实要删除此部件吗？"), vbYesNo) != vbYes)
        return;
    const QString key = cp->key();
    if (kind == QStringLiteral("imagetext")) {
        removeTextBox(key);
        redrawTextBoxes(true);
    } else if (kind == QStringLiteral("mcc")) {
        removePicItem(key.section(QLatin1Char('_'), 0, 0));
        redrawPicItems(true);
    } else {
        m_decorations.remove(key);
        redrawDecorations(true);
    }
}

// ---- layout file --------------------------------------------------------------------------------------------

bool PicMultiWindow::saveLayoutFile(const QString& path)
{
    CanvasLayoutSave parts;
    for (const auto& it : m_items) {
        CpictureSrf* p = it.get();
        parts.items.push_back([p](QIODevice& dev) { return p->SaveFile(dev); });
    }
    for (const auto& b : m_boxes)
        parts.boxes.push_back(b.get());
    parts.decorations = &m_decorations;
    parts.record = m_record;
    parts.view = viewSettings[viewRecord];
    parts.canvas = &m_canvas;
    return saveCanvasLayout(path, parts);
}

bool PicMultiWindow::loadLayoutFile(const QString& path, bool clear)
{
    std::vector<std::unique_ptr<CpictureSrf>> read;
    CanvasLayoutRead got;
    const LayoutLoad answer = loadCanvasLayout(
        path,
        [this, &read](QIODevice& dev) {
            auto it = newItem();
            if (!it->loadFile(dev))
                return false;
            read.push_back(std::move(it));
            return true;
        },
        &m_decorations, &m_canvas, got);
    if (answer == LayoutLoad::WrongMagic)
        emit showMsg(QStringLiteral("非正确配置文件。"));
    if (answer != LayoutLoad::Loaded)
        return false;  // the items read aside go with `read`
    if (clear) {
        m_items.clear();
        m_orphan.reset();
        m_current = nullptr;
        m_boxes.clear();
        m_currentBox = nullptr;
    }
    if (!read.empty())
        makeCurrent(read.front().get());
    for (auto& it : read)
        m_items.push_back(std::move(it));
    for (auto& box : got.boxes) {
        box->setCc(m_canvas.textContext());
        box->setControlPoints(m_canvas.controlPoints());
        box->reSetSrf();
        m_boxes.push_back(std::move(box));
    }
    m_record = got.record;
    viewSettings[viewRecord] = got.view;
    return true;
}

// ---- commands -----------------------------------------------------------------------------------------------

void PicMultiWindow::openFilterDialog()
{
    auto* dialog = coffrel::provided<coffrel::FilterColourDialog>();
    if (!dialog) {
        emit showMsg(coffrel::logFailure(QStringLiteral("滤色窗口"), QStringLiteral("无法打开")));
        return;
    }
    const ViewSettings& now = viewSettings[viewRecord];
    PictureFilterValues values{now.filterThreshold, now.filterStartColor, now.filterEndColor, now.filterDirection};
    dialog->edit(viewRecord, QStringLiteral("设置背景滤色参数"), values, [this](const PictureFilterValues& v) {
        ViewSettings& r = viewSettings[viewRecord];
        r.filterThreshold = v.threshold;
        r.filterStartColor = v.startColor;
        r.filterEndColor = v.endColor;
        r.filterDirection = v.direction;
        applyBackground();
        m_canvas.redraw(false);
    });
}

bool PicMultiWindow::showListEntry(const QString& entry)
{
    const int at = findInPicList(entry);
    if (at == 0)
        return false;
    m_picIndex = at;
    showPage();
    return true;
}

void PicMultiWindow::browseThumbnails()
{
    auto* picker = coffrel::provided<coffrel::ThumbnailPicker>();
    if (!picker) {
        emit showMsg(coffrel::logFailure(QStringLiteral("缩略图窗口"), QStringLiteral("无法打开")));
        return;
    }
    m_selectMode = 1;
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

void PicMultiWindow::exportCanvas(const QString& kind)
{
    const QString name = Dialogs::saveFileName(QStringLiteral("请选择一个") + kind + QStringLiteral("文件"), QString(),
                                               QStringLiteral("*.") + kind);
    if (name.isEmpty())
        return;
    if (!m_canvas.saveAs(kind, name))
        emit showMsg(QStringLiteral("保存文件出错！"));
}

void PicMultiWindow::saveCanvasAs()
{
    const QString name = Dialogs::saveFileName(QStringLiteral("请选择新一个图片文件(jpg,png)"), QString(),
                                               QStringLiteral("图片 (*.jpg *.png)"));
    if (name.isEmpty())
        return;
    if (!m_canvas.saveAs(QFileInfo(name).suffix().toLower(), name))
        emit showMsg(QStringLiteral("保存文件出错！"));
}

void PicMultiWindow::chooseLayoutToLoad()
{
    const QString path = Dialogs::openFileName(QStringLiteral("请选择多图组合模式窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty() || !loadLayoutFile(path, true))
        return;
    m_layoutFile = path;
    systemSettings().layoutFile(LayoutFile::multiPic) = path;
    applyBackground();
    redrawAll(false);
}

void PicMultiWindow::chooseLayoutToSave()
{
    const QString path = Dialogs::saveFileName(QStringLiteral("请选择多图组合模式窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty())
        return;
    if (saveLayoutFile(path)) {
        m_layoutFile = path;
        systemSettings().layoutFile(LayoutFile::multiPic) = path;
    } else {
        emit showMsg(QStringLiteral("保存文件出错！"));
    }
}

bool PicMultiWindow::runPictureCommands(const QString& key)
{
    using namespace coffrel::pictures;
    CpubMenuProcess& p = *m_processor;
    const std::unique_ptr<MenuCanvas> canvas = canvasTarget(&m_canvas);
    const std::unique_ptr<MenuPicture> picture = m_current ? pictureTarget(m_current) : nullptr;
    // Bound for this command only: a picker it opens reports its picks while the command runs.
    p.init(canvas.get(), picture.get());
    struct Unbind {
        CpubMenuProcess& p;
        ~Unbind() { p.init(nullptr, nullptr); }
    } unbind{p};
    if (p.windowBackground(m_selectMode, key, viewRecord)) {
        m_canvas.redraw(false);
        return true;
    }
    if (p.frame(picture.get(), m_selectMode, key, viewRecord)) {
        redrawPicItems(false);
        return true;
    }
    const std::unique_ptr<MenuTextBox> box = m_currentBox ? textBoxTarget(m_currentBox) : nullptr;
    if (p.textBox(box.get(), key, viewRecord)) {
        redrawTextBoxes(false);
        return true;
    }
    const std::unique_ptr<MenuDecorations> decorations = decorationsTarget(&m_decorations);
    if (p.decorationLayer(decorations.get(), m_selectMode, key, viewRecord, m_lastMouseX, m_lastMouseY)) {
        redrawDecorations(true);
        return true;
    }
    if (p.picture(picture.get(), m_selectMode, key)) {
        redrawPicItems(false);
        return true;
    }
    return false;
}

bool PicMultiWindow::menuCommand(const QString& key)
{
    if (key.isEmpty())
        return false;
    if (m_processor && runPictureCommands(key))
        return true;
    if (key == QStringLiteral("浏览缩略图")) {
        browseThumbnails();
    } else if (key == QStringLiteral("平行方式拖动") || key == QStringLiteral("透视方式拖动") ||
               key == QStringLiteral("无拖动")) {
        if (m_current)
            m_current->setPullMode(key == QStringLiteral("无拖动") ? 0 : key == QStringLiteral("平行方式拖动") ? 1 : 2);
    } else if (key == QStringLiteral("添加图片")) {
        const QString file = Dialogs::openFileName(QStringLiteral("请选择图片文件"), m_record.lastPicFile,
                                                   QStringLiteral("*.jpg"));
        if (!file.isEmpty()) {
            m_record.lastPicFile = file;
            addPicItem(PictureSource(file));
        }
    } else if (key == QStringLiteral("所选图片至顶层")) {
        itemToTop();
    } else if (key == QStringLiteral("所选图片至底层")) {
        itemToBottom();
    } else if (key == QStringLiteral("设置图片过滤参数")) {
        openFilterDialog();
    } else if (key == QStringLiteral("是否显示装饰图")) {
        m_record.showDecorations = m_record.showDecorations != 0 ? 0 : 1;
        redrawAll(true);
    } else if (key == QStringLiteral("添加文字")) {
        const std::optional<QString> answer = Dialogs::inputBox(
            QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"), m_currentBox ? m_currentBox->text() : QString());
        if (answer && !answer->isEmpty())
            addTextBox(*answer);
    } else if (key == QStringLiteral("所选文字盒至顶层")) {
        textBoxToTop();
    } else if (key == QStringLiteral("所选文字盒至底层")) {
        textBoxToBottom();
    } else if (key == QStringLiteral("载入布局配置")) {
        chooseLayoutToLoad();
    } else if (key == QStringLiteral("保存布局配置")) {
        chooseLayoutToSave();
    } else if (key == QStringLiteral("增加一个图片框")) {
        moreItems();
    } else if (key == QStringLiteral("减少一个图片框")) {
        removeLastPicItem();
    } else if (key == QStringLiteral("随机组合")) {
        m_randomMode = true;
        showPage();
    } else if (key == QStringLiteral("顺序组合")) {
        m_randomMode = false;
        showPage();
    } else if (key == QStringLiteral("刷新窗口")) {
        redrawAll(true);
    } else if (key == QStringLiteral("显示弹出信息")) {
        qint16& v = systemSettings().showPopupSrf;
        v = v != 0 ? 0 : 1;
    } else if (key == QStringLiteral("放大")) {
        zoomPicItems(8);
    } else if (key == QStringLiteral("缩小")) {
        zoomPicItems(-8);
    } else if (key == QStringLiteral("保存当前图片")) {
        saveCanvasAs();
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") ||
               key == QStringLiteral("svg文件") || key == QStringLiteral("pdf文件")) {
        exportCanvas(key.left(3));
    } else if (key == QStringLiteral("退出系统") || key == QStringLiteral("退出")) {
        if (closeWindow)
            closeWindow();
    } else {
        if (m_current && (modCairo::applySceneCommand(m_current, key) || modCairo::applyColorOpCommand(m_current, key))) {
            redrawPicItems(false);
            return true;
        }
        return false;
    }
    return true;
}

void PicMultiWindow::keyCommand(int keyCode, int)
{
    switch (keyCode) {
    case 27:
    case 81:
        if (closeWindow)
            closeWindow();
        return;
    case 107: zoomPicItems(8); return;
    case 109: zoomPicItems(-8); return;
    case 36: goBookPage(0, 0); return;
    case 35: goBookPage(999, 0); return;
    case 40:
    case 39: goBookPage(1, 0); return;
    case 34: goBookPage(2, 5); return;
    case 33: goBookPage(2, -5); return;
    case 38:
    case 37: goBookPage(-1, 0); return;
    case 87:
        if (scaleWindow)
            scaleWindow(10);
        return;
    case 69:
        if (scaleWindow)
            scaleWindow(-10);
        return;
    default: return;
    }
}

void PicMultiWindow::mouseDown(int button, int, double x, double y)
{
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (button != 1 && showMenuAt)
        showMenuAt(x, y);
}

}  // namespace coffrel::composition
