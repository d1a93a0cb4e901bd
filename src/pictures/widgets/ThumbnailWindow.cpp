/*
 * Runs a modal window around a thumbnail grid. The setters only store their values; the first show
 * hands book and start place to the grid in load, lays it out in refresh and turns to the marked
 * entry's page. From then on the grid's signals drive the scroll bar, tool tip and name box, and
 * copy the selection into members that stay readable after the window closes. The bar and the grid
 * keep the same page number, with the bar's signals blocked when the grid sets it.
 */
#include "pictures/widgets/ThumbnailWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>

#include "app/SystemSettings.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/clsFilePath.h"
#include "drawing/ControlPoints.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::pictures {

namespace {
const QString kPlaceSection = QStringLiteral("缩略图窗口定位");
// The canvas begins 2 pixels below the strip, at 28; placeControls and refresh both work that out
// from this height.
constexpr int kStripHeight = 26;
}  // namespace

FormThunmb::FormThunmb(QWidget* parent) : QDialog(parent), m_grid(this)
{
    setObjectName(QStringLiteral("FormThunmb"));
    setWindowTitle(QStringLiteral("缩略图浏览与选择"));
    setFont(QFont(QStringLiteral("微软雅黑"), 10));
    resize(431, 542);  // 6465 x 8130 twips

    CthumbCairo::Options o;
    o.lowerCaseKeys = false;
    o.markShown = false;
    o.sizeInToolTip = true;
    m_grid.setOptions(o);

    m_strip = new QWidget(this);
    m_strip->setAutoFillBackground(true);
    QPalette pal = m_strip->palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xff, 0xff));
    m_strip->setPalette(pal);
    const QFont small(QStringLiteral("微软雅黑"), 9);
    m_refresh = new QPushButton(QStringLiteral("刷新"), m_strip);
    m_refresh->setFont(small);
    m_refresh->setAutoDefault(false);
    m_pathButton = new QPushButton(QStringLiteral("目录"), m_strip);
    m_pathButton->setFont(small);
    m_pathButton->setAutoDefault(false);
    m_pathButton->setToolTip(QStringLiteral("选择图片所在目录"));
    m_slider = new QSlider(Qt::Horizontal, m_strip);
    m_text = new QLineEdit(m_strip);
    m_text->setFont(small);
    m_text->setReadOnly(true);
    m_canvas = new ucCanvas(this);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setRange(0, 0);

    connect(m_refresh, &QPushButton::clicked, this, &FormThunmb::refresh);
    connect(m_pathButton, &QPushButton::clicked, this, &FormThunmb::chooseFolder);
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (v != m_grid.currentPage())
            m_grid.setPage(v);
    });
    // Without the blocker a shrinking range would clamp the bar and send setPage a page nobody
    // chose: from page 7, a new maximum of 3 would emit 3.
    connect(&m_grid, &CthumbCairo::pageRangeChanged, this, [this](int max) {
        const QSignalBlocker b(m_bar);
        m_bar->setEnabled(false);
        m_bar->setRange(0, max);
        m_bar->setSingleStep(1);
        m_bar->setPageStep(1);
        m_bar->setEnabled(true);
    });
    connect(&m_grid, &CthumbCairo::pageChanged, this, [this](int p) {
        const QSignalBlocker b(m_bar);
        m_bar->setValue(p);
    });
    connect(&m_grid, &CthumbCairo::toolTipChanged, this, [this](const QString& t) { m_canvas->setToolTip(t); });
    // A single click already sets the result; only the two signals below also call the owner's
    // callback.
    connect(&m_grid, &CthumbCairo::cellClicked, this, [this](const QString& key, QSize s) {
        setWindowTitle(key);
        m_text->setText(key + QLatin1Char('(') + QString::number(s.width()) + QLatin1Char('x') +
                        QString::number(s.height()) + QLatin1Char(')'));
        m_selectID = m_grid.selectID();
        m_selectFile = m_grid.selectFile();
    });
    connect(&m_grid, &CthumbCairo::showBookID, this, [this](qint32 id) {
        m_selectID = id;
        if (onBookPicked)
            onBookPicked(id);
    });
    connect(&m_grid, &CthumbCairo::showFileID, this, [this](const QString& f) {
        m_selectID = m_grid.selectID();
        m_selectFile = f;
        if (onFilePicked)
            onFilePicked(f);
    });
    connect(&m_grid, &CthumbCairo::showMsg, this, &FormThunmb::message);
}

FormThunmb::~FormThunmb() = default;

void FormThunmb::message(const QString& text)
{
    // Every failure of the grid, a picture that cannot be read included, in the message window owned by this
    // window (a picture is reported once: the grid keeps it as failed).
    Dialogs::msgBox(text, vbOKOnly, QString());
}

