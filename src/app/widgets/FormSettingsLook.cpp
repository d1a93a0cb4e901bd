// The settings window's tabs "字体", "背景颜色" and "背景图块": the pane fonts, the main window's colours, and per
// screen part the skin picture, its colour filter and the filter's opacity, picked from pages of thumbnails.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <cmath>
#include <functional>

#include "app/SystemSettings.h"
#include "app/widgets/FormSettings.h"
#include "common/AppGlobals.h"
#include "common/widgets/PlainText.h"
#include "library/TreeColors.h"
#include "ui/BackPicture.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"

namespace {
// Builds and runs the three tabs that set fonts, background colours and per-part background
// pictures. Two constant tables drive the first two tabs: a button's index picks its table row,
// its sample label and its setting. Font edits go straight into the live records, while colour
// choices wait in m_sampleColours until takeColours copies them out. The picture tab edits the
// viewSettings record chosen in Combo2, which must be filled through fillRecordList. There the
// text box, thumbnails and ring follow one picture number, and drawPage lays out the current page.
struct FontButton {
    const char* name;
    const char* caption;
};
// Row i must describe the same font as entry i of fontRecord's array, because the index is the
// only link between caption, sample and record.
const FontButton kFontButtons[Form参数::fontCount] = {
    {"Command5", "私密库框字体"},  {"Command3", "目录框字体"},  {"Command4", "文件框字体"},
    {"Command6", "文本框字体"},    {"Command16", "全屏文本字体"}, {"Command12", "查找框字体"},
    {"Command25", "状态栏字体"},   {"Command29", "列表框字体"},  {"Command31", "菜单字体"},
    {"Command33", "信息条字体"},
};

// One colour button. The setting is reached through a function rather than a stored pointer, so
// its address is asked for at the moment of use and not while the table is being initialised.
struct ColourButton {
    const char* name;
    const char* caption;
    qint32* (*setting)();
    bool nodeColour;  // the library tree's node colours: titled after the button, started at the setting
};
// The first eleven rows are pane backgrounds and the last four are tree node colours.
// buildColourTab relies on this order when it picks the sample text with i < 11.
const ColourButton kColourButtons[Form参数::colourCount] = {
    {"Command10", "私密库框颜色", [] { return &libraryTreeBackColor; }, false},
    {"Command8", "目录框颜色", [] { return &folderTreeBackColor; }, false},
    {"Command9", "文件框颜色", [] { return &fileListBackColor; }, false},
    {"Command7", "文本框颜色", [] { return &textBackColor; }, false},
    {"Command17", "全屏文本颜色", [] { return &fullScreenTextBackColor; }, false},
    {"Command11", "查找框颜色", [] { return &searchListBackColor; }, false},
    {"Command13", "图片框颜色", [] { return &pictureBoxBackColor; }, false},
    {"Command32", "信息条颜色", [] { return &scrollInfoBColor; }, false},
    {"Command14", "菜单颜色", [] { return &menuBackColor; }, false},
    {"Command15", "状态栏颜色", [] { return &statusBarBackColor; }, false},
    {"Command22", "工具条颜色", [] { return &toolbarBackColor; }, false},
    {"Command18", "书库列表主类颜色", [] { return &coffrel::treeColors().top; }, true},
    {"Command19", "书库列表子类颜色", [] { return &coffrel::treeColors().category; }, true},
    {"Command20", "书库列表内容颜色", [] { return &coffrel::treeColors().entry; }, true},
    {"Command21", "书库列表已读颜色", [] { return &coffrel::treeColors().readed; }, true},
};

// Thumbnail cells: 52 x 55 pictures on a 54 x 57 grid, the ring 44 x 47.
constexpr int kCellW = 54, kCellH = 57, kThumbW = 52, kThumbH = 55;

// A thumbnail: the picture stretched into the cell, clicked to choose it.
class Thumbnail : public QLabel {
public:
    using QLabel::QLabel;
    // Set by thumbnail() to call Pics_Click with the cell's index. An empty function means that
    // clicks do nothing.
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && clicked)
            clicked();
    }
};

