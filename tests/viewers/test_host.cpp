// The viewer host over fake viewers: its controls, switching, routing by kind, the desktop hand-off and the
// temporary copies.
#include <sys/stat.h>

#include <QRegularExpression>

#include "HostFixture.h"
#include "MediaClips.h"
#include "NonRegularFiles.h"
#include "common/TextCodec.h"
#include "drawing/ucCanvasModel.h"
#include "library/OpenEntryRules.h"
#include "ui/ModPublic.h"
#include "viewers/CanvasPictureStage.h"

using coffrel::Dialogs;
using coffrel::ViewerKind;

TEST_F(HostFixture, ControlsAreMadeInOrderAndNamedAfterTheHostNumber)
{
    fake::Factory f;
    auto h = makeHost(f);
    EXPECT_EQ(h->instanceNo(), 12);
    // The host makes its container, text pane and canvas; each optional viewer waits for its first content.
    EXPECT_EQ(f.made, (QStringList{"Picture312", "rt11112", "picturex12212"}));
    EXPECT_FALSE(f.container->isVisible()) << "the container starts hidden";
    EXPECT_TRUE(msgs.isEmpty()) << "nothing offered is reported missing";
    for (const char* kind : {"pdf", "mp3", "htm", "rm", "doc"}) {
        EXPECT_TRUE(h->showOK(QString::fromLatin1(kind))) << kind << ": offered before it is made";
        EXPECT_EQ(h->getControl(QString::fromLatin1(kind)), nullptr) << kind;
    }

    // Each is made the first time its kind is shown, once, and routing is what it is with every viewer there.
    const struct {
        const char* name;
        const char* gs;
        const char* viewer;
    } firsts[] = {{"page.htm", "htm", "Web12212"},          {"report.doc", "doc", "FramerControl12212"},
                  {"book.pdf", "pdf", "pdf12212"},          {"song.mp3", "mp3", "WMP12212"},
                  {"radio.rm", "rm", "RealAudio12212"},     {"again.pdf", "pdf", "pdf12212"},
                  {"other.htm", "htm", "Web12212"}};
    QStringList expected = f.made;
    for (const auto& c : firsts) {
        ASSERT_TRUE(h->showfile(file(QString::fromLatin1(c.name), "x"), QString::fromLatin1(c.gs))) << c.name;
        EXPECT_EQ(current(*h), QString::fromLatin1(c.viewer)) << c.name;
        if (!expected.contains(QString::fromLatin1(c.viewer)))
            expected << QString::fromLatin1(c.viewer);
        EXPECT_EQ(f.made, expected) << c.name;
        EXPECT_EQ(h->currentControl()->geometry(), QRect(0, 0, 640, 480)) << c.name;
    }
    EXPECT_TRUE(f.log.has(QStringLiteral("Web12212.navigate about:blank")));
    EXPECT_TRUE(f.log.has(QStringLiteral("FramerControl12212.menuShow 1")));
    EXPECT_TRUE(msgs.isEmpty()) << msgs.join('\n').toStdString();
    // Each of the five was made under a status text, cleared once it was there.
    EXPECT_EQ(loading.count(QStringLiteral("正在载入查看器……")), 5);
    EXPECT_EQ(loading.count(QString()), 5);

    fake::Factory f2;
    auto second = makeHost(f2);
    EXPECT_EQ(f2.made.first(), QStringLiteral("Picture313"));

    const struct {
        const char* name;
        const char* control;
    } names[] = {{"picture3", "Picture312"},
                 {"CON", "Picture312"},
                 {"txt", "rt11112"},
                 {"rt1", "rt11112"},
                 {"pic", "picturex12212"},
                 {"PNG", "picturex12212"},
                 {"PDF", "pdf12212"},
                 {"wmp", "WMP12212"},
                 {"htm", "Web12212"},
                 {"rm1", "RealAudio12212"},
                 {"doc", "FramerControl12212"},
                 {"swf", ""},
                 {"nothing", ""}};
    for (const auto& n : names) {
        coffrel::ViewerControl* c = h->getControl(QString::fromLatin1(n.name));
        EXPECT_EQ(c ? c->name() : QString(), QString::fromLatin1(n.control)) << n.name;
    }
}

