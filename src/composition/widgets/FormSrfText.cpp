/*
 * Shows a text one page at a time as a picture on a canvas, and turns keys, wheel, clicks and menu
 * picks into page turns or changes of look. The constructor only wires signals and the menu; the
 * first show event loads the layout, hands over the text and seeks the reading position, so text,
 * title and position must be set before showing. The settings record and the text surface hold the
 * same font, gaps and colour and are kept in step. Closing writes the layout and reports the
 * position reached.
 */
#include "composition/widgets/FormSrfText.h"

#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegion>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/Provided.h"
#include "common/clsFilePath.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "drawing/CodeTables.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/CanvasMenus.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/PictureFilter.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "viewers/ViewerWindows.h"

using namespace coffrel::composition;

namespace {
// A layout file that ends early or holds a block that cannot be read.
const QString damagedLayoutTip = QStringLiteral("配置文件已损坏，未载入。");

// The menu is built, restored and toggled under this one name, so the check marks are found only
// while all these uses agree.
const char* const menuName = "ImageBookText";
const char* const layoutFolder = "布局配置目录";
const char* const defaultLayout = "Vesk文本图像模式配置1.cfg";
constexpr qint32 viewRecord = 21;
const char* const fontSection = "图像书本模式字体";
const char* const positionSection = "图片方式文本浏览窗口定位";

// The result ends in a slash, so a file name can be appended directly. appFolder is joined without
// a separator and has to bring its own.
QString layoutDir()
{
    return appFolder + QString::fromUtf8(layoutFolder) + QLatin1Char('/');
}

}  // namespace

