/*
 * Edits the filter and background fields of the shared viewSettings records in place, so a change
 * stands as soon as it is made and there is no copy to discard. Choosing a list entry runs
 * showRecord, which makes it the current record (m_picid) and fills the controls with m_filling
 * set. A control's handler then writes to that record and calls report, which renews the preview
 * and passes the record number to the opener. The background shows the record's wallpaper under
 * its colour gradient.
 */
#include "composition/widgets/FormSelectAlpha.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/PictureReader.h"
#include "common/Provided.h"
#include "composition/widgets/FormPicSelectAlpha.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/ViewSettings.h"

namespace coffrel::composition {

namespace {
// Records 1 to 30 can be chosen here. The list, setPicid and the preview all keep to this bound.
constexpr int listedRecords = 30;
// The picture pane's record ("图片窗口").
constexpr qint32 pictureWindowRecord = 7;
}  // namespace

FormSelectAlpha::FormSelectAlpha(QWidget* parent) : QDialog(parent)
{
    const QFont f = setUpFilterDialog(this, QStringLiteral("FormSelectAlpha"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("选择对象："), this), 0, 0);
    m_list = new QComboBox(this);
    grid->addWidget(m_list, 0, 1, 1, 4);

    m_colours = makeColourButtons(this);
    grid->addWidget(m_colours.startButton, 1, 0);
    grid->addWidget(m_colours.startSwatch, 1, 1);
    grid->addWidget(m_colours.endButton, 1, 2);
    grid->addWidget(m_colours.endSwatch, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("方向："), this), 2, 0);
    m_directions = new QButtonGroup(this);
    QFont of(QStringLiteral("微软雅黑"));
    of.setPointSize(9);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(filterDirectionName(i), this);
        b->setFont(of);
        // The button's id is the direction value itself, so the handler can store it unchanged.
        m_directions->addButton(b, i);
        grid->addWidget(b, 2, 1 + i);
    }

    grid->addWidget(new QLabel(QStringLiteral("透明度："), this), 3, 0);
    m_alpha = makeAlphaSlider(this);
    grid->addWidget(m_alpha, 3, 1, 1, 4);

    m_wallpaperButton = new QPushButton(QStringLiteral("壁纸："), this);
    m_wallpaperButton->setToolTip(QStringLiteral("点击选择一个背景图片"));
    m_wallpaper = new QLabel(this);
    m_wallpaper->setTextFormat(Qt::PlainText);  // the wallpaper's title
    m_useWallpaper = new QCheckBox(QStringLiteral("使用壁纸"), this);
    grid->addWidget(m_wallpaperButton, 4, 0);
    grid->addWidget(m_wallpaper, 4, 1, 1, 3);
    grid->addWidget(m_useWallpaper, 4, 4);

    m_fileButton = new QPushButton(QStringLiteral("图片："), this);
    m_fileButton->setToolTip(QStringLiteral("点击选择一个背景图片"));
    m_file = new QLineEdit(this);
    grid->addWidget(m_fileButton, 5, 0);
    grid->addWidget(m_file, 5, 1, 1, 4);

    auto* back = makeBackButton(this, f);
    // Enter in the path field takes over the typed path; it must not press this button as well and
    // close the dialog.
    back->setAutoDefault(false);
    grid->addWidget(back, 6, 4);
    m_status = makeStatusLine(this);
    grid->addWidget(m_status, 6, 0, 1, 4);

    initScreenPartNames();
    // Each entry carries its record number as data, because entries count from 0 and records from
    // 1.
    for (int r = 1; r <= listedRecords; ++r)
        m_list->addItem(viewSettings[size_t(r)].name, r);

    // Connected after the list is filled: adding the first entry makes it current, which would
    // otherwise show record 1 before anyone asked for it.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int) { showRecord(); });
    connect(m_colours.startButton, &QPushButton::clicked, this, [this] { pickColour(true); });
    connect(m_colours.endButton, &QPushButton::clicked, this, [this] { pickColour(false); });
    connect(m_directions, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_filling || m_picid < 1)
            return;
        viewSettings[size_t(m_picid)].filterDirection = id;
        report();
    });
    connect(m_alpha, &QSlider::valueChanged, this, [this](int v) {
        if (m_filling || m_picid < 1)
            return;
        viewSettings[size_t(m_picid)].filterThreshold = v;
        report();
    });
    // Unticking also sets backMode to 4; ticking changes the useWallpaper field alone.
    connect(m_useWallpaper, &QCheckBox::toggled, this, [this](bool on) {
        if (m_filling || m_picid < 1)
            return;
        ViewSettings& r = viewSettings[size_t(m_picid)];
        r.useWallpaper = on ? 1 : 0;
        if (!on)
            r.backMode = 4;
        report();
    });
    connect(m_wallpaperButton, &QPushButton::clicked, this, [this] { pickWallpaper(); });
    connect(m_fileButton, &QPushButton::clicked, this, [this] { pickFile(); });
    // A typed path is taken when Enter is pressed, as it stands.
    connect(m_file, &QLineEdit::returnPressed, this, [this] {
        // No m_filling test is needed here, since setting the text from code does not raise
        // returnPressed.
        if (m_picid < 1)
            return;
        ViewSettings& r = viewSettings[size_t(m_picid)];
        r.backFile = m_file->text();
        r.backMode = 6;
        report();
    });
    setMinimumSize(460, 300);
}