TEST_F(HostFixture, MissingAndExcludedViewersAreReportedOnceAndAnsweredByShowOK)
{
    fake::Factory f({ViewerKind::RichText, ViewerKind::Canvas, ViewerKind::Media, ViewerKind::Web});
    auto h = std::make_unique<CMediaShow>(&f);
    QObject::connect(h.get(), &CMediaShow::showMsg, [this](qintptr, const QString& m, qint32 pid) { heard(m, pid); });
    h->initMediaUse(true, false, false, false, false, true);  // no streaming player, no web viewer
    h->initCls(&hostWindow, QString());
    EXPECT_FALSE(f.made.contains(QStringLiteral("Web12212")));
    ASSERT_EQ(msgs.size(), 2) << msgs.join('\n').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("AcroPDF-OCX 没找到!")));
    EXPECT_TRUE(msgs[1].contains(QStringLiteral("LibreOffice")));

    const struct {
        const char* gs;
        bool ok;
    } cases[] = {{"PDF", false}, {"", false},   {"swf", false}, {"jpg", true}, {"txt", true}, {"mp3", true},
                 {"htm", false}, {"rm", false}, {"doc", false}, {"rtf", true}, {"zip", false}};
    for (const auto& c : cases)
        EXPECT_EQ(h->showOK(QString::fromLatin1(c.gs)), c.ok) << c.gs;

    // A host numbered below 10 tells its missing viewers in the message box.
    fake::Factory f2({ViewerKind::RichText, ViewerKind::Canvas});
    auto low = std::make_unique<CMediaShow>(&f2);
    low->ctlNameID(5);
    low->initCls(&hostWindow, QString());
    EXPECT_EQ(Dialogs::asked().size(), 5);  // PDF, media, web, streaming, office
    EXPECT_EQ(f2.made.first(), QStringLiteral("Picture35"));
}

// An engine offered but not made when first needed (its module would not load): told once, and from then on
// its kind goes where it goes without that viewer.
TEST_F(HostFixture, AViewerThatCannotBeMadeAtItsFirstShowIsToldOnceAndRoutedAround)
{
    fake::Factory f({ViewerKind::RichText, ViewerKind::Canvas, ViewerKind::Web});
    f.broken = {ViewerKind::Pdf, ViewerKind::Media};
    auto h = makeHost(f);
    EXPECT_EQ(msgs.size(), 2) << "the streaming player and the office viewer are not offered";
    msgs.clear();
    EXPECT_TRUE(h->showOK("pdf"));

    const qsizetype asked = Dialogs::asked().size();
    Dialogs::queueAnswer(coffrel::vbNo);  // the desktop is offered, and declined
    EXPECT_FALSE(h->showfile(file("book.pdf", "%PDF"), "pdf"));
    Dialogs::clearAnswers();
    ASSERT_EQ(msgs.size(), 1) << msgs.join('\n').toStdString();
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("AcroPDF-OCX 没找到!")));
    EXPECT_EQ(Dialogs::asked().size(), asked + 1) << "as with no PDF viewer: the desktop's program, if the user agrees";
    EXPECT_FALSE(h->showOK("pdf"));
    EXPECT_EQ(h->getControl("pdf"), nullptr);

    Dialogs::queueAnswer(coffrel::vbNo);
    h->showfile(file("again.pdf", "%PDF"), "pdf");
    Dialogs::clearAnswers();
    EXPECT_EQ(msgs.size(), 1) << "told once";
    EXPECT_EQ(Dialogs::asked().size(), asked + 2);

    // A viewer asked for by name is made then; one that cannot be is nullptr and told.
    EXPECT_EQ(h->openControl("htm")->name(), QStringLiteral("Web12212"));
    EXPECT_EQ(h->openControl("htm"), h->getControl("htm"));
    EXPECT_EQ(h->openControl("wmp"), nullptr);
    EXPECT_EQ(msgs.size(), 2);
    EXPECT_EQ(f.made, (QStringList{"Picture312", "rt11112", "picturex12212", "Web12212"}));
}

