// The settings window offscreen: OK stores every tab and the main window saves it into the settings file,
// Cancel leaves the file as it was, the reading options' numbers, the font samples and the thumbnail pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "ShellFixture.h"
#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "app/widgets/FormSettings.h"
#include "common/Dialogs.h"
#include "common/FileKindLists.h"
#include "library/CompressTypes.h"
#include "library/TreeColors.h"
#include "ui/BackPicture.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"

namespace {

using coffrel::test::ShellTest;
// Section that most of the stored keys are read back from. Fonts and the compress flags have
// sections of their own and are read by name.
const QString kSys = QStringLiteral("系统设置");

// A skin library of `count` pictures with ids 10, 20, 30, …
class CountedSkins : public SkinPictureStore {
public:
    // One small green picture is encoded as PNG in memory and then served for each valid id, so
    // the tests need no picture file and can tell pictures apart by id alone.
    explicit CountedSkins(int count) : m_count(count)
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::green);
        QBuffer buf(&m_png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    qint32 pictureCount() override { return m_count; }
    qint32 randomPictureId(const QString&) override { return m_count ? 10 : 0; }
    QByteArray pictureBytes(qint32 id) override { return id > 0 && id <= m_count * 10 ? m_png : QByteArray(); }
    QString pictureFormat(qint32) override { return QStringLiteral("png"); }
    // Index 0 maps to id 10 and index 1 to id 20. 0 means that there is no picture, which is what
    // an index outside the library gives.
    qint32 pictureIdAt(qint32 index) override { return index >= 0 && index < m_count ? (index + 1) * 10 : 0; }
    QString pictureTitle(qint32 id) override { return QStringLiteral("图%1").arg(id); }

private:
    int m_count;
    QByteArray m_png;
};

class SettingsDialogTest : public ShellTest {
protected:
    // The skin library is set globally, so a counted one would reach into the next test. It is
    // taken out before the base class takes down the rest.
    void TearDown() override
    {
        coffrel::setSkinLibrary(nullptr);
        ShellTest::TearDown();
    }
    // Every tab edited: the compress flags, a kind list, the reading options, a font, a colour and a record of
    // the tab "背景图块".
    void editEverything(Form参数& d)
    {
        d.Check1[0]->setChecked(true);                     // txt
        // Text11 edits the list of the kind chosen here, and after loading that is kind 1, so the
        // kind has to be switched before the text is set.
        d.Combo1->setCurrentIndex(1);                      // the picture kind
        d.Text11->setPlainText(QStringLiteral(" *.JPG, .png  gif;;bmp "));
        d.Option1[0]->setChecked(true);                    // no annotations
        d.Text6->setText(QStringLiteral("  /data/dict  "));
        d.Option2[0]->setChecked(true);                    // built-in icons
        d.Option3[2]->setChecked(true);                    // 48
        d.Text4->setText(QStringLiteral(" RAND "));
        d.Option4[1]->setChecked(true);                    // stretched
        d.Text5->setText(QStringLiteral("7.5"));
        d.Option5[0]->setChecked(true);                    // no toolbar
        d.Text1->setText(QStringLiteral("250"));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(13);
        f.setBold(true);
        // The answers are used up in the order they were queued, first the font and then its
        // colour, and must be waiting before the button is clicked.
        coffrel::Dialogs::queueAnswer(QVariant(f));
        coffrel::Dialogs::queueAnswer(QVariant(QColor(0, 0, 255)));
        d.fontButton_Click(2);                             // "文件框字体"
        coffrel::Dialogs::queueAnswer(QVariant(QColor(1, 2, 3)));
        d.colourButton_Click(2);                           // "文件框颜色"
        // The list counts from 0 and the records from 1, so index 6 is record 7. It comes before
        // the edits below, which go to the chosen record.
        d.Combo2->setCurrentIndex(6);                      // record 7 "图片窗口"
        // click() toggles the box and sends the clicked signal, which setChecked() does not.
        // Clearing the box first makes sure that the click ends with it checked.
        d.CheckBackPic->setChecked(false);
        d.CheckBackPic->click();
        d.TextBackPic->setText(QStringLiteral("42"));
        d.Slider1->setValue(99);
    }
};

// Follows the edits along two paths: straight into the open main window when OK is pressed, and
// into the settings file when that window closes.
TEST_F(SettingsDialogTest, OkStoresEveryTabAndTheMainWindowSavesIt)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    // Checked beforehand, so that the hidden toolbar further down is known to come from the
    // dialog.
    ASSERT_TRUE(w->Toolbar1->isVisible());
    {
        Form参数 d(w);
        d.Form_Load();
        editEverything(d);
        d.Command1_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // Applied to the main window at once.
    EXPECT_FALSE(w->Toolbar1->isVisible());
    EXPECT_EQ(w->ListView1->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(w->ListView1->font().bold());
    EXPECT_EQ(pictureBackWallpaperId, 42);
    // The settings are read back from the file after this close.
    w->close();

    const auto sys = [&](const char* key) { return readSetting(kSys, QString::fromUtf8(key)); };
    EXPECT_EQ(readSetting(QStringLiteral("文件类型压缩指定"), QStringLiteral("txt")), QStringLiteral("1"));
    // Typed as " *.JPG, .png  gif;;bmp ": stars, dots, empty parts and capital letters are gone,
    // and the types are joined by ";".
    EXPECT_EQ(sys("定义图片类型"), QStringLiteral("jpg;png;gif;bmp"));
    EXPECT_EQ(sys("注解方式"), QStringLiteral("0"));
    EXPECT_EQ(sys("explainPath"), QStringLiteral("/data/dict"));
    EXPECT_EQ(sys("currIconType"), QStringLiteral("1"));
    EXPECT_EQ(sys("currIconSize"), QStringLiteral("48"));
    EXPECT_EQ(sys("TextWinBackPicFile"), QStringLiteral("rand"));
    // Typed as 7.5; the time is stored as a whole number, rounded to 8.
    EXPECT_EQ(sys("TextWinBackPicSHowTime"), QStringLiteral("8"));
    EXPECT_EQ(sys("工具条显示"), QStringLiteral("0"));
    EXPECT_EQ(sys("wordViewPercentage"), QStringLiteral("250"));
    EXPECT_EQ(sys("文件框背景颜色"), QString::number(coffrel::rgbColour(1, 2, 3)));
    EXPECT_EQ(readSetting(QStringLiteral("文件框字体"), QStringLiteral("名称")), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(readSetting(QStringLiteral("文件框字体"), QStringLiteral("颜色")), QString::number(coffrel::rgbColour(0, 0, 255)));
    EXPECT_EQ(sys("使用图片窗口背景墙纸"), QStringLiteral("1"));
    EXPECT_EQ(sys("图片窗口背景墙纸ID"), QStringLiteral("42"));
    EXPECT_EQ(sys("图片窗口过滤伐值"), QStringLiteral("99"));
    EXPECT_EQ(sys("图片窗口背景方式"), QStringLiteral("7"));
}

// A first run without the dialog gives the values to compare with. The program is then started
// three more times, and each run cancels the same edits in another way.
TEST_F(SettingsDialogTest, CancelLeavesTheSettingsFileAsItWas)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    w->close();
    const QStringList keys = {QStringLiteral("定义图片类型"), QStringLiteral("注解方式"), QStringLiteral("explainPath"),
                              QStringLiteral("currIconType"), QStringLiteral("currIconSize"),
                              QStringLiteral("TextWinBackPicFile"), QStringLiteral("工具条显示"),
                              QStringLiteral("wordViewPercentage"), QStringLiteral("文件框背景颜色"),
                              QStringLiteral("使用图片窗口背景墙纸"), QStringLiteral("图片窗口背景墙纸ID"),
                              QStringLiteral("图片窗口过滤伐值")};
    QMap<QString, QString> before;
    for (const QString& k : keys)
        before[k] = readSetting(kSys, k);
    before[QStringLiteral("font")] = readSetting(QStringLiteral("文件框字体"), QStringLiteral("名称"));
    // The edits switch the toolbar off, so the starting value has to be "1" for an unwanted write
    // to be visible.
    ASSERT_EQ(before[QStringLiteral("工具条显示")], QStringLiteral("1"));
    closeWindow();
    // The program is shut down as well as its window, so that the next start() reads the settings
    // file afresh.
    coffrel::shutDown();

    // The same start again; every tab edited, then cancelled (the button, Escape and the close box alike).
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(start());
        w = open();
        {
            Form参数 d(w);
            d.Form_Load();
            editEverything(d);
            if (way == 0)
                d.Command2_Click();
            else if (way == 1)
                d.reject();
            else {
                // QDialog turns a close into a rejection only while it is visible, so it has to be
                // shown before it is closed.
                d.show();
                d.close();
            }
            EXPECT_EQ(d.result(), QDialog::Rejected);
        }
        EXPECT_TRUE(w->Toolbar1->isVisible());
        w->close();
        // The window's place is written at every close; the keys the dialog touches keep their values.
        for (const QString& k : keys)
            EXPECT_EQ(readSetting(kSys, k), before[k]) << k.toStdString();
        EXPECT_EQ(readSetting(QStringLiteral("文件框字体"), QStringLiteral("名称")), before[QStringLiteral("font")]);
        // The compress flag is in another section than the listed keys, so it is checked on its
        // own, as the font name is.
        EXPECT_EQ(readSetting(QStringLiteral("文件类型压缩指定"), QStringLiteral("txt")), QStringLiteral("0"));
        closeWindow();
        coffrel::shutDown();
    }
}

// A zoom outside 50 to 400 gives the default 120, not the nearest bound and not the value before:
// 401 follows an accepted 400 and still gives 120. 99999 does not fit in 16 bits, so it has to be
// rejected before it is narrowed, and 120.5 is rounded to 120.
TEST_F(SettingsDialogTest, ReadingNumbersAreRoundedAndTheZoomKeptInItsRange)
{
    ASSERT_TRUE(start());
    struct Case {
        const char* zoom;
        qint16 stored;
    };
    for (const Case& c : {Case{"49", 120}, Case{"50", 50}, Case{"400", 400}, Case{"401", 120}, Case{"abc", 120},
                          Case{"99999", 120}, Case{"120.5", 120}}) {
        Form参数 d;
        d.Form_Load();
        d.Text1->setText(QString::fromLatin1(c.zoom));
        // Text that is no number in the cycle field must not keep OK from storing the zoom.
        d.Text5->setText(QStringLiteral("no number"));
        d.Command1_Click();
        EXPECT_EQ(wordViewPercentage, c.stored) << c.zoom;
    }
    // Kind lists show normalised at load and the compress boxes keep their own types at OK.
    Form参数 d;
    d.Form_Load();
    EXPECT_EQ(d.Text11->toPlainText(), coffrel::fileKindLists()[1]);
    // Box 10 belongs to the fallback type. The name is checked after OK as well, because a shifted
    // index would store the flag under another type.
    d.Check1[10]->setChecked(true);
    d.Command1_Click();
    EXPECT_EQ(compressTypes()[10].name, QStringLiteral("其它"));
    EXPECT_EQ(findTypeCompress(QStringLiteral("其它")), 1);
}

// A source typed with blanks around it is trimmed, and a cycle time of 0 must remove the picture
// that the reading pane is showing.
TEST_F(SettingsDialogTest, TheReadingBackgroundIsStoredAsTypedAndACycleOfZeroClearsIt)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    ASSERT_TRUE(w->Picture3);
    // Any picture will do; it just has to be there, so that an empty pane after OK proves that it
    // was removed.
    QImage back(8, 8, QImage::Format_RGB32);
    back.fill(Qt::red);
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Folder and file names keep their letter cases; the two random sources take lower case.
    for (const Case& c : {Case{" /Pictures/Backs ", "/Pictures/Backs"}, Case{"Any", "any"}, Case{"RAND", "rand"}}) {
        // Set again for each row, since OK in the row before has already emptied the pane.
        coffrel::setWidgetPicture(w->Picture3, back);
        Form参数 d(w);
        d.Form_Load();
        d.Text4->setText(QString::fromUtf8(c.typed));
        d.Text5->setText(QStringLiteral("0"));
        d.Command1_Click();
        EXPECT_EQ(viewSettings[1].backFile, QString::fromUtf8(c.stored));
        EXPECT_EQ(w->mainSettings().textWinBackPicShowTime, 0);
        EXPECT_TRUE(coffrel::widgetPicture(w->Picture3).isNull()) << c.typed;
    }
    // Nothing changed and a cycle time of 0: the picture still goes.
    coffrel::setWidgetPicture(w->Picture3, back);
    Form参数 d(w);
    d.Form_Load();
    d.Command1_Click();
    EXPECT_TRUE(coffrel::widgetPicture(w->Picture3).isNull());
}

