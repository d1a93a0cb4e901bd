// The settings window: its controls, loading, OK and Cancel, and the tabs "压缩与格式" and "其他".
// The tabs "字体", "背景颜色" and "背景图块" are in FormSettingsLook.cpp.
#include "app/widgets/FormSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QTabBar>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <cmath>

#include "app/AppValues.h"
#include "app/MainSettings.h"
#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/FileKindLists.h"
#include "library/CompressTypes.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"

namespace {
// Position i here names check box Check1[i], and Form_Load and Command1_Click pair that box with
// compressTypes()[i] by the same index. A caption moved here alone would switch compression for
// another type.
const char* const kCompressCaptions[Form参数::compressCount] = {"txt 文件", "doc 文件", "exe 文件", "pdf 文件",
                                                               "jpg 文件", "rtf 文件", "mp3 文件", "rar 文件",
                                                               "zip 文件", "7z 文件",  "其它 文件"};
// Position i is the name of kind i + 1: Form_Load stores i + 1 as the item's data, and the kind
// lists are read and written from index 1.
const char* const kKindNames[coffrel::fileKindCount] = {"定义文本类型",     "定义图片类型",  "定义office类型",
                                                         "定义wmp类型",      "定义Flash类型", "定义realPlayer类型",
                                                         "定义pdf类型",      "定义网页类型",  "定义链接类型"};
// The main window's own values while there is no main window (the window is shown from elsewhere).
MainWindowSettings g_noWindowSettings;
// True while a settings window is up. The window runs an event loop of its own, so the command
// that opens it can arrive again; showSettingsDialog then returns at once.
bool g_open = false;

QLabel* label(QWidget* parent, const QString& text, int x, int y, int w = 220, int h = 24)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    return b;
}

