// The classic text reader: what it shows of an entry, its menu and annotation cycle, and auto-scroll as timer
// states.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include "LibraryFixture.h"
#include "ManyScanJpeg.h"
#include "NonRegularFiles.h"
#include "OutsideName.h"
#include "TestSupport.h"
#include "app/AppValues.h"
#include "common/ClsGSType.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "common/TextCodec.h"
#include "ui/cPopupMenu6.h"
#include "viewers/ClassicReader.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/widgets/FormBook.h"

using namespace coffrel::reader;

namespace {
// Registers its own ClsGSType for the length of a test and withdraws it in the destructor, so the
// global pointer never outlives the object. Tests declare it first, which makes it go last, after
// the library and the form.
struct Kinds {
    ClsGSType kinds;
    Kinds() { coffrel::setGsType(&kinds); }
    ~Kinds() { coffrel::setGsType(nullptr); }
};
}  // namespace

// The entries are stored in three encodings (GB, the literal's own bytes, UTF-16), so entryText
// has to tell them apart from the bytes. The png entry must give an empty string, not its bytes
// read as text.
TEST(ClassicReader, EveryTextLikeEntryShowsItsText)
{
    Kinds k;
    coffrel::test::TestLibrary lib(QStringLiteral("reader"));
    lib.add(2, 1, QStringLiteral("卷一"), true);
    lib.add(3, 2, QStringLiteral("第一章"), false, coffrel::toGB(QStringLiteral("正文")), QStringLiteral("txt"));
    lib.add(4, 2, QStringLiteral("设置"), false, QByteArray("[a]\nk=值"), QStringLiteral("ini"));
    lib.add(5, 2, QStringLiteral("图"), false, QByteArray("\x89PNG...."), QStringLiteral("png"));
    // FF FE is the UTF-16 little-endian byte-order mark. The pair 2D 4E then reads low byte first
    // as U+4E2D, the 中 expected below.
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
    // Set before the menu is built: the caption of 注解方式 is expected to name the current mode, and
    // that mode is a global other tests also change.
    annotationMode = 1;
    ASSERT_TRUE(buildTextReaderMenu(&menu, QStringLiteral("rt1popmenu"), true, false));
    const int ann = menu.indexOfKey(QStringLiteral("注解方式"));
    ASSERT_GT(ann, 0);
    EXPECT_EQ(menu.itemCaption(ann), QStringLiteral("使用简单注解"));
    EXPECT_TRUE(menu.itemChecked(menu.indexOfKey(QStringLiteral("使用背景图块"))));
    EXPECT_FALSE(menu.item(menu.indexOfKey(QStringLiteral("删除选定")))->enabled);
    // Three steps from mode 1 must lead back to 1. This checks the length of the cycle, not the
    // order of the modes in between.
    int mode = 1;
    for (int i = 0; i < 3; ++i)
        mode = nextAnnotationMode(mode);
    EXPECT_EQ(mode, 1);
    // With true the pause goes down by one (6 to 5) and wraps from 0 to 15; with false it wraps
    // from 15 to 0.
    EXPECT_EQ(stepScrollPause(0, true), 15);
    EXPECT_EQ(stepScrollPause(15, false), 0);
    EXPECT_EQ(stepScrollPause(6, true), 5);
    EXPECT_EQ(modelNumberOfKey(QStringLiteral("txtreadClassicalMode_007")), 7);
    // A key of the right form whose number is not accepted gives 0, while 007 above gives 7.
    EXPECT_EQ(modelNumberOfKey(QStringLiteral("txtreadClassicalMode_201")), 0);
}