// Record 7 is entry 6; a number outside the list selects no entry. The list sends no signal when
// its index stays the same, as for record 1 on a new dialog, so showRecord is then called
// directly.
void FormSelectAlpha::setPicid(qint32 record)
{
    m_picid = record;
    const int at = record >= 1 && record <= listedRecords ? record - 1 : -1;
    if (m_list->currentIndex() == at)
        showRecord();
    else
        m_list->setCurrentIndex(at);
}

// Id 0 means no wallpaper and is shown as a bare "0". Otherwise the id follows the title in
// brackets, and without a skin library the brackets stand alone, as in "(12)".
QString FormSelectAlpha::wallpaperText(qint32 id) const
{
    if (id == 0)
        return QStringLiteral("0");
    QString title;
    if (SkinPictureStore* skins = skinLibrary())
        title = skins->pictureTitle(id);
    return title + QStringLiteral("(") + QString::number(id) + QStringLiteral(")");
}

void FormSelectAlpha::showRecord()
{
    const int at = m_list->currentIndex();
    if (at < 0)
        return;
    m_picid = m_list->itemData(at).toInt();
    ViewSettings& r = viewSettings[size_t(m_picid)];
    // Without the flag, merely looking at a record would alter it: the tick box going off, for
    // one, would set its backMode to 4.
    m_filling = true;
    showSwatches(m_colours, r.filterStartColor, r.filterEndColor);
    m_wallpaper->setText(wallpaperText(r.wallpaperId));
    m_file->setText(r.backFile);
    m_useWallpaper->setChecked(r.useWallpaper != 0);
    // A stored direction outside the four buttons is shown as the first.
    const int dir = r.filterDirection >= 0 && r.filterDirection <= 3 ? r.filterDirection : 0;
    if (QAbstractButton* b = m_directions->button(dir))
        b->setChecked(true);
    // The clamp affects the slider alone; the record keeps its stored value until the user moves
    // the slider.
    m_alpha->setValue(std::clamp(r.filterThreshold, 0, 255));
    m_filling = false;
    // Showing a record renews the preview but does not call `changed`, as nothing was edited.
    redrawPreview();
}

void FormSelectAlpha::redrawPreview()
{
    // Cleared first, so that no library, no id or an unreadable picture leaves an empty tile and
    // id 0. The decoded picture is kept for paintEvent, which therefore need not read it again,
    // and a random choice stays the same from one repaint to the next.
    m_previewTile = QImage();
    m_previewId = 0;
    if (m_picid >= 1 && m_picid <= listedRecords) {
        // The record's wallpaper; without one (id 0) a random wallpaper of the library, drawn once a redraw.
        const qint32 stored = viewSettings[size_t(m_picid)].wallpaperId;
        const qint32 id = stored != 0 ? stored : randomWallPaperId();
        if (SkinPictureStore* skins = skinLibrary(); skins && id != 0) {
            m_previewTile = readPicture(skins->pictureBytes(id));
            if (!m_previewTile.isNull())
                m_previewId = id;
        }
    }
    update();
}

