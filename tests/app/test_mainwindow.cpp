// The main window under the offscreen platform: its saved layout, its panes, status line and clock, what it
// saves when it closes (and what it leaves alone), its close refusal, its messages and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "ManyScanJpeg.h"
#include "ShellFixture.h"
#include "TestClock.h"
#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "app/widgets/programAbout.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "drawing/DrawTimers.h"
#include "drawing/cCairoControl.h"
#include "library/ctreebook.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/ModPubShareQt.h"
#include "ui/widgets/cVSplitter.h"

namespace {

using coffrel::test::ShellTest;
const QString kSys = QStringLiteral("系统设置");

QString panelText(FormTamsel私密保险库* w, int n)
{
    QLabel* l = w->statusBar() ? w->statusBar()->panel(n) : nullptr;
    return l ? l->text() : QStringLiteral("(no panel)");
}

class MainWindowTest : public ShellTest {};

TEST_F(MainWindowTest, OpensWithTheSavedPlaceAndPaneSizesAndSavesThemAgain)
{
    // 600 x 450 pixels at 30, 20 (the settings keep twips), the tree pane 210 and the folder tree 150 wide.
    for (auto [k, v] : {std::pair{"Left", "450"}, {"Top", "300"}, {"Width", "9000"}, {"Height", "6750"},
                        {"Maximised", "0"}, {"spliterLeft", "210"}, {"spliterLeft2", "150"}})
        writeSetting(kSys, QString::fromLatin1(k), QString::fromLatin1(v));
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_EQ(w->geometry(), QRect(30, 20, 600, 450));
    EXPECT_EQ(w->Frame2->x(), 210);
    EXPECT_EQ(w->Pictvw1->width(), 210);
    EXPECT_EQ(w->picPathArea->x(), 210 + w->Frame2->width());
    EXPECT_EQ(w->picPathArea->x() + w->picPathArea->width(), w->client->width());
    EXPECT_EQ(w->folderSplitter()->Left(), 150);
    EXPECT_EQ(w->Frame1->x(), 150);
    // The panes fill the height between the title bar and the status line.
    EXPECT_EQ(w->Pictvw1->y(), w->Picture2->y() + w->Picture2->height());
    EXPECT_EQ(w->Pictvw1->y() + w->Pictvw1->height(), w->PicStatus->y());
    EXPECT_EQ(w->PicStatus->y() + w->PicStatus->height(), w->client->height());
    // The content host takes the folder area's rectangle; with no library the folder area shows.
    EXPECT_TRUE(w->picPathArea->isVisible());
    EXPECT_EQ(w->ListView2->geometry(), w->picPathArea->geometry());

    // The user moves the splitter and makes the window larger; closing keeps both.
    w->mainSplitter()->setLeft(240);
    w->setGeometry(40, 30, 700, 500);
    QCoreApplication::processEvents();
    closeWindow();
    EXPECT_EQ(readSetting(kSys, QStringLiteral("Width")), QStringLiteral("10500"));
    EXPECT_EQ(readSetting(kSys, QStringLiteral("Height")), QStringLiteral("7500"));
    const int left = readSetting(kSys, QStringLiteral("spliterLeft")).toInt();
    EXPECT_EQ(left, 240 * 700 / 600);  // the pane kept its share of the wider window
    w = open();
    EXPECT_EQ(w->geometry(), QRect(40, 30, 700, 500));
    EXPECT_EQ(w->Frame2->x(), left);
}

TEST_F(MainWindowTest, LayoutFollowsTheWindowAndTheToolbarSetting)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    for (QSize size : {QSize(640, 480), QSize(777, 555)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        const int W = w->client->width();
        EXPECT_EQ(w->statusBar()->panel(1)->width(), qRound(W * 0.7)) << W;
        EXPECT_EQ(w->statusBar()->panel(2)->width(), qRound(W / 5.0)) << W;
        EXPECT_EQ(w->statusBar()->panel(3)->width(), qRound(W / 10.0)) << W;
        EXPECT_EQ(w->Picmenu->width(), W);
        EXPECT_EQ(w->rtMessage->x(), w->Picmenu->contentsRect().height());  // the logo's square
        EXPECT_EQ(w->ComSearch->x() + w->ComSearch->width(), w->Picture2->width());
        EXPECT_EQ(w->Text1->x() + w->Text1->width(), w->ComSearch->x());
    }
    const int withBar = w->Picture2->y();
    EXPECT_EQ(withBar, w->Toolbar1->y() + w->Toolbar1->height());
    systemSettings().toolbarShown = false;
    w->applyToolbarSetting();
    EXPECT_FALSE(w->Toolbar1->isVisible());
    EXPECT_EQ(w->Picture2->y(), w->Toolbar1->y());
    EXPECT_EQ(w->Pictvw1->y(), w->Picture2->y() + w->Picture2->height());
    // Minimised, nothing moves.
    const QRect before = w->Picture2->geometry();
    w->showMinimized();
    w->innerResize();
    EXPECT_EQ(w->Picture2->geometry(), before);
    closeWindow();
    EXPECT_EQ(readSetting(kSys, QStringLiteral("工具条显示")), QStringLiteral("0"));
}

TEST_F(MainWindowTest, ShowPaneKeepsOnePaneOfTheContentArea)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    const QList<QWidget*> panes = w->panes();
    ASSERT_EQ(panes.size(), 4);
    EXPECT_EQ(panes[0], w->picPathArea);
    EXPECT_EQ(panes[1], w->ListView2);
    EXPECT_EQ(panes[2], w->ListView3);
    EXPECT_EQ(panes[3], w->rt1);
    w->showPane(w->ListView2);
    EXPECT_TRUE(w->ListView2->isVisible());
    EXPECT_FALSE(w->picPathArea->isVisible());
    // The visible pane again: nothing changes, even a pane shown by hand meanwhile.
    w->ListView3->show();
    w->showPane(w->ListView2);
    EXPECT_TRUE(w->ListView3->isVisible());
    w->showPane(nullptr);
    for (QWidget* p : panes)
        EXPECT_FALSE(p && p->isVisible());
}

