/*
 * Fills a row of framed pictures from a list and draws them on one canvas, tracking which one is
 * current. The order of m_items counts twice: pictures are drawn in it, and a page's list entries
 * are handed out in it. A page change runs from showPage through fillPage and fillPicItem to
 * redrawPicItems; it and redrawAll both draw through drawItemsOnPage, which may compose on pool
 * threads but draws in order on the calling thread. m_current owns nothing and points into m_items
 * or at m_orphan, so whatever drops items must move it. load has to run first: activate, resized
 * and unload return until m_loaded is set.
 */
#include "composition/PicMultiWindow.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <cmath>

#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/PoolRanges.h"
#include "common/Random.h"
#include "common/clsFilePath.h"
#include "drawing/BackSetup.h"
#include "drawing/pixels/AffinePaint.h"
#include "drawing/CodeTables.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/PictureMenuTargets.h"

namespace coffrel::composition {

namespace {
double rnd()
{
    return coffrel::appRandom().next();
}

// Half to even, as every rounding of the program.
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

const CanvasWindow::Kind multiPictureKind{PicMultiWindow::viewRecord, LayoutFile::multiPic,
                                          QStringLiteral("多图组合模式1.cfg"), false};
}  // namespace

PicMultiWindow::PicMultiWindow(ucCanvasModel& canvas, QObject* parent) : CanvasWindow(canvas, multiPictureKind, parent)
{
}

// The items have this window as their owner, so they are dropped here, while the whole object
// still exists, and before the boxes.
PicMultiWindow::~PicMultiWindow()
{
    m_items.clear();
    m_orphan.reset();
    m_boxes.clear();
}

// ---- pages --------------------------------------------------------------------------------------------------

void PicMultiWindow::showPage()
{
    if (m_list.isEmpty())
        return;
    // m_picIndex counts from 1. A start too near the end is pulled back so that the page stays
    // full: with 10 pictures and 4 items, 9 becomes 7 and entries 7 to 10 are shown. With 3
    // pictures and 4 items the result is 0, which the next check lifts to 1.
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
        // Random mode draws anew for each item, so one picture may appear twice on a page; with 5
        // entries a draw of 0.5 gives entry 3. In list order the items past the end of the list
        // fail the range check and keep the picture they had.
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
    // With a library open the list entries are picture numbers written as text, otherwise they are
    // file paths. An entry that is no positive number, or whose bytes can't be fetched, leaves the
    // item's former picture in place.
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
    it->setCanvas(&m_canvas);
    bindItem(it.get());
    return it;
}

// Needed for every item that joins the window, clones included, because signal connections belong
// to one object and aren't copied with it.
void PicMultiWindow::bindItem(CpictureSrf* it)
{
    it->setOwner(this);
    connect(it, &CpictureSrf::showMsg, this, &PicMultiWindow::showMsg);
    // Stores where a control point of the current item was put, rounded, in the settings record.
    // Other items' moves are ignored, since the record has room for one set of points, 0 to 4. The
    // captured pointer can't outlive its item: the connection ends when the item, its sender, is
    // destroyed.
    connect(it, &CpictureSrf::positionJusted, this, [this, it](qint32 pid) {
        if (pid < 0 || pid > 4 || it != m_current)
            return;
        if (cControlPoint* p = it->ctlPoint(pid)) {
            m_record.pointX[size_t(pid)] = qint32(std::nearbyint(p->x()));
            m_record.pointY[size_t(pid)] = qint32(std::nearbyint(p->y()));
        }
    });
    connect(it, &CpictureSrf::decoratorPic, this, &PicMultiWindow::decoratorPic);
}

void PicMultiWindow::load()
{
    loadFrame();
    // Without a readable layout the window still starts with one item, its point 4 at the middle
    // of the canvas, so that a current item exists for the commands.
    if (!loadLayoutFile(m_layoutFile, false)) {
        m_canvas.resetToDefault();
        auto it = newItem();
        it->resetMPMToZero();
        m_decorations.resetMPMToZero();
        it->absPositionTo(4, m_canvas.canvasWidth() / 2.0, m_canvas.canvasHeight() / 2.0);
        m_current = it.get();
        m_items.push_back(std::move(it));
    }
    // Set last, so that a resize or activation arriving during the load finds the window not ready
    // and returns.
    m_loaded = true;
}

void PicMultiWindow::activate()
{
    if (m_activated || !m_loaded)
        return;
    m_activated = true;
    m_canvas.setVisible(true);
    applyBackground();
    // max keeps the start at entry 1 or later when the search yields less.
    m_picIndex = std::max(1, findInPicList(m_firstPicFile));
    showPage();
    if (!m_items.empty())
        m_current = m_items.front().get();
    // showPage returns at once on an empty list, so the items and boxes of the layout get their
    // first drawing here.
    if (m_list.isEmpty())
        redrawAll(true);
}

void PicMultiWindow::resized()
{
    if (!m_loaded)
        return;
    // The layers take their new size before the background and the pictures are drawn on them.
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
    // saveLayoutFile walks m_items, so the frame is unloaded while the items still exist.
    // m_current is cleared after them, as it would point at a destroyed item.
    unloadFrame();
    m_items.clear();
    m_orphan.reset();
    m_current = nullptr;
}

// ---- redraws ------------------------------------------------------------------------------------------------

void PicMultiWindow::redrawPicItems(bool flag)
{
    // Cleared as layers: one nothing was drawn on since (the scene, as a rule) is neither cleared again nor put
    // together with the others.
    m_canvas.clearLayer(ucCanvasModel::BaseLayer);
    if (!flag)
        m_canvas.clearLayer(ucCanvasModel::SceneLayer);
    drawItemsOnPage();
    m_canvas.redraw(flag);
}

void PicMultiWindow::drawItemsOnPage()
{
    std::vector<CpictureSrf*> ready;
    for (const auto& it : m_items)
        if (it->picReady())
            ready.push_back(it.get());
    // When every picture's framed picture can be composed ahead (each from a picture of its own), their draws are
    // made in turn here and they are composed side by side on the pool's threads while the page is painted.
    bool ahead = ready.size() > 1;
    // The set finds items that share a picture surface: a second insert of the same pointer fails,
    // and then no picture at all is composed ahead. n stays 0 in that case, and the loop below
    // simply draws the items one after the other.
    std::set<const cCairoSurface*> pictures;
    for (CpictureSrf* it : ready) {
        ahead = ahead && it->canComposeAhead() && pictures.insert(it->picSurface().get()).second;
        if (!ahead)
            break;
    }
    const size_t n = ahead ? ready.size() : 0;
    // Sized once and not resized afterwards, because composeAhead is handed a reference to its
    // element and pool threads write into these elements.
    std::vector<FramedAhead> made(n);
    std::vector<std::function<SurfacePtr()>> paints(n);
    for (size_t i = 0; i < n; ++i)
        paints[i] = ready[i]->composeAhead(made[i]);
    // Each is composed once, by whichever thread takes it first: a pool thread, or this one when it needs it.
    std::unique_ptr<std::atomic<int>[]> state(new std::atomic<int>[n > 0 ? n : 1]);  // 0 waiting, 1 under way, 2 made
    for (size_t i = 0; i < n; ++i)
        state[i].store(0);
    std::mutex m;
    std::condition_variable cv;
    const auto compose = [&](size_t i) {
        int waiting = 0;
        // Only the thread that turns 0 into 1 composes picture i. Any other gets false, which
        // means "taken", not "finished": the state may be 1 or 2 by then.
        if (!state[i].compare_exchange_strong(waiting, 1))
            return false;
        // The state must reach 2 whatever happens in here, or the drawing thread would wait for
        // ever. An exception is therefore swallowed and leaves an empty frame.
        try {
            if (paints[i])
                made[i].framed = paints[i]();
        } catch (...) {
            made[i].framed.reset();  // reported as a frame that could not be drawn
        }
        {
            // The state changes under the mutex so that the waiting thread can't test it, miss the
            // notification and then fall asleep.
            std::lock_guard<std::mutex> l(m);
            state[i].store(2);
        }
        cv.notify_all();
        return true;
    };
    coffrel::RangeRun run(n, 1, 0, [&](size_t a, size_t b) {
        for (size_t i = a; i < b; ++i)
            compose(i);
    });
    run.start();
    // Each picture's turned paint runs on the pool's threads while the next one is composed or waited for.
    std::unique_ptr<coffrel::TurnedPaintJob> inFlight;
    for (size_t i = 0; i < ready.size(); ++i) {
        // Example with three pictures: a pool thread is busy with 0, so this thread composes 1,
        // looks at 0 again, composes 2 if 0 still isn't made, and only then sleeps. The drawing
        // itself keeps the order of m_items, so later pictures still cover earlier ones.
        if (i < n && !compose(i)) {
            // Under way on a pool thread: this thread composes the next ones nobody took meanwhile.
            for (size_t j = i + 1; j < n && state[i].load() != 2; ++j)
                compose(j);
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [&] { return state[i].load() == 2; });
        }
        ready[i]->drawOnPage(inFlight, i < n && paints[i] ? &made[i] : nullptr);
    }
    // The last picture has no successor to take over its paint job, so it is finished here, before
    // the canvas is shown.
    if (inFlight)
        inFlight->finish();
    // The pool's work refers to paints, made, state and the mutex, all locals of this method, so
    // it has to be over before they go.
    run.finish();
}