void FormSelectAlpha::report()
{
    redrawPreview();
    if (changed)
        changed(m_picid);
}

void FormSelectAlpha::pickColour(bool start)
{
    if (m_picid < 1)
        return;
    ViewSettings& r = viewSettings[size_t(m_picid)];
    // Refers straight into the shared record, so the assignment below is the edit itself. A
    // cancelled question returns before it.
    qint32& target = start ? r.filterStartColor : r.filterEndColor;
    const std::optional<qint32> picked = askFilterColour(start, target);
    if (!picked)
        return;
    target = *picked;
    showRecord();
    report();
}

void FormSelectAlpha::pickWallpaper()
{
    if (m_picid < 1)
        return;
    auto* picker = coffrel::provided<WallpaperPicker>();
    // Without a registered picker the failure goes to the log and the status line, and the record
    // stays as it was.
    if (!picker) {
        m_status->setText(coffrel::logFailure(QStringLiteral("壁纸选择窗口"), QStringLiteral("无法打开")));
        return;
    }
    ViewSettings& r = viewSettings[size_t(m_picid)];
    const std::optional<qint32> id = picker->pick(r.wallpaperId, nullptr);
    // Choosing the wallpaper already set counts as no change, so backMode and the tick are left
    // alone too.
    if (!id || *id == r.wallpaperId)
        return;
    // All three fields are set before showRecord runs, so the box appears ticked. Because
    // showRecord fills silently, the report below is the only one.
    r.wallpaperId = *id;
    r.useWallpaper = 1;
    r.backMode = 7;
    // The picture window's back brush follows its record's wallpaper at once.
    if (m_picid == pictureWindowRecord)
        pictureBackWallpaperId = *id;
    showRecord();
    report();
}

void FormSelectAlpha::pickFile()
{
    if (m_picid < 1)
        return;
    ViewSettings& r = viewSettings[size_t(m_picid)];
    const QString file = Dialogs::openFileName(QStringLiteral("请选择一个背景图片"), r.backFile, QString());
    // A cancelled file question gives an empty name and leaves the record alone.
    if (file.isEmpty())
        return;
    r.backFile = file;
    // The same mode as for a typed path. Only the path field needs refreshing, so showRecord is
    // not called.
    r.backMode = 6;
    m_file->setText(file);
    report();
}

void FormSelectAlpha::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Before a record is chosen there is nothing to preview, and the plain window colour is
    // painted.
    if (m_picid < 1) {
        p.fillRect(rect(), palette().window());
        return;
    }
    const ViewSettings& r = viewSettings[size_t(m_picid)];
    p.fillRect(rect(), palette().window());
    // An image brush repeats the picture from the top left corner, so a small wallpaper fills the
    // whole dialog.
    if (!m_previewTile.isNull())
        p.fillRect(rect(), QBrush(m_previewTile));
    // Top to bottom is the starting case. It serves direction 0 and also values outside 0-3, which
    // matches the first button that showRecord ticks for them.
    QPointF from(0, 0), to(0, height());
    switch (r.filterDirection) {
    case 1: to = QPointF(width(), 0); break;
    case 2: from = QPointF(0, height()); to = QPointF(0, 0); break;
    // On a dialog 460 wide the line runs from x 460 to 0, which puts the start colour at the right
    // edge.
    case 3: from = QPointF(width(), 0); to = QPointF(0, 0); break;
    default: break;
    }
    QLinearGradient g(from, to);
    // One alpha for both ends: 0 leaves the wallpaper untouched, 255 covers it completely.
    const int a = std::clamp(r.filterThreshold, 0, 255);
    g.setColorAt(0, colourOf(r.filterStartColor, a));
    g.setColorAt(1, colourOf(r.filterEndColor, a));
    p.fillRect(rect(), g);
}

}  // namespace coffrel::composition