TEST(ClassicReader, OpensAtTheCaretAndScrollsOnATimerPastTheOldLimit)
{
    Kinds k;
    coffrel::test::TestLibrary lib(QStringLiteral("reader2"));
    QString text;
    // Enough lines to push the scroll bar's maximum past 40000, which is above 32767, the largest
    // signed 16-bit value.
    for (int i = 0; i < 6000; ++i)
        text += QStringLiteral("第%1行文字。\n").arg(i);
    lib.add(2, 1, QStringLiteral("卷"), true);
    lib.add(3, 2, QStringLiteral("长文"), false, coffrel::toGB(text), QStringLiteral("txt"));
    FormBook f;
    f.setCbooklib(&lib.book);
    f.setCurrBookID(3);
    // Each of the first lines has 7 characters with its line break, so offset 10 is the 文 of the
    // second line and the selection 10 to 13 covers 文字。 there.
    f.setSelstart(10);
    f.resize(800, 600);
    f.show();
    // Checked straight after show() without running the event loop, so the entry must be loaded
    // and decoded by the time show() returns.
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
    // Only asks for the stop. isScrolling() may stay true for a while, so the test waits with the
    // event loop running.
    f.requestStop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isScrolling(); }, 60000));
}

TEST(ClassicReader, TheCaptionShowsAnEntrysTitleAsWritten)
{
    Kinds k;
    coffrel::test::OutsideName name;
    // Without a working set-up, the opened() check at the end would prove nothing.
    ASSERT_TRUE(name.ok());
    coffrel::test::TestLibrary lib(QStringLiteral("reader-title"));
    lib.add(2, 1, QStringLiteral("卷"), true);
    lib.add(3, 2, coffrel::test::OutsideName::text(), false, coffrel::toGB(QStringLiteral("正文")),
            QStringLiteral("txt"));
    FormBook f;
    f.setCbooklib(&lib.book);
    f.setCurrBookID(3);
    f.resize(600, 400);
    f.show();
    // Paints at once, so anything that drawing the title could open has been opened before
    // opened() is asked.
    f.repaint();
    const QLabel* caption = f.captionLine();
    EXPECT_TRUE(caption->text().contains(coffrel::test::OutsideName::text())) << caption->text().toStdString();
    // A QLabel left to guess the format would take a title that looks like markup for rich text
    // and draw other words than text() holds. Equality shows the title is drawn literally.
    EXPECT_EQ(coffrel::test::shownWords(caption).toStdString(), caption->text().toStdString());
    EXPECT_FALSE(name.opened());
}

TEST(ClassicReader, LookupWithoutADictionarySaysSo)
{
    // The dictionary is shared state, so an earlier test may have left it open.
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
    // Start values that differ from the expected 7 and 12, so that both changes can be seen.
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
    // An invalid QVariant stands for a cancelled picker. backMode was moved to 4 first, so a
    // wrongly applied 7 would show.
    coffrel::Dialogs::queueAnswer(QVariant());
    f.runMenuKey(QStringLiteral("背景图块"));
    EXPECT_EQ(v.wallpaperId, 12);
    EXPECT_EQ(v.backMode, 4);
}

namespace {
// A wallpaper library that counts how often a picture is asked for.
class CountingSkins : public SkinPictureStore {
public:
    qint32 pictureCount() override { return qint32(pictures.size()); }
    // QMap keeps its keys sorted, so this is the lowest id and the result is repeatable; 0 when
    // there is no picture.
    qint32 randomPictureId(const QString&) override { return pictures.isEmpty() ? 0 : pictures.firstKey(); }
    QByteArray pictureBytes(qint32 id) override
    {
        ++asked;
        return pictures.value(id);
    }
    // Says jpg for every stored id, even where the bytes are a PNG, as for picture 5 below. That
    // picture must show all the same.
    QString pictureFormat(qint32 id) override { return pictures.contains(id) ? QStringLiteral("jpg") : QString(); }
    QMap<qint32, QByteArray> pictures;
    int asked = 0;
};

// PNG is lossless, so a pixel read back from the painted window can be compared with the exact
// colour.
QByteArray pngOf(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}
}  // namespace