FormSrfText::FormSrfText(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setWindowTitle(QStringLiteral("图像模式浏览"));
    m_canvas = new ucCanvas(this);
    // The canvas holds the keyboard focus, so keys and wheel turns arrive there and eventFilter
    // picks them up for the window.
    m_canvas->installEventFilter(this);
    m_canvas->setFocusPolicy(Qt::StrongFocus);
    m_item.imgSizer()->setOwner(this);
    m_item.imgSizer()->setCanvas(m_canvas->model());
    m_item.showMsg = [this](const QString& m) { showTip(m); };

    ucCanvasModel* model = m_canvas->model();
    connect(model, &ucCanvasModel::drawRequest, this, [this](cCairoContext*) {
        // Drawing waits until loadWindow has finished, because text and layout are not in place
        // before that.
        if (m_loaded)
            m_item.draw();
    });
    connect(model, &ucCanvasModel::statusMessage, this, [this](const QString& m) { showTip(m); });
    connect(model, &ucCanvasModel::mouseDownAt, this, [this](int button, int, double x, double y) {
        // The decoration commands work at the point the menu was opened at.
        m_lastMouseX = x;
        m_lastMouseY = y;
        // The left zone is tested first, so a point lying in both zones would turn back. A click
        // outside both turns no page.
        if (button == 1) {
            if (m_item.imgSizer()->pointInLLeft(float(x), float(y)))
                goBookPage(-1, 0);
            else if (m_item.imgSizer()->pointInRRight(float(x), float(y)))
                goBookPage(1, 0);
        } else if (button == 2) {
            showMenuAt(x, y);
        }
    });
    connect(model, &ucCanvasModel::refreshRequest, this, [this] { m_item.refresh(false); });
    // A picked point makes its text box, decoration or popup the current one; a double click on a text box's or a
    // decoration's point removes it after asking, on a popup's at once.
    connect(model, &ucCanvasModel::cpSelected, this, [this](cControlPoint* cp) {
        if (!cp)
            return;
        // The kind is lowered once, so the comparisons below need lower-case names. For a text
        // box, field 1 of the point's tag carries the box number.
        const QString kind = cp->kind().toLower();
        if (kind == QStringLiteral("imagetext"))
            m_item.imgSizer()->setCurrImageTextBoxID(cp->tagField(1).toInt());
        else if (kind == QStringLiteral("decorator")) {
            if (auto* d = dynamic_cast<cDecoratorPic*>(m_item.imgSizer()->decoratePics()))
                d->setCurrSelectedKey(cp->key());
        } else if (kind == QStringLiteral("popup"))
            m_tips.select(cp->key());
    });
    // Over a decoration's point, in the program's first two minutes, the canvas tells how to remove it.
    connect(model, &ucCanvasModel::cpMouseMove, this, [this](cControlPoint* cp, int, int, double, double) {
        if (!cp || secondsSinceStart() > 120)
            return;
        if (auto* d = dynamic_cast<cDecoratorPic*>(m_item.imgSizer()->decoratePics()); d && d->srfExist(cp->key()))
            m_canvas->setToolTip(QStringLiteral("双击装饰物控制点删除该装饰图片。"));
    });
    connect(model, &ucCanvasModel::cpDoubleClicked, this, [this](cControlPoint* cp) {
        if (!cp)
            return;
        const QString kind = cp->kind().toLower();
        if (kind == QStringLiteral("popup")) {
            m_tips.remove(cp->key());
            return;
        }
        if (kind != QStringLiteral("imagetext") && kind != QStringLiteral("decorator"))
            return;
        if (coffrel::Dialogs::msgBox(QStringLiteral("确实要删除此部件吗？"), coffrel::vbYesNo) != coffrel::vbYes)
            return;
        if (kind == QStringLiteral("imagetext"))
            m_item.imgSizer()->removeITBox(cp->tagField(1).toInt());
        else
            m_item.imgSizer()->removeBM(cp->key());
    });

    m_menu = newPopupMenu(this);
    buildMenu();
    // The command families are optional. Without a provider m_proc stays null, and menuKey goes
    // straight to the window's own keys.
    if (auto* makers = coffrel::provided<coffrel::PictureMenuProcessors>()) {
        m_proc = makers->make();
        if (m_proc) {
            cImageResizer* picture = m_item.imgSizer();
            m_proc->init(model, picture);
            m_proc->showMsg = [this](const QString& m) { showTip(m); };
            // The code tells how much has to be redone: 1 renders the page text again, 2 refreshes
            // the picture, 3 only redraws the canvas.
            m_proc->wandUpdate = [this](int what) {
                if (what == 1)
                    redrawText();
                else if (what == 2)
                    m_item.imgSizer()->refresh(false);
                else if (what == 3)
                    m_canvas->model()->redraw(false);
            };
        }
    }
}

FormSrfText::~FormSrfText()
{
    // saveOnClose sets the same mode; this call also covers a window deleted without having been
    // closed.
    m_item.imgSizer()->setShowMode(999);
}

