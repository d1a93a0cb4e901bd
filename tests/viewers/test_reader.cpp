// The classic text reader: what it shows of an entry, its menu and annotation cycle, and auto-scroll as timer
// states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "LibraryFixture.h"
#include "TestSupport.h"
#include "app/AppValues.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "ui/ViewSettings.h"
#include "common/TextCodec.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ClassicReader.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/widgets/FormBook.h"

using namespace coffrel::reader;

namespace {
struct Kinds {
    ClsGSType kinds;
    Kinds() { coffrel::setGsType(&kinds); }
    ~Kinds() { coffrel::setGsType(nullptr); }
};
}  // namespace

TEST(ClassicReader, EveryTextLikeEntryShowsItsText)
{
    Kinds k;
    coffrel::test::TestLibrary lib(QStringLiteral("reader"));
    lib.add(2, 1, QStringLiteral("卷一"), true);
    lib.add(3, 2, QStringLiteral("第一章"), false, coffrel::toGB(QStringLiteral("正文")), QStringLiteral("txt"));
    lib.add(4, 2, QStringLiteral("设置"), false, QByteArray("[a]\nk=值"), QStringLiteral("ini"));
    lib.add(5, 2, QStringLiteral("图"), false, QByteArray("\x89PNG...."), QStringLiteral("png"));
    lib.add(6, 2, QStringLiteral("u16"), false, QByteArray("\xFF\xFE\x2D\x4E", 4), QStringLiteral("ini"));
    struct Case {
        qint32 id;
        QString text;
    } cases[] = {{3, QStringLiteral("正文")}, {4, QStringLiteral("[a]\nk=值")}, {5, QString()}, {6, QStringLiteral("中")}};
    for (const Case& c : cases)
        EXPECT_EQ(entryText(lib.book, c.id), c.text) << c.id;
    EXPECT_EQ(decodeTextBytes(QStringLiteral("中文").toUtf8()), QStringLiteral("中文"));
}

TEST(ClassicReader, MenuAndAnnotationCycle)
{
    cPopupMenu6 menu;
    annotationMode = 1;
    ASSERT_TRUE(buildTextReaderMenu(&menu, QStringLiteral("rt1popmenu"), true, false));
    const int ann = menu.indexOfKey(QStringLiteral("注解方式"));
    ASSERT_GT(ann, 0);
    EXPECT_EQ(menu.itemCaption(ann), QStringLiteral("使用简单注解"));
    EXPECT_TRUE(menu.itemChecked(menu.indexOfKey(QStringLiteral("使用背景图块"))));
    EXPECT_FALSE(menu.item(menu.indexOfKey(QStringLiteral("删除选定")))->enabled);
    int mode = 1;
    for (int i = 0; i < 3; ++i)
        mode = nextAnnotationMode(mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(stepScrollPause(0, true), 15);
    EXPECT_EQ(stepScrollPause(15, false), 0);
    EXPECT_EQ(stepScrollPause(6, true), 5);
    EXPECT_EQ(modelNumberOfKey(QStringLiteral("txtreadClassicalMode_007")), 7);
    EXPECT_EQ(modelNumberOfKey(QStringLiteral("txtreadClassicalMode_201")), 0);
}

TEST(ClassicReader, OpensAtTheCaretAndScrollsOnATimerPastTheOldLimit)
{
    Kinds k;
    coffrel::test::TestLibrary lib(QStringLiteral("reader2"));
    QString text;
    for (int i = 0; i < 6000; ++i)
        text += QStringLiteral("第%1行文字。\n").arg(i);
    lib.add(2, 1, QStringLiteral("卷"), true);
    lib.add(3, 2, QStringLiteral("长文"), false, coffrel::toGB(text), QStringLiteral("txt"));
    FormBook f;
    f.setCbooklib(&lib.book);
    f.setCurrBookID(3);
    f.setSelstart(10);
    f.resize(800, 600);
    f.show();
    ASSERT_EQ(f.textBox()->toPlainText(), text);
    EXPECT_EQ(f.textBox()->textCursor().selectionStart(), 10);
    EXPECT_EQ(f.textBox()->textCursor().selectionEnd(), 13);
    EXPECT_FALSE(f.captionLine()->text().isEmpty());

    QScrollBar* sb = f.textBox()->verticalScrollBar();
    ASSERT_GT(sb->maximum(), 40000);
    sb->setValue(40000);
    wSleep = 0;
    f.startScroll();  // returns at once: the run is a timer
    EXPECT_TRUE(f.isScrolling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sb->value() > 40000; }, 60000));
    f.requestStop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isScrolling(); }, 60000));
}

TEST(ClassicReader, LookupWithoutADictionarySaysSo)
{
    Mod解释::closeDictionary();
    FormBook f;
    f.resize(600, 400);
    f.show();
    f.textBox()->setPlainText(QStringLiteral("中文"));
    annotationMode = 2;
    f.explainAtCursor(QPoint(50, 50));
    EXPECT_TRUE(f.explainFrame()->isVisible());
    EXPECT_EQ(f.explainText()->toPlainText(), Mod解释::dictionaryMissingText());
}

TEST(ClassicReader, BackgroundTilesComeFromTheWallpaperPicker)
{
    FormBook f;
    f.resize(600, 400);
    f.show();
    ViewSettings& v = viewSettings[2];
    v.backMode = 0;
    v.wallpaperId = 5;
    // The wallpaper window answers with an id: it becomes the record's picture, shown as a tile background.
    coffrel::Dialogs::queueAnswer(12);
    f.runMenuKey(QStringLiteral("背景图块"));
    EXPECT_EQ(v.wallpaperId, 12);
    EXPECT_EQ(v.backMode, 7);
    ASSERT_FALSE(coffrel::Dialogs::asked().isEmpty());
    EXPECT_EQ(coffrel::Dialogs::asked().last().initial.toInt(), 5) << "the picker starts on the record's picture";
    // Cancelled: nothing changes.
    v.backMode = 4;
    coffrel::Dialogs::queueAnswer(QVariant());
    f.runMenuKey(QStringLiteral("背景图块"));
    EXPECT_EQ(v.wallpaperId, 12);
    EXPECT_EQ(v.backMode, 4);
}