// The guards in showEvent and refresh let this run once. A book or start place set after it no
// longer reaches the grid.
void FormThunmb::load()
{
    m_loaded = true;
    if (!m_title.isEmpty())
        setWindowTitle(m_title);
    formSettings(kPlaceSection, this, false);
    // The canvas background: a random gradient over which the window answers the canvas's picture requests.
    ucCanvasModel* model = m_canvas->model();
    // The id -999 asks for a random wallpaper. The function captures nothing of the window, so it
    // depends on no member's lifetime.
    model->providers().pictureData = [](int id) {
        qint32 wid = id == -999 ? randomWallPaperId() : id;
        QByteArray b;
        loadWallPaperData(wid, b, false);
        return b;
    };
    model->setBackBorderWidth(0);
    model->setBackAlpha(1);
    model->setBackAutoFit(false);
    model->setBackFillKind(ucCanvasModel::FillLinearRandom);
    model->applyBackSettings(false);

    m_grid.setPicLib(m_book);
    m_grid.setInitID(m_initID);
    m_grid.setMaxThumbWidth(200);
    m_slider->setEnabled(false);
    m_slider->setRange(20, 200);
    // A stored width outside the slider's range is pulled in: 500 becomes 200, 0 becomes 20.
    m_slider->setValue(std::clamp<int>(systemSettings().thumbnailWidth, 20, 200));
    m_slider->setEnabled(true);
    // Opening empties the thumbnails kept so far: pictures changed on disk since are read again.
    m_grid.cache().clear();
    m_grid.init(model);
    placeControls();
}

// The folder button takes room only in folder mode: at a width of 431 the name box then starts at
// 168 and is 261 wide, otherwise it starts at 126 and is 303 wide.
void FormThunmb::placeControls()
{
    const int top = kStripHeight + 2;
    const int bw = m_bar->sizeHint().width();
    m_strip->setGeometry(0, 0, width(), kStripHeight);
    m_refresh->setGeometry(2, 1, 35, 23);
    m_pathButton->setVisible(m_grid.folderMode());
    m_pathButton->setGeometry(38, 1, 41, 23);
    const int sliderLeft = m_grid.folderMode() ? 80 : 38;
    m_slider->setGeometry(sliderLeft, 3, 87, 21);
    m_text->setGeometry(sliderLeft + 88, 1, std::max(40, width() - sliderLeft - 90), 24);
    m_canvas->setGeometry(0, top, std::max(1, width() - bw), std::max(1, height() - top));
    m_bar->setGeometry(width() - bw, top, bw, std::max(1, height() - top));
}

void FormThunmb::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_loaded)
        load();
    // Showing the window again keeps its page. On the first show refresh comes before the jump,
    // which divides by the entries per page of the finished layout.
    if (!m_activated) {
        m_activated = true;
        refresh();
        goToFirstEntry();
    }
    m_canvas->setFocus();
}

void FormThunmb::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Before load the grid has no start place yet, and a minimised window has no useful size, so
    // both cases leave the controls alone.
    if (!m_loaded || isMinimized())
        return;
    placeControls();
    m_canvas->model()->redraw(false);
}

void FormThunmb::refresh()
{
    if (!m_loaded)
        load();
    const int v = m_slider->value();
    systemSettings().thumbnailWidth = v;
    const int top = kStripHeight + 2;
    m_canvas->resize(std::max(1, width() - m_bar->sizeHint().width()), std::max(1, height() - top));
    ucCanvasModel* model = m_canvas->model();
    // The model is resized only on a real change of size; setWallPaper then runs in either case,
    // because the slider may have moved.
    if (model->canvasWidth() != m_canvas->width() || model->canvasHeight() != m_canvas->height())
        model->resize(m_canvas->width(), m_canvas->height());
    m_grid.setWallPaper(v, v + 2);
}

void FormThunmb::goToFirstEntry()
{
    if (m_grid.folderMode() || m_nrid == 0)
        return;
    for (int p = 1; p <= m_grid.itemCount(); ++p)
        if (m_grid.item(p).toInt() == m_nrid) {
            const int per = std::max(1, m_grid.layout().perPage);
            // Items count from 1 and pages from 0: with 12 a page, item 12 is on page 0 and item
            // 13 on page 1. An id not in the list leaves the page as it is.
            m_grid.setPage((p - 1) / per);
            return;
        }
}

void FormThunmb::chooseFolder()
{
    // A category id would turn into text such as "12", so only a path is offered as the start
    // folder.
    const QString start = m_initID.typeId() == QMetaType::QString ? m_initID.toString() : QString();
    const QString folder = Dialogs::folder(QStringLiteral("请选择一个图片所在目录"), start).trimmed();
    if (folder.isEmpty())
        return;
    m_initID = folder;
    m_grid.setInitID(folder);
    m_grid.buildList();
    refresh();
}

void FormThunmb::wheelEvent(QWheelEvent* e)
{
    m_grid.wheel(e->angleDelta().y());
    e->accept();
}

void FormThunmb::closeEvent(QCloseEvent* e)
{
    QDialog::closeEvent(e);
}

void FormThunmb::done(int r)
{
    // A window never loaded would overwrite the stored place with its default one. m_saved is not
    // reset, so one object writes its place once.
    if (!m_saved && m_loaded) {
        m_saved = true;
        formSettings(kPlaceSection, this, true);
    }
    QDialog::done(r);
}

}  // namespace coffrel::pictures