void FormSrfText::loadWindow()
{
    // Without its folder the window still shows the text; its layout cannot be kept, which the log tells.
    if (!QDir().mkpath(layoutDir()))
        writeLog(windowTitle() + QStringLiteral("--Form_Load: ") + QStringLiteral("the folder ") + layoutDir() +
                 QStringLiteral(" cannot be made"));
    // This is a reference into the system settings, the same entry that the load and save commands
    // and saveOnClose write, so the next window starts with the layout last used.
    QString& setting = systemSettings().layoutFile(LayoutFile::imageBookText);
    m_layoutFile = coffrel::filePath()->justToAppPath(setting, QString::fromUtf8(layoutFolder) + QLatin1Char('\\'));
    // The saved position is read, then the window covers the screen.
    formSettings(QString::fromUtf8(positionSection), this, false);
    if (QScreen* sc = screen())
        setGeometry(sc->availableGeometry());
    m_canvas->setGeometry(rect());
    // The model is sized before the layout is read into it; the lower bound of 1 keeps both sides
    // positive.
    m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));

    m_tips.bind(m_canvas->model());
    // The tip source only lends its random tips; it never runs its own ticker.
    m_tipSource = std::make_unique<Cscrollinfo>();
    m_tipSource->stopit();
    m_tips.tipText = [this] { return m_tipSource ? m_tipSource->getRndText() : QString(); };
    const LayoutLoad got = loadTextLayout(m_layoutFile, m_rec, m_item, *m_canvas->model());
    if (got == LayoutLoad::WrongMagic)
        showTip(QStringLiteral("非正确配置文件。"));
    if (got == LayoutLoad::Damaged)
        showTip(damagedLayoutTip);
    if (got == LayoutLoad::Loaded) {
        // After a load the record drives the surface. In the other branch the surface's defaults
        // fill the record instead, so the two agree either way before the text is handed over.
        applyTextSettings();
    } else {
        m_canvas->model()->resetToDefault();
        m_item.resetMPMToZero();
        captureTextSettings();
    }
    m_item.imgSizer()->setStretch(true);
    m_item.init(m_canvas->model(), m_bookTitle, m_text);
    // Without a layout the page starts in the middle of the window.
    if (got != LayoutLoad::Loaded)
        m_item.imgSizer()->absPositionTo(4, width() / 2.0, height() / 2.0);
    m_tips.start();
    // Set last on purpose: until now draw requests, resize events and saveOnClose do nothing, so a
    // half-built window is neither drawn nor saved.
    m_loaded = true;
}

void FormSrfText::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once, for instance by applyTopmost. Loading again would
    // throw away the changes made since the first show.
    if (m_activated)
        return;
    m_activated = true;
    loadWindow();
    // The page that holds the opener's position (the position is the text's own, not the layout's).
    m_item.textOprator().goNRPosition(m_currTextPos);
    m_item.refresh(false);
    m_canvas->setFocus();
}

void FormSrfText::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Resizes during loading are skipped because loadWindow sizes the canvas itself. A minimised
    // window keeps its pages as they are.
    if (!m_loaded || isMinimized())
        return;
    relayout();
}

void FormSrfText::relayout()
{
    m_canvas->setGeometry(rect());
    if (m_canvas->model()->canvasWidth() != width() || m_canvas->model()->canvasHeight() != height())
        m_canvas->model()->resize(std::max(1, width()), std::max(1, height()));
    // Page numbers depend on the page layout, so the place is remembered as a text position. It is
    // read before init lays out the text again and sought afterwards.
    const qint32 pos = m_item.textOprator().currTextPos();
    m_item.init(m_canvas->model(), m_bookTitle, m_text);
    m_item.textOprator().goNRPosition(pos);
    m_item.refresh(false);
    m_item.imgSizer()->setTimerLoop();
    m_tips.bind(m_canvas->model());
    // The mask is cut to a fixed size and has to follow the window, but only once a shape has been
    // applied.
    if (m_shapeApplied)
        setShapeMask();
}

void FormSrfText::goBookPage(int pid, qint32 radd)
{
    CtextSurface& t = m_item.textOprator();
    switch (pid) {
    case 0: t.gotoFirstPage(); break;
    case 1: t.goNextPage(false); break;
    // The step counts from the current page: on page 12 a radd of -5 asks for page 7.
    case 2: t.goNNPage(t.currPageID() + radd); break;
    case 999: t.gotoEndPage(); break;
    case -1: t.goProviousPage(false); break;
    default: break;
    }
    m_item.refresh(false);
    m_item.imgSizer()->setTimerLoop();
}

// For changes that touch the text itself, such as font, colour or gaps: the current page is
// rendered anew, then the picture is refreshed. Changes to the picture alone need only the
// refresh.
void FormSrfText::redrawText()
{
    m_item.textOprator().updateCurrPage(false);
    m_item.refresh(false);
}

void FormSrfText::captureTextSettings()
{
    const CtextSurface& t = m_item.textOprator();
    // The font's colour is handed on from the old record; the marker for no colour becomes 0.
    m_rec.font = CImageBookText::fontRecordOf(t.font(), m_rec.font.colour == noFontColour ? 0 : m_rec.font.colour);
    m_rec.rowSkip = t.rowSkip();
    m_rec.colSkip = t.colSkip();
    m_rec.foreColor = t.foreColor();
}

