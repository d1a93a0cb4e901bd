// The reading windows' look and their pane's answers to the canvas and the text pane: the display settings at
// load and after the settings dialog, the sound stopped when the window is left, the web site, the control
// points of text boxes and popups, drops on the canvas, the refresh request, the dictionary look-up of a left
// click, and the picture book of an archive on its book model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include "ArchiveFixture.h"
#include "ManyScanJpeg.h"
#include "PlatformMimeData.h"
#include "ShellFixture.h"
#include "TestSupport.h"
#include "app/AppValues.h"
#include "app/SystemSettings.h"
#include "archives/widgets/FormDownload.h"
#include "archives/widgets/FormTreePath.h"
#include "archives/widgets/FormTreeZip.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/PictureReader.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "drawing/ucCanvasModel.h"
#include "library/widgets/QtTreeControls.h"
#include "ui/FontRecord.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/ModPubShareQt.h"
#include "viewers/CMediaShow.h"
#include "viewers/DictionaryBuilder.h"
#include "viewers/DictionaryLookup.h"
#include "viewers/widgets/FormBookStylePicture.h"
#include "viewers/widgets/FormMedia.h"
#include "workspace/ComposedPictureStage.h"

using namespace coffrel::archives;
using coffrel::Dialogs;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray pngBytes(const QColor& c)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

// A second of a quiet 8 kHz mono tone, 16-bit PCM.
QByteArray wavBytes()
{
    const quint32 rate = 8000, samples = rate;
    QByteArray out;
    QDataStream d(&out, QIODevice::WriteOnly);
    d.setByteOrder(QDataStream::LittleEndian);
    d.writeRawData("RIFF", 4);
    d << quint32(36 + samples * 2);
    d.writeRawData("WAVEfmt ", 8);
    d << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    d.writeRawData("data", 4);
    d << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        d << qint16((i / 10) % 2 ? 2000 : -2000);
    return out;
}

QObject* mediaPlayerIn(QWidget* w)
{
    for (QObject* o : w->findChildren<QObject*>())
        if (qstrcmp(o->metaObject()->className(), "QMediaPlayer") == 0)
            return o;
    return nullptr;
}

// The control points of the canvas whose tag begins with `owner`.
QList<cControlPoint*> pointsOf(ucCanvasModel* cm, const QString& owner)
{
    QList<cControlPoint*> out;
    cControlPoints* pts = cm ? cm->controlPoints() : nullptr;
    for (int i = 0; pts && i <= pts->count(); ++i)
        if (cControlPoint* p = pts->itemAt(i); p && p->tag().startsWith(owner) && !out.contains(p))
            out.append(p);
    return out;
}

QString textOfBox(cImageResizer& e, int n)
{
    auto* b = dynamic_cast<CImageTextBox*>(e.imageTextBoxN(n));
    return b ? b->text() : QString();
}

// A skin library of one red picture, id 7.
struct OneSkin : SkinPictureStore {
    qint32 pictureCount() override { return 1; }
    qint32 randomPictureId(const QString&) override { return 7; }
    QByteArray pictureBytes(qint32 id) override { return id == 7 ? pngBytes(Qt::red) : QByteArray(); }
    QString pictureFormat(qint32 id) override { return id == 7 ? QStringLiteral("png") : QString(); }
};

class ReadingLookTest : public coffrel::test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(start());
        Dialogs::clearAnswers();
        root = coffrel::test::freshDir(QStringLiteral("look-root")) + QStringLiteral("books");
        writeFile(root + QStringLiteral("/a.txt"), "中文 text");
        writeFile(root + QStringLiteral("/pic.png"), pngBytes(Qt::darkCyan));
        writeFile(root + QStringLiteral("/tone.wav"), wavBytes());
        ASSERT_TRUE(coffrel::test::writeZipFile(
            root + QStringLiteral("/pack.zip"),
            {coffrel::test::zipFolder("pics/"), coffrel::test::zipFile("pics/p.png", pngBytes(Qt::darkRed)),
             coffrel::test::zipFile("top.txt", "top text")}));
    }
    void TearDown() override
    {
        folderWindow.reset();
        zipWindow.reset();
        Dialogs::clearAnswers();
        ShellTest::TearDown();
    }
    FormTreePath& openFolderWindow()
    {
        folderWindow = std::make_unique<FormTreePath>();
        folderWindow->setCurrWorkDir(root);
        folderWindow->load();
        folderWindow->show();
        return *folderWindow;
    }
    FormTreeZip& openZipWindow()
    {
        zipWindow = std::make_unique<FormTreeZip>();
        zipWindow->setZipFile(root + QStringLiteral("/pack.zip"));
        zipWindow->load();
        zipWindow->show();
        return *zipWindow;
    }
    void open(FormTreePath& w, const QString& name)
    {
        w.treeView().setSelectedKey(w.ctp().path2Key(root + QLatin1Char('/') + name));
        w.tvw2Click();
    }
    QString root;
    std::unique_ptr<FormTreePath> folderWindow;
    std::unique_ptr<FormTreeZip> zipWindow;
};