// VB's rounding of a number read from a text box to a whole number (half to even), kept in the 32-bit range.
qint32 wholeNumber(const QString& text)
{
    // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double v = std::nearbyint(coffrel::leadingNumber(text));
    // Tested before the clamp, because a value that is not a number would pass through it and its
    // conversion to an integer is undefined.
    if (!std::isfinite(v))
        return 0;
    // A double holds both limits exactly, so the clamped value fits the conversion; 3000000000
    // becomes 2147483647.
    return qint32(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The comparison is case-sensitive, so a caller that accepts "Rand" lowers the text first, as
// applyOtherTab does.
bool isRandomSource(const QString& text)
{
    return text == QLatin1String("any") || text == QLatin1String("rand");
}
}  // namespace

// Only builds the controls; their values come with Form_Load, which has to be called before the
// window is shown.
Form参数::Form参数(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form参数"));
    setWindowTitle(QStringLiteral("设置参数"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont f(uiFontName);
    f.setPointSizeF(10.5);
    setFont(f);
    setFixedSize(696, 488);
    buildControls();
}

// Covers a loaded window that goes away without passing through done(). The child widgets still
// exist here, so the status bar is released before the PicStatus it was set up on.
Form参数::~Form参数()
{
    if (m_loaded && !m_unloaded)
        Form_Unload();
}

void Form参数::buildControls()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(8, 6, 680, 412);
    const char* const tabs[5] = {"压缩与格式", "字体", "背景颜色", "背景图块", "其他"};
    for (int i = 0; i < 5; ++i) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tab%1").arg(i));
        SSTab1->addTab(page, QString::fromUtf8(tabs[i]));
        // The tab "背景图块" has a row of controls above its panel; the other panels fill their tab.
        Picture1[size_t(i)] = new QWidget(page);
        Picture1[size_t(i)]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        // Page 3 gives its panel 34 pixels less at the top, and both shapes end at y = 377.
        Picture1[size_t(i)]->setGeometry(i == 3 ? QRect(4, 34, 663, 343) : QRect(4, 4, 663, 373));
    }
    buildCompressTab(Picture1[0]);
    buildFontTab(Picture1[1]);
    buildColourTab(Picture1[2]);
    // This tab gets the page itself, not its panel, since its row of controls lies above the
    // panel.
    buildBackTab(SSTab1->widget(3));
    buildOtherTab(Picture1[4]);

    Command1 = button(this, "Command1", QStringLiteral("确定"), QRect(478, 424, 96, 30));
    Command2 = button(this, "Command2", QStringLiteral("取消"), QRect(586, 424, 96, 30));
    Command1->setDefault(true);
    QObject::connect(Command1, &QPushButton::clicked, this, &Form参数::Command1_Click);
    QObject::connect(Command2, &QPushButton::clicked, this, &Form参数::Command2_Click);
    PicStatus = new QWidget(this);
    PicStatus->setObjectName(QStringLiteral("PicStatus"));
    // The strip takes y = 461 to 488 of the fixed height; the two buttons end at 454 and stay
    // clear of it.
    PicStatus->setGeometry(0, 488 - 27, 696, 27);
}

void Form参数::buildCompressTab(QWidget* p)
{
    label(p, QStringLiteral("常用文件类型压缩指定："), 12, 8);
    for (int i = 0; i < compressCount; ++i) {
        auto* c = new QCheckBox(QString::fromUtf8(kCompressCaptions[i]), p);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        // Four boxes to a row: i = 6 falls in column 2 of row 1, at x = 336 and y = 72. The eleven
        // boxes fill three rows, the last at y = 104, above the next label at 150.
        c->setGeometry(24 + (i % 4) * 156, 40 + (i / 4) * 32, 150, 26);
        Check1[size_t(i)] = c;
    }
    label(p, QStringLiteral("文档格式定义："), 12, 150);
    Combo1 = new QComboBox(p);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(24, 180, 220, 28);
    Text11 = new QPlainTextEdit(p);
    Text11->setObjectName(QStringLiteral("Text11"));
    Text11->setGeometry(24, 216, 620, 140);
    // This signal also comes when code changes the index, not only when the user picks an item,
    // which is why Form_Load raises m_filling while it adds the items.
    QObject::connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    QObject::connect(Text11, &QPlainTextEdit::textChanged, this, &Form参数::Text11_Change);
}

// Lays out nine rows 40 pixels apart, from y = 8 to y = 328. Nothing typed or chosen here is
// stored until OK calls applyOtherTab, so Cancel has nothing to put back for this tab.
void Form参数::buildOtherTab(QWidget* p)
{
    auto group = [this, p](QButtonGroup*& g, auto& options, std::initializer_list<const char*> captions, int y,
                           const char* name) {
        // The radio buttons of all rows share the parent p, and Qt would let only one of them be
        // checked at a time. A button group for each row keeps the rows independent.
        g = new QButtonGroup(this);
        int i = 0;
        for (const char* c : captions) {
            auto* o = new QRadioButton(QString::fromUtf8(c), p);
            o->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
            o->setGeometry(250 + i * 130, y, 126, 26);
            if (QString::fromUtf8(c).size() > 6)
                o->setGeometry(250 + i * 130, y, 180, 26);
            // The id is the option's position from 0; applyOtherTab reads it back with
            // checkedId(), which gives -1 when no button is checked.
            g->addButton(o, i);
            options[size_t(i)] = o;
            ++i;
        }
    };
    auto text = [p](QLineEdit*& t, const char* name, int y, int w) {
        t = new QLineEdit(p);
        t->setObjectName(QString::fromLatin1(name));
        t->setGeometry(250, y, w, 26);
    };
    int y = 8;
    const int step = 40;
    label(p, QStringLiteral("注解方式："), 12, y);
    group(m_group1, Option1, {"无注解", "简单注解", "详细注解"}, y, "Option1");
    y += step;
    label(p, QStringLiteral("注解字词库："), 12, y);
    text(Text6, "Text6", y, 300);
    Command26 = button(p, "Command26", QStringLiteral("目录"), QRect(560, y - 1, 80, 28));
    y += step;
    label(p, QStringLiteral("图标类型："), 12, y);
    group(m_group2, Option2, {"内置", "内置加外置图标文件", "操作系统提供"}, y, "Option2");
    // The long second caption was made 180 wide at x = 380 and would run to 560, into the third
    // option at 510. Moved to 320 it ends at 500.
    Option2[1]->setGeometry(320, y, 180, 26);
    Option2[2]->setGeometry(510, y, 140, 26);
    y += step;
    label(p, QStringLiteral("图标大小："), 12, y);
    group(m_group3, Option3, {"16", "32", "48"}, y, "Option3");
    y += step;
    label(p, QStringLiteral("全屏阅读背景图片："), 12, y);
    text(Text4, "Text4", y, 220);
    Command23 = button(p, "Command23", QStringLiteral("文件"), QRect(478, y - 1, 80, 28));
    Command24 = button(p, "Command24", QStringLiteral("目录"), QRect(560, y - 1, 80, 28));
    y += step;
    label(p, QStringLiteral("全屏阅读背景图片伸缩："), 12, y);
    group(m_group4, Option4, {"否", "是"}, y, "Option4");
    y += step;
    label(p, QStringLiteral("全屏阅读背景图片循环时间(秒)："), 12, y, 236);
    text(Text5, "Text5", y, 120);
    y += step;
    label(p, QStringLiteral("显示工具条："), 12, y);
    group(m_group5, Option5, {"否", "是"}, y, "Option5");
    y += step;
    label(p, QStringLiteral("word文档视图比例："), 12, y);
    text(Text1, "Text1", y, 120);
    QObject::connect(Command23, &QPushButton::clicked, this, &Form参数::Command23_Click);
    QObject::connect(Command24, &QPushButton::clicked, this, &Form参数::Command24_Click);
    QObject::connect(Command26, &QPushButton::clicked, this, &Form参数::Command26_Click);
}

// Returns a reference, so writes through it change the main window's settings directly. Without a
// main window they land in g_noWindowSettings, which keeps them for the next opening while the
// program runs.
MainWindowSettings& Form参数::shellSettings()
{
    return mainWindow ? mainWindow->mainSettings() : g_noWindowSettings;
}

// Works once per window; a second call returns at once, so the snapshot cannot be overwritten with
// values already edited. The snapshot has to come before the controls are filled, because filling
// the list box already writes to the stored lists.
void Form参数::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // Everything the tabs change at once, so that Cancel can put it back.
    for (int k = 1; k <= coffrel::fileKindCount; ++k)
        m_snapshot.kindLists[size_t(k)] = coffrel::fileKindLists()[size_t(k)];
    for (int i = 0; i < fontCount; ++i)
        m_snapshot.fonts[size_t(i)] = *fontRecord(i);
    m_snapshot.records = viewSettings;
    m_haveSnapshot = true;

    // Without a skin library the count keeps the value it had; a negative count is taken as 0.
    if (SkinPictureStore* skins = coffrel::skinLibrary())
        m_skinCount = std::max(0, int(skins->pictureCount()));
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    setFormPictureWallPaper(this, 0);
    m_statusBar = std::make_unique<Cstatusbar>();
    m_statusBar->setWpid(viewSettings[15].wallpaperId);
    m_statusBar->setBcolor(statusBarBackColor);
    m_statusBar->init(this, PicStatus, 1);
    {
        const FontRecord& sf = systemSettings().statusBarFont;
        QFont f = PicStatus->font();
        if (!sf.name.isEmpty())
            setObjFont(f, sf);
        // Without a colour of its own the font is drawn in colour 0.
        m_statusBar->setfont(0, f, sf.colour == noFontColour ? 0 : sf.colour);
        m_statusBar->drawback(statusBarBackColor, false);
        if (viewSettings[15].wallpaperId != 0)
            m_statusBar->drawback(viewSettings[15].wallpaperId, true);
    }
    m_page = 1;
    fillOtherTab();
    // Adding the first item to an empty combo box makes it current and sends the change signal;
    // the flag keeps Combo1_Click and Text11_Change from acting on a half-filled list.
    m_filling = true;
    Combo1->clear();
    for (int i = 0; i < coffrel::fileKindCount; ++i)
        Combo1->addItem(QString::fromUtf8(kKindNames[i]), i + 1);
    m_filling = false;
    // The first item is already current after the filling, so setting 0 alone would send no
    // signal. Going through -1, which Combo1_Click ignores, makes 0 a real change and loads the
    // first kind's list into Text11.
    Combo1->setCurrentIndex(-1);
    Combo1->setCurrentIndex(0);
    for (int i = 0; i < fontCount; ++i)
        drawFontSample(i);
    // Bounded by both counts, so a shorter table leaves the remaining boxes unchecked and without
    // a tag.
    for (int i = 0; i < compressCount && i < compressTypeCount(); ++i) {
        const CompressTypeEntry& e = compressTypes()[i];
        // The entry's name travels with the box, and Command1_Click writes it back together with
        // the flag.
        Check1[size_t(i)]->setProperty("tag", e.name);
        Check1[size_t(i)]->setChecked(e.flag != 0);
    }
    fillRecordList();
    setColourSamples();
    for (QWidget* panel : Picture1)
        setControlWallPaper(panel, 0, panel->width(), panel->height());
    // The pictures are the backgrounds of the window and its panels only: the controls on them keep the plain
    // look of their kind, so that boxes, fields and lists stay readable.
    for (QWidget* c : findChildren<QWidget*>())
        if (qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
            qobject_cast<QComboBox*>(c) || qobject_cast<QSlider*>(c) || qobject_cast<QTabBar*>(c))
        {
            // Each role set on its own: a palette equal to the application's would still be inherited.
            QPalette pal = QApplication::palette(c);
            for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::AlternateBase})
                for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                    pal.setBrush(g, role, QBrush(pal.color(g, role)));
            c->setPalette(pal);
        }
}

