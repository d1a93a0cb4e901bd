/*
 * Runs the text book and picture book windows: loading and saving their layouts, turning pages
 * from mouse, keys and wheel, and carrying out menu commands. The base class holds the shared flow
 * and reaches the concrete book through hooks such as picture(), bookBase() and setBookPicture().
 * Loading prepares the composition and menu, reads the layout or falls back to defaults, and then
 * opens the book. A menu pick travels as a text key through a chain of handlers until one takes
 * it. The select mode, last click and layout path are shared between these steps.
 */
#include "viewers/BookWindows.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/ClsGSType.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "composer/CExtPicSrf.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composer/PictureLayerSet.h"
#include "drawing/BackSetup.h"
#include "drawing/CodeTables.h"
#include "ui/PictureFilter.h"
#include "ui/ViewSettings.h"
#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/SkinLibrary.h"
#include "viewers/BookPdfExport.h"

namespace coffrel::books {

namespace {
// Without the filter-colour dialog: the threshold and the two colours asked one after the other.
bool askPictureFilter(const QString& title, coffrel::PictureFilterValues& v,
                      const std::function<void(const coffrel::PictureFilterValues&)>& changed)
{
    using coffrel::Dialogs;
    // A cancelled, empty or out-of-range answer ends the dialog with v untouched and without
    // calling changed.
    const auto a = Dialogs::inputBox(QStringLiteral("请输入过滤阈值（0--255）"), title, QString::number(v.threshold));
    if (!a || a->isEmpty())
        return false;
    bool ok = false;
    const int t = a->trimmed().toInt(&ok);
    if (!ok || t < 0 || t > 255)
        return false;
    v.threshold = t;
    // Red goes in the lowest byte: red 255, green 128, blue 0 packs to 255 + 128 * 256 = 33023.
    // The second lambda undoes this.
    auto bgr = [](const QColor& c) { return qint32(c.red() | (c.green() << 8) | (c.blue() << 16)); };
    auto colourOf = [](qint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
    // Cancelling a colour keeps the old one and goes on, so the new threshold still takes effect.
    const QVariant s = Dialogs::colour(QStringLiteral("过滤起始颜色"), colourOf(v.startColor));
    if (s.isValid())
        v.startColor = bgr(s.value<QColor>());
    const QVariant e = Dialogs::colour(QStringLiteral("过滤终止颜色"), colourOf(v.endColor));
    if (e.isValid())
        v.endColor = bgr(e.value<QColor>());
    if (changed)
        changed(v);
    return true;
}

using Modmenus::MenuRow;

using Modmenus::RowHighlight;

// The third column is the key that the command handlers compare with, and it can differ from the
// caption, as in the first picture row. A caption can be reworded freely, but a changed key must
// be changed in its handler too.
constexpr MenuRow kTextBookRows[] = {
    {1, "文本参数", ""},
    {2, "选择书本样式图片", "选择书本图片"},
    {2, "选择书签图片", "选择书签图片"},
    {2, "-", ""},
    {2, "字体", "字体"},
    {2, "字符间距", "字符间距"},
    {2, "行间距", "行间距"},
    {2, "边界宽度", "边界宽度"},
    {2, "边界颜色", "边界颜色"},
    {2, "书签缩放比率", "书签缩放比率"},
    {2, "书签透明度", "书签透明度"},
    {2, "书页透明度", "书页透明度"},
    {2, "-", ""},
    {2, "生成PDF文件", "生成PDF文件", RowHighlight},
};

// The pictures-per-page row is handled by PictureBookWindow::runOwnCommand; the other keys here go
// to runCommonCommand.
constexpr MenuRow kPictureBookRows[] = {
    {1, "书本参数", ""},
    {2, "选择书本样式图片", "选择书本图片"},
    {2, "选择书签图片", "选择书签图片"},
    {2, "-", ""},
    {2, "每页图片数", "每页图片数"},
    {2, "边界宽度", "边界宽度"},
    {2, "边界颜色", "边界颜色"},
    {2, "书签缩放比率", "书签缩放比率"},
    {2, "书签透明度", "书签透明度"},
    {2, "书页透明度", "书页透明度"},
};

// The book's own submenu, then the canvas commands every book window shares.
QString buildBookMenu(cPopupMenu6* menu, const QString& setName, Modmenus::MenuRows own)
{
    // An empty result means no menu was built; loadCommon then keeps the name it already had.
    if (!menu)
        return QString();
    menu->clearMenu();
    if (!Modmenus::addMenuRows(menu, 0, own))
        return QString();
    return Modmenus::addCommonCanvasMenu(menu, setName);
}

// The same byte order as in the filter dialog, red lowest. The alpha part of the colour is
// dropped.
qint32 toRgb(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
// The inverse of toRgb. Bits above the lowest 24 are masked away, so they do not affect the
// colour.
QColor fromRgb(qint32 v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// Through the picture reader: a FIFO, a device or a picture past the bounds is no picture (Qt's reader would open a
// FIFO and wait there).
bool QImageReaderCanRead(const QString& f)
{
    coffrel::PictureReader reader(f);
    return reader->canRead();
}

// A picture file by its kind, or by its content before the kinds are loaded.
bool isPictureFileName(const QString& f)
{
    if (ClsGSType* t = coffrel::gsType())
        return t->isPictureFile(f);
    return QImageReaderCanRead(f);
}

const QString kTextLayoutName = QStringLiteral("文本书本模式配置4.cfg");
const QString kPictureLayoutName = QStringLiteral("图片书本模式配置5.cfg");
const QString kLayoutFolder = QStringLiteral("布局配置目录/");

// The view-settings records the picture commands edit for each window.
constexpr qint32 kTextBookRecord = 19;
constexpr qint32 kPictureBookRecord = 20;
}  // namespace

QString buildTextBookMenu(cPopupMenu6* menu, const QString& setName)
{
    return buildBookMenu(menu, setName, kTextBookRows);
}

QString buildPictureBookMenu(cPopupMenu6* menu, const QString& setName)
{
    return buildBookMenu(menu, setName, kPictureBookRows);
}

// The default is used both when nothing was stored and when the stored name cannot be resolved to
// a path. The result is a path, not a promise that the file exists.
QString layoutFileFor(const QString& stored, const QString& defaultName)
{
    const QString folder = QStringLiteral("布局配置目录/");
    QString p = stored.isEmpty() ? QString() : coffrel::filePath()->justToAppPath(stored, folder);
    if (p.isEmpty())
        p = appFolder + folder + defaultName;
    return p;
}

// ---- what both windows share --------------------------------------------------------------------------------

BookWindow::BookWindow(LayoutKind kind, ucCanvasModel* canvas, QObject* parent)
    : QObject(parent), m_kind(kind), m_canvas(canvas),
      m_menuName(kind == LayoutKind::TextBook ? QStringLiteral("textbookstylemenu")
                                              : QStringLiteral("picturebookstylemenu"))
{
    // Wrapped in a lambda so that tipText is looked up when a tip is due; the window's user may
    // set or replace it after construction.
    m_tips.tipText = [this] { return tipText ? tipText() : QString(); };
    // Every message and timed tip shown is the window's last message.
    connect(&m_tips, &coffrel::CanvasTips::shown, this, [this](const QString& text) {
        m_message = text;
        emit messageShown(text);
    });
    if (canvas) {
        // The canvas's pictures: -999 asks for a random skin picture, or a random file of its background
        // folder.
        modCairo::answerSkinPictureRequests(*canvas);
        connect(canvas, &ucCanvasModel::cpSelected, this, &BookWindow::pointSelected);
        connect(canvas, &ucCanvasModel::cpDoubleClicked, this, &BookWindow::pointDeleteRequested);
    }
}

BookWindow::~BookWindow() = default;

void BookWindow::showPopupMessage(const QString& text)
{
    m_tips.show(text);
}

void BookWindow::tipTick()
{
    m_tips.tick();
}

// A point's tag names its owner and, for text boxes, an id: "imagetext;3" makes text box 3
// current. The owner is compared in lower case, and a missing field reads as an empty string,
// which matches no owner.
void BookWindow::pointSelected(cControlPoint* cp)
{
    if (!cp)
        return;
    const QStringList f = cp->tag().split(QLatin1Char(';'));
    const QString owner = f.value(0).toLower();
    if (owner == QLatin1String("imagetext"))
        picture()->setCurrImageTextBoxID(f.value(1).toInt());
    else if (owner == QLatin1String("decorator")) {
        // The decoration layer is reached through a general pointer, so a layer that is absent or
        // of another type is passed over.
        if (auto* d = dynamic_cast<cDecoratorPic*>(picture()->decoratePics()))
            d->setCurrSelectedKey(cp->key());
    } else if (owner == QLatin1String("popup"))
        m_tips.select(cp->key());
}

void BookWindow::pointDeleteRequested(cControlPoint* cp)
{
    if (!cp)
        return;
    const QStringList f = cp->tag().split(QLatin1Char(';'));
    const QString owner = f.value(0).toLower();
    // Held in a local so that it stays usable while the part that owns the point is being removed.
    const QString key = cp->key();
    if (owner == QLatin1String("imagetext")) {
        if (coffrel::Dialogs::askYesNo(QStringLiteral("确实要删除此部件吗？")))
            picture()->removeITBox(f.value(1).toInt());
    } else if (owner == QLatin1String("decorator")) {
        if (coffrel::Dialogs::askYesNo(QStringLiteral("确实要删除此部件吗？")))
            picture()->removeBM(key);
    } else if (owner == QLatin1String("popup")) {
        // Popups go without a question, unlike text boxes and decorations, which ask first.
        popups().remove(key);
        if (m_kind == LayoutKind::PictureBook) {
            popups().refresh(true);
        } else {
            popups().draw();
            if (m_canvas)
                m_canvas->redraw(m_canvas->pointsShown());
        }
    }
}

void BookWindow::bindPopups()
{
    m_tips.bind(m_canvas);
}

// The order matters: the composition gets its owner, canvas and layers before the layout is read,
// since reading fills the book that uses them. Both load() methods call this before they open the
// book.
void BookWindow::loadCommon(cImageResizer* pic, const QString& layoutDefaultName)
{
    pic->setOwner(this);
    pic->setCanvas(m_canvas);
    // The text boxes and decorations the picture commands add live on the book's composition.
    coffrel::installPictureLayers(*pic);
    m_menu = std::make_unique<cPopupMenu6>();
    m_menu->setOwnerWindow(this);
    if (Modmenus::setPopupMenuStyle(m_menu.get())) {
        const QString n = m_kind == LayoutKind::TextBook ? buildTextBookMenu(m_menu.get(), m_menuName)
                                                         : buildPictureBookMenu(m_menu.get(), m_menuName);
        // m_menuName is compared with the menu's current set on each click, so it has to follow
        // the name the builder returned.
        if (!n.isEmpty())
            m_menuName = n;
    }
    connect(m_menu.get(), &cPopupMenu6::Click, this, &BookWindow::menuClicked);
    const LayoutFile which = m_kind == LayoutKind::TextBook ? LayoutFile::textBookStyle : LayoutFile::pictureBookStyle;
    m_layoutFile = layoutFileFor(systemSettings().layoutFile(which), layoutDefaultName);
    // Reading also fails when the file does not exist, so a window without a saved layout starts
    // from the defaults here.
    if (!readLayout(m_layoutFile)) {
        if (m_canvas)
            m_canvas->resetToDefault();
        resetBook();
        // The composition's points at their places on this canvas.
        pic->resetMPMToZero();
    }
}

// The processor is optional. Without one, runProcessor reports that it took nothing and the later
// handlers still get their turn.
void BookWindow::bindProcessor()
{
    coffrel::PictureMenuProcessors* processors = coffrel::provided<coffrel::PictureMenuProcessors>();
    m_processor = processors ? processors->make() : nullptr;
    if (!m_processor)
        return;
    m_processor->showMsg = [this](const QString& t) { showPopupMessage(t); };
    // The processor asks for a repaint by level: 1 redraws the book page, 2 refreshes the
    // composition, 3 redraws just the canvas.
    m_processor->wandUpdate = [this](int what) {
        if (what == 1)
            redrawPage();
        else if (what == 2)
            picture()->refresh(false);
        else if (what == 3 && m_canvas)
            m_canvas->redraw(false);
    };
    // m_selectMode tells what a chosen file is for. The picture commands in runCommonCommand set
    // it to 1 for the book picture and 2 for the bookmark; in other modes the file is not used
    // here.
    m_processor->showFileID = [this](const QString& f) {
        if (m_selectMode == 1) {
            setBookPicture(f);
            return true;
        }
        if (m_selectMode == 2)
            setBookmarkPicture(f);
        return false;
    };
    cImageResizer* pic = picture();
    // Comes after the callbacks are in place, so they are ready from the moment the processor has
    // its canvas and composition.
    m_processor->init(m_canvas, pic);
}

// Saves the layout on the way out, then takes the window's parts down. The popups are removed
// after the write, not before it.
void BookWindow::unloadCommon(const QString& layoutDefaultName)
{
    m_tips.stop();
    // When the layout file is not there, the default path takes its place, and the setting is
    // updated so that the next load looks where this one wrote.
    if (!QFileInfo(m_layoutFile).isFile()) {
        m_layoutFile = appFolder + kLayoutFolder + layoutDefaultName;
        const LayoutFile which =
            m_kind == LayoutKind::TextBook ? LayoutFile::textBookStyle : LayoutFile::pictureBookStyle;
        systemSettings().layoutFile(which) = m_layoutFile;
    }
    // The layout folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(m_layoutFile).absolutePath());
    writeLayout(m_layoutFile);
    popups().removeAll();
    m_processor.reset();
}

bool BookWindow::writeLayout(const QString& path)
{
    if (!m_canvas)
        return false;
    // The layout writer handles the shared part of the file and calls back into saveBook for the
    // part that differs between the two books.
    return writeLayoutFile(path, m_kind, m_layout, [this](QIODevice& d) { return saveBook(d); }, *m_canvas);
}

bool BookWindow::readLayout(const QString& path)
{
    if (!m_canvas)
        return false;
    const LayoutRead r =
        readLayoutFile(path, m_kind, m_layout, [this](QIODevice& d) { return stageBook(d); }, *m_canvas);
    // Only a file of the wrong kind gets a message. Other failures come back as a plain false, and
    // the caller decides: loadCommon falls back to defaults, the load command leaves its settings
    // as they were.
    if (r == LayoutRead::WrongMagic)
        showPopupMessage(QStringLiteral("非正确配置文件。"));
    return r == LayoutRead::Done;
}

void BookWindow::mouseDownAt(int button, int, double x, double y)
{
    // Kept for runProcessor, which passes the spot on to the decoration commands. It is stored
    // before the menu opens, so a command picked from the menu works on the place that was
    // clicked.
    m_lastClickX = x;
    m_lastClickY = y;
    if (button == 1) {
        if (pointInLeft(x, y))
            previousPage();
        if (pointInRight(x, y))
            nextPage();
    } else if (button == 2) {
        if (showMenuAt)
            showMenuAt(x, y);
    }
}

// Closing and page turning have two key codes apiece. The second argument is ignored, so the keys
// act the same whatever it holds.
void BookWindow::keyPressed(int keyCode, int)
{
    switch (keyCode) {
        case 27:
        case 81:
            if (closeWindow)
                closeWindow();
            break;
        case 37:
        case 33:
            previousPage();
            break;
        case 39:
        case 34:
            nextPage();
            break;
        case 36:
            homePage();
            break;
        case 35:
            endPage();
            break;
        case 107:
            zoom(1);
            break;
        case 109:
            zoom(-1);
            break;
        default:
            break;
    }
}

// One page per event, however large delta is; a delta of zero counts as backwards.
void BookWindow::wheel(int delta)
{
    if (delta < 0)
        nextPage();
    else
        previousPage();
}

// Just the sign of step counts. The factors are not exact inverses: one step in and one step out
// leave a ratio of 1 at 1 * 1.1 * 0.9 = 0.99.
void BookWindow::zoom(int step)
{
    cImageResizer* e = picture();
    e->setZoomRatio(e->zoomRatio() * (step > 0 ? 1.1 : 0.9));
    e->refresh(false);
}

void BookWindow::menuClicked(int itemNumber)
{
    // Item 0 is no item. A click that belongs to another menu set is dropped too, because its
    // number would point at a different key here.
    if (itemNumber == 0 || !m_menu || m_menu->currentMenu() != m_menuName)
        return;
    runCommand(m_menu->itemKey(itemNumber));
}

bool BookWindow::isMenuItemChecked(const QString& key)
{
    if (!m_menu)
        return false;
    // The popup can hold several menu sets, so this window's set is made current before the key is
    // looked up. Found items have an index above 0.
    if (m_menu->currentMenu() != m_menuName)
        m_menu->restoreMenuSet(m_menuName);
    const int i = m_menu->indexOfKey(key);
    return i > 0 && m_menu->itemChecked(i);
}

// Ticks or unticks the item and passes the new state to apply. If the item is not found, apply
// still runs, with false.
void BookWindow::flipMenuItem(const QString& key, const std::function<void(bool)>& apply)
{
    bool on = false;
    if (m_menu) {
        if (m_menu->currentMenu() != m_menuName)
            m_menu->restoreMenuSet(m_menuName);
        const int i = m_menu->indexOfKey(key);
        if (i > 0) {
            on = !m_menu->itemChecked(i);
            m_menu->setItemChecked(i, on);
            // Stored back into the named set, otherwise the next restoreMenuSet would bring the
            // old tick back.
            m_menu->storeMenuSet(m_menuName);
        }
    }
    if (apply)
        apply(on);
}

// True means out holds a usable number. With leading set, a non-empty answer is accepted and its
// number is taken by leadingNumber; without it, the whole trimmed text must be a number. A failed
// conversion also writes out, so callers test the result before they look at the value.
bool BookWindow::askNumber(const QString& prompt, double current, double& out, bool leading)
{
    const auto a = coffrel::Dialogs::inputBox(prompt, QStringLiteral("输入"), QString::number(current));
    if (!a || a->isEmpty())
        return false;
    if (leading) {
        out = coffrel::leadingNumber(*a);
        return true;
    }
    bool ok = false;
    out = a->trimmed().toDouble(&ok);
    return ok;
}

QString BookWindow::pickModelPicture(const QString& title, const QString& folder)
{
    if (coffrel::ThumbnailPicker* picker = coffrel::provided<coffrel::ThumbnailPicker>())
        return picker->pickFile(title, folder, {});
    // Without the thumbnail window: the file dialog on that folder.
    const QFileInfo f(folder);
    // The folder argument may name a file, in which case the dialog starts in the directory that
    // holds it.
    const QString start = f.isFile() ? f.absolutePath() : folder;
    return coffrel::Dialogs::openFileName(title, start, QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
}

void BookWindow::editFilter()
{
    coffrel::PictureFilterValues v = coffrel::filterValuesOf(pictureFilter);
    // Both dialogs edit v, a copy; values reach the window's filter through this function, which
    // also redraws the page with them.
    auto apply = [this](const coffrel::PictureFilterValues& n) {
        coffrel::setFilterValues(pictureFilter, n);
        redrawPage();
    };
    const QString title = QStringLiteral("设置图片过滤参数");
    if (coffrel::FilterColourDialog* dialog = coffrel::provided<coffrel::FilterColourDialog>())
        dialog->edit(0, title, v, apply);
    else
        askPictureFilter(title, v, apply);
}

// Offers the key to the processor's command groups in turn and stops at the first that takes it.
// Text box, frame and decoration commands need the page redrawn here; the background and picture
// groups return without that.
bool BookWindow::runProcessor(const QString& key)
{
    const qint32 record = m_kind == LayoutKind::TextBook ? kTextBookRecord : kPictureBookRecord;
    if (m_processor) {
        cImageResizer* pic = picture();
        if (m_processor->windowBackground(m_selectMode, key, record))
            return true;
        if (m_processor->textBox(pic, key, record)) {
            redrawPage();
            return true;
        }
        if (m_processor->frame(pic, m_selectMode, key, record) ||
            m_processor->decoration(pic, m_selectMode, key, record, m_lastClickX, m_lastClickY)) {
            redrawPage();
            return true;
        }
        if (m_processor->picture(pic, m_selectMode, key))
            return true;
    }
    return false;
}

// The order decides who wins when two handlers know the same key: the processor first, then the
// window's own commands, then the shared ones, then scene and colour commands. Just the colour
// commands are followed by a redraw at this level. A key that nobody takes does nothing.
void BookWindow::runCommand(const QString& key)
{
    if (key.isEmpty())
        return;
    if (runProcessor(key) || runOwnCommand(key) || runCommonCommand(key))
        return;
    if (modCairo::applySceneCommand(picture(), key))
        return;
    if (modCairo::applyColorOpCommand(picture(), key))
        redrawPage();
}

// Returns true as soon as the key is recognised, even when the user cancels or gives a value out
// of range, so that the later handlers do not see it.
bool BookWindow::runCommonCommand(const QString& key)
{
    double v = 0;
    cImageResizer* pic = picture();
    BookBase& book = bookBase();
    const bool text = m_kind == LayoutKind::TextBook;
    if (key == QStringLiteral("书页透明度")) {
        // The range is tested here rather than clamped: an answer of 0.3 is dropped and the
        // present opacity stays.
        if (askNumber(QStringLiteral("请输入书页透明度（0.4--1）"), book.bookAlpha(), v, false) && v >= 0.4 && v <= 1) {
            book.setBookAlpha(v);
            redrawPage();
        }
    } else if (key == QStringLiteral("书本透明度")) {
        if (askNumber(QStringLiteral("请输入书本透明度（0.4--1）"), pic->pictureAlpha(), v, false) && v >= 0.4 && v <= 1) {
            pic->setPictureAlpha(v);
            redrawPage();
        }
    } else if (key == QStringLiteral("边界颜色")) {
        const QVariant c = coffrel::Dialogs::colour(QStringLiteral("请选择背景颜色"), fromRgb(book.borderColor()));
        if (c.isValid()) {
            book.setBorderColor(toRgb(c.value<QColor>()));
            redrawPage();
        }
    } else if (key == QStringLiteral("边界宽度")) {
        if (askNumber(QStringLiteral("请输入边界宽度（0--60）"), book.borderWidth(), v, false) && v >= 0 && v <= 60) {
            book.setBorderWidth(v);
            redrawPage();
        }
    } else if (key == QStringLiteral("选择书本图片")) {
        // Set before the picker opens, so that a file arriving through showFileID instead is also
        // taken as the book picture. It stays set after a cancel.
        m_selectMode = 1;
        const QString f = pickModelPicture(QStringLiteral("请选择一个书本用图片"), appFolder + QStringLiteral("bookmodels"));
        if (!f.isEmpty())
            setBookPicture(f);
    } else if (key == QStringLiteral("选择书签图片")) {
        m_selectMode = 2;
        const QString f =
            pickModelPicture(QStringLiteral("请选择一个书签用图片"), appFolder + QStringLiteral("bookmarkPics"));
        if (!f.isEmpty() && isPictureFileName(f))
            setBookmarkPicture(f);
    } else if (key == QStringLiteral("书签缩放比率")) {
        // The prompt names the range, but this branch does not test it; the number goes on to
        // setBookmarkScaleValue as entered.
        if (askNumber(QStringLiteral("输入书签缩放比率(0-4)"), book.bookmarkScale(), v, true)) {
            setBookmarkScaleValue(v);
            redrawPage();
        }
    } else if (key == QStringLiteral("书签透明度")) {
        if (askNumber(QStringLiteral("输入书签透明度(0-1)"), book.bookmarkAlpha(), v, true)) {
            book.setBookmarkAlpha(v);
            redrawPage();
        }
    } else if (key == QStringLiteral("返回") || key == QStringLiteral("退出")) {
        if (closeWindow)
            closeWindow();
    } else if (key == QStringLiteral("载入布局配置")) {
        const QString title = text ? QStringLiteral("请选择书本模式窗面配置文件") : QStringLiteral("请选择图像模式窗口窗面配置文件");
        const QString f = coffrel::Dialogs::openFileName(title, m_layoutFile, QStringLiteral("*.cfg"));
        // The path and the setting change after a successful read, so a wrong file does not become
        // the layout for the next start.
        if (f.isEmpty() || !readLayout(f))
            return true;
        m_layoutFile = f;
        systemSettings().layoutFile(text ? LayoutFile::textBookStyle : LayoutFile::pictureBookStyle) = f;
        if (m_canvas)
            m_canvas->applyBackSettings(false);
        // Rebuilds the book so that the values just read take effect on the page.
        reinitBook();
    } else if (key == QStringLiteral("保存布局配置")) {
        const QString title = text ? QStringLiteral("请选择书本模式窗面配置文件") : QStringLiteral("请选择图像模式窗口窗面配置文件");
        const QString f = coffrel::Dialogs::saveFileName(title, m_layoutFile, QStringLiteral("*.cfg"));
        if (f.isEmpty())
            return true;
        // Outside this command and unload(), the layout holds the position the book was opened at,
        // so the current one is fetched before writing. The cast relies on TextBookWindow being
        // the class that passes LayoutKind::TextBook.
        if (text)
            m_layout.position = static_cast<TextBookWindow*>(this)->book().currTextPos();
        if (writeLayout(f)) {
            m_layoutFile = f;
            systemSettings().layoutFile(text ? LayoutFile::textBookStyle : LayoutFile::pictureBookStyle) = f;
        }
    } else if (key == QStringLiteral("设置图片过滤参数")) {
        editFilter();
    } else if (key == QStringLiteral("本窗口总在最前面")) {
        flipMenuItem(key, [this](bool on) {
            if (setOnTop)
                setOnTop(on);
        });
    } else if (key == QStringLiteral("改变窗口样式")) {
        flipMenuItem(key, [this](bool on) {
            if (setEllipseShape)
                setEllipseShape(on);
        });
    } else if (key == QStringLiteral("无拖动") || key == QStringLiteral("平行方式拖动") ||
               key == QStringLiteral("透视方式拖动")) {
        pic->setPullMode(key == QStringLiteral("无拖动") ? 0 : key == QStringLiteral("平行方式拖动") ? 1 : 2);
    } else if (key == QStringLiteral("放大") || key == QStringLiteral("缩小")) {
        zoom(key == QStringLiteral("放大") ? 1 : -1);
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") || key == QStringLiteral("svg文件") ||
               key == QStringLiteral("pdf文件")) {
        // The first three letters of the key are the format: "jpg文件" gives "jpg", used for the
        // dialog's title and filter and for saveAs.
        const QString kind = key.left(3);
        const QString f = coffrel::Dialogs::saveFileName(QStringLiteral("请选择一个") + kind + QStringLiteral("文件"),
                                                         QString(), QStringLiteral("*.") + kind);
        if (!f.isEmpty() && m_canvas && !m_canvas->saveAs(kind, f))
            showPopupMessage(QStringLiteral("保存文件出错！"));
    } else if (key == QStringLiteral("添加文字")) {
        // The current text box supplies the suggested text, so it is read before a new box is
        // made.
        const auto* cur = dynamic_cast<CImageTextBox*>(pic->currImageTextBox());
        const auto a = coffrel::Dialogs::inputBox(QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"),
                                                  cur ? cur->text() : QString());
        const qint32 id = pic->newITBoxID();
        if (auto* box = dynamic_cast<CImageTextBox*>(pic->textBox(id))) {
            box->setText(a ? *a : QString());
            box->setCurrPosX(text ? 100 : 200);
            box->setCurrPosY(text ? 150 : 250);
            box->reSetSrf();
        }
        redrawPage();
    } else if (key == QStringLiteral("所选文字盒至顶层")) {
        pic->cimageText_toTop(pic->currImageTextBoxID());
    } else if (key == QStringLiteral("所选文字盒至底层")) {
        pic->cimageText_toBottom(pic->currImageTextBoxID());
    } else if (key == QStringLiteral("显示弹出信息")) {
        // Any value other than 0 counts as on and is switched to 0; 0 becomes 1.
        systemSettings().showPopupSrf = systemSettings().showPopupSrf != 0 ? 0 : 1;
    } else {
        return false;
    }
    return true;
}

// ---- the text book window ------------------------------------------------------------------------------------

TextBookWindow::TextBookWindow(ucCanvasModel* canvas, QObject* parent)
    : BookWindow(LayoutKind::TextBook, canvas, parent)
{
    connect(&m_book, &cCairoBookStyleText::MSG, this, &TextBookWindow::showPopupMessage);
}

TextBookWindow::~TextBookWindow() = default;

void TextBookWindow::load()
{
    m_tips.start();
    // Goes first, because the book is opened below with whatever parameters the layout file or the
    // defaults supplied.
    loadCommon(m_book.imgSizer(), kTextLayoutName);
    // Set after the layout was read, so the title and position this window was opened with win
    // over those from the file.
    m_layout.title = m_title;
    m_layout.position = m_openAt;
    if (m_canvas) {
        m_book.init(m_canvas, m_buffer, m_title);
        // A position has meaning once init has given the book its text, so the jump comes second.
        m_book.goNRPosition(m_openAt);
    }
    bindPopups();
    bindProcessor();
}

void TextBookWindow::resized()
{
    if (!m_canvas)
        return;
    bindPopups();
    m_book.init(m_canvas, QString(), QString());
    m_book.goNRPosition(m_openAt);
}

void TextBookWindow::unload()
{
    // Has to precede unloadCommon, which writes m_layout to the file.
    m_layout.position = m_book.currTextPos();
    unloadCommon(kTextLayoutName);
}

// The load command calls this after a new layout was read: first the book is set up again, then
// the page is drawn from it.
void TextBookWindow::reinitBook()
{
    m_book.init(m_canvas, QString(), QString());
    m_book.updateCurrPage();
}

void TextBookWindow::setBookPicture(const QString& f)
{
    // Tested before anything is set, so an unusable file leaves the present paper in place and the
    // user gets a message naming the file.
    if (!QImageReaderCanRead(f)) {
        showPopupMessage(f + QStringLiteral(" 不是合用的书体样式文件！"));
        return;
    }
    m_book.setBookStyleSrc(f);
    // The composition's border layer gets the same picture as the book, so the two have to be
    // changed together.
    if (CExtPicSrf* back = m_book.imgSizer()->borderBack()) {
        back->setPicSrc(PictureSource(f));
        back->setStyle(6);
    }
    m_book.updateCurrPage();
}

void TextBookWindow::setBookmarkPicture(const QString& f)
{
    m_book.setBookMark(f);
    m_book.updateCurrPage();
}

// Commands that just the text book has. Returning false passes the key on to runCommonCommand.
bool TextBookWindow::runOwnCommand(const QString& key)
{
    double v = 0;
    if (key == QStringLiteral("字体")) {
        fontToRec(m_layout.font, m_book.font());
        const QVariant f = coffrel::Dialogs::font(QStringLiteral("字体"), m_book.font());
        if (f.isValid()) {
            m_book.setFont(f.value<QFont>());
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("字符间距")) {
        if (askNumber(QStringLiteral("输入字符间距"), m_book.rowSkip(), v, true)) {
            // A negative gap is raised to zero: -3 becomes 0. The line gap below is treated the
            // same way.
            m_book.setRowSkip(std::max(0.0, v));
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("行间距")) {
        if (askNumber(QStringLiteral("输入行间距"), m_book.colSkip(), v, true)) {
            m_book.setColSkip(std::max(0.0, v));
            m_book.updateCurrPage();
        }
    } else if (key == QStringLiteral("生成PDF文件")) {
        exportPdf();
    } else {
        return false;
    }
    return true;
}

// Exports with the same book object that is on screen, so the reader's place is noted before and
// restored after, whether or not the export worked.
void TextBookWindow::exportPdf()
{
    const QString path = coffrel::Dialogs::saveFileName(QStringLiteral("请选择一个PDF文件"), QString(),
                                                        QStringLiteral("*.pdf"));
    if (path.isEmpty())
        return;
    // The export draws every spread; the reader comes back to the one on show.
    const qint32 shownAt = m_book.currTextPos();
    // The page count is shown at most ten times a second: a large font makes thousands of pages in seconds.
    qint64 shownMs = -1;
    // The callback refers to the local shownMs, which works because writePdf calls it while it
    // runs and does not keep it.
    const PdfResult r = writePdf(m_book, path, 0, [this, &shownMs](const QString& msg) {
        const qint64 now = coffrel::appClock().monotonicMs();
        // The first message passes because shownMs is still -1. After one shown at 1000 ms, a call
        // at 1050 is skipped and one at 1100 is shown. Skipped calls do not let events run either.
        if (shownMs >= 0 && now - shownMs < 100)
            return;
        shownMs = now;
        showPopupMessage(msg);
        if (processEvents)
            processEvents();
    });
    // A locked file gets this box and also the general failure message below, as Locked does not
    // count as ok.
    if (r.outcome == PdfOutcome::Locked)
        coffrel::Dialogs::msgBox(QStringLiteral("文件被锁或者不能写入！"));
    if (r.ok()) {
        showPopupMessage(QStringLiteral("PDF文件生成完成！"));
    } else {
        if (!r.error.isEmpty())
            writeLog(QStringLiteral("writePdf error:") + r.error);
        showPopupMessage(QStringLiteral("生成文件出错！"));
    }
    // The screen book as it was, with its paper, at its own scale, on the spread it showed.
    if (shownAt <= 0)
        m_book.gotoFirstPage();
    else
        m_book.goNRPosition(shownAt);
}

// ---- the picture book window ---------------------------------------------------------------------------------

PictureBookWindow::PictureBookWindow(ucCanvasModel* canvas, QObject* parent)
    : BookWindow(LayoutKind::PictureBook, canvas, parent)
{
    connect(&m_book, &cCairoBookStylePicture::MSG, this, &PictureBookWindow::showPopupMessage);
}

PictureBookWindow::~PictureBookWindow() = default;

// Can be called before or after load(). Before it, the path is just remembered, and load() calls
// again once the window is ready. An empty path or a missing file leaves the book's picture as it
// is.
void PictureBookWindow::setBackModelFile(const QString& file)
{
    m_backModel = coffrel::filePath()->justToAppPath(file, QStringLiteral("bookmodels/"));
    if (!m_loaded || m_backModel.isEmpty() || !QFileInfo(m_backModel).isFile())
        return;
    m_book.setBookStylefile(m_backModel);
    // Keeps the border layer on the same picture as the book itself.
    if (CExtPicSrf* back = m_book.imgSizer()->borderBack()) {
        back->setPicSrc(PictureSource(m_backModel));
        back->setStyle(6);
    }
}

void PictureBookWindow::load()
{
    loadCommon(m_book.imgSizer(), kPictureLayoutName);
    m_layout.title = m_title;
    bindPopups();
    m_tips.start();
    // Opens the book here just for the m_cb source. With m_byPath set, InitByPath is called from
    // resized().
    if (m_canvas && !m_byPath && m_cb)
        m_book.init(m_canvas, m_cb, m_pid, m_title);
    bindProcessor();
    // Must be set before the call below, since setBackModelFile stops at its first test while it
    // is false.
    m_loaded = true;
    // A book picture named before the window loaded.
    if (!m_backModel.isEmpty())
        setBackModelFile(m_backModel);
}

void PictureBookWindow::resized()
{
    if (!m_canvas)
        return;
    bindPopups();
    // The two sources keep separate positions, m_positionF for a path and m_position for m_cb. The
    // jump is made after a successful init, so a failed one does not move a book that is not set
    // up.
    if (m_byPath) {
        if (m_book.InitByPath(m_canvas, m_path, m_title))
            m_book.goNRPositionF(m_positionF);
    } else if (m_cb) {
        if (m_book.init(m_canvas, m_cb, m_pid, m_title))
            m_book.goNRPosition(m_position);
    }
}

void PictureBookWindow::unload()
{
    unloadCommon(kPictureLayoutName);
}

void PictureBookWindow::previousPage()
{
    m_book.goProviousPage();
}

void PictureBookWindow::nextPage()
{
    m_book.goNextPage();
}

void PictureBookWindow::homePage()
{
    m_book.goNRPosition(0);
}

void PictureBookWindow::endPage()
{
    m_book.gotoEndPage();
}

void PictureBookWindow::setBookPicture(const QString& f)
{
    m_book.setBookStylefile(f);
}

void PictureBookWindow::setBookmarkPicture(const QString& f)
{
    m_book.setBookMark(f);
    m_book.updateCurrPage();
}

// The one command that just the picture book has; other keys go back to the chain.
bool PictureBookWindow::runOwnCommand(const QString& key)
{
    if (key != QStringLiteral("每页图片数"))
        return false;
    double v = 0;
    if (askNumber(QStringLiteral("请输入每页图片数（1, 2, 3或4, 6, 8）"), m_book.nPicEachPage(), v, true)) {
        // Rounds to a whole count before the test: 2.8 becomes 3 and is accepted, 5.2 becomes 5
        // and is ignored. The list must match the one in checkBookParams, or a count chosen here
        // would be reset to 1 when the layout is checked.
        const qint32 n = qint32(std::nearbyint(v));
        if (n == 1 || n == 2 || n == 3 || n == 4 || n == 6 || n == 8) {
            m_book.setNPicEachPage(n);
            m_book.updateCurrPage();
        }
    }
    return true;
}

}  // namespace coffrel::books
