/*
 * Browses wallpapers one at a time over the whole window. Buttons, keys, wheel, scroll bar and
 * popup menu pass their moves to m_browser, which keeps the current id and position. It answers
 * through onShow, which draws the wallpaper and updates the id box and bar, and through onStatus
 * for the label. The browser is opened at the first show, after both callbacks are in place. The
 * choose and cancel commands go through doMenuCommand, which settles the browser before it closes
 * the dialog.
 */
#include "pictures/widgets/WallpaperWindow.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "drawing/PictureLoading.h"
#include "library/ctreebook.h"
#include "pictures/widgets/ThumbnailWindow.h"
#include "ui/MenuLook.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/QtPopupMenu.h"
#include "viewers/ViewerWindows.h"
#include "common/Provided.h"

namespace coffrel::pictures {

namespace {
const QString kPlaceSection = QStringLiteral("图块浏览选择窗口定位");
const QString kMenuName = QStringLiteral("wallpapermenu");
constexpr int kStripHeight = 25;

// The words appear on the button when it has no icon name or the theme lacks the icon; a button
// with an icon name also gets them as its tool tip unless another is given. NoFocus keeps the
// keyboard where it was after a click.
QPushButton* button(QWidget* parent, const QString& text, const QString& iconName, const QString& tip)
{
    auto* b = new QPushButton(parent);
    const QIcon icon = QIcon::fromTheme(iconName);
    if (!icon.isNull() && !iconName.isEmpty())
        b->setIcon(icon);
    else
        b->setText(text);
    if (!iconName.isEmpty())
        b->setToolTip(tip.isEmpty() ? text : tip);
    else if (!tip.isEmpty())
        b->setToolTip(tip);
    if (iconName.isEmpty())
        b->setText(text);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
}  // namespace

// The combo box feeds m_comboItems, which feeds m_browser, so the class must declare the three in
// this order: members are built in declaration order, whatever this list says.
FormWPShowFile::FormWPShowFile(ctreebook* book, QWidget* parent)
    : QDialog(parent), m_combo(new QComboBox(this)), m_comboItems(m_combo), m_browser(book, m_comboItems)
{
    setObjectName(QStringLiteral("FormWPShowFile"));
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("壁纸浏览与选择"));
    setFont(QFont(QStringLiteral("微软雅黑"), 10));
    resize(877, 586);  // 13155 x 8790 twips
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xff));
    setPalette(pal);

    m_strip = new QWidget(this);
    m_strip->setAutoFillBackground(true);
    m_strip->setPalette(pal);
    QPushButton* first = button(m_strip, QStringLiteral("第一个"), QStringLiteral("go-first"), QStringLiteral("第一个"));
    QPushButton* prev = button(m_strip, QStringLiteral("前一个"), QStringLiteral("go-previous"), QStringLiteral("前一个"));
    QPushButton* next = button(m_strip, QStringLiteral("后一个"), QStringLiteral("go-next"), QStringLiteral("后一个"));
    QPushButton* last = button(m_strip, QStringLiteral("最后一个"), QStringLiteral("go-last"), QStringLiteral("最后一个"));
    m_idBox = new QLineEdit(m_strip);
    m_idBox->setFont(QFont(QStringLiteral("微软雅黑"), 11));
    QPalette ip = m_idBox->palette();
    ip.setColor(QPalette::Base, QColor(0xc0, 0xff, 0xc0));
    m_idBox->setPalette(ip);
    QPushButton* ok = button(m_strip, QStringLiteral("选定"), QString(), QString());
    QPushButton* cancel = button(m_strip, QStringLiteral("取消"), QString(), QString());
    QPushButton* add = button(m_strip, QStringLiteral("添加"), QString(), QStringLiteral("添加一个包含壁纸目录到壁纸库中"));
    QPushButton* thumbs = button(m_strip, QStringLiteral("缩略图"), QString(), QString());
    // The browser needed the combo box before the strip existed, so it moves onto the strip only
    // here.
    m_combo->setParent(m_strip);
    QPalette cp = m_combo->palette();
    cp.setColor(QPalette::Base, QColor(0xc0, 0xff, 0xff));
    m_combo->setPalette(cp);
    m_bar = new QScrollBar(Qt::Horizontal, m_strip);
    m_bar->setRange(1, 1);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);  // wallpaper titles and the names of files added
    m_status->setAutoFillBackground(true);
    QPalette lp = m_status->palette();
    lp.setColor(QPalette::Window, QColor(0xc0, 0xff, 0xff));
    m_status->setPalette(lp);
    m_status->setFont(QFont(QStringLiteral("微软雅黑"), 11));

    // Twips of the tool strip's design, at 15 a pixel.
    const struct {
        QWidget* w;
        int left, width;
    } places[] = {{first, 0, 47},  {prev, 46, 47},   {next, 92, 47},     {last, 138, 47},   {m_idBox, 184, 57},
                  {ok, 240, 49},   {cancel, 288, 49}, {add, 336, 41},     {thumbs, 376, 55}, {m_combo, 432, 153},
                  {m_bar, 582, 191}};
    for (const auto& p : places)
        p.w->setGeometry(p.left, 0, p.width, kStripHeight);

    connect(first, &QPushButton::clicked, this, [this] { m_browser.first(); });
    connect(prev, &QPushButton::clicked, this, [this] { m_browser.previous(); });
    connect(next, &QPushButton::clicked, this, [this] { m_browser.next(); });
    connect(last, &QPushButton::clicked, this, [this] { m_browser.last(); });
    connect(ok, &QPushButton::clicked, this, [this] { doMenuCommand(QStringLiteral("返回选定壁纸")); });
    connect(cancel, &QPushButton::clicked, this, [this] { doMenuCommand(QStringLiteral("取消")); });
    connect(add, &QPushButton::clicked, this, &FormWPShowFile::addWallpapers);
    connect(thumbs, &QPushButton::clicked, this, &FormWPShowFile::showThumbnails);
    // The activated signal fires for the user's choice only, so setting the list from code does
    // not come back here. Another category may hold another number of wallpapers, hence the new
    // range.
    connect(m_combo, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        m_browser.chooseCategory(i);
        syncBar();
    });
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!m_syncing)
            m_browser.setValue(v);
    });

    m_browser.onShow = [this](qint32 id) {
        m_idBox->setText(QString::number(id));
        drawWallpaper(id);
        syncBar();
    };
    // The label must repaint while a long operation is still running. User input is held back, so
    // no click or key can re-enter the browser meanwhile.
    m_browser.onStatus = [this](const QString& t) {
        m_status->setText(t);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };

    // The window sees the keys before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