void FormSrfText::applyTextSettings()
{
    CtextSurface& t = m_item.textOprator();
    t.setFont(CImageBookText::fontSpecOf(m_rec.font));
    t.setRowSkip(m_rec.rowSkip);
    t.setColSkip(m_rec.colSkip);
    t.setForeColor(m_rec.foreColor);
}

void FormSrfText::zoomPicture(bool in)
{
    cImageResizer* s = m_item.imgSizer();
    // The factors multiply the present ratio, so steps add up: two steps in give 1.21, and one in
    // followed by one out gives 0.99.
    s->setZoomRatio(s->zoomRatio() * (in ? 1.1 : 0.9));
    m_item.refresh(false);
}

void FormSrfText::askGap(bool row)
{
    CtextSurface& t = m_item.textOprator();
    const QString prompt = row ? QStringLiteral("请输入文字行间距（0--20（单位为像素））")
                               : QStringLiteral("请输入文字列间距（0--20（单位为像素））");
    const std::optional<QString> a =
        coffrel::Dialogs::inputBox(prompt, QStringLiteral("输入"), QString::number(row ? t.rowSkip() : t.colSkip()));
    // Cancel keeps the gap as it was.
    if (!a)
        return;
    // Rounding comes before the range check, so 20.4 is taken as 20 while 20.6 becomes 21 and is
    // refused. Halves go to the even number under the default rounding mode: 2.5 gives 2.
    const double v = std::nearbyint(coffrel::leadingNumber(*a));
    if (v < 0 || v > 20)
        return;
    // The record and the surface are set together, so the new gap shows at once and the record
    // stays in step.
    if (row) {
        m_rec.rowSkip = qint32(v);
        t.setRowSkip(qint32(v));
    } else {
        m_rec.colSkip = qint32(v);
        t.setColSkip(qint32(v));
    }
    redrawText();
}

void FormSrfText::buildMenu()
{
    cPopupMenu6* m = m_menu.get();
    if (Modmenus::setPopupMenuStyle(m))
        Modmenus::buildTextPictureMenu(m, QString::fromUtf8(menuName));
}

bool FormSrfText::menuChecked(const QString& key)
{
    cPopupMenu6* m = m_menu.get();
    // The menu's set has to be restored before the key is looked up in it. If that fails, the item
    // counts as unchecked.
    return m->restoreMenuSet(QString::fromUtf8(menuName)) && m->itemChecked(m->indexOfKey(key));
}

void FormSrfText::toggleMenuCheck(const QString& key)
{
    Modmenus::setMenuItemChecked(m_menu.get(), QString::fromUtf8(menuName), key, !menuChecked(key));
}

void FormSrfText::applyTopmost()
{
    // Changing a window flag hides the window in Qt, so it must be shown again. Activation and
    // canvas focus are then restored, or the keys would stop reaching the canvas.
    setWindowFlag(Qt::WindowStaysOnTopHint, menuChecked(QStringLiteral("本窗口总在最前面")));
    show();
    activateWindow();
    m_canvas->setFocus();
}

void FormSrfText::applyWindowShape()
{
    m_shapeApplied = true;
    // An unchecked item means the rectangle, a checked one the ellipse. The check mark is the
    // source, so callers that toggle it must do so first.
    m_rectShape = !menuChecked(QStringLiteral("改变窗口样式"));
    setShapeMask();
}

// Cuts the window to its current size. The ellipse keeps 3 pixels free on each side: a window of
// 800 by 600 gets one of 794 by 594 starting at (3, 3).
void FormSrfText::setShapeMask()
{
    if (m_rectShape)
        setMask(QRegion(0, 0, width(), height()));
    else
        setMask(QRegion(3, 3, width() - 6, height() - 6, QRegion::Ellipse));
}