// The window opens on the folder area when no library is open: the text pane's back picture, behind the hidden
// text pane, is painted only once the viewers' container shows and the folder area no longer stands over it, at
// its size.
TEST_F(MainWindowTest, TheHiddenTextPanesBackPictureIsPaintedWhenThePaneShows)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    ASSERT_TRUE(w->Picture3 && w->cc_rt1() && w->rt1);
    ASSERT_FALSE(w->Picture3->isVisible());
    EXPECT_FALSE(w->cc_rt1()->ready());
    ASSERT_TRUE(w->picPathArea->isVisible());
    w->Picture3->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->cc_rt1()->ready()) << "painted under the folder area";
    w->showPane(w->rt1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->cc_rt1()->ready());
    ASSERT_TRUE(w->cc_rt1()->backSrf());
    EXPECT_EQ(w->cc_rt1()->backSrf()->image().size(), w->Picture3->contentsRect().size());
    // Hidden again and the window resized: painted anew at the next show.
    w->Picture3->hide();
    w->resize(w->width() + 60, w->height() + 40);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    w->Picture3->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->cc_rt1()->backSrf()->image().size(), w->Picture3->contentsRect().size());
}

// The window's own picture is the built-in one stretched to the window, shown as Qt makes a pixmap of it
// (an opaque picture as an opaque pixmap), at the first size and at new ones: also when it was stretched ahead on
// its thread for the size the window then had (a new size makes it anew) or has.
TEST_F(MainWindowTest, TheWindowsPictureIsTheBuiltinOneStretched)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    const QImage builtin = coffrel::builtinImage(201);
    ASSERT_FALSE(builtin.isNull());
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QImage stretched =
            builtin.scaled(w->client->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shown = w->client->palette().brush(QPalette::Window).texture().toImage();
        EXPECT_EQ(shown, QPixmap::fromImage(stretched).toImage()) << pass;
        EXPECT_EQ(coffrel::widgetPicture(w->client).convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  stretched.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << pass;
        if (pass == 0)
            w->prepareWindowBack();
        w->resize(w->width() + 60, w->height() + 40);
        if (pass == 1)
            w->prepareWindowBack();
    }
}

// The info bar shows the program's name and version in red; drawn again unchanged, its box is not set again, and
// drawn after anything else coloured it, it is red again.
TEST_F(MainWindowTest, TheInfoBarIsRedAgainAfterAnyChangeAndNotSetAgainWithout)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    QCoreApplication::processEvents();
    auto colourAt = [w](int at) {
        QTextCursor c(w->rtMessage->document());
        c.setPosition(at + 1);
        return c.charFormat().foreground().color();
    };
    const QString text = w->rtMessage->toPlainText();
    ASSERT_TRUE(text.contains(QStringLiteral(" 版本"))) << text.toStdString();
    int changes = 0;
    QObject::connect(w->rtMessage->document(), &QTextDocument::contentsChange, w, [&changes] { ++changes; });
    w->drawInfoBar();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(colourAt(0), QColor(255, 0, 0));
    setRichTextColor(w->rtMessage, 0xFF0000);  // blue (BGR)
    ASSERT_NE(colourAt(0), QColor(255, 0, 0));
    w->drawInfoBar();
    EXPECT_EQ(w->rtMessage->toPlainText(), text);
    EXPECT_EQ(colourAt(0), QColor(255, 0, 0));
    EXPECT_EQ(colourAt(int(text.size()) - 2), QColor(255, 0, 0));
}