void PicMultiWindow::redrawAll(bool flag)
{
    // Empties all five layers, then draws the pictures before the boxes and decorations that
    // belong over them.
    for (ContextPtr cc : {m_canvas.baseContext(), m_canvas.sceneContext(), m_canvas.textContext(),
                          m_canvas.spareContext(), m_canvas.decorationContext()})
        modCairo::clearContext(cc);
    drawItemsOnPage();
    drawBoxesAndDecorations();
    m_canvas.redraw(flag);
}

// ---- items --------------------------------------------------------------------------------------------------

void PicMultiWindow::addPicItem(const PictureSource& source)
{
    if (itemCount() >= canvasLayoutMaxCount) {
        emit showMsg(QStringLiteral("一个窗口最多显示 %1 个图片框，不能再增加。").arg(canvasLayoutMaxCount));
        return;
    }
    std::unique_ptr<CpictureSrf> it;
    // A clone takes over the current item's look, and init then gives it the new picture. It needs
    // bindItem and the canvas set here; newItem does both itself.
    if (m_current) {
        it = m_current->clony();
        bindItem(it.get());
        it->setCanvas(&m_canvas);
    } else {
        it = newItem();
    }
    it->absPositionTo(4, m_canvas.canvasWidth() / 2.0, m_canvas.canvasHeight() / 2.0);
    it->init(&m_canvas, source, QString());
    m_current = it.get();
    m_items.push_back(std::move(it));
    redrawPicItems(false);
}