// Both done() and the destructor come here, so the first call does the work and later ones do
// nothing.
void Form参数::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_statusBar.reset();
}

void Form参数::fillOtherTab()
{
    const MainWindowSettings& s = shellSettings();
    // A mode outside 0 to 2 checks no option; checkedId() is then -1 on OK and the stored mode
    // stays as it was, unless the user picks one.
    if (annotationMode >= 0 && annotationMode < 3)
        Option1[size_t(annotationMode)]->setChecked(true);
    Text6->setText(s.explainPath);
    // The icon type and size and the toolbar are the main window's own settings.
    if (s.currIconType >= 1 && s.currIconType <= 3)
        Option2[size_t(s.currIconType - 1)]->setChecked(true);
    else
        Option2[2]->setChecked(true);
    // A size other than 32 or 48 shows as 16, and OK then stores 16.
    Option3[size_t(s.currIconSize == 32 ? 1 : s.currIconSize == 48 ? 2 : 0)]->setChecked(true);
    Text4->setText(viewSettings[1].backFile);
    Option4[textWinBackPicStretch ? 0 : 1]->setChecked(true);
    Option5[systemSettings().toolbarShown ? 1 : 0]->setChecked(true);
    Text5->setText(QString::number(s.textWinBackPicShowTime));
    Text1->setText(QString::number(wordViewPercentage));
}