TEST_F(MainWindowTest, LeavesTheClipboardAlone)
{
    QApplication::clipboard()->setText(QStringLiteral("the user's text"));
    ASSERT_TRUE(start());
    open();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
}

TEST_F(MainWindowTest, ClockAndStatusMessages)
{
    coffrel::test::FakeClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_TRUE(w->Timer1.isActive());
    EXPECT_EQ(w->Timer1.interval(), 3000);
    EXPECT_EQ(panelText(w, 3), QStringLiteral("05:06:07"));
    clock.advance(3000);
    w->Timer1_Timer();
    EXPECT_EQ(panelText(w, 3), QStringLiteral("05:06:10"));
    clock.setNow(QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59)));
    w->Timer1_Timer();
    EXPECT_EQ(panelText(w, 3), QStringLiteral("23:59:59"));

    struct Case {
        int code, panel;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const Case& c : cases) {
        w->showMsg(QStringLiteral("m") + QString::number(c.code), c.code);
        EXPECT_EQ(panelText(w, c.panel), QStringLiteral("m") + QString::number(c.code)) << c.code;
    }
    w->Timer1_Timer();  // the clock takes its panel back
    EXPECT_EQ(panelText(w, 3), QStringLiteral("23:59:59"));
    w->showMsg(QStringLiteral("一个问题"), 99);
    ASSERT_FALSE(coffrel::Dialogs::asked().isEmpty());
    EXPECT_EQ(coffrel::Dialogs::asked().last().text, QStringLiteral("一个问题"));
    EXPECT_EQ(coffrel::Dialogs::asked().last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(panelText(w, 1), QStringLiteral("m1"));
    w->clearStatusMsg();
    EXPECT_TRUE(panelText(w, 1).isEmpty());
    // The viewer host's messages for another window are dropped.
    QWidget other;
    w->cmedia_showMsg(&other, QStringLiteral("not mine"), 1);
    EXPECT_TRUE(panelText(w, 1).isEmpty());
    w->cmedia_showMsg(w, QStringLiteral("mine"), 2);
    EXPECT_EQ(panelText(w, 2), QStringLiteral("mine"));
}

TEST_F(MainWindowTest, QuitCommandClosesAtTheNextTick)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_TRUE(w->runCommand(QStringLiteral("quit")));
    EXPECT_TRUE(w->isVisible());
    w->Timer1_Timer();
    EXPECT_TRUE(w->unloaded());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, CloseIsRefusedOnceWhileAnAnimationRuns)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    w->phTimer()->start(40);
    EXPECT_FALSE(w->close());
    EXPECT_FALSE(w->unloaded());
    EXPECT_FALSE(w->phTimer()->running());
    ASSERT_FALSE(coffrel::Dialogs::asked().isEmpty());
    EXPECT_EQ(coffrel::Dialogs::asked().last().text,
              QStringLiteral("动画正在运行（现已停止），请再点一次窗口关闭以便退出系统。"));
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(w->unloaded());
    // A close asked for by the session (or a signal) is never refused.
    closeWindow();
    w = open();
    w->phTimer()->start(40);
    w->requestClose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->unloaded());
}