// The selection ring: a red circle outline 5 pixels wide.
class Ring : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The pen is centred on the outline, so half of its 5 pixels would fall outside the widget and
    // be cut off. Insetting by 2.5 on each side keeps the whole stroke visible: in a 44 x 47
    // widget the ellipse measures 39 x 42.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::red, 5));
        p.drawEllipse(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
    }
};

// Stores both colours in the label's palette, from which labelBack reads the background again. A
// plain label does not fill its background, so autoFillBackground is switched on; drawFontSample
// also takes that flag as the sign that a background was set before.
void setLabelColours(QLabel* l, qint32 text, qint32 back)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, coffrel::colorFromOle(text));
    pal.setColor(QPalette::Window, coffrel::colorFromOle(back));
    l->setPalette(pal);
    l->setAutoFillBackground(true);
}

// Reads back what setLabelColours stored. The filter buttons use it to start the colour dialog at
// the swatch's present colour, so the swatch itself holds that value.
qint32 labelBack(const QLabel* l)
{
    return coffrel::oleFromColor(l->palette().color(QPalette::Window));
}
}  // namespace

// Returns a pointer to the live record, so a write through it changes the setting at once. An
// index outside 0 to 9 gives nullptr, which callers must test.
FontRecord* Form参数::fontRecord(int index)
{
    SystemSettings& s = systemSettings();
    FontRecord* records[fontCount] = {&s.libraryTreeFont, &s.folderTreeFont, &s.fileListFont,   &textFont,
                                      &s.fullScreenTextFont, &s.searchListFont, &s.statusBarFont, &s.listBoxFont,
                                      &s.menuFont,        &s.infoBarFont};
    return index >= 0 && index < fontCount ? records[index] : nullptr;
}

void Form参数::buildFontTab(QWidget* p)
{
    auto* title = new QLabel(QStringLiteral("设置字体："), p);
    title->setGeometry(12, 8, 200, 24);
    for (int i = 0; i < fontCount; ++i) {
        // Two columns filled row by row: button 7 falls in column 1, row 3, which puts it at x 24
        // + 320 = 344 and y 44 + 186 = 230.
        const int col = i % 2, row = i / 2;
        auto* b = new QPushButton(QString::fromUtf8(kFontButtons[i].caption), p);
        b->setObjectName(QString::fromLatin1(kFontButtons[i].name));
        b->setGeometry(24 + col * 320, 44 + row * 62, 130, 30);
        auto* sample = new QLabel(p);
        sample->setObjectName(QStringLiteral("fontSample%1").arg(i));
        sample->setGeometry(162 + col * 320, 36 + row * 62, 170, 46);
        sample->setAlignment(Qt::AlignCenter);
        fontButtons[size_t(i)] = b;
        fontSamples[size_t(i)] = sample;
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { fontButton_Click(i); });
    }
}

// Edits a copy and writes it back only when the font dialog is confirmed, so cancelling that
// dialog leaves the record untouched. Cancelling just the colour dialog keeps the new font with
// its former colour. The sample is redrawn in either case.
void Form参数::fontButton_Click(int index)
{
    FontRecord* rec = fontRecord(index);
    if (!rec)
        return;
    // The font dialog has no colour: a confirmed font is followed by the colour of its text.
    FontRecord edited = *rec;
    if (chooseFont(edited)) {
        // noFontColour marks a record without a colour of its own. The dialog needs a real one to
        // start from, so it opens at black, but the mark stays in the record unless a colour is
        // confirmed.
        qint32 colour = edited.colour == noFontColour ? 0 : edited.colour;
        if (chooseColor(QStringLiteral("设置字体颜色"), colour, false))
            edited.colour = colour;
        *rec = edited;
    }
    drawFontSample(index);
}