TEST_F(HostFixture, SwitchingViewersStopsPlayersAndParksTheOfficeViewer)
{
    fake::Factory f;
    auto h = makeHost(f);
    ASSERT_TRUE(h->showfile(file("song.mp3", "ID3"), "MP3"));
    auto* wmp = h->control<fake::Media>("wmp");
    EXPECT_TRUE(wmp->isPlaying());
    EXPECT_EQ(current(*h), QStringLiteral("WMP12212"));

    h->setCtlOff(nullptr);
    for (coffrel::ViewerControl* v : h->viewerList()) {
        if (v) {
            EXPECT_FALSE(v->isVisible()) << v->name().toStdString();
        }
    }
    EXPECT_TRUE(wmp->isPlaying()) << "hiding everything leaves a medium playing";

    f.log.calls.clear();
    h->setCtlOff(h->openControl("htm"));
    EXPECT_FALSE(wmp->isPlaying());
    EXPECT_TRUE(f.log.has(QStringLiteral("Web12212.navigate about:blank")));
    EXPECT_TRUE(h->getControl("htm")->isVisible());

    ASSERT_TRUE(h->showfile(file("report.doc", "doc"), "doc"));
    // A Word document opens at the Word zoom setting, before it is opened.
    const qsizetype zoomAt = f.log.calls.indexOf(QStringLiteral("FramerControl12212.zoom 120"));
    const qsizetype openAt = f.log.calls.indexOf(QRegularExpression(QStringLiteral("FramerControl12212\\.open .*")));
    EXPECT_GE(zoomAt, 0);
    EXPECT_LT(zoomAt, openAt);
    // Other office documents fit their pages to the width.
    ASSERT_TRUE(h->showfile(file("sheet.xls", "PK"), "xls"));
    EXPECT_EQ(f.log.calls.value(f.log.calls.lastIndexOf(QRegularExpression(QStringLiteral("FramerControl12212\\.zoom .*")))),
              QStringLiteral("FramerControl12212.zoom 0"));
    EXPECT_TRUE(h->docShow());
    EXPECT_TRUE(h->ctlVisable("doc"));
    EXPECT_TRUE(f.log.has(QStringLiteral("FramerControl12212.activate")));
    EXPECT_EQ(h->getControl("doc")->geometry(), QRect(0, 0, 640, 480));
    h->setCtlOff(h->getControl("txt"));
    EXPECT_FALSE(h->docShow());
    EXPECT_FALSE(h->getControl("doc")->isVisible());
}