TEST_F(MainWindowTest, UnloadSavesOnlyWhatWasLoaded)
{
    // A settings file of an earlier run.
    writeSetting(kSys, QStringLiteral("clnrCOLOR"), QStringLiteral("123"));
    writeSetting(kSys, QStringLiteral("Width"), QStringLiteral("9000"));
    writeSetting(QStringLiteral("历史保密库表"), QStringLiteral("串数"), QStringLiteral("1"));
    writeSetting(QStringLiteral("历史保密库表"), QStringLiteral("字符串1"), iniPath());
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    ASSERT_TRUE(start());
    {
        // A window whose load never ran saves nothing of its own.
        coffrel::installHooks();
        FormTamsel私密保险库 never;
        never.Form_Unload();
        coffrel::removeHooks();
    }
    EXPECT_EQ(readSetting(kSys, QStringLiteral("clnrCOLOR")), QStringLiteral("123"));
    EXPECT_EQ(readSetting(kSys, QStringLiteral("Width")), QStringLiteral("9000"));
    EXPECT_EQ(readSetting(QStringLiteral("历史保密库表"), QStringLiteral("字符串1")), iniPath());
    // Without the start-up's loads only the window's own keys, which its load read, are written.
    coffrel::shutDown();
    QFile::remove(iniPath());
    {
        cInifile ini(iniPath());
        coffrel::setSettings(&ini);
        coffrel::installHooks();
        FormTamsel私密保险库 w;
        w.Form_Load();
        w.Form_Unload();
        coffrel::removeHooks();
        coffrel::setSettings(nullptr);
    }
    EXPECT_EQ(readSetting(kSys, QStringLiteral("工具条显示")), QString());
    EXPECT_FALSE(readSetting(kSys, QStringLiteral("clnrCOLOR")).isEmpty());
}

TEST_F(MainWindowTest, HistoryDropsLibrariesThatAreGone)
{
    const QString kept = programFolder + QStringLiteral("Kept.cfk");
    QFile(kept).open(QIODevice::WriteOnly);
    const QString hist = QStringLiteral("历史保密库表");
    writeSetting(hist, QStringLiteral("串数"), QStringLiteral("2"));
    writeSetting(hist, QStringLiteral("字符串1"), programFolder + QStringLiteral("gone.cfk"));
    writeSetting(hist, QStringLiteral("字符串2"), kept);
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_EQ(w->historyList(), QStringList{kept});
    ASSERT_EQ(w->Combo1->count(), 1);
    EXPECT_EQ(w->Combo1->itemText(0), QStringLiteral("Kept.cfk"));
    w->historyList().append(programFolder + QStringLiteral("also-gone.cfk"));
    closeWindow();
    EXPECT_EQ(readSetting(hist, QStringLiteral("串数")), QStringLiteral("1"));
    EXPECT_EQ(readSetting(hist, QStringLiteral("字符串1")), kept);
}

TEST_F(MainWindowTest, AMissingLayoutFileIsReplacedByTheDefaultOne)
{
    writeSetting(kSys, QStringLiteral("mainBookLibPicConfigFile  "), QStringLiteral("/gone/layout.cfg"));
    ASSERT_TRUE(start());
    open();
    closeWindow();
    EXPECT_EQ(readSetting(kSys, QStringLiteral("mainBookLibPicConfigFile  ")),
              programFolder + QStringLiteral("布局配置目录/机密库主窗口配置1.cfg"));
    EXPECT_TRUE(QFileInfo(programFolder + QStringLiteral("布局配置目录")).isDir());
}