void Form参数::drawFontSample(int index)
{
    const FontRecord* rec = fontRecord(index);
    QLabel* l = fontSamples[size_t(index)];
    if (!rec || !l)
        return;
    // Starts from the window's own font, so an empty name or a size of zero or less in the record
    // leaves that part at the window's value.
    QFont f = font();
    if (!rec->name.isEmpty())
        f.setFamily(rec->name);
    f.setBold(rec->bold != 0);
    f.setItalic(rec->italic != 0);
    // Larger sizes are shown at 28 points to suit the sample label, which is 46 pixels high. The
    // record keeps its full size.
    if (rec->size > 0)
        f.setPointSizeF(std::min<double>(rec->size, 28));
    f.setStrikeOut(rec->strikethrough != 0);
    f.setUnderline(rec->underline != 0);
    l->setFont(f);
    l->setText(appTitle);
    const qint32 text = rec->colour == noFontColour ? 0 : rec->colour;
    // The first drawing starts from white; later ones keep the background the label already has.
    // White text on the first drawing therefore meets 0xFFFFFF and turns the background to
    // 0x000000. If the text later becomes black, the same test turns the background white again.
    qint32 back = l->autoFillBackground() ? labelBack(l) : 0xFFFFFF;
    // The text stays readable: a background of the text's colour becomes its complement.
    if (back == text)
        back = text ^ 0xFFFFFF;
    setLabelColours(l, text, back);
}

void Form参数::buildColourTab(QWidget* p)
{
    auto* title = new QLabel(QStringLiteral("设置背景颜色："), p);
    title->setGeometry(12, 8, 200, 24);
    for (int i = 0; i < colourCount; ++i) {
        // Three columns of five, filled downwards: button 7 falls in column 1, row 2, at x 12 +
        // 218 = 230 and y 44 + 124 = 168.
        const int col = i / 5, row = i % 5;
        auto* b = new QPushButton(QString::fromUtf8(kColourButtons[i].caption), p);
        b->setObjectName(QString::fromLatin1(kColourButtons[i].name));
        b->setGeometry(12 + col * 218, 44 + row * 62, 116, 30);
        // The length is counted in characters after decoding, not in UTF-8 bytes. The four node
        // captions have eight characters and take the smaller font; the pane captions have six at
        // most.
        if (QString::fromUtf8(kColourButtons[i].caption).size() > 6) {
            QFont f = b->font();
            f.setPointSizeF(9);
            b->setFont(f);
        }
        auto* sample = new QLabel(i < 11 ? QStringLiteral("Tamsel私密库") : QStringLiteral("颜色样式 "), p);
        sample->setObjectName(QStringLiteral("colourSample%1").arg(i));
        sample->setGeometry(130 + col * 218, 44 + row * 62, 86, 30);
        QFont small = sample->font();
        small.setPointSizeF(9);
        sample->setFont(small);
        sample->setAlignment(Qt::AlignCenter);
        colourButtons[size_t(i)] = b;
        colourSamples[size_t(i)] = sample;
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { colourButton_Click(i); });
    }
}

// Copies the settings into the pending colours and shows them, which must happen before
// takeColours runs, or that would write the initial zeros over every colour. The mask keeps the
// three colour bytes and drops the top one.
void Form参数::setColourSamples()
{
    for (int i = 0; i < colourCount; ++i) {
        m_sampleColours[size_t(i)] = *kColourButtons[i].setting() & 0xFFFFFF;
        setLabelColours(colourSamples[size_t(i)], 0, m_sampleColours[size_t(i)]);
    }
}

// Changes only the pending colour and its sample; the setting itself waits for takeColours. For a
// node colour the dialog starts at the stored setting, for a pane at the pending colour, so a
// second visit to a pane button continues from the last choice.
void Form参数::colourButton_Click(int index)
{
    if (index < 0 || index >= colourCount)
        return;
    const ColourButton& b = kColourButtons[index];
    const QString title = b.nodeColour ? QStringLiteral("请选择") + QString::fromUtf8(b.caption)
                                       : QStringLiteral("请选择背景颜色");
    qint32 colour = b.nodeColour ? *b.setting() : m_sampleColours[size_t(index)];
    if (!chooseColor(title, colour, false))
        return;
    m_sampleColours[size_t(index)] = colour;
    setLabelColours(colourSamples[size_t(index)], 0, colour);
}