// Content held in memory, by kind: which viewer takes it and what it is given.
TEST_F(HostFixture, ContentGoesToTheViewerOfItsKind)
{
    fake::Factory f;
    auto h = makeHost(f);
    const struct {
        const char* gs;
        QByteArray bytes;
        const char* viewer;
        const char* call;  // the call the viewer got; "%t" stands for the temporary copy
    } cases[] = {
        {"TXT", "plain words", "rt11112", "setText plain words"},
        {"txt", "", "rt11112", "setText aaa"},
        {"ini", coffrel::toGB(QStringLiteral("中文内容")), "rt11112", "setText 中文内容"},
        {"htm", "<p>x</p>", "Web12212", "navigate %t"},
        {"pdf", "%PDF-1.4", "pdf12212", "loadFile %t"},
        {"mp3", "ID3", "WMP12212", "play %t"},
        {"wav", "RIFF", "WMP12212", "play %t"},
        {"rm", ".RMF", "RealAudio12212", "play %t"},
        {"docx", "PK", "FramerControl12212", "open %t"},
        // Every name a web page goes by reaches the guarded page viewer, never the desktop's browser.
        {"mhtml", "MIME-Version: 1.0", "Web12212", "navigate %t"},
        {"shtml", "<p>x</p>", "Web12212", "navigate %t"},
        {"xhtml", "<html/>", "Web12212", "navigate %t"},
        {"xht", "<html/>", "Web12212", "navigate %t"},
        {"svg", "<svg/>", "Web12212", "navigate %t"},
        {"xml", "<a/>", "Web12212", "navigate %t"},
    };
    for (const auto& c : cases) {
        f.log.calls.clear();
        EXPECT_TRUE(h->showData(c.bytes, c.bytes.size(), QString::fromLatin1(c.gs))) << c.gs;
        EXPECT_EQ(current(*h), QString::fromLatin1(c.viewer)) << c.gs;
        QString call = QString::fromUtf8(c.call);
        call.replace(QStringLiteral("%t"), h->currentTempCopy());
        EXPECT_TRUE(f.log.has(QString::fromLatin1(c.viewer) + QLatin1Char('.') + call))
            << c.gs << ": " << f.log.calls.join(" | ").toStdString();
        if (call.contains(tmpFolder)) {
            QFile copy(h->currentTempCopy());
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << c.gs;
            EXPECT_EQ(copy.readAll(), c.bytes);
            EXPECT_TRUE(h->currentTempCopy().endsWith(QLatin1Char('.') + QString::fromLatin1(c.gs)));
        }
    }

    // A picture is drawn on the canvas, its size reported for the second status panel.
    msgs.clear();
    const QByteArray pic = png(80, 60);
    EXPECT_TRUE(h->showData(pic, pic.size(), "png"));
    EXPECT_EQ(current(*h), QStringLiteral("picturex12212"));
    ASSERT_TRUE(msgs.contains(QStringLiteral("(80x60)")));
    EXPECT_EQ(pids[msgs.indexOf(QStringLiteral("(80x60)"))], 2);
    const QImage shown = h->canvasModel()->composedImage();
    EXPECT_EQ(QColor(shown.pixel(200, 150)), QColor(Qt::red));
    EXPECT_FALSE(h->showpic("not a picture", "png"));

    // No Flash player: the host says so and asks nothing.
    msgs.clear();
    EXPECT_FALSE(h->showData("FWS", 3, "swf"));
    EXPECT_EQ(h->currentControl(), nullptr);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("Flash")));
    EXPECT_TRUE(Dialogs::asked().isEmpty());

    EXPECT_TRUE(h->showText(QStringLiteral("直接的文字")));
    EXPECT_EQ(h->control<fake::Text>("txt")->text(), QStringLiteral("直接的文字"));
}

