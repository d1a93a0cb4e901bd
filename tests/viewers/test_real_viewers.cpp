// The real viewers, offscreen: each shown with a small real file of its kind, and the full-window viewer.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollBar>
#include <QPixmap>
#include <QTcpServer>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

#include "HostFixture.h"
#include "ManyScanJpeg.h"
#include "NonRegularFiles.h"
#include "OutsideName.h"
#include "RealFiles.h"
#include "common/TextCodec.h"
#include "common/widgets/PlainText.h"
#include "drawing/widgets/ucCanvas.h"
#include "ui/ModPublic.h"
#include "ui/widgets/Cstatusbar.h"
#include "viewers/widgets/FormMedia.h"
#include "viewers/widgets/QtViewers.h"
#include "viewers/widgets/WebViewers.h"

#include <QLabel>

using namespace coffrel;

// Puts a CMediaShow with the real viewer factory into a shown 800 x 600 window and collects its
// messages. Tests feed it through showData and then look at the widgets behind the named controls.
class RealViewers : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        window.resize(800, 600);
        host = std::make_unique<CMediaShow>(qtViewerFactory());
        // Connected before initCls, so that messages sent during set-up are heard too. The first
        // argument, which names the receiving window, is dropped.
        QObject::connect(host.get(), &CMediaShow::showMsg, [this](qintptr, const QString& m, qint32 pid) { heard(m, pid); });
        host->initCls(&window, QString());
        host->SetRect(0, 0, 800, 600);
        host->visiable(true);
        window.show();
    }
    void TearDown() override
    {
        // The host goes first, while the window holding its widgets and the base fixture's set-up
        // still exist.
        host.reset();
        HostFixture::TearDown();
    }
    // An optional viewer has no control until it is first shown, and getControl then gives null,
    // which is dereferenced here. Call this only for a control that has been made.
    QWidget* widget(const char* name) const { return qobject_cast<QWidget*>(host->getControl(name)->object()); }
    // Looks at every second pixel of every second row, which is quick but can miss a lone dark
    // pixel. Dark means a grey value under 60 on the scale of 0 to 255.
    static bool hasDarkPixel(const QImage& img)
    {
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2)
                if (qGray(img.pixel(x, y)) < 60)
                    return true;
        return false;
    }

    // Declared before host, so it is destroyed after it even if TearDown did not run.
    QWidget window;
    std::unique_ptr<CMediaShow> host;
};