void FormSrfText::showMenuAt(double x, double y)
{
    if (!m_menu->restoreMenuSet(QString::fromUtf8(menuName)))
        return;
    // The menu takes its point scaled by 15, so x = 100 is passed as 1500. A result of 0 or less
    // is treated as no pick.
    const int item = m_menu->showMenu(qint64(x * 15), qint64(y * 15));
    if (item > 0)
        menuKey(m_menu->keyOfItem(item));
}

void FormSrfText::menuKey(const QString& key)
{
    if (key.isEmpty())
        return;
    cImageResizer* picture = m_item.imgSizer();
    // The families are asked in a fixed order and the first that accepts the key ends the search,
    // so a key known to two of them reaches only the earlier one. Text box, frame and decoration
    // commands are followed by a refresh here; background and picture commands are not.
    if (m_proc) {
        if (m_proc->windowBackground(m_selectMode, key, viewRecord))
            return;
        if (m_proc->textBox(picture, key, viewRecord)) {
            m_item.refresh(false);
            return;
        }
        if (m_proc->frame(picture, m_selectMode, key, viewRecord)) {
            m_item.refresh(false);
            return;
        }
        if (m_proc->decoration(picture, m_selectMode, key, viewRecord, m_lastMouseX, m_lastMouseY)) {
            m_item.refresh(true);
            return;
        }
        if (m_proc->picture(picture, m_selectMode, key))
            return;
    }
    if (ownKey(key))
        return;
    if (modCairo::applySceneCommand(m_item.imgSizer(), key))
        return;
    // Reached only by keys that nobody before has taken. An accepted colour operation renders the
    // page again, not just the picture.
    if (modCairo::applyColorOpCommand(m_item.imgSizer(), key))
        redrawText();
}