// Files no viewer takes open in the desktop's program, after the user agrees, and never when they can run.
TEST_F(HostFixture, TheDesktopOpensOnlyWhatCannotRunAndOnlyWithConsent)
{
    fake::Factory f;
    auto h = makeHost(f);
    const QString doc = file("table.ods", "spreadsheet");

    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(h->showfile(doc, "ods"));
    EXPECT_EQ(opened, QStringList{doc});
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_TRUE(Dialogs::asked()[0].text.contains(QStringLiteral("table.ods")));

    Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_FALSE(h->showfile(doc, "ods")) << "declined";
    EXPECT_EQ(opened.size(), 1);

    // The program did not start: the answer says so.
    openResult = false;
    msgs.clear();
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_FALSE(h->showfile(doc, "ods"));
    EXPECT_TRUE(msgs.contains(QStringLiteral("文件 ") + doc + QStringLiteral("不能打开。")));
    openResult = true;
    opened.clear();

    const QString flagged = file("tool.dat", "data");
    ::chmod(QFile::encodeName(flagged).constData(), 0755);
    const QString refused[] = {file("setup.exe", "MZ\x90"),
                               file("run.sh", "echo"),
                               file("notes.xyz", "#!/bin/sh\n"),
                               file("noext", "data"),
                               file("start.desktop", "[Desktop Entry]"),
                               flagged};
    Dialogs::clearAsked();
    for (const QString& p : refused) {
        msgs.clear();
        EXPECT_FALSE(h->showfile(p, fp->getFileExtName(p))) << p.toStdString();
        EXPECT_EQ(msgs.size(), 1) << p.toStdString();
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Dialogs::asked().isEmpty()) << "nothing that can run is even offered";

    // Content of a program kind, or that starts like a program, is never written out.
    for (const auto& [gs, bytes] : {std::pair{"exe", QByteArray("MZ\x90\x00", 4)},
                                    std::pair{"dat", QByteArray("\x7f"
                                                                "ELF")},
                                    std::pair{"xyz", QByteArray("#!/usr/bin/python")}}) {
        EXPECT_FALSE(h->showData(bytes, bytes.size(), gs)) << gs;
        EXPECT_TRUE(tempCopies().isEmpty()) << gs;
    }
    EXPECT_TRUE(opened.isEmpty());

    // A format with a line break, or a launcher under a harmless format, is read for what the desktop would
    // make of it: nothing is handed on, nothing even offered.
    const QByteArray launcher("[Desktop Entry]\nType=Application\nName=x\nExec=xterm\n");
    for (const char* gs : {"desktop\n", " desktop", "dat", "ods"}) {
        msgs.clear();
        EXPECT_FALSE(h->showData(launcher, launcher.size(), QString::fromLatin1(gs))) << gs;
        EXPECT_EQ(msgs.size(), 1) << gs;
    }
    EXPECT_FALSE(h->showfile(file("table2.ods", launcher), "ods"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Dialogs::asked().isEmpty());

    // Allowed content: a private copy goes to the desktop and stays until the host goes. The question names
    // the entry by its title, not by the copy's name.
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(h->showData("cells", 5, "ods", QStringLiteral("年度报表")));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].text, QStringLiteral("用桌面默认程序打开 年度报表 ？"));
    EXPECT_TRUE(Dialogs::asked()[0].buttons & coffrel::msgEscapeAnswersNo) << "Escape answers no";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(tmpFolder));
    EXPECT_EQ(h->handedOffCopies(), QStringList{opened[0]});
    EXPECT_TRUE(h->showData("next", 4, "txt"));
    EXPECT_TRUE(QFile::exists(opened[0]));
    h.reset();
    EXPECT_FALSE(QFile::exists(opened[0]));
}

// Ogg sound goes to the player; an Ogg film, under whatever name, goes to the desktop's program as a kind
// without a viewer does (the back end's video thread ends the program on Ogg films): the player is never
// given one.
TEST_F(HostFixture, OggFilmsGoToTheDesktopAndOggSoundToThePlayer)
{
    fake::Factory f;
    auto h = makeHost(f);
    const QByteArray sound = coffrel::test::mediaClip(QStringLiteral("tone.ogg"));
    const QByteArray film = coffrel::test::mediaClip(QStringLiteral("film.ogv"));
    ASSERT_FALSE(sound.isEmpty() || film.isEmpty());
    EXPECT_FALSE(coffrel::isOggFilm(sound));
    EXPECT_TRUE(coffrel::isOggFilm(film));
    EXPECT_FALSE(coffrel::isOggFilm(QByteArray("ID3\x03")));
    EXPECT_TRUE(coffrel::isOggFilm(film.left(200))) << "the film's stream opens on the first page";

    ASSERT_TRUE(h->showData(sound, sound.size(), "ogg", QStringLiteral("琴声")));
    EXPECT_EQ(f.log.count(QStringLiteral("WMP12212.play")), 1);
    EXPECT_TRUE(Dialogs::asked().isEmpty());

    for (const char* gs : {"ogg", "ogv", "mp4"}) {
        SCOPED_TRACE(gs);
        f.log.calls.clear();
        Dialogs::clearAsked();
        Dialogs::queueAnswer(coffrel::vbYes);
        EXPECT_TRUE(h->showData(film, film.size(), QString::fromLatin1(gs), QStringLiteral("电影")));
        EXPECT_EQ(f.log.count(QStringLiteral("WMP12212.play")) + f.log.count(QStringLiteral("RealAudio12212.play")), 0);
        ASSERT_EQ(Dialogs::asked().size(), 1);
        EXPECT_EQ(Dialogs::asked()[0].text, QStringLiteral("用桌面默认程序打开 电影 ？"));
    }
    EXPECT_EQ(opened.size(), 3);
}

