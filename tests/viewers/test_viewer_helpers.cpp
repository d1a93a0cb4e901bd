// The helpers under the viewers: RTF text, what a web page may load, private copies, the office converter, the
// plain picture stage and the GIF player.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "HostFixture.h"
#include "common/Provided.h"
#include "common/TextCodec.h"
#include "drawing/ucCanvasModel.h"
#include "viewers/CanvasPictureStage.h"
#include "viewers/GifPlayer.h"
#include "viewers/OfficeConverter.h"
#include "viewers/RtfText.h"
#include "viewers/ViewerTempFiles.h"
#include "viewers/WebAccess.h"

using namespace coffrel;

TEST(RtfText, KeepsTheTextAndLeavesOutWhatHoldsNone)
{
    const struct {
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1\\ansi Hello\\par World}", QStringLiteral("Hello\nWorld")},
        {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0\\fs24 Body\\tab x}",
         QStringLiteral("Body\tx")},
        {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0\\'ce\\'c4}", QStringLiteral("中文")},
        {"{\\rtf1\\uc1 caf\\u233?\\u-26869?}", QStringLiteral("café") + QChar(char16_t(65536 - 26869))},
        {"{\\rtf1 a{\\*\\generator Writer;}b{\\pict\\pngblip 89504e47}c}", QStringLiteral("abc")},
        {"{\\rtf1 braces \\{ \\} and \\\\}", QStringLiteral("braces { } and \\")},
        {"{\\rtf1 unclosed {group", QStringLiteral("unclosed group")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtfToText(c.rtf), c.text) << c.rtf.constData();
    // The opening mark alone is enough; no closing brace is needed.
    EXPECT_TRUE(looksLikeRtf("{\\rtf1"));
    EXPECT_FALSE(looksLikeRtf("plain"));
}

TEST(WebAccess, APageLoadsOnlyWhatLiesInItsOwnFolder)
{
    WebAccess a;
    EXPECT_FALSE(a.allows(QUrl::fromLocalFile(QStringLiteral("/tmp/x.png")))) << "no page: nothing local";
    a.setPage(QStringLiteral("/data/pages/index.htm"));
    // The path is compared after ".." is resolved, so /data/pages/../secret.txt counts as
    // /data/secret.txt. The match is by whole folder names: /data/pagesX shares the leading
    // characters but is another folder. A file URL that names a host is refused even when its path
    // lies inside the folder.
    const struct {
        const char* url;
        bool ok;
    } cases[] = {{"file:///data/pages/index.htm", true},
                 {"file:///data/pages/img/a.png", true},
                 {"file:///data/pages/../secret.txt", false},
                 {"file:///data/pagesX/a.png", false},
                 {"file:///etc/passwd", false},
                 {"file://host/data/pages/a.png", false},
                 {"http://example.com/a.png", false},
                 {"https://127.0.0.1/x", false},
                 {"ftp://example.com/", false},
                 {"ws://example.com/", false},
                 {"data:image/png;base64,AAAA", true},
                 {"about:blank", true}};
    for (const auto& c : cases)
        EXPECT_EQ(a.allows(QUrl(QString::fromLatin1(c.url))), c.ok) << c.url;
    // Navigation is narrower than loading: a jump to a part of the page itself passes, but another
    // page in the same folder does not.
    EXPECT_TRUE(a.allowsNavigation(QUrl(QStringLiteral("file:///data/pages/index.htm#part"))));
    EXPECT_FALSE(a.allowsNavigation(QUrl(QStringLiteral("file:///data/pages/other.htm"))));
    EXPECT_FALSE(a.allowsNavigation(QUrl(QStringLiteral("http://example.com/"))));
}