TEST_F(RealViewers, EveryViewerShowsARealFileOfItsKind)
{
    for (const char* optional : {"pdf", "wmp", "htm", "rm", "doc"})
        EXPECT_EQ(host->getControl(optional), nullptr) << optional << ": made when first shown";
    EXPECT_EQ(host->openControl("htm")->name(), QStringLiteral("Web12212"));
    EXPECT_EQ(host->control<WebViewer>("htm")->engineName(), QStringLiteral("QTextBrowser")) << "offscreen";
    EXPECT_EQ(host->openControl("doc"), nullptr) << "no LibreOffice in this test";

    // Text, decoded from the stored code page.
    const QByteArray gb = toGB(QStringLiteral("第一行\n第二行"));
    ASSERT_TRUE(host->showData(gb, gb.size(), "txt"));
    EXPECT_EQ(qobject_cast<QTextEdit*>(widget("txt"))->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_TRUE(widget("txt")->isVisible());

    // A picture on the canvas.
    const QByteArray pic = png(120, 90, Qt::blue);
    ASSERT_TRUE(host->showData(pic, pic.size(), "png"));
    QWidget* canvas = widget("pic");
    EXPECT_TRUE(canvas->isVisible());
    EXPECT_FALSE(widget("txt")->isVisible());
    // (400, 300) is the middle of the 800 x 600 host, so the check does not depend on how far the
    // picture is scaled as long as it is centred.
    EXPECT_EQ(QColor(canvas->grab().toImage().pixel(400, 300)), QColor(Qt::blue));

    // A PDF written through cairo's PDF surface.
    const QByteArray pdfBytes = realfiles::pdf(dir + QStringLiteral("made.pdf"));
    ASSERT_TRUE(host->showData(pdfBytes, pdfBytes.size(), "pdf"));
    EXPECT_EQ(host->control<PdfViewer>("pdf")->pageCount(), 2);
    // The PDF view renders its pages in the background, so the test grabs it again and again until
    // something dark appears.
    ASSERT_TRUE(waitUntil([&] { return hasDarkPixel(widget("pdf")->findChild<QPdfView*>()->grab().toImage()); }, 60000));
    // Emptied so that the count of one below belongs to the refused bytes alone: a failure is
    // reported once, not repeated.
    msgs.clear();
    EXPECT_FALSE(host->showData("not a pdf", 9, "pdf"));
    EXPECT_EQ(msgs.size(), 1);

    // A WAV tone in the media player.
    const QByteArray tone = realfiles::wav();
    ASSERT_TRUE(host->showData(tone, tone.size(), "wav"));
    auto* player = widget("wmp")->findChild<QMediaPlayer*>();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The tone may already be past LoadedMedia when this is asked, hence the >=.
            // InvalidMedia is the last value of the enum and would pass that comparison too, so it
            // is ruled out by name.
            return player->mediaStatus() >= QMediaPlayer::LoadedMedia &&
                   player->mediaStatus() != QMediaPlayer::InvalidMedia;
        },
        60000));
    EXPECT_GT(player->duration(), 400);
    // Through the FFmpeg back end where it is installed: GStreamer's can freeze the program as a medium is set.
    if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                          QStringLiteral("/multimedia/libffmpegmediaplugin.so")))
        EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), QByteArray("ffmpeg"));
    host->stopVoice();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);

    // A medium the back end cannot play says so.
    msgs.clear();
    // showData succeeds although the bytes are no medium: the player finds out only later, and the
    // failure arrives as a message, which the next line waits for.
    ASSERT_TRUE(host->showData("not really video", 16, "rm"));
    ASSERT_TRUE(waitUntil([&] { return !msgs.isEmpty(); }, 60000));
    EXPECT_TRUE(msgs.first().contains(QStringLiteral("不能播放"))) << msgs.first().toStdString();
}