// Formats that run or install code when the desktop opens them are refused before the question, as content and
// as files, also when only their content tells them.
TEST_F(HostFixture, ApplicationsAndInstallersAreNeverHandedToTheDesktop)
{
    fake::Factory f;
    auto h = makeHost(f);
    Dialogs::clearAsked();
    const QByteArray jnlp(
        "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\" codebase=\"http://x\"><application-desc/></jnlp>\n");
    const struct {
        const char* gs;
        QByteArray bytes;
    } cases[] = {
        {"pyz", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)},  // a Python zip application without "#!"
        {"pyzw", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)},
        {"jnlp", jnlp},
        {"flatpakref", "[Flatpak Ref]\nName=org.example.App\nUrl=https://example.org/repo/\n"},
        {"flatpak", QByteArray("flatpak\x00\x01\x00\x89\xe5", 12)},
        {"snap", QByteArray("hsqs\x00\x00\x00\x00", 8)},
        {"PYZ", QByteArray("PK\x03\x04", 4)},
        {"jnlp\n", jnlp},
        {"dat", jnlp},  // Java Web Start under another name: its content tells it
    };
    for (const auto& c : cases) {
        const QString gs = QString::fromLatin1(c.gs);
        msgs.clear();
        EXPECT_FALSE(h->showData(c.bytes, c.bytes.size(), gs)) << c.gs;
        EXPECT_EQ(msgs.size(), 1) << c.gs;
        const bool byFormat = gs != QLatin1String("dat");
        EXPECT_TRUE(!byFormat || tempCopies().isEmpty()) << c.gs << ": content of such a format is never written out";
        const QString path = file(QStringLiteral("app.") + coffrel::plainFormat(gs), c.bytes);
        msgs.clear();
        EXPECT_FALSE(h->showfile(path, coffrel::plainFormat(gs))) << c.gs;
        EXPECT_EQ(msgs.size(), 1) << c.gs;
        EXPECT_TRUE(isRunnableFile(path) || !byFormat) << c.gs;
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(Dialogs::asked().isEmpty()) << "nothing that runs or installs is even offered";
}