// A chosen font goes into the live record at once, before OK, so Cancel has to put the earlier
// record back.
TEST_F(SettingsDialogTest, FontSamplesStayReadableAndACancelledFontChangesNothing)
{
    ASSERT_TRUE(start());
    Form参数 d;
    d.Form_Load();
    // A copy, because the record behind the pointer changes when a font is chosen.
    const FontRecord keep = *Form参数::fontRecord(0);
    d.fontButton_Click(0);  // no answer queued: the dialog is cancelled
    EXPECT_EQ(*Form参数::fontRecord(0), keep);
    // White text on the white sample: the sample turns black behind it.
    coffrel::Dialogs::queueAnswer(QVariant(QFont(QStringLiteral("DejaVu Sans"))));
    coffrel::Dialogs::queueAnswer(QVariant(QColor(255, 255, 255)));
    d.fontButton_Click(0);
    EXPECT_EQ(Form参数::fontRecord(0)->colour, 0xFFFFFF);
    EXPECT_EQ(d.fontSamples[0]->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(d.fontSamples[0]->palette().color(QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(d.fontSamples[0]->text(), QStringLiteral("Coffrel"));
    d.Command2_Click();
    EXPECT_EQ(*Form参数::fontRecord(0), keep);
}

// The counts sit at the page limit: 60 pictures fill one page, the 61st opens a second page that
// holds it alone, and an empty library still has page 1.
TEST_F(SettingsDialogTest, ThumbnailPagesHoldSixtyAndTheRingMarksTheCurrentPicture)
{
    ASSERT_TRUE(start());
    struct Case {
        int count;
        int pagesReached;
        int shownOnLast;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{60, 1, 60}, Case{61, 2, 1}}) {
        SCOPED_TRACE(c.count);
        coffrel::setSkinLibrary(std::make_unique<CountedSkins>(c.count));
        // Id 20 is index 1, so the ring can show only if the library has more than one picture.
        viewSettings[1].wallpaperId = 20;  // the second picture of page 1
        Form参数 d;
        d.Form_Load();
        EXPECT_EQ(d.page(), 1);
        EXPECT_FALSE(d.Command27->isEnabled());
        EXPECT_EQ(!d.Shape1->isHidden(), c.count > 1);
        d.Command28_Click();
        // Clicked once more than there are pages to reach, so the second click must stop at the
        // last page.
        d.Command28_Click();
        EXPECT_EQ(d.page(), c.pagesReached);
        EXPECT_FALSE(d.Command28->isEnabled());
        // Counts by isHidden(), because the dialog is never shown here and isVisible() would be
        // false for each thumbnail.
        int shown = 0;
        for (QLabel* p : d.Pics)
            shown += p->isHidden() ? 0 : 1;
        EXPECT_EQ(shown, c.shownOnLast);
        // The ring shows only on the page that holds the current picture.
        EXPECT_EQ(!d.Shape1->isHidden(), c.count > 1 && c.pagesReached == 1);
        d.Command2_Click();
    }
    // A thumbnail click chooses its picture for the record, with the ring on it.
    coffrel::setSkinLibrary(std::make_unique<CountedSkins>(5));
    Form参数 d;
    d.Form_Load();
    // Index 3 is the fourth picture, with id 40. The text field, the record, the ring and the tip
    // all have to follow it.
    d.Pics_Click(3);
    EXPECT_EQ(d.TextBackPic->text(), QStringLiteral("40"));
    EXPECT_EQ(viewSettings[1].wallpaperId, 40);
    EXPECT_EQ(d.Shape1->pos(), d.Pics[3]->pos() + QPoint(5, 5));
    EXPECT_EQ(d.Pics[3]->toolTip(), QStringLiteral("图40(40)"));
}

// With no library and with an empty one, a label takes the place of the thumbnails and gives a
// different reason for each; as soon as there are pictures it is hidden.
TEST_F(SettingsDialogTest, ThePicturePageSaysWhereItsPicturesComeFromWhenThereAreNone)
{
    // A fresh install has no skin library: the page showed an empty panel and nothing else.
    struct Case {
        const char* what;
        int pictures;  // -1: no skin library at all
        const char* says;
    };
    for (const Case& c : {Case{"no library", -1, "这个文件还不存在"}, Case{"an empty library", 0, "库中还没有图片"},
                          Case{"a library with pictures", 3, nullptr}}) {
        SCOPED_TRACE(c.what);
        // The empty pointer is written with the base type so that both branches have a common
        // type. Ownership passes to the program with the call.
        coffrel::setSkinLibrary(c.pictures < 0 ? std::unique_ptr<SkinPictureStore>()
                                               : std::make_unique<CountedSkins>(c.pictures));
        Form参数 d;
        d.Form_Load();
        ASSERT_NE(d.LabelNoSkins, nullptr);
        EXPECT_EQ(d.LabelNoSkins->parentWidget(), d.Pics[0]->parentWidget()) << "on the picture panel";
        if (!c.says) {
            EXPECT_TRUE(d.LabelNoSkins->isHidden());
            EXPECT_FALSE(d.Pics[0]->isHidden());
        } else {
            EXPECT_FALSE(d.LabelNoSkins->isHidden());
            EXPECT_TRUE(d.LabelNoSkins->text().contains(QStringLiteral("wallpaper.dat")));
            EXPECT_TRUE(d.LabelNoSkins->text().contains(QString::fromUtf8(c.says))) << d.LabelNoSkins->text().toStdString();
            EXPECT_TRUE(d.Pics[0]->isHidden());
        }
        d.Command2_Click();
    }
}

// The command does not return until the modal dialog closes, so something inside the dialog's own
// event loop has to close it.
TEST_F(SettingsDialogTest, TheMainWindowsConfigCommandOpensTheWindow)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    QString shown;
    // Queued before the command runs and carried out once the dialog's event loop is turning. The
    // title is copied while the dialog still exists, and the click on Cancel lets runCommand()
    // return. If another window were active, the text would stay empty and the last check would
    // fail.
    QTimer::singleShot(0, [&] {
        if (auto* d = dynamic_cast<Form参数*>(QApplication::activeModalWidget())) {
            shown = d->windowTitle();
            d->Command2->click();
        }
    });
    EXPECT_TRUE(w->runCommand(QStringLiteral("config")));
    EXPECT_EQ(shown, QStringLiteral("设置参数"));
}

}  // namespace