TEST_F(MainWindowTest, SettingsAppliedToThePanes)
{
    writeSetting(kSys, QStringLiteral("私密库框背景颜色"), QString::number(0x0000FF));  // red
    writeSetting(kSys, QStringLiteral("文件框背景颜色"), QString::number(0xFF0000));    // blue
    writeSetting(QStringLiteral("私密库框字体"), QStringLiteral("名称"), QStringLiteral("DejaVu Serif"));
    writeSetting(QStringLiteral("私密库框字体"), QStringLiteral("大小"), QStringLiteral("14"));
    writeSetting(QStringLiteral("文件类型压缩指定"), QStringLiteral("其它"), QStringLiteral("1"));
    writeSetting(kSys, QStringLiteral("工具条显示"), QStringLiteral("0"));
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_EQ(w->tvw1->viewport()->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(w->ListView1->viewport()->palette().color(QPalette::Base), QColor(0, 0, 255));
    EXPECT_EQ(w->tvw1->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(w->tvw1->font().pointSizeF(), 14);
    EXPECT_TRUE(w->Check1->isChecked());
    EXPECT_FALSE(w->Toolbar1->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Coffrel -- "));
    // The text pane keeps its own colour when no text colour is stored.
    EXPECT_NE(textFont.colour, noFontColour);
}

TEST_F(MainWindowTest, StepsThroughTheLibraryTree)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    auto node = [](QTreeWidgetItem* parent, qint32 id) {
        auto* n = new QTreeWidgetItem(parent);
        n->setData(0, coffrel::nodeKeyRole, QString::number(id) + QStringLiteral("id"));
        return n;
    };
    auto* root = new QTreeWidgetItem(w->tvw1);
    root->setData(0, coffrel::nodeKeyRole, QStringLiteral("1id"));
    QTreeWidgetItem* catA = node(root, 2);
    QTreeWidgetItem* a1 = node(catA, 21);
    QTreeWidgetItem* a2 = node(catA, 22);
    QTreeWidgetItem* catB = node(root, 3);
    node(catB, 31);
    QTreeWidgetItem* catC = node(root, 4);  // empty
    w->tvw1->setCurrentItem(a1);
    EXPECT_EQ(w->goNextNR(1), 22);
    EXPECT_EQ(w->tvw1->currentItem(), a2);
    EXPECT_EQ(w->goNextNR(1), 31);  // the next category's first child
    EXPECT_EQ(w->goNextNR(-1), 21);  // nothing before 31: the category before, opened at its first child
    EXPECT_EQ(w->tvw1->currentItem(), a1);
    w->tvw1->setCurrentItem(catB->child(0));
    EXPECT_EQ(w->goNextNR(1), 0);  // the next category has no children: the selection moved there
    EXPECT_EQ(w->tvw1->currentItem(), catC);
    w->tvw1->setCurrentItem(root);
    EXPECT_EQ(w->goNextNR(1), 0);
}

TEST_F(MainWindowTest, WheelOverTheTextPaneScrollsOneLinePerMessage)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    ASSERT_NE(w->rt1, nullptr);
    w->showPane(w->rt1);
    w->cmedia()->setCtlOff(w->rt1);
    w->rt1->resize(300, 100);
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    w->rt1->setPlainText(lines.join(QLatin1Char('\n')));
    QCoreApplication::processEvents();
    QScrollBar* bar = w->rt1->verticalScrollBar();
    const int step = bar->singleStep();
    bar->setValue(10 * step);
    w->mousewhellrt(-120, 0);
    EXPECT_EQ(bar->value(), 11 * step);
    w->mousewhellrt(-1200, 0);  // a fast spin is still one line
    EXPECT_EQ(bar->value(), 12 * step);
    w->mousewhellrt(120, 0);
    EXPECT_EQ(bar->value(), 11 * step);
    w->mousewhellrt(0, 0);
    EXPECT_EQ(bar->value(), 11 * step);
}

class FakePopups : public coffrel::MainPopupLayer {
public:
    explicit FakePopups(double* age, int* removed) : m_age(age), m_removed(removed) {}
    void init(QWidget*) override {}
    double currentBoxAge() const override { return *m_age; }
    void removeAll() override { ++*m_removed; }
    void refresh(bool) override {}

private:
    double* m_age;
    int* m_removed;
};

TEST_F(MainWindowTest, ClockTakesOldPopupTextsAwayWhileTheCanvasShows)
{
    double age = -1;
    int removed = 0;
    coffrel::setMainPopupLayerFactory([&] { return std::make_unique<FakePopups>(&age, &removed); });
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    coffrel::setMainPopupLayerFactory(nullptr);
    ASSERT_NE(w->Picture1, nullptr);
    w->Timer1_Timer();
    EXPECT_EQ(removed, 0);
    w->cmedia()->setCtlOff(w->Picture1);
    ASSERT_TRUE(w->Picture1->isVisible());
    for (auto [a, want] : {std::pair{-1.0, 0}, {15.0, 0}, {16.0, 1}}) {
        age = a;
        w->Timer1_Timer();
        EXPECT_EQ(removed, want) << a;
    }
    w->cmedia()->setCtlOff(nullptr);  // canvas hidden: nothing is removed
    w->Timer1_Timer();
    EXPECT_EQ(removed, 1);
}

TEST_F(MainWindowTest, ReadingPositionAndTheLibrarySection)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    const QString lib = programFolder + QStringLiteral("books/my.lib.cfk");
    QDir().mkpath(programFolder + QStringLiteral("books"));
    ASSERT_TRUE(w->cbook()->createBookMDB(lib));
    ASSERT_TRUE(w->cbook()->openDB(lib));
    EXPECT_EQ(w->getReadPosition(), 0);  // no text viewer showing
    EXPECT_TRUE(w->setReadPosition(3));
    w->cmedia()->setCtlOff(w->rt1);
    w->rt1->setPlainText(QStringLiteral("0123456789"));
    EXPECT_TRUE(w->setReadPosition(3));
    EXPECT_EQ(w->rt1->textCursor().selectedText(), QStringLiteral("3456"));
    EXPECT_EQ(w->getReadPosition(), 3);
    auto* node = new QTreeWidgetItem(w->tvw1);
    node->setData(0, coffrel::nodeKeyRole, QStringLiteral("5id"));
    w->tvw1->setCurrentItem(node);
    closeWindow();
    EXPECT_EQ(readSetting(lib, QStringLiteral("currBookID")), QStringLiteral("5id"));
    EXPECT_EQ(readSetting(lib, QStringLiteral("bookPos")), QStringLiteral("3"));
    EXPECT_TRUE(readSetting(QStringLiteral("my_lib"), QStringLiteral("currBookID")).isEmpty());
    EXPECT_EQ(readSetting(kSys, QStringLiteral("myDBName")), lib);
}

