/*
 * Drives a multi-picture canvas window: walks a list of library ids or picture files page by page,
 * keeps the text boxes and decorations, routes menu keys and stores the composition in a layout
 * file. A page change sets m_picIndex and then calls the derived window's showPage, which does the
 * actual filling. Edits change the boxes or decorations first, then clear and redraw the layer
 * concerned and refresh the canvas. The derived window is expected to call loadFrame before use
 * and unloadFrame at closing, since the layout is written there and not in the destructor.
 */
#include "composition/CanvasWindow.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/Provided.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/ControlPoints.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/PictureMenuTargets.h"
#include "ui/PictureFilter.h"
#include "ui/ViewSettings.h"
#include "viewers/ViewerWindows.h"

namespace coffrel::composition {

namespace {
// Used both to build the folder path and to resolve the layout setting, so the two must keep
// sharing this one name. It is decoded with fromUtf8, so the source has to stay UTF-8.
const char* const layoutFolderName = "布局配置目录";

double rnd()
{
    return coffrel::appRandom().next();
}
}  // namespace

QString layoutFolder()
{
    // Nothing is put between the two parts, so appFolder has to bring its own trailing separator.
    return appFolder + QString::fromUtf8(layoutFolderName) + QLatin1Char('/');
}

// The canvas is held by reference and not owned, so it must stay alive as long as the window is
// used. The callbacks set here capture this; nothing is drawn or loaded until loadFrame.
CanvasWindow::CanvasWindow(ucCanvasModel& canvas, const Kind& kind, QObject* parent)
    : QObject(parent), m_canvas(canvas), m_kind(kind)
{
    // Every message of the window pops up on the canvas.
    connect(this, &CanvasWindow::showMsg, this, [this](const QString& text) {
        // An empty message is dropped here, so it raises no blank tip, though other receivers of
        // showMsg still get it.
        if (!text.isEmpty())
            m_tips.show(text);
    });
    // redrawFlag() is asked at each signal, not once here, so a derived window can change its
    // answer while it runs.
    connect(&m_decorations, &cDecoratorPic::needRefresh, this, [this] { redrawDecorations(redrawFlag()); });
    connect(&m_decorations, &cDecoratorPic::showMsg, this, &CanvasWindow::showMsg);
    modCairo::answerSkinPictureRequests(m_canvas);
    m_processor = std::make_unique<coffrel::pictures::CpubMenuProcess>();
    m_processor->showMsg = [this](const QString& m) { emit showMsg(m); };
    // Codes 1 and 2 need the picture items drawn again; 3 only puts the existing layers on show,
    // which is cheaper. Other codes are ignored.
    m_processor->wandUpdate = [this](int what) {
        if (what == 1 || what == 2)
            redrawItems(false);
        else if (what == 3)
            m_canvas.redraw(false);
    };
    // Picks no command wanted: a picture of the list is shown.
    m_processor->showFileID = [this](const QString& f) { return showListEntry(f); };
    // The list holds library ids as text, so the number is turned into text before it is looked
    // up.
    m_processor->IDseleced = [this](qint32 id) { showListEntry(QString::number(id)); };
}

// Stops the tips before unbinding them from the canvas. No layout is saved here: without an
// earlier unloadFrame the composition is lost.
CanvasWindow::~CanvasWindow()
{
    m_tips.stop();
    m_tips.bind(nullptr);
    m_boxes.clear();
}

// ---- picture list -------------------------------------------------------------------------------------------

void CanvasWindow::setSrcPicPath(const QString& source)
{
    m_srcPicPath = source;
    buildPicList(source);
}

// Chooses the mode by m_book, so the book has to be set before the source. The list is emptied and
// the position put back to 1 first, so each early exit leaves a consistent empty list.
void CanvasWindow::buildPicList(const QString& source)
{
    m_list.clear();
    m_picIndex = 1;
    if (m_book) {
        bool ok = false;
        const qint32 category = source.trimmed().toInt(&ok);
        // Text that is no number, zero and negative ids all name no category.
        if (!ok || category <= 0)
            return;
        QList<qint32> ids;
        m_book->getAllNRSubID2(category, ids, QStringLiteral("2"));
        for (qint32 id : ids)
            m_list << QString::number(id);
    } else if (!source.isEmpty() && QFileInfo(source).isDir()) {
        // The list starts with a dummy entry because the call fills it from index 1; the dummy is
        // taken off again below, so m_list itself starts at 0.
        QStringList files{QString()};
        coffrel::filePath()->AllFilesByGS(source, files, 2, true);
        files.removeFirst();  // the list comes 1-based
        m_list = files;
    }
}

// Counts from 1 so that 0 can mean "not found", the same counting as m_picIndex. With duplicates
// the first match wins.
int CanvasWindow::findInPicList(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// Works out the new first entry and calls showPage even when it did not change. An empty list
// stops it before showPage.
void CanvasWindow::goBookPage(int pid, int radd)
{
    const int n = pageSize();
    const int count = picCount();
    if (count == 0)
        return;
    int index = m_picIndex;
    if (m_randomMode) {
        // In random mode the position means nothing, so a known pid only sets it to 1 and leaves
        // the draw to showPage. An unknown pid must still do nothing, as in the ordered walk.
        if (pid != 0 && pid != 1 && pid != 2 && pid != 999 && pid != -1)
            return;
        index = 1;
    } else {
        switch (pid) {
        case 0: index = 1; break;
        case 1:
            index = m_picIndex + n;
            // Keeps the last page full. With 10 pictures and 4 a page, from 5 the sum is 9, above
            // 6, so the page starts at 7 and ends on picture 10.
            if (index > count - n)
                index = count - n + 1;
            break;
        case 2:
            // A negative radd is stopped at 1 here; a positive one meets the same end limit as pid
            // 1. With 10 pictures and 4 a page, radd 5 leads from 1 to 6, then to 7.
            index = std::max(1, m_picIndex + radd);
            if (index > count - n)
                index = count - n + 1;
            break;
        case 999: index = count - n + 1; break;
        case -1: index = std::max(1, m_picIndex - n); break;
        default: return;
        }
    }
    // Needed when the list is shorter than a page: 3 pictures with 4 a page give 3 - 4 + 1 = 0,
    // which becomes 1.
    m_picIndex = std::max(1, index);
    showPage();
}

// The entry becomes the first of the page, without the shift goBookPage makes at the end: with 10
// pictures and 4 a page, picking the 9th starts the page at 9. When it is not found, position and
// page stay as they are.
bool CanvasWindow::showListEntry(const QString& entry)
{
    const int at = findInPicList(entry);
    if (at == 0)
        return false;
    m_picIndex = at;
    showPage();
    return true;
}

// ---- life cycle ---------------------------------------------------------------------------------------------

void CanvasWindow::loadFrame()
{
    // Decorations start out shown; a layout read later overwrites this along with the rest of the
    // record.
    m_record.showDecorations = 1;
    m_canvas.prepare();
    QDir().mkpath(layoutFolder());
    const QString setting = systemSettings().layoutFile(m_kind.layout);
    // Only the path is settled here; the file is not read. An empty setting stays empty, which
    // makes unloadFrame fall back on the default file.
    m_layoutFile = setting.isEmpty() ? QString()
                                     : coffrel::filePath()->justToAppPath(
                                           setting, QString::fromUtf8(layoutFolderName) + QLatin1Char('\\'));
    m_decorations.setCc(m_canvas.decorationContext());
    m_decorations.init(m_canvas.controlPoints(), m_canvas.canvasWidth(), m_canvas.canvasHeight(), QString(),
                       m_canvas.decorationContext());
    m_tips.bind(&m_canvas);
    m_tips.start();
}

// Saves first and releases afterwards, because the save reads the boxes and decorations. A window
// that never got m_loaded set is released without writing, and the answer is then true.
bool CanvasWindow::unloadFrame()
{
    bool saved = true;
    if (m_loaded) {
        // Cleared before the save, so a second call does not write the emptied composition over
        // the file.
        m_loaded = false;
        // The composition is kept for the next opening, in the layout file last used or the default one.
        if (m_layoutFile.isEmpty() || !QFileInfo::exists(m_layoutFile))
            m_layoutFile = layoutFolder() + m_kind.defaultLayout;
        // The setting takes the path before the save is tried, so it names this file even when
        // writing fails.
        systemSettings().layoutFile(m_kind.layout) = m_layoutFile;
        saved = saveLayoutFile(m_layoutFile);
    }
    m_tips.stop();
    m_tips.clear();
    m_boxes.clear();
    m_currentBox = nullptr;
    m_decorations.removeAll();
    m_list.clear();
    return saved;
}

void CanvasWindow::applyBackground()
{
    modCairo::applyWindowBackground(m_canvas, m_kind.viewRecord, m_kind.noBackOtherwise);
}

// The background must be rebuilt before the redraw, or the canvas would still show the old filter
// values.
void CanvasWindow::backgroundChanged()
{
    applyBackground();
    m_canvas.redraw(false);
}

void CanvasWindow::windowBackgroundChanged()
{
    m_canvas.redraw(false);
}

// ---- text boxes ---------------------------------------------------------------------------------------------

void CanvasWindow::addTextBox(const QString& text)
{
    if (text.isEmpty())
        return;
    if (textBoxCount() >= canvasLayoutMaxCount) {
        emit showMsg(QStringLiteral("一个窗口最多显示 %1 个文字框，不能再增加。").arg(canvasLayoutMaxCount));
        return;
    }
    // Cloning carries the current box's look over to the new one; text and position are then
    // replaced.
    std::unique_ptr<CImageTextBox> box = m_currentBox ? m_currentBox->clony() : std::make_unique<CImageTextBox>();
    box->setCc(m_canvas.textContext());
    box->setText(text);
    box->setCurrPosX(m_canvas.canvasWidth() / 2.0);
    box->setCurrPosY(m_canvas.canvasHeight() / 2.0);
    box->reSetSrf();
    box->setControlPoints(m_canvas.controlPoints());
    // The raw pointer is taken before the move. It stays valid because moving a unique_ptr, or
    // growing the vector, does not move the box itself.
    m_currentBox = box.get();
    m_boxes.push_back(std::move(box));
    redrawTextBoxes(false);
}

// Changes the collection only; the caller redraws the layer, as deletePart does. An unknown key
// changes nothing.
void CanvasWindow::removeTextBox(const QString& key)
{
    for (size_t p = 0; p < m_boxes.size(); ++p) {
        if (m_boxes[p]->myKey() != key)
            continue;
        // Has to be compared before the erase, which destroys the box.
        const bool wasCurrent = m_boxes[p].get() == m_currentBox;
        m_boxes.erase(m_boxes.begin() + std::ptrdiff_t(p));
        // With boxes A, B, C, removing a current B (p = 1) makes C current; removing a current C
        // (p = 2) gives min(2, 1) = 1, so B. Removing the only box leaves none current.
        if (wasCurrent)
            m_currentBox = m_boxes.empty() ? nullptr : m_boxes[std::min(p, m_boxes.size() - 1)].get();
        return;
    }
}

void CanvasWindow::textBoxToTop()
{
    // Later boxes are drawn over earlier ones, so the top is the end of the vector. Without a
    // current box nothing matches and the redraw is skipped.
    if (moveInDrawingOrder(m_boxes, m_currentBox, true))
        redrawTextBoxes(false);
}

void CanvasWindow::textBoxToBottom()
{
    if (moveInDrawingOrder(m_boxes, m_currentBox, false))
        redrawTextBoxes(false);
}

// The whole layer is cleared and each box drawn again, since boxes may overlap and one cannot be
// wiped alone. Boxes that are not ok() are skipped but stay in the collection.
void CanvasWindow::redrawTextBoxes(bool flag)
{
    modCairo::clearContext(m_canvas.textContext());
    for (const auto& box : m_boxes)
        if (box->ok())
            box->refresh();
    m_canvas.redraw(flag);
}

// ---- decorations --------------------------------------------------------------------------------------------

void CanvasWindow::decoratorPic(const QString& name, const QString& gs)
{
    if (name.trimmed().isEmpty()) {
        m_decorations.removeAllData();
        return;
    }
    // The height keeps a 50 pixel margin: on a canvas 600 high a draw of 0.5 gives 0.5 * 500 + 50
    // = 300.
    m_decorations.add(name, gs, m_canvas.canvasWidth() - 60, rnd() * (m_canvas.canvasHeight() - 100) + 50, 1, 0);
    modCairo::clearContext(m_canvas.decorationContext());
    m_decorations.Draw2(m_canvas.decorationContext(), 0, 0);
}

void CanvasWindow::redrawDecorations(bool flag)
{
    modCairo::clearContext(m_canvas.decorationContext());
    if (!flag)
        modCairo::clearContext(m_canvas.sceneContext());
    // The layer is cleared above even when decorations are hidden, which is what makes them vanish
    // when switched off.
    if (showDecorations())
        m_decorations.draw(m_canvas.decorationContext(), 0, false, 0);
    m_canvas.redraw(flag);
}

// Neither clears the layers nor refreshes the canvas, unlike the two redraw methods, so a full
// redraw can use it as one step among others.
void CanvasWindow::drawBoxesAndDecorations()
{
    const ContextPtr text = m_canvas.textContext();
    for (const auto& box : m_boxes)
        if (text && box->ok())
            box->draw(text, 0);
    if (showDecorations())
        m_decorations.draw(m_canvas.decorationContext(), 0, false, 0);
}

// ---- parts chosen on the canvas -----------------------------------------------------------------------------

void CanvasWindow::selectPart(cControlPoint* cp)
{
    if (!cp)
        return;
    // Lower case makes the tag comparison independent of how the control point spells it.
    const QString kind = cp->kind().toLower();
    if (kind == QStringLiteral("imagetext")) {
        for (const auto& b : m_boxes)
            if (b->myKey() == cp->key())
                m_currentBox = b.get();
    } else if (kind == QStringLiteral("decorator")) {
        m_decorations.setCurrSelectedKey(cp->key());
    } else if (kind == QStringLiteral("popup")) {
        m_tips.select(cp->key());
    } else if (kind == QStringLiteral("mcc")) {
        // Takes the item's part of the key: "12_3" gives "12", and a key without "_" is passed
        // whole.
        selectItem(cp->key().section(QLatin1Char('_'), 0, 0));
    }
}

void CanvasWindow::deletePart(cControlPoint* cp)
{
    if (!cp)
        return;
    const QString kind = cp->kind().toLower();
    // Kind and key are copied up front, so cp is not read again after the question or once its
    // owner is gone.
    const QString key = cp->key();
    if (kind == QStringLiteral("popup")) {
        m_tips.remove(key);
        return;
    }
    // Picture items can go only where the derived window allows it; otherwise the method ends
    // before asking.
    const bool item = kind == QStringLiteral("mcc") && deletesItems();
    if (kind != QStringLiteral("imagetext") && kind != QStringLiteral("decorator") && !item)
        return;
    if (Dialogs::msgBox(QStringLiteral("确实要删除此部件吗？"), vbYesNo) != vbYes)
        return;
    const bool flag = redrawFlag();
    if (kind == QStringLiteral("imagetext")) {
        removeTextBox(key);
        redrawTextBoxes(flag);
    } else if (item) {
        deleteItem(key.section(QLatin1Char('_'), 0, 0));
        redrawItems(flag);
    } else {
        m_decorations.remove(key);
        redrawDecorations(flag);
    }
}

// ---- layout file --------------------------------------------------------------------------------------------

void CanvasWindow::fillLayoutSave(CanvasLayoutSave& parts)
{
    // The save borrows the boxes by pointer, in drawing order, so it must be written before a box
    // is removed. The decorations and canvas are borrowed too.
    for (const auto& b : m_boxes)
        parts.boxes.push_back(b.get());
    parts.decorations = &m_decorations;
    parts.record = m_record;
    parts.view = viewSettings[size_t(m_kind.viewRecord)];
    parts.canvas = &m_canvas;
}

// Boxes and records read wait in got until takeLayoutRead. Only a wrong file type and too many
// parts are reported here; other failures just give false.
bool CanvasWindow::readLayout(const QString& path, const std::function<bool(QIODevice&)>& readItem,
                              CanvasLayoutRead& got)
{
    QString why;
    const LayoutLoad answer = loadCanvasLayout(path, readItem, &m_decorations, &m_canvas, got, &why);
    if (answer == LayoutLoad::WrongMagic)
        emit showMsg(QStringLiteral("非正确配置文件。"));
    if (answer == LayoutLoad::TooMany)
        emit showMsg(why);
    return answer == LayoutLoad::Loaded;
}

// Takes the boxes out of got and ties them to this canvas. Without clear they go behind, and so
// above, the existing ones, but the record and view settings are replaced either way.
void CanvasWindow::takeLayoutRead(CanvasLayoutRead& got, bool clear)
{
    if (clear) {
        m_boxes.clear();
        // The current box was just destroyed, so the pointer must go too; the next added box then
        // starts from default settings.
        m_currentBox = nullptr;
    }
    for (auto& box : got.boxes) {
        box->setCc(m_canvas.textContext());
        box->setControlPoints(m_canvas.controlPoints());
        box->reSetSrf();
        m_boxes.push_back(std::move(box));
    }
    // The moves left null pointers behind; they are dropped so that got holds no empty boxes.
    got.boxes.clear();
    m_record = got.record;
    viewSettings[size_t(m_kind.viewRecord)] = got.view;
}

void CanvasWindow::chooseLayoutToLoad()
{
    const QString path = Dialogs::openFileName(QStringLiteral("请选择多图组合模式窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty() || !loadLayoutFile(path, true))
        return;
    // The path is remembered only after a successful read, because unloadFrame later writes the
    // composition to it. A cancelled or failed choice keeps the former file.
    m_layoutFile = path;
    systemSettings().layoutFile(m_kind.layout) = path;
    layoutLoaded();
}

void CanvasWindow::chooseLayoutToSave()
{
    const QString path = Dialogs::saveFileName(QStringLiteral("请选择多图组合模式窗口窗面配置文件"), m_layoutFile,
                                               QStringLiteral("配置文件 (*.cfg)"));
    if (path.isEmpty())
        return;
    // As with loading, a failed save leaves the remembered file and the setting alone.
    if (saveLayoutFile(path)) {
        m_layoutFile = path;
        systemSettings().layoutFile(m_kind.layout) = path;
    } else {
        emit showMsg(QStringLiteral("保存文件出错！"));
    }
}

// ---- commands -----------------------------------------------------------------------------------------------

void CanvasWindow::openFilterDialog()
{
    auto* dialog = coffrel::provided<coffrel::FilterColourDialog>();
    if (!dialog) {
        emit showMsg(coffrel::logFailure(QStringLiteral("滤色窗口"), QStringLiteral("无法打开")));
        return;
    }
    const qint32 n = m_kind.viewRecord;
    // The dialog gets a copy of the values; the record changes only when the callback brings
    // values back, and the background is then rebuilt at once.
    PictureFilterValues values = coffrel::filterValuesOf(viewSettings[size_t(n)]);
    dialog->edit(n, QStringLiteral("设置背景滤色参数"), values, [this, n](const PictureFilterValues& v) {
        coffrel::setFilterValues(viewSettings[size_t(n)], v);
        backgroundChanged();
    });
}

void CanvasWindow::browseThumbnails()
{
    auto* picker = coffrel::provided<coffrel::ThumbnailPicker>();
    if (!picker) {
        emit showMsg(coffrel::logFailure(QStringLiteral("缩略图窗口"), QStringLiteral("无法打开")));
        return;
    }
    // Kept after the picker closes: runPictureCommands hands this mode to the shared commands that
    // follow.
    m_selectMode = 1;
    if (m_book) {
        // Without a page shown yet m_shownPicFile is empty and toInt() gives 0 as the entry to
        // start from.
        picker->pickEntry(m_book, m_srcPicPath.toInt(), m_shownPicFile.toInt(),
                          [this](qint32 id) { return showListEntry(QString::number(id)); });
    } else {
        const QString file = picker->pickFile(QStringLiteral("浏览缩略图"), m_srcPicPath,
                                              [this](const QString& f) { return showListEntry(f); });
        // The file returned at the end is shown as well as those reported during browsing; an
        // empty one means nothing was picked.
        if (!file.isEmpty())
            showListEntry(file);
    }
}

// Offers the key to one command group after another and stops at the first that takes it, each
// with its own redraw. The order decides who gets a key that two groups know.
bool CanvasWindow::runPictureCommands(const QString& key)
{
    using namespace coffrel::pictures;
    CpubMenuProcess& p = *m_processor;
    const std::unique_ptr<MenuCanvas> canvas = canvasTarget(&m_canvas);
    const std::unique_ptr<MenuPicture> picture = menuPicture();
    // Bound for this command only: a picker it opens reports its picks while the command runs.
    p.init(canvas.get(), picture.get());
    // Unbinds on every return path. It is declared after canvas and picture, so it is destroyed
    // before them and the processor is not left holding pointers to dead targets.
    struct Unbind {
        CpubMenuProcess& p;
        ~Unbind() { p.init(nullptr, nullptr); }
    } unbind{p};
    const qint32 n = m_kind.viewRecord;
    if (p.windowBackground(m_selectMode, key, n)) {
        windowBackgroundChanged();
        return true;
    }
    if (p.frame(picture.get(), m_selectMode, key, n)) {
        frameChanged();
        return true;
    }
    // Null when no box is current; the text box commands are still asked, with no target.
    const std::unique_ptr<MenuTextBox> box = m_currentBox ? textBoxTarget(m_currentBox) : nullptr;
    if (p.textBox(box.get(), key, n)) {
        redrawTextBoxes(false);
        return true;
    }
    const std::unique_ptr<MenuDecorations> decorations = decorationsTarget(&m_decorations);
    if (p.decorationLayer(decorations.get(), m_selectMode, key, n, m_lastMouseX, m_lastMouseY)) {
        redrawDecorations(true);
        return true;
    }
    if (p.picture(picture.get(), m_selectMode, key)) {
        redrawItems(false);
        return true;
    }
    return false;
}

// Arrows move by a page, while Page Up and Page Down (33, 34) move by 5 entries whatever the page
// size: with 4 a page and 20 pictures, Right goes from 1 to 5, Page Down from 1 to 6.
bool CanvasWindow::frameKey(int keyCode)
{
    switch (keyCode) {
    case 36: goBookPage(0, 0); return true;
    case 35: goBookPage(999, 0); return true;
    case 40:
    case 39: goBookPage(1, 0); return true;
    case 34: goBookPage(2, 5); return true;
    case 33: goBookPage(2, -5); return true;
    case 38:
    case 37: goBookPage(-1, 0); return true;
    case 87:  // W: larger
    case 69:  // E: smaller
        // W and E count as taken even when the widget set no scaleWindow.
        if (scaleWindow)
            scaleWindow(keyCode == 87 ? 10 : -10);
        return true;
    default: return false;
    }
}

// The texts are the menu's command keys and are compared exactly, so changing one here without the
// menu disconnects the command.
bool CanvasWindow::frameCommand(const QString& key)
{
    if (key == QStringLiteral("浏览缩略图")) {
        browseThumbnails();
    } else if (key == QStringLiteral("设置图片过滤参数")) {
        openFilterDialog();
    } else if (key == QStringLiteral("是否显示装饰图")) {
        m_record.showDecorations = m_record.showDecorations != 0 ? 0 : 1;
        redrawAll(true);
    } else if (key == QStringLiteral("添加文字")) {
        const std::optional<QString> answer = Dialogs::inputBox(
            QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"), m_currentBox ? m_currentBox->text() : QString());
        // A cancelled input gives no value and is skipped; an empty text passes here and is
        // ignored by addTextBox.
        if (answer)
            addTextBox(*answer);
    } else if (key == QStringLiteral("所选文字盒至顶层")) {
        textBoxToTop();
    } else if (key == QStringLiteral("所选文字盒至底层")) {
        textBoxToBottom();
    } else if (key == QStringLiteral("载入布局配置")) {
        chooseLayoutToLoad();
    } else if (key == QStringLiteral("保存布局配置")) {
        chooseLayoutToSave();
    } else if (key == QStringLiteral("刷新窗口")) {
        redrawAll(true);
    } else if (key == QStringLiteral("显示弹出信息")) {
        // A reference, so the toggle changes the setting itself and not a copy.
        qint16& v = systemSettings().showPopupSrf;
        v = v != 0 ? 0 : 1;
    } else if (key == QStringLiteral("放大")) {
        zoom(8);
    } else if (key == QStringLiteral("缩小")) {
        zoom(-8);
    } else if (key == QStringLiteral("保存当前图片")) {
        coffrel::saveCanvasAs(m_canvas, &m_tips);
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") ||
               key == QStringLiteral("svg文件") || key == QStringLiteral("pdf文件")) {
        // The first three characters are the format: "png文件" gives "png".
        coffrel::exportCanvas(m_canvas, key.left(3), &m_tips);
    } else if (key == QStringLiteral("退出系统") || key == QStringLiteral("退出")) {
        if (closeWindow)
            closeWindow();
    } else {
        return false;
    }
    return true;
}

void CanvasWindow::mouseDown(int button, int, double x, double y)
{
    // Stored before the menu opens, because the decoration commands chosen from it work at this
    // point. Any button other than 1 opens the menu.
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (button != 1 && showMenuAt)
        showMenuAt(x, y);
}

}  // namespace coffrel::composition