FormWPShowFile::~FormWPShowFile() = default;

QString FormWPShowFile::statusText() const
{
    return m_status->text();
}

void FormWPShowFile::syncBar()
{
    // setRange and setValue can emit valueChanged, which would send the position back to the
    // browser; the flag stops that. An empty list still gives the range 1 to 1.
    m_syncing = true;
    m_bar->setEnabled(false);
    m_bar->setRange(1, std::max(1, m_browser.maximum()));
    m_bar->setSingleStep(1);
    m_bar->setPageStep(10);
    m_bar->setValue(m_browser.value());
    m_bar->setEnabled(true);
    m_syncing = false;
}

void FormWPShowFile::load()
{
    m_loaded = true;
    formSettings(kPlaceSection, this, false);
    setWindowTitle(QStringLiteral("壁纸浏览与选择"));
    // The stored place is restored first, so the picture gets the resulting size. It starts as
    // plain window colour, shown until a wallpaper is drawn.
    m_picture = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    m_picture.fill(palette().color(QPalette::Window));
    m_browser.open();
    syncBar();
    m_menu = newPopupMenu(this);
    if (Modmenus::setPopupMenuStyle(m_menu.get()))
        buildWallpaperMenu(m_menu.get(), kMenuName);
    m_bar->setFocus();
}

void FormWPShowFile::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_loaded)
        load();
}

// Paints the wallpaper, a frame and the title with the id into m_picture, which paintEvent only
// copies to the screen. If no surface can be made, the previous picture stays.
void FormWPShowFile::drawWallpaper(qint32 id)
{
    const int w = std::max(1, width()), h = std::max(1, height());
    SurfacePtr s = cCairoSurface::create(w, h);
    if (!s)
        return;
    ContextPtr cc = s->createContext();
    cc->setSourceColor(0xffc0c0);
    cc->paint();
    modGDIPlusResize::fillRectWithPicture(cc, id, 0, 0, w, h, 0);
    modGDIPlusResize::drawTextureFrame(cc, 0, 0, w, h, 30, 0);
    // The context is released before the pixels are read, and copy gives m_picture pixels of its
    // own, which outlive the surface.
    cc.reset();
    m_picture = s->image().copy();
    QPainter p(&m_picture);
    drawRandomColorText(p, appTitle + QStringLiteral("--") + QString::number(id), 32, w, h, true);
    p.end();
    update();
}

void FormWPShowFile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // m_picture keeps its size until the next wallpaper is drawn: after widening from 877 to 1000,
    // the 123 columns on the right show this fill.
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void FormWPShowFile::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    m_strip->setGeometry(2, 0, std::min(width() - 2, 777), kStripHeight);
    const int lh = std::max(m_status->sizeHint().height(), 22);
    m_status->setGeometry(0, height() - lh, width(), lh);
}