TEST_F(HostFixture, PrivateCopiesAreTheUsersAloneAndReplaceWithoutFollowingLinks)
{
    const QString path = dir + QStringLiteral("copy.bin");
    const QString victim = file("victim.txt", "keep me");
    // The target name is already a link to the victim, so a plain open and write would go through
    // it and overwrite "keep me".
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    ASSERT_TRUE(writePrivateFile(path, "new bytes"));
    struct stat st;
    // lstat looks at the name itself. stat would follow a surviving link to the victim, which is a
    // regular file too, and the check below would pass wrongly.
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile v(victim);
    v.open(QIODevice::ReadOnly);
    EXPECT_EQ(v.readAll(), QByteArray("keep me"));
    // Empty content is a valid write: it succeeds and leaves a file of length 0 in place of the
    // earlier bytes.
    EXPECT_TRUE(writePrivateFile(path, QByteArray()));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // Parent folders that do not exist are not created; the write fails.
    EXPECT_FALSE(writePrivateFile(dir + QStringLiteral("no/such/folder/x"), "x"));

    const QString folder = makePrivateFolder(QStringLiteral("office"));
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(tmpFolder));
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {
// A stand-in for LibreOffice: writes "<outdir>/<name>.pdf" and its arguments, or fails, or hangs.
QString fakeConverter(const QString& dir, const char* behaviour)
{
    const QString path = dir + QStringLiteral("soffice-") + QString::fromLatin1(behaviour);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The script remembers the previous argument to find the value after --outdir, and takes the
    // last argument as the document. ${b%.*} cuts only the last suffix, so "x.docx" becomes
    // "x.pdf".
    QByteArray body =
        "#!/bin/sh\n"
        "prev=; out=; for a in \"$@\"; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; last=$a; done\n"
        "b=$(basename \"$last\"); b=${b%.*}\n";
    // "ok" writes each argument on a line of its own, so the test can count them. Any behaviour
    // other than "ok" and "fail" hangs; exec puts sleep in the shell's own process, so ending that
    // process leaves no sleeping child behind.
    if (qstrcmp(behaviour, "ok") == 0)
        body += "printf '%s\\n' \"$@\" > \"$out/args.txt\"; printf '%%PDF-1.4' > \"$out/$b.pdf\"\n";
    else if (qstrcmp(behaviour, "fail") == 0)
        body += "exit 3\n";
    else
        body += "exec sleep 30\n";
    f.write(body);
    // Closed before it is run: the buffered script must reach the disk, and Linux refuses to
    // execute a file still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}
}  // namespace

TEST_F(HostFixture, TheOfficeConverterRunsWithAnArgumentListInAPrivateFolderAndWithinItsTimeLimit)
{
    // The space, the semicolon and the non-ASCII letters would split or garble this name if it
    // passed through a shell command line.
    const QString doc = file("季度 报告; rm -rf.docx", "PK");
    OfficeConverter c;
    c.setProgram(fakeConverter(dir, "ok"));
    QSignalSpy done(&c, &OfficeConverter::converted);
    ASSERT_TRUE(c.convert(doc));
    ASSERT_TRUE(done.wait(60000));
    const QString pdf = done.first().first().toString();
    EXPECT_TRUE(pdf.startsWith(tmpFolder));
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("季度 报告; rm -rf.pdf")));
    QFile args(QFileInfo(pdf).absolutePath() + QStringLiteral("/args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList a = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One profile setting, six fixed arguments and the document make 8. Had the name been split at
    // its spaces, there would be more.
    ASSERT_EQ(a.size(), 8);
    EXPECT_TRUE(a[0].startsWith(QStringLiteral("-env:UserInstallation=file://") + tmpFolder));
    EXPECT_EQ(a.mid(1, 6), (QStringList{"--headless", "--norestore", "--convert-to", "pdf", "--outdir",
                                        QFileInfo(pdf).absolutePath() + QLatin1Char('/')}));
    EXPECT_EQ(a[7], doc) << "the document is one argument, never read by a shell";
    // Kept before cancel(), so that the path can still be checked afterwards.
    const QString out = c.outputFolder();
    c.cancel();
    EXPECT_FALSE(QFileInfo::exists(out)) << "what it made goes with it";

    OfficeConverter bad;
    bad.setProgram(fakeConverter(dir, "fail"));
    QSignalSpy failed(&bad, &OfficeConverter::failed);
    // convert() returns true once the program has started; its exit code 3 arrives later, through
    // the failed signal.
    ASSERT_TRUE(bad.convert(doc));
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(failed.first().first().toString(), QStringLiteral("转换失败"));
    EXPECT_TRUE(bad.outputFolder().isEmpty());

    // Only the time limit changes; the other hooks are read first and written back as they were.
    // It is set before the slow converter is made and started.
    ViewerHooks h = viewerHooks();
    h.officeTimeLimitMs = 200;
    setViewerHooks(h);
    OfficeConverter slow;
    slow.setProgram(fakeConverter(dir, "hang"));
    QSignalSpy late(&slow, &OfficeConverter::failed);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(slow.convert(doc));
    ASSERT_TRUE(late.wait(60000));
    // The stand-in sleeps 30 s: the limit, not its end, stopped it, however busy the machine.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(late.first().first().toString(), QStringLiteral("转换超时"));
    EXPECT_FALSE(slow.isRunning());

    OfficeConverter none;
    none.setProgram(dir + QStringLiteral("no-such-program"));
    // A program that cannot be found is reported by the return value at once, and no output folder
    // stays behind.
    EXPECT_FALSE(none.convert(doc));
    EXPECT_TRUE(none.outputFolder().isEmpty());
    // The program is a working one again, so the refusal below can only come from the missing
    // document.
    c.setProgram(fakeConverter(dir, "ok"));
    EXPECT_FALSE(c.convert(dir + QStringLiteral("missing.docx")));
}

TEST_F(HostFixture, ThePlainStageFitsCentresAndZoomsWithinItsLimits)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    CanvasPictureStage stage;
    stage.setCanvas(&canvas);
    QList<QSize> sizes;
    // The events are set before init(), because init() is what reports the picture's size.
    PictureStageEvents ev;
    ev.reportSize = [&](qint32 w, qint32 h) { sizes << QSize(w, h); };
    stage.setEvents(ev);
    ASSERT_TRUE(stage.init(png(800, 200, Qt::green), "png"));
    EXPECT_EQ(sizes, QList<QSize>{QSize(800, 200)});
    // Fitted: 800 x 200 into 400 x 300 is 400 x 100, centred.
    EXPECT_DOUBLE_EQ(stage.mcpPosX(1), 0);
    // The scale is the smaller of 400/800 and 300/200, so 0.5. The picture is then 100 high, and
    // half of the remaining 200 lies above it. Point 1 is the top left corner, point 3 the bottom
    // right.
    EXPECT_DOUBLE_EQ(stage.mcpPosY(1), 100);
    EXPECT_DOUBLE_EQ(stage.mcpPosX(3), 400);
    EXPECT_DOUBLE_EQ(stage.mcpPosY(3), 200);
    stage.refresh(false);
    const QImage shown = canvas.composedImage();
    EXPECT_EQ(QColor(shown.pixel(200, 150)), QColor(Qt::green));
    EXPECT_EQ(qAlpha(canvas.baseSurface()->image().pixel(200, 20)), 0) << "nothing drawn outside the picture";

    // The reference size stays between a quarter and four times the picture's diagonal.
    const double diag = stage.pictureDiagonal();
    // The diagonal is about 824.6, so the lower limit is about 206 and the upper about 3298. Both
    // loops ask for far more steps than it takes to reach them, and the size must come to rest
    // within one step of 8 of each limit.
    for (int i = 0; i < 500; ++i)
        stage.zoom(-8);
    EXPECT_GE(stage.referenceSize(), diag / 4);
    EXPECT_LT(stage.referenceSize(), diag / 4 + 8);
    for (int i = 0; i < 2000; ++i)
        stage.zoom(8);
    EXPECT_LE(stage.referenceSize(), diag * 4);
    EXPECT_GT(stage.referenceSize(), diag * 4 - 8);

    stage.setStretch(false);
    EXPECT_DOUBLE_EQ(stage.referenceSize(), diag) << "off resets the fit scale";
    // Without stretching, the picture has its own width again, although the zoom had just been at
    // its upper limit.
    EXPECT_DOUBLE_EQ(stage.mcpPosX(3) - stage.mcpPosX(1), 800);
    EXPECT_FALSE(stage.init("garbage", "png"));
    // A failed init() also drops the picture shown before.
    EXPECT_EQ(stage.picture(), nullptr);
}