// Takes the tab's fields into the settings. The background picture is restarted only if its source
// or its time changed, so both are compared with the stored values before those are overwritten.
void Form参数::applyOtherTab()
{
    MainWindowSettings& s = shellSettings();
    // An id of -1 means no choice, and the stored mode is kept.
    if (const int mode = m_group1->checkedId(); mode >= 0)
        annotationMode = qint16(mode);
    s.explainPath = Text6->text().trimmed();
    // Ids count from 0 and icon types from 1, so the second option stores type 2.
    if (const int type = m_group2->checkedId(); type >= 0)
        s.currIconType = type + 1;
    if (const int size = m_group3->checkedId(); size >= 0)
        s.currIconSize = size == 1 ? 32 : size == 2 ? 48 : 16;
    // A file or folder name keeps its letter cases (they tell files apart here); the two words take lower case.
    QString back = Text4->text().trimmed();
    if (isRandomSource(back.toLower()))
        back = back.toLower();
    textWinBackPicStretch = Option4[0]->isChecked();
    systemSettings().toolbarShown = Option5[1]->isChecked();
    const qint32 time = wholeNumber(Text5->text());
    QString& stored = viewSettings[1].backFile;
    // Depends on the source alone: a new time with the same source keeps the library.
    if (back != stored)
        coffrel::releaseBackPictureLibrary();
    if (back != stored || time != s.textWinBackPicShowTime) {
        stored = back;
        s.textWinBackPicShowTime = time;
        clearBackPictureList();
        if (mainWindow) {
            // A time below one second switches the picture off; "0.4" rounds to 0 and does so too.
            if (time < 1) {
                mainWindow->clearBackPic();
            } else if (isRandomSource(back) || QFileInfo(back).isFile()) {
                // A copy is handed over, so back still holds the user's entry when it is stored
                // below. A folder name does not get here: it is stored, but no picture is set from
                // it at this point.
                QString source = back;
                setTextBackPicture(mainWindow->rt1, mainWindow->Picture3, source, 0);
            }
        }
    }
    stored = back;
    s.textWinBackPicShowTime = time;
    // Outside the comparison above, so a time of 0 clears the picture even when neither field
    // changed.
    if (time == 0 && mainWindow)
        mainWindow->clearBackPic();
    const double zoom = std::nearbyint(coffrel::leadingNumber(Text1->text()));
    // The range is tested after rounding and before the narrowing to 16 bits: 49.6 becomes 50 and
    // is kept, while 401 or a text without a usable number gives 120.
    wordViewPercentage = zoom >= 50 && zoom <= 400 ? qint16(zoom) : qint16(120);
}