// Writes all fifteen pending colours to their settings, including those never clicked, which carry
// the value that setColourSamples read.
void Form参数::takeColours()
{
    for (int i = 0; i < colourCount; ++i)
        *kColourButtons[i].setting() = m_sampleColours[size_t(i)];
}

// ---- Tab "背景图块" ------------------------------------------------------------------------------------------

void Form参数::buildBackTab(QWidget* page)
{
    auto* pick = new QLabel(QStringLiteral("请选择："), page);
    pick->setGeometry(6, 4, 64, 26);
    Combo2 = new QComboBox(page);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(70, 3, 150, 28);
    Command27 = new QPushButton(page);
    Command27->setObjectName(QStringLiteral("Command27"));
    Command27->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    Command27->setToolTip(QStringLiteral("上一页"));
    Command27->setGeometry(226, 3, 32, 28);
    Command28 = new QPushButton(page);
    Command28->setObjectName(QStringLiteral("Command28"));
    Command28->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    Command28->setToolTip(QStringLiteral("下一页"));
    Command28->setGeometry(260, 3, 32, 28);
    Command30 = new QPushButton(QStringLiteral("预选"), page);
    Command30->setObjectName(QStringLiteral("Command30"));
    Command30->setGeometry(298, 3, 52, 28);
    Command34 = new QPushButton(QStringLiteral("过滤始色"), page);
    Command34->setObjectName(QStringLiteral("Command34"));
    Command34->setGeometry(354, 3, 74, 28);
    Label39 = new QLabel(page);
    Label39->setObjectName(QStringLiteral("Label39"));
    Label39->setGeometry(430, 6, 22, 22);
    Label39->setFrameShape(QFrame::Box);
    Command35 = new QPushButton(QStringLiteral("尾色"), page);
    Command35->setObjectName(QStringLiteral("Command35"));
    Command35->setGeometry(456, 3, 48, 28);
    Label30 = new QLabel(page);
    Label30->setObjectName(QStringLiteral("Label30"));
    Label30->setGeometry(506, 6, 22, 22);
    Label30->setFrameShape(QFrame::Box);
    auto* alpha = new QLabel(QStringLiteral("透明度:"), page);
    alpha->setGeometry(532, 4, 52, 26);
    Slider1 = new QSlider(Qt::Horizontal, page);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setGeometry(584, 6, 84, 24);
    Slider1->setRange(0, 255);
    Slider1->setPageStep(5);
    Slider1->setSingleStep(1);

    // The tool row lives on the page itself, while the check box, number field, ring and
    // thumbnails are children of Picture1[3]. That panel must exist before this function is
    // called.
    QWidget* p = Picture1[3];
    CheckBackPic = new QCheckBox(QStringLiteral("使用文本框背景图片"), p);
    CheckBackPic->setObjectName(QStringLiteral("CheckBackPic"));
    CheckBackPic->setGeometry(4, 1, 300, 24);
    auto* number = new QLabel(QStringLiteral("图片号："), p);
    number->setGeometry(420, 1, 60, 24);
    TextBackPic = new QLineEdit(p);
    TextBackPic->setObjectName(QStringLiteral("TextBackPic"));
    TextBackPic->setGeometry(480, 1, 100, 24);
    Shape1 = new Ring(p);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // The ring lies over the chosen thumbnail, so without this attribute it would take the clicks
    // meant for the picture below it.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shape1->hide();
    LabelNoSkins = new QLabel(p);
    LabelNoSkins->setObjectName(QStringLiteral("LabelNoSkins"));
    LabelNoSkins->setTextFormat(Qt::PlainText);  // it names the wallpaper library's path
    LabelNoSkins->setWordWrap(true);
    LabelNoSkins->setGeometry(4, 40, 560, 90);
    LabelNoSkins->hide();
    thumbnail(0);

    // The signals are connected last, so setting up the controls above runs no handler. This one
    // also fires when code changes the index, which fillRecordList uses to show the first record.
    QObject::connect(Combo2, &QComboBox::currentIndexChanged, this, [this] { Combo2_Click(); });
    // clicked is raised by the user but not by setChecked, so Combo2_Click can show a record's
    // state without writing to it or changing its backMode.
    QObject::connect(CheckBackPic, &QCheckBox::clicked, this, &Form参数::CheckBackPic_Click);
    QObject::connect(TextBackPic, &QLineEdit::textChanged, this, &Form参数::TextBackPic_Change);
    QObject::connect(Command27, &QPushButton::clicked, this, &Form参数::Command27_Click);
    QObject::connect(Command28, &QPushButton::clicked, this, &Form参数::Command28_Click);
    QObject::connect(Command30, &QPushButton::clicked, this, &Form参数::Command30_Click);
    QObject::connect(Command34, &QPushButton::clicked, this, &Form参数::Command34_Click);
    QObject::connect(Command35, &QPushButton::clicked, this, &Form参数::Command35_Click);
    QObject::connect(Slider1, &QSlider::valueChanged, this, &Form参数::Slider1_Change);
}