TEST_F(RealViewers, AStoredWebPageNeitherRunsItsScriptNorReachesTheNetwork)
{
    QTcpServer server;
    // No port is given, so the system picks a free one, and the page is then written to point at
    // it. Any attempt to load from there would be counted as a connection.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });
    const QByteArray html = realfiles::page(server.serverPort());
    ASSERT_TRUE(host->showData(html, html.size(), "htm"));
    auto* browser = qobject_cast<QTextBrowser*>(widget("htm"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(waitUntil([&] { return browser->toPlainText().contains(QStringLiteral("Stored heading")); }, 60000));
    EXPECT_FALSE(browser->toPlainText().contains(QStringLiteral("SCRIPT RAN")));
    // Shows that the page did ask for something and was turned down. Without this, zero
    // connections could just mean a page that names nothing.
    EXPECT_GE(host->control<WebViewer>("htm")->refusedRequests(), 1);
    EXPECT_EQ(connections, 0);
    // Moving on leaves the blank page.
    host->showText(QStringLiteral("next"));
    EXPECT_TRUE(browser->toPlainText().isEmpty());
}

// What a stored page names is read by the viewer itself, within the bounds: a style sheet or picture on a FIFO (in
// the page's folder or outside it, which is refused, by a file address or a bare path: Qt would open a refused
// picture's name itself) or a picture of too many scans holds nothing up, and the
// page's own pictures, in its folder or inline, still show.
TEST_F(RealViewers, AStoredPageNamingAFifoOrAPictureOfTooManyScansShowsAtOnce)
{
    const QString dir = test::freshDir(QStringLiteral("page-named"));
    const QString outside = test::freshDir(QStringLiteral("page-out"));
    // Each pipe keeps its own 8-second release, twice the time limit set below, so one blocked
    // open is enough to fail the test.
    std::vector<std::unique_ptr<test::TestFifo>> fifos;
    for (const QString& f :
         {dir + QStringLiteral("style.css"), dir + QStringLiteral("fifo.png"), outside + QStringLiteral("fifo.png")}) {
        fifos.push_back(std::make_unique<test::TestFifo>(f, std::chrono::seconds(8)));
        ASSERT_TRUE(fifos.back()->ok());
    }
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    // 5000 scans lie far beyond the reader's bound, so decoding them would cost much time for a
    // small file.
    ASSERT_TRUE(write(dir + QStringLiteral("scans.jpg"), test::progressiveJpeg(600, 5000)));
    ASSERT_TRUE(write(dir + QStringLiteral("own.png"), png(30, 20, Qt::blue)));
    // A picture carried in the page itself. Its size of 7 x 5 differs from the 30 x 20 of own.png,
    // so neither can pass for the other below.
    const QByteArray inline_ = "data:image/png;base64," + png(7, 5, Qt::green).toBase64();
    QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body><p>Page text</p>";
    // Qt opens a bare path again at each layout: this FIFO lets every reader go.
    test::WatchedFifo bare(outside + QStringLiteral("bare.png"));
    ASSERT_TRUE(bare.ok());
    for (const QByteArray& src : {QByteArray("fifo.png"), "file://" + QFile::encodeName(outside) + "fifo.png",
                                  QFile::encodeName(outside) + "bare.png",
                                  QByteArray("scans.jpg"), QByteArray("own.png"), inline_})
        page += "<img src=\"" + src + "\">";
    ASSERT_TRUE(write(dir + QStringLiteral("page.htm"), page + "</body></html>"));
    // Made directly, without a CMediaShow, so that navigate() can be given a page lying in its own
    // folder; relative names need that folder.
    std::unique_ptr<ViewerControl> control = makeWebViewer(&window, QStringLiteral("web"));
    auto* web = dynamic_cast<WebViewer*>(control.get());
    ASSERT_NE(web, nullptr);
    auto* browser = qobject_cast<QTextBrowser*>(control->object());
    ASSERT_NE(browser, nullptr);
    QElapsedTimer t;
    // The clock covers navigation as well as layout, since a style sheet may be read in the first
    // and pictures only in the second.
    t.start();
    web->navigate(dir + QStringLiteral("page.htm"));
    browser->resize(600, 400);
    browser->grab();  // lays the page out, its pictures loaded
    EXPECT_LT(t.elapsed(), 4000);
    // A pipe that was never released shows that no reader sat waiting on it until the time ran
    // out.
    for (const auto& f : fifos)
        EXPECT_FALSE(f->released());
    EXPECT_FALSE(bare.opened());
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Page text")));
    EXPECT_GE(web->refusedRequests(), 1);
    // Asks the document for the resource under the name used in the page. The variant may hold a
    // QPixmap or a QImage, so both are brought to a QImage for comparing.
    const auto picture = [browser](const QString& name) {
        const QVariant r = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
        return r.typeId() == QMetaType::QPixmap ? r.value<QPixmap>().toImage() : r.value<QImage>();
    };
    EXPECT_EQ(picture(QStringLiteral("own.png")).size(), QSize(30, 20));
    EXPECT_EQ(picture(QString::fromLatin1(inline_)).size(), QSize(7, 5));
    EXPECT_EQ(picture(QStringLiteral("scans.jpg")), unshownPicture());  // refused: the placeholder
}

TEST_F(RealViewers, HundredSwitchesLeaveNoCopyAndNoWidgetBehind)
{
    const QByteArray pdfBytes = realfiles::pdf(dir + QStringLiteral("loop.pdf"), 1);
    const QByteArray tone = realfiles::wav();
    QFile gifFile(test::dataDir() + QStringLiteral("two-frames.gif"));
    gifFile.open(QIODevice::ReadOnly);
    const QByteArray gif = gifFile.readAll();
    // Eight kinds, among them two for which this host has no viewer to open: docx, with no
    // converter here, and exe. Over 100 rounds each kind comes up at least 12 times.
    const struct {
        const char* gs;
        QByteArray bytes;
    } entries[] = {{"txt", "text"}, {"png", png(40, 30)}, {"pdf", pdfBytes}, {"htm", "<h1>x</h1>"},
                   {"wav", tone},   {"gif", gif},         {"docx", "PK"},    {"exe", "MZ"}};
    // Each optional viewer is made at its first entry: the widgets are counted once every kind has been shown.
    int widgetsBefore = -1;
    for (int i = 0; i < 100; ++i) {
        const auto& e = entries[i % std::size(entries)];
        // Some kinds may ask a question, which would otherwise find no answer. An answer nobody
        // used is cleared after the call, so it cannot reach a later entry.
        Dialogs::queueAnswer(vbNo);
        host->showData(e.bytes, e.bytes.size(), QString::fromLatin1(e.gs));
        Dialogs::clearAnswers();
        // The copy of the entry before must be gone once the next is shown, so one is the most
        // that may exist.
        EXPECT_LE(tempCopies().size(), 1) << i;
        // i is 7 here, the end of the first round. From now on every viewer that will be made
        // exists, and the number of widgets must not grow.
        if (i == int(std::size(entries)) - 1) {
            QApplication::processEvents();
            widgetsBefore = int(window.findChildren<QWidget*>().size());
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(int(window.findChildren<QWidget*>().size()), widgetsBefore);
    // Destroying the host must remove the last temporary copy and all its widgets from the window,
    // which itself lives on.
    host.reset();
    QApplication::processEvents();
    EXPECT_TRUE(tempCopies().isEmpty());
    EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
    EXPECT_TRUE(window.findChildren<QMediaPlayer*>().isEmpty());
}

// Opens FormMedia, the full-window viewer, on a file and gives access to its text pane.
class FullWindow : public HostFixture {
protected:
    // File and kind are set before show(), then the test waits until the container control is
    // visible. Pass an empty path for a window without a file. The caller owns the window.
    std::unique_ptr<FormMedia> open(const QString& file, const QString& gs)
    {
        auto fm = std::make_unique<FormMedia>();
        fm->setShowFileName(file);
        fm->setShowFileGS(gs);
        fm->resize(900, 700);
        fm->show();
        EXPECT_TRUE(waitUntil([&] { return fm->cmedia()->getControl("con")->isVisible(); }, 60000));
        return fm;
    }
    // The text control is there from the start, whatever was shown, so it needs no openControl
    // first. The pointer is good only until the window closes.
    QTextEdit* text(FormMedia& fm) { return qobject_cast<QTextEdit*>(fm.cmedia()->getControl("txt")->object()); }
};

TEST_F(FullWindow, ShowsTheFileItWasGivenAndClosesOnEscOrModifiedQ)
{
    QString lines;
    for (int i = 1; i <= 300; ++i)
        lines += QStringLiteral("第 %1 行\n").arg(i);
    const QString path = file("long.txt", lines.toUtf8());
    // The kind in capitals here and in small letters further down: both must find the text viewer.
    auto fm = open(path, "TXT");
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("全窗口浏览"));
    EXPECT_TRUE(fm->shownOk());
    QTextEdit* rt = text(*fm);
    EXPECT_TRUE(rt->toPlainText().startsWith(QStringLiteral("第 1 行")));
    // The status box takes the bottom 27 pixels and the viewer the rest: 700 - 27 = 673 high.
    EXPECT_EQ(fm->cmedia()->getControl("con")->geometry(), QRect(0, 0, 900, 700 - 27));
    EXPECT_EQ(fm->statusBox()->geometry(), QRect(0, 700 - 27, 900, 27));

    // A wheel turn over the text pane: one line of its own, then the pane's own scrolling.
    QScrollBar* bar = rt->verticalScrollBar();
    bar->setValue(0);
    // An angle of -120 is one notch of an ordinary wheel, turned towards the user. It is sent to
    // the viewport, where real wheel events over a text pane arrive.
    QWheelEvent wheel(QPointF(50, 50), rt->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rt->viewport(), &wheel);
    // Starting from 0, with wheelScrollLines() at 3, say, the bar ends at 3 + 1 = 4 single steps.
    EXPECT_EQ(bar->value(), (QApplication::wheelScrollLines() + 1) * bar->singleStep());

    // Q alone is only a key; Shift+Q or Esc closes, wherever the focus is.
    QTest::keyClick(rt, Qt::Key_Q);
    EXPECT_TRUE(fm->isVisible());
    // The key goes to the text pane, not to the window, so the window has to catch it before or
    // after its child. From here on rt must not be used, as closing releases the viewer.
    QTest::keyClick(rt, Qt::Key_Q, Qt::ShiftModifier);
    EXPECT_FALSE(fm->isVisible());
    EXPECT_EQ(fm->cmedia(), nullptr) << "closing releases the viewer";

    auto again = open(path, "txt");
    QTest::keyClick(text(*again), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
}

TEST_F(FullWindow, ReportsToItsOneStatusPanelAndShowsNothingWithoutAFile)
{
    auto fm = open(QString(), QString());
    EXPECT_EQ(fm->cmedia()->currentControl(), nullptr);
    CMediaShow* m = fm->cmedia();
    // The first argument is the window's own address, by which it knows the messages meant for it.
    // The signal is sent by hand, so no file is needed.
    emit m->showMsg(qintptr(fm.get()), QStringLiteral("状态文字"), 0);
    EXPECT_EQ(fm->statusBar()->panel(1)->text(), QStringLiteral("状态文字"));
    emit m->showMsg(qintptr(fm.get()), QStringLiteral("(800x600)"), 2);
    EXPECT_EQ(fm->statusBar()->panel(1)->text(), QStringLiteral("状态文字")) << "one panel: pid 2 does not show";
    // One more than the address stands for another window, so the text must be left as it was.
    emit m->showMsg(qintptr(fm.get()) + 1, QStringLiteral("someone else's"), 0);
    EXPECT_EQ(fm->statusBar()->panel(1)->text(), QStringLiteral("状态文字"));
    // pid 99 leads to a dialog instead of the panel. The count of one also shows that the three
    // messages before it asked nothing.
    emit m->showMsg(qintptr(fm.get()), QStringLiteral("要紧的话"), 99);
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].text, QStringLiteral("要紧的话"));

    // A file that cannot be shown is told in the status panel.
    auto missing = open(dir + QStringLiteral("gone.pdf"), "pdf");
    EXPECT_FALSE(missing->shownOk());
    EXPECT_EQ(missing->statusBar()->panel(1)->text(),
              QStringLiteral("文件 ") + dir + QStringLiteral("gone.pdf不能打开。"));
}

TEST_F(FullWindow, ShowsAPictureAndAPdf)
{
    const QString pic = file("photo.png", png(64, 48, Qt::darkGreen));
    auto fm = open(pic, "png");
    EXPECT_TRUE(fm->shownOk());
    auto* canvas = qobject_cast<QWidget*>(fm->cmedia()->getControl("pic")->object());
    // The middle of the 900 x 673 viewing area, where a centred picture shows its colour at any
    // scale.
    EXPECT_EQ(QColor(canvas->grab().toImage().pixel(450, 336)), QColor(Qt::darkGreen));
    fm->close();

    const QString pdfPath = dir + QStringLiteral("doc.pdf");
    realfiles::pdf(pdfPath, 1);
    auto pdf = open(pdfPath, "pdf");
    EXPECT_TRUE(pdf->shownOk());
    EXPECT_EQ(pdf->cmedia()->control<PdfViewer>("pdf")->pageCount(), 1);
}

namespace {
// Shows an office document in a host over the real viewers, with `program` as the converter.
int officePages(CMediaShow& host, const QString& doc)
{
    // Gives -1 when there is no document viewer or the file is refused, and 0 when no pages turned
    // up within the time limit, so a failed test tells the two apart.
    ViewerControl* frame = host.openControl("doc");
    auto* view = frame ? qobject_cast<QPdfView*>(frame->object()) : nullptr;
    if (!view || !host.showfile(doc, QFileInfo(doc).suffix()))
        return -1;
    // showfile returns before the converted PDF is loaded, so the pages are waited for.
    waitUntil([&] { return view->document()->pageCount() > 0; }, 60000);
    return view->document()->pageCount();
}
}  // namespace

TEST_F(RealViewers, OfficeDocumentsAreConvertedAndShownAsPdf)
{
    const QString pdfPath = dir + QStringLiteral("converted.pdf");
    realfiles::pdf(pdfPath, 3);
    const QString script = dir + QStringLiteral("soffice");
    QFile s(script);
    s.open(QIODevice::WriteOnly);
    s.write(
        "#!/bin/sh\nprev=; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; last=$a; done\n"
        "b=$(basename \"$last\"); cp '" +
        pdfPath.toUtf8() + "' \"$out/${b%.*}.pdf\"\n");
    // Closed before it is run: the text must be written out, and Linux refuses to execute a file
    // still open for writing.
    s.close();
    s.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from the current hooks and replaces one, so the others stay in force. The lambda
    // holds its own copy of the path.
    ViewerHooks h = viewerHooks();
    h.officeProgram = [script] { return script; };
    setViewerHooks(h);
    // A host of its own, made after the hook is set; the fixture's host was built in SetUp, before
    // this converter was known.
    CMediaShow office(qtViewerFactory());
    office.initCls(&window, QString());
    office.SetRect(0, 0, 800, 600);
    ASSERT_NE(office.openControl("doc"), nullptr);
    EXPECT_TRUE(office.showOK("docx"));
    EXPECT_EQ(officePages(office, file("report.docx", "PK")), 3);
    EXPECT_TRUE(office.docShow());
    auto* view = qobject_cast<QPdfView*>(office.getControl("doc")->object());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // A Word document opens at the Word zoom setting ("wordViewPercentage").
    const qint16 keepZoom = wordViewPercentage;
    wordViewPercentage = 150;
    EXPECT_EQ(officePages(office, file("letter.doc", "\xD0\xCF")), 3);
    // The view already had 3 pages from the first document, so the page count cannot tell that the
    // second has arrived. The change of zoom mode can.
    waitUntil([&] { return view->zoomMode() == QPdfView::ZoomMode::Custom; }, 60000);
    EXPECT_EQ(view->zoomMode(), QPdfView::ZoomMode::Custom);
    // The setting is in percent and the view's zoom is a factor: 150 / 100 = 1.5.
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.5);
    // The setting is global, so later tests must find the old value.
    wordViewPercentage = keepZoom;
    // Showing something else must also end the state that docShow() reports, not just hide the
    // view.
    office.showText(QStringLiteral("moved on"));
    EXPECT_FALSE(office.docShow());
}

TEST_F(RealViewers, LibreOfficeConvertsARealDocumentWhenInstalled)
{
    ViewerHooks h = viewerHooks();
    // An empty function asks for the default lookup. The hook is called right after setting, so a
    // callable one must have taken its place by then.
    h.officeProgram = nullptr;  // the installed one
    setViewerHooks(h);
    if (viewerHooks().officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: office documents open in the desktop's program";
    CMediaShow office(qtViewerFactory());
    office.initCls(&window, QString());
    office.SetRect(0, 0, 800, 600);
    // Two short paragraphs of real RTF, which fit on a single page, hence the expected count of 1.
    const QString rtf = file("letter.rtf", "{\\rtf1\\ansi Dear reader,\\par this is a letter.}");
    EXPECT_EQ(officePages(office, rtf), 1);
}