struct Look {
    const char* font;
    int size;
    qint32 treeBack;     // OLE colour: red in the low byte
    qint32 toolbarBack;
    bool toolbarShown;
};

void setLook(const Look& l)
{
    SystemSettings& s = systemSettings();
    for (FontRecord* f : {&s.folderTreeFont, &textFont, &s.statusBarFont}) {
        f->name = QString::fromLatin1(l.font);
        f->size = l.size;
    }
    textFont.colour = 0x0000C0;  // dark red
    libraryTreeBackColor = l.treeBack;
    toolbarBackColor = l.toolbarBack;
    viewSettings[10].useWallpaper = 0;
    s.toolbarShown = l.toolbarShown;
}

void expectLook(ReadingWindow& w, const Look& l, const char* when)
{
    SCOPED_TRACE(when);
    EXPECT_EQ(w.tree()->font().family(), QString::fromLatin1(l.font));
    EXPECT_EQ(w.tree()->font().pointSize(), l.size);
    EXPECT_EQ(w.rt1()->font().pointSize(), l.size);
    EXPECT_EQ(w.rt1()->textColor(), QColor(0xC0, 0, 0));
    QWidget* strip = w.findChild<QWidget*>(QStringLiteral("PicStatus"));
    ASSERT_NE(strip, nullptr);
    const QList<QLabel*> panels = strip->findChildren<QLabel*>();
    ASSERT_FALSE(panels.isEmpty());
    for (QLabel* p : panels)
        EXPECT_EQ(p->font().pointSize(), l.size);
    EXPECT_EQ(!w.toolbar()->isHidden(), l.toolbarShown);
    const QColor bar(l.toolbarBack & 0xff, (l.toolbarBack >> 8) & 0xff, (l.toolbarBack >> 16) & 0xff);
    EXPECT_TRUE(w.toolbar()->styleSheet().contains(bar.name(), Qt::CaseInsensitive) ||
                w.toolbar()->styleSheet().contains(QStringLiteral("%1, %2, %3").arg(bar.red()).arg(bar.green()).arg(bar.blue())))
        << w.toolbar()->styleSheet().toStdString();
}

}  // namespace

// Both windows take the fonts, colours and the toolbar switch when they load; after the settings dialog
// ("config") they take the settings as the dialog left them.
TEST_F(ReadingLookTest, BothWindowsTakeTheDisplaySettingsAtLoadAndAfterTheSettingsDialog)
{
    const Look first{"DejaVu Serif", 17, 0x00FF00, 0x0000FF, false};
    const Look second{"DejaVu Sans", 13, 0xFF0000, 0x00FFFF, true};
    // The tree pane's picture is the skin picture of its record.
    coffrel::setSkinLibrary(std::make_unique<OneSkin>());
    viewSettings[12].wallpaperId = 7;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "folder window" : "archive window");
        setLook(first);
        ReadingWindow& w = kind == 0 ? static_cast<ReadingWindow&>(openFolderWindow()) : openZipWindow();
        // The tree's colour is the one the window was made with.
        libraryTreeBackColor = 0x123456;
        ASSERT_NE(w.rt1(), nullptr);
        expectLook(w, first, "at load");
        EXPECT_EQ(w.tree()->viewport()->palette().color(QPalette::Base), QColor(0, 0xFF, 0));
        const QImage panePicture = coffrel::widgetPicture(w.treePane());
        ASSERT_FALSE(panePicture.isNull());
        EXPECT_EQ(panePicture.pixelColor(panePicture.width() / 2, panePicture.height() / 2), QColor(Qt::red));

        // The dialog closes; what it changed is on the window.
        setLook(second);
        // Closed once it shows: on a busy machine the dialog may take longer to come up than any one wait, and a
        // single look that finds nothing would leave it open for ever.
        bool seen = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* d = QApplication::activeModalWidget()) {
                seen = true;
                closer.stop();
                d->close();
            }
        });
        closer.start(20);
        w.toolbarCommand(QStringLiteral("config"));
        closer.stop();
        EXPECT_TRUE(seen);
        expectLook(w, second, "after the settings dialog");
        folderWindow.reset();
        zipWindow.reset();
    }
    coffrel::setSkinLibrary(nullptr);
}