void Form参数::Command1_Click()
{
    if (!m_loaded || m_unloaded)
        return;
    // Has to be a copy: applyOtherTab writes through the reference shellSettings() returns, and
    // the comparison below would otherwise find no difference.
    const MainWindowSettings before = shellSettings();
    const bool toolbarBefore = systemSettings().toolbarShown;
    applyOtherTab();
    // Stores the list of the kind on show once more; the lists of other kinds were stored while
    // they were edited.
    Text11_Change();
    for (int i = 0; i < compressCount && i < compressTypeCount(); ++i) {
        CompressTypeEntry& e = compressTypes()[i];
        e.name = Check1[size_t(i)]->property("tag").toString();
        e.flag = Check1[size_t(i)]->isChecked() ? 1 : 0;
    }
    takeColours();
    // Set before the main window is updated, so that a reject() from here on no longer puts the
    // old values back.
    m_accepted = true;
    if (mainWindow) {
        // The main window's updates come after everything is stored, and icons and toolbar are
        // redone only if their settings changed.
        mainWindow->setAllFont();
        mainWindow->setAllBackColor();
        const MainWindowSettings& after = mainWindow->mainSettings();
        if (after.currIconType != before.currIconType || after.currIconSize != before.currIconSize)
            mainWindow->applyIconSettings();
        if (systemSettings().toolbarShown != toolbarBefore)
            mainWindow->applyToolbarSetting();
        // The main window's compress box shows the flag of "其它".
        if (mainWindow->Check1) {
            // Blocks the box's signals, so that showing the flag does not act like a click by the
            // user.
            const QSignalBlocker block(mainWindow->Check1);
            mainWindow->Check1->setChecked(findTypeCompress(QStringLiteral("其它")) > 0);
        }
    }
    accept();
}