// Returns cell index, creating it and any cells missing before it. Cells are reused from page to
// page, so a cell's position in Pics never changes, and the index captured for its click stays
// right. New cells start hidden until drawPage gives them a place and a picture.
QLabel* Form参数::thumbnail(int index)
{
    while (Pics.size() <= index) {
        auto* t = new Thumbnail(Picture1[3]);
        const int i = int(Pics.size());
        t->setObjectName(QStringLiteral("Pics_%1").arg(i));
        t->setFrameShape(QFrame::Box);
        t->setScaledContents(true);
        t->hide();
        t->clicked = [this, i] { Pics_Click(i); };
        Pics.append(t);
    }
    return Pics[index];
}

// The list counts from 0 and the records from 1, so entry 4 means record 5. With no selection, or
// before Combo2 exists, record 1 is returned; handlers that must not write in that case test
// currentIndex themselves.
int Form参数::selectedRecord() const
{
    const int i = Combo2 ? Combo2->currentIndex() : -1;
    return i >= 0 && i < 30 ? i + 1 : 1;
}

void Form参数::fillRecordList()
{
    m_filling = true;
    Combo2->clear();
    for (int r = 1; r <= 30; ++r)
        Combo2->addItem(viewSettings[size_t(r)].name);
    // Adding the first entry to an empty combo box selects it, so the index would already be 0.
    // Going back to -1 under m_filling makes the later step to 0 a real change, which runs
    // Combo2_Click once with the complete list.
    Combo2->setCurrentIndex(-1);
    m_filling = false;
    Combo2->setCurrentIndex(0);
}

void Form参数::setSwatch(QLabel* swatch, qint32 colour)
{
    setLabelColours(swatch, 0, colour & 0xFFFFFF);
}

// Shows the chosen record from page 1 on. Each control is filled in a way that keeps its change
// handler from storing anything, because the values shown may differ from those in the record, for
// example after the slider has limited them.
void Form参数::Combo2_Click()
{
    if (m_filling)
        return;
    m_page = 1;
    Command27->setEnabled(false);
    Command28->setEnabled(true);
    if (Combo2->currentIndex() < 0)
        return;
    const ViewSettings& r = viewSettings[size_t(selectedRecord())];
    CheckBackPic->setText(QStringLiteral("使用") + r.name + QStringLiteral("背景图片"));
    CheckBackPic->setChecked(r.useWallpaper != 0);
    {
        // Showing the record stores nothing into it.
        const QSignalBlocker block(TextBackPic);
        TextBackPic->setText(QString::number(r.wallpaperId));
    }
    // The ring may still mark the former record's picture. drawPage shows it again only if the new
    // record's picture is on the page.
    Shape1->hide();
    setSwatch(Label39, r.filterStartColor);
    setSwatch(Label30, r.filterEndColor);
    // Slider1_Change ignores a disabled slider, so the record is not rewritten here. The slider
    // holds 0 to 255: a stored 300 would be shown as 255 while the record keeps 300 until the user
    // moves it.
    Slider1->setEnabled(false);
    {
        const QSignalBlocker block(Slider1);
        Slider1->setValue(r.filterThreshold);
    }
    Slider1->setEnabled(true);
    drawPage();
}