// The folder window sends the web site to the desktop's browser; the archive window shows it in its pane.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& u) { urls.append(u); }
};

TEST_F(ReadingLookTest, HomeOpensTheSiteInTheBrowserFromTheFolderWindowOnly)
{
    productSiteUrl = QStringLiteral("https://coffrel.example/");
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("a.txt"));
    w.toolbarCommand(QStringLiteral("home"));
    EXPECT_EQ(catcher.urls, QList<QUrl>({QUrl(QStringLiteral("https://coffrel.example/"))}));
    // The pane keeps what it showed.
    EXPECT_EQ(w.rt1()->toPlainText(), QStringLiteral("中文 text"));

    FormTreeZip& z = openZipWindow();
    z.toolbarCommand(QStringLiteral("home"));
    EXPECT_EQ(catcher.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The sound of the pane stops when the user leaves the window for another one.
TEST_F(ReadingLookTest, LeavingTheWindowStopsTheSound)
{
    FormTreePath& w = openFolderWindow();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    open(w, QStringLiteral("tone.wav"));
    QObject* player = mediaPlayerIn(&w);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->property("source").toUrl().isEmpty());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(player->property("source").toUrl().isEmpty());
}

// A text box's point picked makes it current; activating it asks first (No keeps the box); a popup's point
// goes without a question.
TEST_F(ReadingLookTest, ControlPointsMakeTheirOwnerCurrentAndDeleteIt)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    auto* stage = dynamic_cast<coffrel::workspace::ComposedPictureStage*>(w.cmedia()->mimgSizer());
    ASSERT_NE(stage, nullptr);
    cImageResizer& e = stage->engine();
    ucCanvasModel* cm = w.cmedia()->canvasModel();
    ASSERT_NE(cm, nullptr);
    Dialogs::queueAnswer(QStringLiteral("一"));
    w.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("添加文字"));
    const qint32 firstBox = e.currImageTextBoxID();
    ASSERT_GE(firstBox, 1);
    e.setCurrImageTextBoxID(firstBox == 3 ? 4 : 3);
    cControlPoint* point = nullptr;
    for (cControlPoint* p : pointsOf(cm, QStringLiteral("imageText")))
        if (p->tagField(1).toInt() == firstBox)
            point = p;
    ASSERT_NE(point, nullptr);
    const double x = point->x(), y = point->y();

    cm->mousePress(ucCanvasModel::LeftButton, 0, x, y);
    cm->mouseRelease(ucCanvasModel::LeftButton, 0, x, y);
    EXPECT_EQ(e.currImageTextBoxID(), firstBox);

    Dialogs::clearAsked();
    Dialogs::queueAnswer(coffrel::vbNo);
    cm->mouseDoubleClick(ucCanvasModel::LeftButton, 0, x, y);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked().first().text, QStringLiteral("确实要删除此部件吗？"));
    EXPECT_EQ(textOfBox(e, firstBox), QStringLiteral("一"));
    Dialogs::queueAnswer(coffrel::vbYes);
    cm->mouseDoubleClick(ucCanvasModel::LeftButton, 0, x, y);
    EXPECT_TRUE(textOfBox(e, firstBox).isEmpty());

    // A tip on the canvas: its point picked makes it current, activated it goes at once.
    w.tips().show(QStringLiteral("小贴士"));
    ASSERT_EQ(w.tips().popups().count(), 1);
    const QList<cControlPoint*> tips = pointsOf(cm, QStringLiteral("popup"));
    ASSERT_EQ(tips.size(), 1);
    const QString tipKey = tips.first()->key();
    cControlPoint* tip = tips.first();
    const double tx = tip->x(), ty = tip->y();
    cm->mousePress(ucCanvasModel::LeftButton, 0, tx, ty);
    cm->mouseRelease(ucCanvasModel::LeftButton, 0, tx, ty);
    EXPECT_EQ(w.tips().popups().currBoxKey(), tipKey);
    Dialogs::clearAsked();
    cm->mouseDoubleClick(ucCanvasModel::LeftButton, 0, tx, ty);
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_EQ(w.tips().popups().count(), 0);
}