bool FormWPShowFile::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter in the id box hands the typed text to the browser and goes no further. Other keys
        // are tried on the browser first, and reach the control only if it does not take them.
        if (o == m_idBox && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            m_browser.typeId(m_idBox->text());
            return true;
        }
        if (m_browser.runKey(k->key()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

void FormWPShowFile::keyPressEvent(QKeyEvent* e)
{
    if (m_browser.runKey(e->key()))
        return;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;  // no default button
    QDialog::keyPressEvent(e);
}

void FormWPShowFile::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_browser.clicked();
    QDialog::mousePressEvent(e);
}

void FormWPShowFile::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The base handler is not called: it would run mousePressEvent and count one more click. The
    // window stays open, so several wallpapers can be tried in turn.
    if (e->button() != Qt::LeftButton)
        return;
    const qint32 id = m_browser.doubleClicked();
    if (onPick)
        onPick(id);
}

void FormWPShowFile::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        showPopupMenu(e->position().toPoint());
    QDialog::mouseReleaseEvent(e);
}

void FormWPShowFile::wheelEvent(QWheelEvent* e)
{
    // Only the sign counts: a delta of 120 or 360 goes back one wallpaper, and a purely sideways
    // turn moves nothing.
    if (e->angleDelta().y() < 0)
        m_browser.next();
    else if (e->angleDelta().y() > 0)
        m_browser.previous();
    e->accept();
}

void FormWPShowFile::showPopupMenu(const QPoint& at)
{
    if (!m_menu)
        return;
    if (m_menu->menuSetName() != kMenuName && !m_menu->restoreMenuSet(kMenuName))
        return;
    // The menu takes twips, 15 a pixel: the point 100, 40 becomes 1500, 600. Widening to 64 bits
    // comes before the product.
    const int i = m_menu->showMenu(qint64(at.x()) * 15, qint64(at.y()) * 15);
    // An item number has a meaning only within its own menu set, so the name is checked again
    // after the menu closes.
    if (i > 0 && m_menu->menuSetName() == kMenuName)
        doMenuCommand(m_menu->keyOfItem(i));
}

// The strip's choose and cancel buttons and the popup menu share these keys; false means the key
// is unknown and nothing was done.
bool FormWPShowFile::doMenuCommand(const QString& key)
{
    if (key == QStringLiteral("前一个"))
        m_browser.previous();
    else if (key == QStringLiteral("后一个"))
        m_browser.next();
    else if (key == QStringLiteral("第一个"))
        m_browser.first();
    else if (key == QStringLiteral("最后一个"))
        m_browser.last();
    else if (key == QStringLiteral("前一页"))
        m_browser.pageUp();
    else if (key == QStringLiteral("后一页"))
        m_browser.pageDown();
    else if (key == QStringLiteral("缩略图"))
        showThumbnails();
    else if (key == QStringLiteral("添加新壁纸"))
        addWallpapers();
    else if (key == QStringLiteral("删除当前壁纸"))
        m_browser.subDelete();
    else if (key == QStringLiteral("返回选定壁纸")) {
        m_browser.choose();
        accept();
    } else if (key == QStringLiteral("取消")) {
        m_browser.cancel();
        reject();
    } else
        return false;
    return true;
}

void FormWPShowFile::showThumbnails()
{
    FormThunmb thumbs(this);
    thumbs.setTitle(QStringLiteral("请选择一个图块"));
    thumbs.setPicLib(m_browser.book());
    thumbs.setInitID(QVariant(qint32(m_browser.currentCategory())));
    thumbs.setNRID(m_browser.currID());
    // Each double click moves this window along while the thumbnails stay open, provided the id is
    // in the current list.
    thumbs.onBookPicked = [this](qint32 id) {
        const int p = m_browser.indexOfId(id);
        if (p > 0)
            m_browser.setValue(p);
    };
    thumbs.exec();
    // After closing, the selection is handled like a typed id; a single click was enough to set
    // it, and 0 means none.
    if (thumbs.selectID() != 0) {
        m_browser.typeId(QString::number(thumbs.selectID()));
    }
}

void FormWPShowFile::addWallpapers()
{
    const QString folder = Dialogs::folder(QStringLiteral("选择一个包含壁纸的目录"), QDir::homePath()).trimmed();
    if (folder.isEmpty())
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_browser.addFolder(folder);
    QApplication::restoreOverrideCursor();
    // Adding a folder may change the number of wallpapers, so the bar's range is taken from the
    // browser again.
    syncBar();
    setFocus();
}

void FormWPShowFile::done(int r)
{
    // The place is written once, and only for a window that was loaded, so the default size never
    // replaces the stored one.
    if (!m_saved && m_loaded) {
        m_saved = true;
        formSettings(kPlaceSection, this, true);
    }
    QDialog::done(r);
}

}  // namespace coffrel::pictures