// The host plays a GIF with the player the picture layer provides: pointed at its canvas with the picture's
// place, handed the bytes, stopped for the next picture and when the host closes.
TEST_F(HostFixture, AGifGoesToTheProvidedPlayerAndOtherPicturesStopIt)
{
    // The counters live outside the player, so they can still be read whatever happens to the
    // player objects, which hold only a reference to them.
    struct Calls {
        int inits = 0, loads = 0, stops = 0;
        ucCanvasModel* canvas = nullptr;
        QRectF place;
    };
    struct Player : GifPlayer {
        explicit Player(Calls& c) : calls(c) {}
        void init(ucCanvasModel* canvas, bool, std::function<QPolygonF()> placement) override
        {
            ++calls.inits;
            calls.canvas = canvas;
            // The placement is a function, not a fixed rectangle; it is asked here, during init(),
            // so the host must already know where the picture lies.
            calls.place = placement().boundingRect();
        }
        bool LoadFromData(const QByteArray&) override { return ++calls.loads > 0; }
        void stopShow() override { ++calls.stops; }
        bool isPlaying() const override { return false; }
        Calls& calls;
    };
    struct Players : GifPlayers {
        explicit Players(Calls& c) : calls(c) {}
        std::unique_ptr<GifPlayer> make() override { return std::make_unique<Player>(calls); }
        Calls& calls;
    };
    Calls calls;
    provide<GifPlayers>(std::make_unique<Players>(calls));
    fake::Factory f;
    auto h = makeHost(f);
    QFile gifFile(test::dataDir() + QStringLiteral("two-frames.gif"));
    ASSERT_TRUE(gifFile.open(QIODevice::ReadOnly));
    const QByteArray gif = gifFile.readAll();
    ASSERT_TRUE(h->showData(gif, gif.size(), "gif"));
    EXPECT_EQ(calls.inits, 1);
    EXPECT_EQ(calls.loads, 1);
    EXPECT_EQ(calls.canvas, h->canvasModel());
    EXPECT_GT(calls.place.width(), 0) << "where the host drew the first frame";
    // Showing the GIF may itself have called stopShow(), so only the increase after the next
    // picture counts.
    const int stops = calls.stops;
    const QByteArray pic = png(8, 8);
    ASSERT_TRUE(h->showData(pic, pic.size(), "png"));
    EXPECT_EQ(calls.loads, 1);
    EXPECT_GT(calls.stops, stops);
    // The host goes first, then the provider, both while calls still exists, since the players
    // refer to it. Withdrawing also makes the next host run without a player.
    h.reset();
    withdraw<GifPlayers>();

    // Without a provided player a GIF shows its first frame.
    auto plain = makeHost(f);
    EXPECT_TRUE(plain->showData(gif, gif.size(), "gif"));
}