// A picture or a picture file dropped on the canvas becomes its picture; anything else is refused.
TEST_F(ReadingLookTest, DropsOnTheCanvasTakePicturesOnly)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    ucCanvasModel* cm = w.cmedia()->canvasModel();
    ASSERT_NE(cm, nullptr);
    const auto centre = [&] {
        const QImage img = cm->canvasPicture();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    };
    const QColor before = centre();

    QMimeData text;
    text.setText(QStringLiteral("no picture"));
    EXPECT_EQ(cm->drop(&text, ucCanvasModel::DropCopy, 1, 0, 10, 10), int(ucCanvasModel::DropRefused));
    EXPECT_EQ(centre(), before);

    QMimeData picture;
    QImage yellow(cm->canvasWidth(), cm->canvasHeight(), QImage::Format_RGB32);
    yellow.fill(Qt::yellow);
    picture.setImageData(yellow);
    EXPECT_EQ(cm->drop(&picture, ucCanvasModel::DropCopy, 1, 0, 10, 10), int(ucCanvasModel::DropCopy));
    EXPECT_EQ(centre(), QColor(Qt::yellow));

    // Another program's picture is read from its bytes within the reader's bounds: too many scans are refused
    // with the reason, the canvas as it was.
    Dialogs::clearAsked();
    coffrel::test::PlatformPictureData many(QStringLiteral("image/jpeg"),
                                            coffrel::test::progressiveJpeg(64, coffrel::kMaxJpegScans + 1));
    EXPECT_EQ(cm->drop(&many, ucCanvasModel::DropCopy, 1, 0, 10, 10), int(ucCanvasModel::DropRefused));
    EXPECT_EQ(many.qtDecodes, 0);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_TRUE(Dialogs::asked()[0].text.contains(QStringLiteral("渐进式 JPEG")));
    EXPECT_EQ(centre(), QColor(Qt::yellow));

    const QString blue = root + QStringLiteral("/blue.png");
    QImage b(cm->canvasWidth(), cm->canvasHeight(), QImage::Format_RGB32);
    b.fill(Qt::blue);
    ASSERT_TRUE(b.save(blue));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(blue), QUrl::fromLocalFile(root + QStringLiteral("/pic.png"))});
    EXPECT_EQ(cm->drop(&files, ucCanvasModel::DropCopy, 1, 0, 10, 10), int(ucCanvasModel::DropCopy));
    EXPECT_EQ(centre(), QColor(Qt::blue));

    // A file that is no picture: the reason in a message box, the canvas as it was.
    Dialogs::clearAsked();
    QMimeData broken;
    broken.setUrls({QUrl::fromLocalFile(root + QStringLiteral("/a.txt"))});
    cm->drop(&broken, ucCanvasModel::DropCopy, 1, 0, 10, 10);
    EXPECT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(centre(), QColor(Qt::blue));
}

// The canvas's background tiles come from the skin library through the window; a message of the canvas goes
// to the status line and onto the picture.
TEST_F(ReadingLookTest, TheCanvasGetsSkinTilesAndShowsItsMessagesOnThePicture)
{
    coffrel::setSkinLibrary(std::make_unique<OneSkin>());
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    ucCanvasModel* cm = w.cmedia()->canvasModel();
    ASSERT_NE(cm, nullptr);
    for (const int id : {7, -999}) {
        SCOPED_TRACE(id);
        cm->setBackFillKind(id == 7 ? ucCanvasModel::FillTile : ucCanvasModel::FillRandomTile);
        cm->setBackFillSource(id);
        cm->applyBackSettings(true);
        EXPECT_EQ(cm->canvasPicture().pixelColor(1, 1), QColor(Qt::red));
    }

    const int before = w.tips().popups().count();
    emit cm->statusMessage(QStringLiteral("画布消息"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("画布消息"));
    EXPECT_EQ(w.tips().popups().count(), before + 1);
    folderWindow.reset();
    coffrel::setSkinLibrary(nullptr);
}

// The canvas's refresh request redraws it with its points in the archive window; the folder window leaves it.
TEST_F(ReadingLookTest, TheRefreshRequestRedrawsWithPointsInTheArchiveWindowOnly)
{
    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("pic.png"));
    ucCanvasModel* fc = w.cmedia()->canvasModel();
    ASSERT_NE(fc, nullptr);
    fc->redraw(false);
    emit fc->refreshRequest();
    EXPECT_FALSE(fc->pointsShown());

    FormTreeZip& z = openZipWindow();
    ASSERT_TRUE(z.gotoPath(QStringLiteral("pics\\p.png"), true));
    ucCanvasModel* zc = z.cmedia()->canvasModel();
    ASSERT_NE(zc, nullptr);
    zc->redraw(false);
    emit zc->refreshRequest();
    EXPECT_TRUE(zc->pointsShown());
}