// True means the key is known here, even when the user cancelled its dialog, so menuKey stops
// looking. False passes the key on to the scene and colour commands.
bool FormSrfText::ownKey(const QString& key)
{
    CtextSurface& t = m_item.textOprator();
    cImageResizer* s = m_item.imgSizer();
    if (key == QStringLiteral("书页文本字体")) {
        // The chooser works on a copy, so the record stays untouched unless a font is confirmed.
        FontRecord rec = m_rec.font;
        if (chooseFont(rec)) {
            m_rec.font = rec;
            t.setFont(CImageBookText::fontSpecOf(rec));
            redrawText();
        }
    } else if (key == QStringLiteral("书页文字颜色")) {
        const QVariant c = coffrel::Dialogs::colour(
            QStringLiteral("请选文字颜色"),
            QColor(t.foreColor() & 0xFF, (t.foreColor() >> 8) & 0xFF, (t.foreColor() >> 16) & 0xFF));
        if (c.isValid()) {
            const QColor q = c.value<QColor>();
            // Red sits in the lowest byte, then green, then blue: red 255, green 128 and blue 0
            // give 255 + 128 * 256 = 33023. The start colour above is unpacked in the same order.
            m_rec.foreColor = q.red() | (q.green() << 8) | (q.blue() << 16);
            t.setForeColor(m_rec.foreColor);
            redrawText();
        }
    } else if (key == QStringLiteral("书页文字行间距")) {
        askGap(true);
    } else if (key == QStringLiteral("书页文字列间距")) {
        askGap(false);
    } else if (key == QStringLiteral("放大")) {
        zoomPicture(true);
    } else if (key == QStringLiteral("缩小")) {
        zoomPicture(false);
    } else if (key == QStringLiteral("无拖动")) {
        s->setPullMode(0);
    } else if (key == QStringLiteral("平行方式拖动")) {
        s->setPullMode(1);
    } else if (key == QStringLiteral("透视方式拖动")) {
        s->setPullMode(2);
    } else if (key == QStringLiteral("本窗口总在最前面")) {
        // The toggle must come first, because applyTopmost reads the check mark to choose the
        // flag.
        toggleMenuCheck(key);
        applyTopmost();
    } else if (key == QStringLiteral("改变窗口样式")) {
        toggleMenuCheck(key);
        applyWindowShape();
    } else if (key == QStringLiteral("设置图片过滤参数")) {
        if (auto* dlg = coffrel::provided<coffrel::FilterColourDialog>()) {
            coffrel::PictureFilterValues v = coffrel::filterValuesOf(pictureFilter);
            // Each change the dialog reports is stored and the page rendered again right away, so
            // the effect is seen as the values change.
            dlg->edit(0, QStringLiteral("设置图片过滤参数"), v, [this](const coffrel::PictureFilterValues& nv) {
                coffrel::setFilterValues(pictureFilter, nv);
                redrawText();
            });
        }
    } else if (key == QStringLiteral("载入布局配置")) {
        const QString path = coffrel::Dialogs::openFileName(QStringLiteral("请选择图像模式窗口窗面配置文件"),
                                                            m_layoutFile, QStringLiteral("配置文件 (*.cfg)"));
        if (path.isEmpty())
            return true;
        const LayoutLoad got = loadTextLayout(path, m_rec, m_item, *m_canvas->model());
        if (got == LayoutLoad::WrongMagic) {
            showTip(QStringLiteral("非正确配置文件。"));
            return true;
        }
        if (got != LayoutLoad::Loaded) {
            // A damaged (or meanwhile removed) file changed nothing: the window stays as it was.
            if (got == LayoutLoad::Damaged)
                showTip(damagedLayoutTip);
            return true;
        }
        applyTextSettings();
        // From here on the chosen file is the window's layout, and closing writes to it.
        m_layoutFile = path;
        systemSettings().layoutFile(LayoutFile::imageBookText) = path;
        m_canvas->model()->resizeLayers(false);
        m_item.init(m_canvas->model(), m_bookTitle, m_text);
        redrawText();
    } else if (key == QStringLiteral("保存布局配置")) {
        const QString path = coffrel::Dialogs::saveFileName(QStringLiteral("请选择图像模式窗口窗面配置文件"),
                                                            m_layoutFile, QStringLiteral("配置文件 (*.cfg)"));
        if (path.isEmpty())
            return true;
        // The path is adopted only after the file was written, so a failed save leaves the former
        // layout file in use.
        if (saveLayoutFile(path)) {
            m_layoutFile = path;
            systemSettings().layoutFile(LayoutFile::imageBookText) = path;
        }
    } else if (key == QStringLiteral("jpg文件") || key == QStringLiteral("png文件") ||
               key == QStringLiteral("svg文件")) {
        // The first three characters of the key are the format: "jpg文件" gives "jpg".
        coffrel::exportCanvas(*m_canvas->model(), key.left(3), &m_tips);
    } else if (key == QStringLiteral("添加文字")) {
        auto* cur = dynamic_cast<CImageTextBox*>(s->currImageTextBox());
        const std::optional<QString> a = coffrel::Dialogs::inputBox(
            QStringLiteral("请输入要显示的文字"), QStringLiteral("输入"), cur ? cur->text() : QString());
        if (!a)
            return true;
        // The text goes into a new box. The current box only supplies the text offered in the
        // input field and is not changed itself.
        const qint32 id = s->newITBoxID();
        if (auto* box = dynamic_cast<CImageTextBox*>(s->textBox(id))) {
            box->setText(*a);
            box->setCurrPosX(200);
            box->setCurrPosY(250);
            box->reSetSrf();
        }
        m_item.refresh(false);
    } else if (key == QStringLiteral("所选文字盒至顶层")) {
        s->cimageText_toTop(s->currImageTextBoxID());
    } else if (key == QStringLiteral("所选文字盒至底层")) {
        s->cimageText_toBottom(s->currImageTextBoxID());
    } else if (key == QStringLiteral("退出")) {
        close();
    } else {
        return false;
    }
    return true;
}