void Form参数::CheckBackPic_Click()
{
    if (Combo2->currentIndex() < 0)
        return;
    ViewSettings& r = viewSettings[size_t(selectedRecord())];
    r.useWallpaper = CheckBackPic->isChecked() ? 1 : 0;
    // Switching the picture on also sets the record's backMode. Switching it off leaves backMode
    // as it is.
    if (r.useWallpaper)
        r.backMode = 7;
}

// Rounds the typed number and limits it to the range of qint32 before the cast, since converting a
// double outside that range is undefined. A half goes to the even neighbour in the default
// rounding mode, so 2.5 gives 2. A value that is not finite becomes 0.
void Form参数::TextBackPic_Change()
{
    const double v = std::nearbyint(coffrel::leadingNumber(TextBackPic->text()));
    viewSettings[size_t(selectedRecord())].wallpaperId =
        std::isfinite(v) ? qint32(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
}

void Form参数::Pics_Click(int index)
{
    if (index < 0 || index >= Pics.size())
        return;
    QLabel* img = Pics[index];
    // The tag holds the picture number that drawPage stored. Setting the text raises textChanged
    // and so stores the number; the direct call at the end also stores it when the text was
    // already the same and no signal came.
    TextBackPic->setText(img->property("tag").toString());
    Shape1->move(img->x() + 5, img->y() + 5);
    Shape1->show();
    Shape1->raise();
    TextBackPic_Change();
}

// Goes back one page. Reaching page 1 leaves the button enabled; only a further press there
// disables it. Either way the forward button becomes usable again.
void Form参数::Command27_Click()
{
    Command28->setEnabled(true);
    if (m_page >= 2) {
        --m_page;
        Shape1->hide();
        drawPage();
    } else {
        Command27->setEnabled(false);
    }
}

void Form参数::Command28_Click()
{
    Command27->setEnabled(true);
    // There is a next page if the pages so far do not cover all pictures. With 130 pictures, page
    // 1 (60) and page 2 (120) lead on, while page 3 (180) does not and the button is disabled.
    if (m_page * thumbsPerPage < m_skinCount) {
        ++m_page;
        Shape1->hide();
        drawPage();
    } else {
        Command28->setEnabled(false);
    }
}

void Form参数::Command30_Click()
{
    const double start = std::nearbyint(coffrel::leadingNumber(TextBackPic->text()));
    // Negative numbers are raised to 0 before they are passed as the starting picture. A result of
    // 0 or less changes nothing; a positive one goes into the text box, whose change signal stores
    // it in the record.
    const qint32 id = chooseWallPaper(std::isfinite(start) ? qint32(std::clamp(start, 0.0, 2147483647.0)) : 0);
    if (id > 0)
        TextBackPic->setText(QString::number(id));
}

// Starts from the swatch's colour. A confirmed choice always updates the swatch, but reaches the
// record only while an entry is selected, so that the fallback to record 1 is not written by
// accident.
void Form参数::Command34_Click()
{
    qint32 c = labelBack(Label39);
    if (!chooseColor(QStringLiteral("请选择过滤起始颜色"), c, false))
        return;
    setSwatch(Label39, c);
    if (Combo2->currentIndex() >= 0)
        viewSettings[size_t(selectedRecord())].filterStartColor = c;
}

void Form参数::Command35_Click()
{
    qint32 c = labelBack(Label30);
    if (!chooseColor(QStringLiteral("请选择过滤结束颜色"), c, false))
        return;
    setSwatch(Label30, c);
    if (Combo2->currentIndex() >= 0)
        viewSettings[size_t(selectedRecord())].filterEndColor = c;
}

void Form参数::Slider1_Change()
{
    if (!Slider1->isEnabled())
        return;
    viewSettings[size_t(selectedRecord())].filterThreshold = Slider1->value();
}

// Fills the cells that fit the panel with the current page's pictures and hides the others. It
// shows the ring but never hides it, so callers that change the page or the record hide it first.
void Form参数::drawPage()
{
    QWidget* panel = Picture1[3];
    const int top = CheckBackPic->y() + CheckBackPic->height() + 2;
    const double current = std::nearbyint(coffrel::leadingNumber(TextBackPic->text()));
    Shape1->resize(44, 47);
    // Whole cells only: a panel 574 pixels wide gives 570 / 54 = 10 columns.
    const int columns = int(std::nearbyint(panel->width() - 4.0)) / kCellW;
    const int rows = int(std::nearbyint(double(panel->height() - top - 2))) / kCellH;
    SkinPictureStore* skins = coffrel::skinLibrary();
    int k = 0;
    for (int row = 1; row <= rows && k < thumbsPerPage; ++row) {
        for (int col = 1; col <= columns && k < thumbsPerPage; ++col, ++k) {
            QLabel* img = thumbnail(k);
            img->setGeometry(kCellW * col - 52, top + kCellH * (row - 1), kThumbW, kThumbH);
            // Position in the whole library, counted from 0: cell 5 on page 3 is 5 + 60 * 2 = 125.
            // Positions past the end give hidden cells, so the last page may be partly filled.
            const int p = k + thumbsPerPage * (m_page - 1);
            if (p >= m_skinCount || !skins) {
                img->hide();
                continue;
            }
            const qint32 id = skins->pictureIdAt(p);
            // An unreadable entry is reported, counted from 1, and its cell stays empty. The loop
            // still advances, so the pictures after it keep their places.
            if (id <= 0) {
                if (m_statusBar)
                    m_statusBar->showMsg(QStringLiteral("setwallpaper: 第%1张图片读不出").arg(p + 1), 1);
                img->hide();
                continue;
            }
            const QImage pic = coffrel::bytesToFittedPicture(skins->pictureBytes(id), kThumbW, kThumbH, 0, false);
            img->setPixmap(pic.isNull() ? QPixmap() : QPixmap::fromImage(pic));
            if (id == current) {
                // The cell starts at 54 * col - 52, so this is its left edge plus 5, the same
                // offset that Pics_Click uses. Raising the ring is needed because thumbnails
                // created later would lie above it.
                Shape1->move(kCellW * col - 47, img->y() + 5);
                Shape1->show();
                Shape1->raise();
            }
            // Pics_Click reads the number from here, so the tag must be renewed whenever the
            // reused cell gets another picture.
            img->setProperty("tag", QString::number(id));
            img->setToolTip(coffrel::plainToolTip(skins->pictureTitle(id) + QStringLiteral("(") + QString::number(id) +
                                                  QStringLiteral(")")));
            img->show();
        }
    }
    // Cells a smaller panel has no room for stay hidden.
    for (int i = k; i < Pics.size(); ++i)
        Pics[i]->hide();
    // No thumbnails at all (a fresh install has no skin library): the page says where they come from.
    if (m_skinCount <= 0 || !skins) {
        const QString file = QDir::toNativeSeparators(appFolder + QStringLiteral("wallpaper.dat"));
        // The skin library is opened at start-up: pictures added to it show from the next start.
        LabelNoSkins->setText(
            QStringLiteral("没有可选的背景图块：图块取自壁纸库 ") + file +
            (skins ? QStringLiteral("，库中还没有图片。用本软件打开它并导入图片，")
                   : QStringLiteral("，这个文件还不存在。可以用“新建保密库”建立这个文件并导入图片，")) +
            QStringLiteral("下次启动本软件后图片就显示在这里。"));
        LabelNoSkins->setGeometry(4, top + 10, std::max(100, panel->width() - 8), 90);
        LabelNoSkins->show();
    } else {
        LabelNoSkins->hide();
    }
}