TEST_F(MainWindowTest, AboutBoxShowsNameVersionAndTheSystemsDetails)
{
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    EXPECT_TRUE(w->runCommand(QStringLiteral("about")));
    auto* about = w->findChild<programAbout*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("关于 Coffrel ..."));
    EXPECT_EQ(about->lblTitle->text(), QStringLiteral("Coffrel"));
    EXPECT_EQ(about->lblVersion->text(), QStringLiteral("版本：") + coffrel::programVersion());
    EXPECT_EQ(about->lblDescription->text(), QStringLiteral("2011年4月"));
    EXPECT_EQ(coffrel::programVersion().count(QLatin1Char('.')), 2);
    EXPECT_FALSE(about->backPicture().isNull());
    about->cmdSysInfo->click();
    ASSERT_FALSE(coffrel::Dialogs::asked().isEmpty());
    EXPECT_NE(coffrel::Dialogs::asked().last().text.indexOf(QStringLiteral("Qt：")), -1);
    about->cmdOK->click();
    EXPECT_FALSE(about->isVisible());
    // The other shell commands: a missing manual is said so in the status line.
    w->runCommand(QStringLiteral("使用手册"));
    EXPECT_EQ(panelText(w, 1), QStringLiteral("手册没找到！"));
}

}  // namespace

// The about box's skin picture comes through the picture reader: one past its bounds is left out and the box
// keeps its plain colour.
TEST(AboutBox, ASkinPicturePastTheReadersBoundIsLeftOut)
{
    struct Skins : SkinPictureStore {
        QByteArray bytes;
        qint32 pictureCount() override { return 1; }
        qint32 randomPictureId(const QString&) override { return 3; }
        QByteArray pictureBytes(qint32 id) override { return id == 3 ? bytes : QByteArray(); }
        QString pictureFormat(qint32) override { return QStringLiteral("jpg"); }
    };
    const auto cornerOf = [](int scans) {
        auto skins = std::make_unique<Skins>();
        skins->bytes = coffrel::test::progressiveJpeg(200, scans);
        coffrel::setSkinLibrary(std::move(skins));
        programAbout about;
        about.show();
        const QImage back = about.backPicture();
        coffrel::setSkinLibrary(nullptr);
        return back.isNull() ? QColor() : QColor(back.pixel(40, back.height() - 40));
    };
    EXPECT_GT(cornerOf(10).red(), 150) << "the picture's red half";
    EXPECT_LT(cornerOf(10).blue(), 100);
    EXPECT_EQ(cornerOf(coffrel::kMaxJpegScans + 1), QColor(0xFF, 0xC0, 0xFF));
}

namespace {
// A viewer host that cannot make its controls.
class BrokenHost : public coffrel::MainViewerHost {
public:
    void setDocEditable(bool) override {}
    bool initCls(QWidget*, const QString&) override { return false; }
    void setConfigFile(const QString&) override {}
    QWidget* getControl(const QString&) const override { return nullptr; }
    void setCtlOff(QWidget*) override {}
    QWidget* currentControl() const override { return nullptr; }
    void visiable(bool) override {}
    void SetRect(int, int, int, int) override {}
    void showfile(const QString&, const QString&, const QString&) override {}
};

TEST_F(MainWindowTest, ALoadThatFailsKeepsTheWindowOpenAndSaysWhy)
{
    coffrel::setMainViewerHostFactory([] { return std::make_unique<BrokenHost>(); });
    ASSERT_TRUE(start());
    FormTamsel私密保险库* w = open();
    coffrel::setMainViewerHostFactory(nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(panelText(w, 1), QStringLiteral("form_load: 内容查看器无法建立"));
    EXPECT_FALSE(w->Timer1.isActive());  // the later steps did not run
    EXPECT_EQ(w->rt1, nullptr);
    closeWindow();
    EXPECT_FALSE(readSetting(kSys, QStringLiteral("Width")).isEmpty());
}
}  // namespace