void FormSrfText::keyCommand(int key, bool keypad)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Q: close(); break;
    // Plus and minus zoom only from the number pad; the same characters on the main keys do
    // nothing.
    case Qt::Key_Plus:
        if (keypad)
            zoomPicture(true);
        break;
    case Qt::Key_Minus:
        if (keypad)
            zoomPicture(false);
        break;
    case Qt::Key_Home: goBookPage(0, 0); break;
    case Qt::Key_End: goBookPage(999, 0); break;
    case Qt::Key_Down:
    case Qt::Key_Right: goBookPage(1, 0); break;
    case Qt::Key_PageDown: goBookPage(2, 5); break;
    case Qt::Key_PageUp: goBookPage(2, -5); break;
    case Qt::Key_Up:
    case Qt::Key_Left: goBookPage(-1, 0); break;
    case Qt::Key_O: ownKey(QStringLiteral("本窗口总在最前面")); break;
    case Qt::Key_W:
    case Qt::Key_E: {
        // Both sides scale by the same factor and fractions are cut: 800 by 600 becomes 880 by 660
        // with W and 720 by 540 with E. If the resize is refused, a tip says so.
        const double f = key == Qt::Key_W ? 1.1 : 0.9;
        if (!coffrel::resizeWithinScreen(this, QSize(int(width() * f), int(height() * f))))
            showTip(coffrel::windowAtScreenSizeText());
        if (m_shapeApplied)
            setShapeMask();
        break;
    }
    // Unlike the menu item, this applies the stored check mark without toggling it.
    case Qt::Key_U:
        applyWindowShape();
        break;
    default: break;
    }
}

bool FormSrfText::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_canvas && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        keyCommand(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
        // Every key press on the canvas is consumed, also those keyCommand ignores, so the
        // dialog's own key handling does not see them.
        return true;
    }
    if (o == m_canvas && e->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(e);
        // A wheel event turns one page however large its delta is; a negative delta goes on.
        goBookPage(w->angleDelta().y() < 0 ? 1 : -1, 0);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void FormSrfText::saveOnClose()
{
    // Runs once, and not at all for a window that never finished loading, which would otherwise
    // write a layout it had not read.
    if (m_closed || !m_loaded)
        return;
    m_closed = true;
    m_currTextPos = m_item.textOprator().currTextPos();
    formSettings(QString::fromUtf8(positionSection), this, true);
    // If the layout file does not exist, the default name in the layout folder is used and noted
    // in the settings.
    if (!QFileInfo::exists(m_layoutFile)) {
        m_layoutFile = layoutDir() + QString::fromUtf8(defaultLayout);
        systemSettings().layoutFile(LayoutFile::imageBookText) = m_layoutFile;
    }
    // The file is written from the live picture and canvas, so it comes before the show mode
    // changes and the tips are cleared.
    saveLayoutFile(m_layoutFile);
    m_item.imgSizer()->setShowMode(999);
    m_tips.stop();
    m_tips.clear();
}

bool FormSrfText::saveLayoutFile(const QString& path)
{
    // The record is brought up to date from the surface first. The settings keys are put before
    // the layout file is written, so they change even if that write fails.
    captureTextSettings();
    const QString section = QString::fromUtf8(fontSection);
    putIniSectionValue(section, QStringLiteral("字符间距"), QString::number(m_rec.rowSkip));
    putIniSectionValue(section, QStringLiteral("行间距"), QString::number(m_rec.colSkip));
    putIniSectionValue(section, QStringLiteral("字体颜色"), QString::number(m_rec.foreColor));
    return saveTextLayout(path, m_rec, m_item, *m_canvas->model());
}

void FormSrfText::closeEvent(QCloseEvent* e)
{
    // Read before saveOnClose sets the flag, so a second close of a loaded window does not report
    // the position again.
    const bool first = !m_closed;
    saveOnClose();
    QDialog::closeEvent(e);
    if (first)
        emit closedAt(m_currTextPos);
}