// Removes the first item with this key and does nothing for an unknown one. It doesn't redraw;
// that is left to the caller.
void PicMultiWindow::removePicItem(const QString& key)
{
    for (size_t p = 0; p < m_items.size(); ++p) {
        if (m_items[p]->myKey() != key)
            continue;
        // Asked before the move below, which empties the slot.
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
                // The item that moved into the gap becomes current, or the new last one if the end
                // was removed: of four items, removing index 1 selects the former index 2, and
                // removing index 3 selects index 2.
                m_current = m_items[std::min(p, m_items.size() - 1)].get();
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
        m_current = m_items.back().get();
    redrawPicItems(false);
}

// Only the sign of step counts, and 0 shrinks. The factors multiply, so one step up and one down
// leave 0.99 of the size, not 1.
void PicMultiWindow::zoomPicItems(int step)
{
    for (const auto& it : m_items)
        it->setZoomRatio(it->zoomRatio() * (step <= 0 ? 0.9 : 1.1));
    redrawPicItems(false);
}

// The picture drawn last lies on top. Since pages are filled by position in m_items, a move also
// changes which list entry the item gets on the next page.
void PicMultiWindow::itemToTop()
{
    if (moveInDrawingOrder(m_items, m_current, true))
        redrawPicItems(false);
}

void PicMultiWindow::itemToBottom()
{
    if (moveInDrawingOrder(m_items, m_current, false))
        redrawPicItems(false);
}

void PicMultiWindow::selectItem(const QString& key)
{
    for (const auto& it : m_items)
        if (it->myKey() == key)
            m_current = it.get();
}

// The new item shows the first list entry when a library is open, otherwise the current item's own
// file.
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

std::unique_ptr<coffrel::pictures::MenuPicture> PicMultiWindow::menuPicture()
{
    return m_current ? coffrel::pictures::pictureTarget(m_current) : nullptr;
}

// ---- layout file --------------------------------------------------------------------------------------------

bool PicMultiWindow::saveLayoutFile(const QString& path)
{
    CanvasLayoutSave parts;
    for (const auto& it : m_items) {
        CpictureSrf* p = it.get();
        parts.items.push_back([p](QIODevice& dev) { return p->SaveFile(dev); });
    }
    fillLayoutSave(parts);
    return saveCanvasLayout(path, parts);
}

// The items are read aside first, so a failed read leaves the window as it was. Without clear the
// new items join the existing ones and are drawn over them. The first item read becomes current;
// with clear and no items in the file there is no current item.
bool PicMultiWindow::loadLayoutFile(const QString& path, bool clear)
{
    std::vector<std::unique_ptr<CpictureSrf>> read;
    CanvasLayoutRead got;
    const bool ok = readLayoutItems(path, [this] { return newItem(); }, read, got);
    if (!ok)
        return false;  // the items read aside go with `read`
    if (clear) {
        m_items.clear();
        m_orphan.reset();
        m_current = nullptr;
    }
    if (!read.empty())
        m_current = read.front().get();
    for (auto& it : read)
        m_items.push_back(std::move(it));
    takeLayoutRead(got, clear);
    return true;
}

void PicMultiWindow::layoutLoaded()
{
    applyBackground();
    redrawAll(false);
}

// ---- commands -----------------------------------------------------------------------------------------------

bool PicMultiWindow::menuCommand(const QString& key)
{
    if (key.isEmpty())
        return false;
    // Shared picture commands and frame commands come first, so a key they answer never reaches
    // the window's own branches.
    if (runPictureCommands(key) || frameCommand(key))
        return true;
    if (key == QStringLiteral("平行方式拖动") || key == QStringLiteral("透视方式拖动") ||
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
    } else {
        // What is left is tried on the current picture, first as a scene command and, if that
        // isn't taken, as a colour operation. False tells the caller that nobody knew the key.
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
        // closeWindow may be unset, and calling an empty function would throw.
        if (closeWindow)
            closeWindow();
        return;
    case 107: zoomPicItems(8); return;
    case 109: zoomPicItems(-8); return;
    default: frameKey(keyCode); return;
    }
}

}  // namespace coffrel::composition