void Form参数::Command2_Click()
{
    reject();
}

void Form参数::reject()
{
    // Cancel, Escape and the close box: what the tabs stored at once goes back.
    if (m_haveSnapshot && !m_accepted) {
        // Kinds count from 1, in the snapshot as in the lists.
        for (int k = 1; k <= coffrel::fileKindCount; ++k)
            coffrel::fileKindLists()[size_t(k)] = m_snapshot.kindLists[size_t(k)];
        for (int i = 0; i < fontCount; ++i)
            *fontRecord(i) = m_snapshot.fonts[size_t(i)];
        viewSettings = m_snapshot.records;
        // The snapshot is used once; a second reject() would otherwise overwrite values changed
        // since.
        m_haveSnapshot = false;
    }
    // Ends in done(), which releases the status bar.
    QDialog::reject();
}

// Qt's accept() and reject() both end here, so OK and Cancel share one clean-up, and it runs after
// the base class has closed the window.
void Form参数::done(int result)
{
    QDialog::done(result);
    Form_Unload();
}

// Shows the chosen kind's list. Setting the text sends Text11's change signal in turn, so
// Text11_Change writes the list back in normalized form; choosing a kind can thus alter its stored
// list, which Cancel undoes from the snapshot.
void Form参数::Combo1_Click()
{
    if (m_filling || Combo1->currentIndex() < 0)
        return;
    const int kind = Combo1->currentData().toInt();
    if (kind >= 1 && kind <= coffrel::fileKindCount)
        Text11->setPlainText(coffrel::fileKindLists()[size_t(kind)]);
}

// Runs at each change of the text and stores it under the kind now chosen. Only the stored list is
// normalized; the box keeps the text as typed, so the cursor is not disturbed while the user
// writes.
void Form参数::Text11_Change()
{
    if (m_filling || Combo1->currentIndex() < 0)
        return;
    const int kind = Combo1->currentData().toInt();
    if (kind >= 1 && kind <= coffrel::fileKindCount)
        coffrel::fileKindLists()[size_t(kind)] = coffrel::normalizeTypeList(Text11->toPlainText());
}

void Form参数::Command26_Click()
{
    const QString folder = coffrel::Dialogs::folder(QStringLiteral("请选择注解字词库所在目录"), Text6->text()).trimmed();
    // An empty answer leaves the field as it was; a chosen folder is only stored on OK.
    if (!folder.isEmpty())
        Text6->setText(folder);
}

void Form参数::Command23_Click()
{
    // A start that names a file opens its folder with the file chosen; anything else is the start folder.
    const QString file = coffrel::Dialogs::openFileName(QStringLiteral("请选择全屏阅读背景图片文件"), Text4->text(),
                                                        QStringLiteral("所有文件 (*)"))
                             .trimmed();
    if (!file.isEmpty())
        Text4->setText(file);
}

// Shares Text4 with Command23_Click: the one field holds a file, a folder or one of the two words,
// and the latest choice replaces the one before.
void Form参数::Command24_Click()
{
    const QString folder =
        coffrel::Dialogs::folder(QStringLiteral("请选择全屏阅读背景图片目录"), Text4->text()).trimmed();
    if (!folder.isEmpty())
        Text4->setText(folder);
}

namespace ModUI {
// Shows the window modally and returns once it is closed. Form_Load has to run before exec(),
// since OK does nothing on a window that was not loaded.
void showSettingsDialog(QWidget* owner)
{
    if (g_open)
        return;
    g_open = true;
    Form参数 dialog(owner);
    dialog.Form_Load();
    // The owner's screen is used, or the primary one without an owner. On a free area of 1920 by
    // 1040 at the origin the centre is (959, 519); less the window's own (347, 243), the corner
    // lands at (612, 276).
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
    // Cleared only after exec() returns, so a second window is refused for as long as the first is
    // open.
    g_open = false;
}
}  // namespace ModUI