// The background picture is decoded once for its source, however often the window paints, and again when the
// source changes; a file that is no regular file or a picture past the reader's bounds says why in the caption
// line and holds nothing up.
TEST(ClassicReader, TheBackgroundPictureIsDecodedOnceForItsSourceAndWithinTheBounds)
{
    ViewSettings& v = viewSettings[2];
    const ViewSettings keep = v;
    // The library takes ownership further down; this raw pointer is kept to read the counter and
    // is valid only until the library is replaced.
    auto* skins = new CountingSkins;
    skins->pictures[5] = pngOf({60, 40}, Qt::blue);
    // One scan more than the bound, the smallest count that must be refused.
    skins->pictures[6] = coffrel::test::progressiveJpeg(300, coffrel::kMaxJpegScans + 1);
    coffrel::setSkinLibrary(std::unique_ptr<SkinPictureStore>(skins));
    v.backMode = 7;
    v.wallpaperId = 5;
    FormBook f;
    f.resize(600, 400);
    f.show();
    f.rt1RedrawBack();
    const auto seen = [&f] { return QColor(f.grab().toImage().pixel(300, 200)); };
    EXPECT_EQ(seen(), QColor(Qt::blue));
    for (int i = 0; i < 3; ++i)
        f.grab();
    EXPECT_EQ(skins->asked, 1) << "decoded once, not at every paint";

    const QString dir = coffrel::test::freshDir(QStringLiteral("reader-back"));
    const QString file = dir + QStringLiteral("back.png");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(file, pngOf({60, 40}, Qt::red)));
    v.backMode = 6;
    v.backFile = file;
    f.rt1RedrawBack();
    EXPECT_EQ(seen(), QColor(Qt::red));
    // No rt1RedrawBack() follows this write: the next paint must itself notice that the file under
    // the same path has changed.
    ASSERT_TRUE(write(file, pngOf({64, 48}, Qt::green)));  // the file changed: read again
    EXPECT_EQ(seen(), QColor(Qt::green));

    // The time limit below is half of these 8 seconds, so a paint that waited on the pipe until
    // its release would fail the test.
    coffrel::test::TestFifo fifo(dir + QStringLiteral("fifo.png"), std::chrono::seconds(8));
    ASSERT_TRUE(fifo.ok());
    v.backFile = dir + QStringLiteral("fifo.png");
    f.rt1RedrawBack();
    QElapsedTimer t;
    t.start();
    f.grab();
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(fifo.released());
    EXPECT_EQ(f.captionLine()->text(),
              QStringLiteral("背景图片不能显示: ") + dir + QStringLiteral("fifo.png 不是普通文件 (命名管道)"));

    v.backMode = 7;
    v.wallpaperId = 6;
    f.rt1RedrawBack();
    t.restart();
    f.grab();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(f.captionLine()->text(),
              QStringLiteral("背景图片不能显示: 是扫描多于 100 次的渐进式 JPEG 图片，不予解码"));
    // Closed while the picture library still exists, then the global library and settings are put
    // back for later tests.
    f.close();
    coffrel::setSkinLibrary(nullptr);
    v = keep;
}


TEST(ClassicReader, PastedHtmlOpensNoFileItNames)
{
    coffrel::test::OutsideName name;
    ASSERT_TRUE(name.ok());
    FormBook f;
    f.resize(600, 400);
    f.show();
    auto* html = new QMimeData;
    // Names the same file by a relative and by an absolute path, since the two may be resolved
    // differently.
    html->setHtml(QStringLiteral("<p>文<img src=\"fifo.png\"><img src=\"%1/fifo.png\"></p>").arg(QDir::currentPath()));
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(html);
    f.textBox()->paste();
    // Forces layout and painting, when a text document loads its pictures.
    f.textBox()->grab();
    EXPECT_TRUE(f.textBox()->toPlainText().startsWith(QStringLiteral("文")));
    EXPECT_FALSE(name.opened());
    QGuiApplication::clipboard()->clear();
}