// "注解方式" sets the program's annotation mode; a left click in the text pane then looks the word up: the
// detailed mode fills the frame "解释", whose "退出" hides it; with the mode 0 nothing is looked up.
TEST_F(ReadingLookTest, ALeftClickInTheTextLooksTheWordUpByTheAnnotationMode)
{
    const QString dictDir = coffrel::test::freshDir(QStringLiteral("look-dict"));
    // The dictionary tests' sample sources.
    const QString data = QDir::cleanPath(coffrel::test::dataDir() + QStringLiteral("../../viewers/data/dict")) + QLatin1Char('/');
    coffrel::dictionary::BuildInput in;
    in.unihanFiles << data + QStringLiteral("Unihan_sample.txt");
    in.radicalsFile = data + QStringLiteral("radicals_sample.txt");
    in.wordFiles << data + QStringLiteral("words_sample.u8");
    const auto built = coffrel::dictionary::buildDictionary(in, dictDir + Mod解释::dictionaryFileName);
    ASSERT_TRUE(built.ok) << built.error.toStdString();
    Mod解释::openDictionary(dictDir);
    ASSERT_TRUE(Mod解释::isDictionaryOpen());

    FormTreePath& w = openFolderWindow();
    open(w, QStringLiteral("a.txt"));
    QTextEdit* rt1 = w.rt1();
    ASSERT_NE(rt1, nullptr);
    QWidget* frame = w.explanationFrame();
    ASSERT_NE(frame, nullptr);
    const auto clickOnFirstCharacter = [&] {
        QTextCursor c = rt1->textCursor();
        c.setPosition(0);
        const QPoint at = rt1->cursorRect(c).center() + QPoint(2, 0);
        QTest::mouseClick(rt1->viewport(), Qt::LeftButton, {}, at);
    };
    const auto cycleTo = [&](int mode) {
        for (int i = 0; i < 3 && annotationMode != mode; ++i)
            w.dispatchMenuCommand(QStringLiteral("rt1popmenu"), QStringLiteral("注解方式"));
        return annotationMode == mode;
    };

    ASSERT_TRUE(cycleTo(0));
    clickOnFirstCharacter();
    EXPECT_FALSE(frame->isVisible());

    ASSERT_TRUE(cycleTo(2));
    clickOnFirstCharacter();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(w.explanationText().startsWith(QStringLiteral("zhōng"))) << w.explanationText().toStdString();
    QLabel* quit = frame->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(quit, nullptr);
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());

    // Opening another node hides an answer still shown.
    clickOnFirstCharacter();
    ASSERT_TRUE(frame->isVisible());
    open(w, QStringLiteral("pic.png"));
    EXPECT_FALSE(frame->isVisible());
    Mod解释::closeDictionary();
}

// The archive's picture book lies on the book model of the picture books.
TEST_F(ReadingLookTest, TheArchivePictureBookGetsTheBookModel)
{
    const QString model = appFolder + QStringLiteral("bookmodels/model.png");
    writeFile(model, pngBytes(Qt::lightGray));
    viewSettings[20].bookModelFile = model;
    FormTreeZip& z = openZipWindow();
    ASSERT_TRUE(z.gotoPath(QStringLiteral("pics\\p.png"), true));
    QString seenModel;
    bool found = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* book = qobject_cast<FormBookStylePicture*>(t); book && book->isVisible()) {
                found = true;
                seenModel = book->controller().book().bookStylefile();
                book->close();
            }
    });
    poll.start();
    z.dispatchMenuCommand(QStringLiteral("main_picture1menu"), QStringLiteral("书本阅读模式"));
    poll.stop();
    ASSERT_TRUE(found);
    EXPECT_EQ(QFileInfo(seenModel).canonicalFilePath(), QFileInfo(model).canonicalFilePath());
}

// The box the status bar is drawn in is light cyan in the download window and the full-window viewer until the
// bar paints its own back.
TEST_F(ReadingLookTest, TheStatusBoxIsOneColourBeforeTheBarPaintsIt)
{
    FormDownload download;
    FormMedia media;
    for (QWidget* w : {static_cast<QWidget*>(&download), static_cast<QWidget*>(&media)}) {
        SCOPED_TRACE(w->metaObject()->className());
        QWidget* strip = w->findChild<QWidget*>(QStringLiteral("PicStatus"));
        ASSERT_NE(strip, nullptr);
        EXPECT_TRUE(strip->autoFillBackground());
        EXPECT_EQ(strip->palette().color(QPalette::Window), QColor(0xC0, 0xFF, 0xFF));
    }
}

#include "test_reading_look.moc"