TEST_F(HostFixture, LinksOpenTheirTargetOrSayWhyNot)
{
    fake::Factory f;
    auto h = makeHost(f);
    const QString notes = file("notes.txt", "link target text");
    const QString script = file("tool.sh", "rm -rf ~");

    // A link with a working folder after the NUL shows its target by the target's own kind.
    const QByteArray toNotes = coffrel::toGB(notes) + QByteArray(1, '\0') + coffrel::toGB(dir);
    EXPECT_TRUE(h->showData(toNotes, toNotes.size(), "lnk"));
    EXPECT_EQ(h->control<fake::Text>("txt")->text(), QStringLiteral("link target text"));

    msgs.clear();
    const QByteArray missing = coffrel::toGB(dir + QStringLiteral("gone.txt"));
    EXPECT_FALSE(h->showData(missing, missing.size(), "link"));
    EXPECT_EQ(msgs, QStringList{QStringLiteral("文件 ") + dir + QStringLiteral("gone.txt 不存在。")});

    const QByteArray toScript = coffrel::toGB(script);
    EXPECT_FALSE(h->showData(toScript, toScript.size(), "lnk"));
    EXPECT_TRUE(Dialogs::asked().isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // Addresses go to the desktop's browser once the user agrees; never to the page viewer.
    Dialogs::queueAnswer(coffrel::vbNo);
    EXPECT_FALSE(h->showData("https://example.com/a", 21, "url"));
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(h->showData("https://example.com/a", 21, "url"));
    EXPECT_EQ(addresses, QStringList{QStringLiteral("https://example.com/a")});
    const QString shortcut = file("site.url", "[InternetShortcut]\r\nURL=http://example.org/\r\n");
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(h->execLink(shortcut, QString()));
    EXPECT_EQ(addresses.last(), QStringLiteral("http://example.org/"));
    EXPECT_FALSE(f.log.calls.join(' ').contains(QStringLiteral("navigate http")));

    // A link to a folder opens the folder in the desktop's file manager.
    const QByteArray toFolder = coffrel::toGB(dir);
    Dialogs::queueAnswer(coffrel::vbYes);
    EXPECT_TRUE(h->showData(toFolder, toFolder.size(), "lnk"));
    EXPECT_EQ(opened, QStringList{dir});

    EXPECT_FALSE(h->showData("", 0, "lnk"));

    // A link naming a FIFO under a picture's name, or a device: no viewer opens it, the host says why at once.
    coffrel::test::TestFifo fifo(dir + QStringLiteral("pipe.jpg"));
    ASSERT_TRUE(fifo.ok());
    Dialogs::clearAsked();
    for (const QString& target : {dir + QStringLiteral("pipe.jpg"), QStringLiteral("/dev/zero")}) {
        msgs.clear();
        const QByteArray link = coffrel::toGB(target);
        EXPECT_FALSE(h->showData(link, link.size(), "lnk")) << target.toStdString();
        EXPECT_TRUE(msgs.join('\n').contains(target + QStringLiteral(" 不是普通文件"))) << msgs.join('\n').toStdString();
    }
    EXPECT_FALSE(h->execLink(dir + QStringLiteral("pipe.jpg"), QString()));
    EXPECT_FALSE(fifo.released()) << "the FIFO was opened";
    EXPECT_TRUE(Dialogs::asked().isEmpty());
}

TEST_F(HostFixture, TemporaryCopiesArePrivateAndGoWhenTheViewerMovesOn)
{
    fake::Factory f;
    auto h = makeHost(f);
    ASSERT_TRUE(h->showData("%PDF-1.4", 8, "pdf"));
    const QString first = h->currentTempCopy();
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(first).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(h->showData("%PDF-1.5", 8, "pdf"));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(tempCopies().size(), 1);
    ASSERT_TRUE(h->showText(QStringLiteral("text")));
    EXPECT_TRUE(tempCopies().isEmpty());
    ASSERT_TRUE(h->showData("", 0, "mp3")) << "an empty entry still gets its (empty) copy";
    EXPECT_EQ(tempCopies().size(), 1);
    h.reset();
    EXPECT_TRUE(tempCopies().isEmpty());
}

TEST_F(HostFixture, HundredEntriesOfMixedKindsLeaveNoCopyAndNoViewerBehind)
{
    fake::Factory f;
    auto h = makeHost(f);
    const QByteArray pic = png(30, 20);
    const struct {
        const char* gs;
        QByteArray bytes;
    } kinds[] = {{"txt", "a text"},      {"png", pic},   {"pdf", "%PDF"}, {"htm", "<p>"},
                 {"mp3", "ID3"},         {"rm", ".RMF"}, {"docx", "PK"},  {"ods", "cells"},
                 {"url", "http://x.y/"}, {"swf", "FWS"}, {"exe", "MZ"},   {"gif", pic}};
    for (int i = 0; i < 100; ++i) {
        const auto& k = kinds[i % std::size(kinds)];
        Dialogs::queueAnswer(coffrel::vbNo);  // the desktop is offered, and declined
        h->showData(k.bytes, k.bytes.size(), QString::fromLatin1(k.gs));
        Dialogs::clearAnswers();
        EXPECT_LE(tempCopies().size(), 1) << i;
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(f.log.alive, 8);  // the container and the seven viewers, made once
    h.reset();
    EXPECT_TRUE(tempCopies().isEmpty());
    EXPECT_EQ(f.log.alive, 0);
}

TEST_F(HostFixture, CanvasKeysMoveAndZoomThePictureAndContainerKeysGoToTheHost)
{
    fake::Factory f;
    auto h = makeHost(f);
    ASSERT_TRUE(h->showpic(png(200, 100), "png"));
    auto* stage = static_cast<coffrel::CanvasPictureStage*>(h->mimgSizer());
    ucCanvasModel* canvas = h->canvasModel();
    const double y0 = stage->mcpPosY(0), x0 = stage->mcpPosX(0);
    canvas->keyDown(Qt::Key_Up, 0);
    EXPECT_DOUBLE_EQ(stage->mcpPosY(0), y0 - 6);
    canvas->keyDown(Qt::Key_Down, 0);
    canvas->keyDown(Qt::Key_Right, 1);
    EXPECT_DOUBLE_EQ(stage->mcpPosY(0), y0);
    EXPECT_DOUBLE_EQ(stage->mcpPosX(0), x0 + 6);
    const double ref = stage->referenceSize();
    canvas->keyDown(Qt::Key_Plus, 0);
    EXPECT_DOUBLE_EQ(stage->referenceSize(), ref - 8) << "plus enlarges: the reference size shrinks";
    canvas->keyDown(Qt::Key_Minus, 0);
    EXPECT_DOUBLE_EQ(stage->referenceSize(), ref);

    h->picture1NoKeyProcess = true;
    canvas->keyDown(Qt::Key_Left, 0);
    canvas->keyDown(Qt::Key_Plus, 0);
    EXPECT_DOUBLE_EQ(stage->mcpPosX(0), x0 + 6);
    EXPECT_DOUBLE_EQ(stage->referenceSize(), ref);

    QList<std::tuple<qintptr, int, int>> keys;
    QObject::connect(h.get(), &CMediaShow::keyDown, [&](qintptr w, qint32 k, qint32 s) { keys.append({w, k, s}); });
    f.container->key(27, 0);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(std::get<0>(keys[0]), qintptr(&hostWindow));
    EXPECT_EQ(std::get<1>(keys[0]), 27);
}

TEST_F(HostFixture, ThePictureLayoutIsWrittenAtTeardownAndReadByTheNextHost)
{
    const QString layout = dir + QStringLiteral("picture.cfg");
    {
        fake::Factory f;
        auto h = makeHost(f, layout);
        EXPECT_FALSE(h->initmImgSizer(layout)) << "no file yet: defaults";
        h->picStrechMode(false);
        h->canvasModel()->setBackColor(0x123456);
    }
    ASSERT_TRUE(QFile::exists(layout));
    fake::Factory f;
    auto h = makeHost(f, layout);
    EXPECT_TRUE(h->initmImgSizer(layout));
    EXPECT_FALSE(h->mimgSizer()->stretch());
    EXPECT_EQ(h->canvasModel()->backColor(), 0x123456);
    // A damaged file is refused and the defaults stay.
    QFile::resize(layout, 9);
    fake::Factory f2;
    auto broken = makeHost(f2);
    EXPECT_FALSE(broken->initmImgSizer(layout));
    EXPECT_TRUE(broken->mimgSizer()->stretch());
}

TEST_F(HostFixture, RtfWithoutAConverterShowsItsText)
{
    fake::Factory f({ViewerKind::RichText, ViewerKind::Canvas});
    auto h = makeHost(f);
    const QString rtf =
        file("letter.rtf", "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}}\\f0 Dear \\'c4\\'e3\\par next}");
    EXPECT_TRUE(h->showfile(rtf, "rtf"));
    EXPECT_EQ(h->control<fake::Text>("txt")->text(), QStringLiteral("Dear 你\nnext"));
}
