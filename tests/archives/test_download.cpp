// The downloader against a local HTTP server: every way a transfer ends, with its result code, and the file
// under the target's name only after a whole, successful body.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTcpServer>
#include <algorithm>

#include "HttpFixture.h"
#include "TestSupport.h"
#include "archives/DownloadNames.h"
#include "archives/cAsyncDownload.h"

using namespace coffrel;
using namespace coffrel::archives;
using namespace coffrel::test;

namespace {

// Runs cAsyncDownload through whole transfers and compares the result code, the error text and
// what is left on disk. Tests that fetch start their own HttpServer on the thread that calls
// Download, so Download has to keep the event loop turning until the transfer ends or the server
// could never answer. Signals connected before the call therefore fire inside it, and the captured
// locals can be read as soon as it returns. The helpers here read a file back and list a folder,
// leftovers included. The last two tests need no server: they give fixed header text and header
// lists to the functions that rewrite them.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that is missing or cannot be opened reads as empty, so a comparison with a non-empty
    // body still fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are listed as well, so a partial or temporary file left beside the
// target shows up in the comparison.
QStringList folderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer s;
    // Port 0 lets the system pick a free port. The listener closes when the function returns, so a
    // connection made soon after is refused; nothing reserves the number in the meantime.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// One transfer and how it must end. A url that starts with "/" goes to the test server, any other
// is passed on unchanged. `says` stays empty for endings with inet::ok, whose error text must be
// empty.
struct Ending {
    const char* what;
    QString url;  // a path on the server, or a whole URL
    qint32 code;
    // What the failure's text holds besides the URL, in order: the program's words, then Qt's (each a pattern: a
    // dropped connection is told by Qt, or by the program when Qt ends the body without an error).
    QStringList says = {};
};

TEST(Downloader, EveryEndingHasItsCodeAndNoFileUnderTheTargetUnlessWhole)
{
    HttpServer server;
    // The server already listens when this list is built, so closedPort() cannot be handed the
    // server's own port.
    const QList<Ending> endings = {
        {"a file", QStringLiteral("/files/b.jpg"), inet::ok},
        {"a redirect", QStringLiteral("/redirect/b.jpg"), inet::ok},
        {"a chunked body", QStringLiteral("/chunked"), inet::ok},
        {"a 404", QStringLiteral("/missing"), inet::objectNotFound, {QStringLiteral("对象没找到："), QStringLiteral("Not Found")}},
        {"a dropped connection", QStringLiteral("/drop"), inet::downloadFailure, {QStringLiteral("下载失败："), QStringLiteral("closed|只收到 \\d+ 字节")}},
        {"two lengths that differ", QStringLiteral("/twolengths"), inet::downloadFailure,
         {QStringLiteral("下载失败："), QStringLiteral("Content-Length")}},
        {"a gzip body", QStringLiteral("/gzip"), inet::ok},
        {"a damaged gzip body", QStringLiteral("/badgzip"), inet::downloadFailure,
         {QStringLiteral("下载失败："), QStringLiteral("压缩数据已损坏")}},
        {"a gzip body cut short", QStringLiteral("/cutgzip"), inet::downloadFailure,
         {QStringLiteral("下载失败："), QStringLiteral("压缩数据不完整")}},
        {"a redirect loop", QStringLiteral("/loop"), inet::redirectFailed, {QStringLiteral("重定向失败："), QStringLiteral("/loop")}},
        {"a redirect off the web", QStringLiteral("/toftp"), inet::unknownProtocol, {QStringLiteral("不知道的协议："), QStringLiteral("protocol")}},
        {"nobody listening", QStringLiteral("http://127.0.0.1:%1/x.jpg").arg(closedPort()), inet::cannotConnect,
         {QStringLiteral("无法连接："), QStringLiteral("refused")}},
        {"an ftp URL", QStringLiteral("ftp://127.0.0.1/x.jpg"), inet::unknownProtocol, {QStringLiteral("只下载 http 和 https")}},
        {"a file URL", QStringLiteral("file:///etc/passwd"), inet::unknownProtocol, {QStringLiteral("只下载 http 和 https")}},
        {"no URL at all", QStringLiteral("not a url"), inet::invalidUrl, {QStringLiteral("不合法网址：")}},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.what);
        const QString dir = freshDir(QStringLiteral("endings"));
        const QString target = dir + QStringLiteral("b.jpg");
        cAsyncDownload d;
        // A value that is no expected code: if DownloadComplete never fires, the comparison below
        // fails instead of passing by chance.
        qint32 completed = 12345;
        int completions = 0;
        QObject::connect(&d, &cAsyncDownload::DownloadComplete, [&](qint32 c) {
            completed = c;
            ++completions;
        });
        const QString url = e.url.startsWith(QLatin1Char('/')) ? server.url(e.url) : e.url;
        const QVariant r = d.Download(url, cAsyncDownload::File, target, QString(), QString(), QString(), QString(),
                                      QString());
        // The signal must have come exactly once by the time Download returns, for refused URLs
        // that never reach the network too.
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completed, e.code) << std::hex << completed;
        EXPECT_EQ(r.toBool(), e.code == inet::ok);
        EXPECT_FALSE(d.Downloading());
        if (e.code == inet::ok) {
            // The gzip case is held to the same plain bytes as /files/, so the body has to be
            // stored decoded.
            EXPECT_EQ(fileBytes(target), servedBody(server.fileBytes));
            // The target must be the sole entry: a working file left next to it fails here.
            EXPECT_EQ(folderEntries(dir), QStringList{QStringLiteral("b.jpg")});
            EXPECT_TRUE(d.lastError().isEmpty());
        } else {
            EXPECT_TRUE(folderEntries(dir).isEmpty()) << folderEntries(dir).join(u' ').toStdString();
            EXPECT_FALSE(errorDescription(completed).isEmpty());
            // What failed and why, in that order.
            const QString text = d.lastError();
            EXPECT_TRUE(text.startsWith(QStringLiteral("下载 ") + url)) << text.toStdString();
            // The text opens with "下载 " and the URL, so a search from url.size() starts at the
            // URL's last three characters and skips words that merely occur earlier in it.
            qsizetype at = url.size();
            for (const QString& word : e.says) {
                // A missing pattern gives -1, which fails the check below. Otherwise the next
                // search starts where this match began, which enforces the order of the words.
                const qsizetype found = text.indexOf(QRegularExpression(word), at);
                EXPECT_GE(found, at) << word.toStdString() << " in " << text.toStdString();
                // Keeps the old position after a miss, so the remaining patterns are still looked
                // for from a valid index.
                at = std::max(at, found);
            }
        }
    }
}

// One downloader runs three failing transfers in a row, so each error text must replace the one
// before it.
TEST(Downloader, AFailureNamesItsFileOrWhoStoppedItAndNeverAPassword)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("why"));
    cAsyncDownload d;
    // A target whose folder is not there: the file system's own words follow.
    const QString inMissing = dir + QStringLiteral("no/such/b.jpg");
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/files/b.jpg")), cAsyncDownload::File, inMissing, {}, {}, {}, {}, {})
                     .toBool());
    EXPECT_TRUE(d.lastError().contains(QStringLiteral("无法创建文件 ") + inMissing + QStringLiteral("："))) << d.lastError().toStdString();
    // The 1 stands for the full-width colon after the path: the text has to go on beyond it with a
    // reason.
    EXPECT_GT(d.lastError().size(), d.lastError().indexOf(inMissing) + inMissing.size() + 1);
    // A cancel says so, and by whom.
    QObject::connect(&d, &cAsyncDownload::DataAvailable, [&](const QByteArray&) { d.AbortDownload(QStringLiteral("测试取消")); });
    // The first piece of /slow comes after 100 ms and seven more would follow, so the abort falls
    // in the middle of the body.
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/slow")), cAsyncDownload::File, dir + QStringLiteral("s.bin"), {},
                            {}, {}, {}, {})
                     .toBool());
    EXPECT_TRUE(d.lastError().endsWith(QStringLiteral("下载已取消：测试取消"))) << d.lastError().toStdString();
    // A password in the URL is never part of the text.
    QString withPassword = server.url(QStringLiteral("/missing"));
    withPassword.replace(QStringLiteral("http://"), QStringLiteral("http://u:secret@"));
    EXPECT_FALSE(d.Download(withPassword, cAsyncDownload::File, dir + QStringLiteral("m"), {}, {}, {}, {}, {}).toBool());
    EXPECT_TRUE(d.lastError().contains(QStringLiteral("对象没找到"))) << d.lastError().toStdString();
    EXPECT_FALSE(d.lastError().contains(QStringLiteral("secret"))) << d.lastError().toStdString();
    // Covers all three failures, and also that the absent "no/such" folder was not created for the
    // first.
    EXPECT_TRUE(folderEntries(dir).isEmpty());
}

// Nothing is kept beyond the room a transfer has: a declared length that cannot fit is refused before a byte of
// the body is kept, a body without one is stopped as it passes the room.
TEST(Downloader, ABodyThatCannotFitIsRefusedAndNothingIsKept)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("room"));
    const qint64 free = QStorageInfo(dir).bytesAvailable();
    // The first case adds to this figure, so a volume that reports nothing usable has to stop the
    // test here.
    ASSERT_GT(free, 0);
    struct Case {
        const char* what;
        int way;
        QString path;
        qint64 pushLimit;
        QString says;
        bool noByte;  // refused before any byte was handed on
    };
    // The added 1000000000000 bytes keep the declared length out of reach even if other programs
    // free space during the test. The /files/ body declares 50000 bytes against a bound of 10000.
    // The chunked one declares nothing: its first chunk of 8192 bytes fits, the second brings the
    // total to 16384. Where noByte is false, bytes may be handed on first, but no more than the
    // bound.
    const QList<Case> cases = {
        {"a file longer than the disk's free space", cAsyncDownload::File,
         QStringLiteral("/huge/%1").arg(free + qint64(1000000000000)), 0, QStringLiteral("磁盘空间不足"), true},
        {"a declared body beyond the memory bound", cAsyncDownload::PushStream, QStringLiteral("/files/a"), 10000,
         QStringLiteral("数据太大"), true},
        {"a chunked body that passes the memory bound", cAsyncDownload::PushStream, QStringLiteral("/chunked"), 10000,
         QStringLiteral("数据太大"), false},
        {"a gzip body that decodes past the memory bound", cAsyncDownload::PushStream, QStringLiteral("/gzip"), 10000,
         QStringLiteral("数据太大"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cAsyncDownload d;
        // Twice the time allowed below. /huge falls silent after 64 KB, so a downloader that
        // ignored the declared length would end only by this timeout and fail the clock check.
        d.setStallTimeoutMs(waitMs(10000));
        // Zero means the case sets no bound and the downloader's own stays. For the file case the
        // checks below then require that nothing at all was collected or handed on.
        if (c.pushLimit > 0)
            d.setPushLimit(c.pushLimit);
        qint64 handed = 0;
        QObject::connect(&d, &cAsyncDownload::DataAvailable, [&](const QByteArray& b) { handed += b.size(); });
        QElapsedTimer clock;
        clock.start();
        const QVariant r = d.Download(server.url(c.path), c.way, dir + QStringLiteral("big.bin"), {}, {}, {}, {}, {});
        EXPECT_LT(clock.elapsed(), waitMs(5000));  // at once, not when the server falls silent
        EXPECT_EQ(d.lastResult(), inet::downloadFailure) << std::hex << d.lastResult();
        EXPECT_FALSE(r.toBool());
        EXPECT_TRUE(d.lastError().contains(c.says)) << d.lastError().toStdString();
        // Both ways out are bounded: what the downloader collects and what it passes to listeners.
        EXPECT_LE(d.Data().size(), c.pushLimit);
        EXPECT_LE(handed, c.pushLimit);
        if (c.noByte) {
            EXPECT_EQ(handed, 0);
            EXPECT_TRUE(d.Data().isEmpty());
        }
        EXPECT_TRUE(folderEntries(dir).isEmpty()) << folderEntries(dir).join(u' ').toStdString();
    }
}

// The target is written before each round. /missing fails on its status, /drop after 3000 of 10000
// declared bytes, so the old content must survive a failure before the body and one within it.
TEST(Downloader, AFailedTransferLeavesAnExistingTargetAsItWas)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("keep"));
    const QString target = dir + QStringLiteral("b.jpg");
    for (const char* path : {"/missing", "/drop"}) {
        SCOPED_TRACE(path);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
        f.close();
        cAsyncDownload d;
        EXPECT_FALSE(d.Download(server.url(QString::fromLatin1(path)), cAsyncDownload::File, target, {}, {}, {}, {}, {})
                         .toBool());
        EXPECT_EQ(fileBytes(target), QByteArray("old bytes"));
        // Also catches a partial file left under another name next to the old one.
        EXPECT_EQ(folderEntries(dir), QStringList{QStringLiteral("b.jpg")});
    }
}

TEST(Downloader, ASlowBodyReportsThrottledProgressAndRefusesASecondCall)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("slow"));
    cAsyncDownload d;
    QList<float> percents;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // A marker that tells "never called" from "refused": a refused call returns an invalid
    // QVariant, which would look the same as an untouched one.
    QVariant second = QStringLiteral("not asked");
    QString lengthDuring;
    QObject::connect(&d, &cAsyncDownload::HTTPResponse, [&](qint32 status, const QString& headers) {
        EXPECT_EQ(status, 200);
        EXPECT_TRUE(headers.contains(QLatin1String("Content-Length")));
        // Read while the transfer runs, because the same query must give an empty string once
        // Download has returned.
        lengthDuring = d.QueryInfo(5);
    });
    QObject::connect(&d, &cAsyncDownload::Progress, [&](float percent, float speed, qint32, const QString&) {
        percents << percent;
        times << clock.elapsed();
        EXPECT_GT(speed, 0.f);
        // Download is called again from within its own signal. The refusal replaces the marker, so
        // later reports do not try again.
        if (second.toString() == QLatin1String("not asked"))
            second = d.Download(server.url(QStringLiteral("/files/x.jpg")), cAsyncDownload::File,
                                dir + QStringLiteral("x.jpg"), {}, {}, {}, {}, {});
    });
    EXPECT_TRUE(d.Download(server.url(QStringLiteral("/slow")), cAsyncDownload::File, dir + QStringLiteral("s.bin"),
                           {}, {}, {}, {}, {})
                    .toBool());
    EXPECT_EQ(fileBytes(dir + QStringLiteral("s.bin")), servedBody(server.slowBytes));
    EXPECT_EQ(lengthDuring, QString::number(server.slowBytes));
    EXPECT_TRUE(d.QueryInfo(5).isEmpty());
    // Needed before the loop, which compares neighbours and would prove nothing with fewer than
    // two reports.
    ASSERT_GE(percents.size(), 2);
    for (int i = 1; i < percents.size(); ++i) {
        // Strictly greater: a report that repeats the last percentage fails as well.
        EXPECT_GT(percents[i], percents[i - 1]);
        EXPECT_GE(times[i] - times[i - 1], 100);
    }
    EXPECT_LE(percents.last(), 100.f);
    // The call made during the transfer was refused and fetched nothing.
    EXPECT_FALSE(second.isValid());
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("x.jpg")));
    // The server counts each request head it answers, so a second fetch would show here even if it
    // had left no file.
    EXPECT_EQ(server.requests, 1);
}

// Calls AbortDownload without a reason from inside DataAvailable, then once more when no transfer
// is running.
TEST(Downloader, AnAbortEndsTheTransferWithoutAFile)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("abort"));
    cAsyncDownload d;
    qint32 code = 0;
    QObject::connect(&d, &cAsyncDownload::DownloadComplete, [&](qint32 c) { code = c; });
    QObject::connect(&d, &cAsyncDownload::DataAvailable, [&](const QByteArray&) { d.AbortDownload(); });
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/slow")), cAsyncDownload::File, dir + QStringLiteral("s.bin"),
                            {}, {}, {}, {}, {})
                     .toBool());
    // DownloadComplete is emitted for an abort too, with a code of its own rather than that of a
    // failed download.
    EXPECT_EQ(code, inet::aborted);
    EXPECT_TRUE(folderEntries(dir).isEmpty());
    d.AbortDownload();  // nothing runs: nothing happens
    EXPECT_FALSE(d.Downloading());
}

// The first call has no listener for Authenticate, so the 401 ends it. The second reuses the same
// downloader with a listener that fills in the one pair the server accepts.
TEST(Downloader, CredentialsComeFromTheOwnerWhenTheServerAsks)
{
    HttpServer server;
    const QString dir = freshDir(QStringLiteral("auth"));
    cAsyncDownload d;
    QString given = QStringLiteral("?");
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/auth")), cAsyncDownload::File, dir + QStringLiteral("a"), {},
                            {}, {}, {}, {})
                     .toBool());
    EXPECT_EQ(d.lastResult(), inet::authenticationRequired);
    // Both arguments are references: the listener reads the user name passed to Download and
    // overwrites it with the one to send.
    QObject::connect(&d, &cAsyncDownload::Authenticate, [&](QString& user, QString& password) {
        given = user;
        user = QStringLiteral("u");
        password = QStringLiteral("p");
    });
    EXPECT_TRUE(d.Download(server.url(QStringLiteral("/auth")), cAsyncDownload::File, dir + QStringLiteral("a"), {}, {},
                           {}, QStringLiteral("caller"), {})
                    .toBool());
    // Shows that the listener was asked, and that it was offered the caller's name first.
    EXPECT_EQ(given, QStringLiteral("caller"));
    EXPECT_EQ(fileBytes(dir + QStringLiteral("a")), servedBody(server.fileBytes));
}

TEST(Downloader, ThePushStreamWayCollectsTheBody)
{
    HttpServer server;
    cAsyncDownload d;
    QByteArray chunks;
    QObject::connect(&d, &cAsyncDownload::DataAvailable, [&](const QByteArray& c) { chunks += c; });
    // This way returns an invalid QVariant even on success, so the outcome is read from
    // lastResult() and the bytes from Data().
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/redirect/z")), cAsyncDownload::PushStream, {}, {}, {}, {}, {},
                            {})
                     .isValid());
    EXPECT_EQ(d.lastResult(), inet::ok);
    EXPECT_EQ(d.Data(), servedBody(server.fileBytes));
    // The chunks joined in order must equal the collected body, so none is lost, repeated or taken
    // from the redirect.
    EXPECT_EQ(chunks, d.Data());
    // The ways without a meaning here fetch nothing.
    const int asked = server.requests;
    EXPECT_FALSE(d.Download(server.url(QStringLiteral("/files/z")), cAsyncDownload::BoundObject, {}, {}, {}, {}, {},
                            {})
                     .isValid());
    EXPECT_EQ(server.requests, asked);
}

// requestHeaderText is called without a downloader object, so neither a server nor an event loop
// is involved.
TEST(Downloader, RequestHeadersGetAContentTypeForPostDataAndEndInCrLf)
{
    struct Case {
        QString given;
        bool post;
        QString sent;
    };
    // Empty input still gives one line end, and a line end already present is not doubled. With
    // post data the form type goes in front of the given headers, unless they name a content type
    // themselves, in whatever letter case.
    const QList<Case> cases = {
        {QString(), false, QStringLiteral("\r\n")},
        {QStringLiteral("X-A: 1"), false, QStringLiteral("X-A: 1\r\n")},
        {QStringLiteral("X-A: 1\r\n"), true,
         QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\nX-A: 1\r\n")},
        {QStringLiteral("content-type: text/plain"), true, QStringLiteral("content-type: text/plain\r\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cAsyncDownload::requestHeaderText(c.given, c.post), c.sent) << c.given.toStdString();
}

}  // namespace

// After a redirect Qt may apply the redirect's head again and join the next response's headers onto it: the
// downloader reads the last response's own headers.
TEST(Downloader, HeadersAfterARedirectAreTheLastResponsesOwn)
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The redirect's own head, as it may be applied late: each value can turn up in front of the
    // real one, joined by a comma and a space.
    const Headers stale = {{"Content-Length", "0"}, {"Location", "/files/z"}, {"Content-Type", "text/html"}};
    // `now` is the list as read after the redirect. With the stale length "0", the value "0,
    // 50000" becomes "50000" and "0, 10, 20" becomes "10, 20", so just the leading stale part
    // goes. Location equals its stale value with nothing joined on, so it is dropped. A plain
    // "50000" does not start with the stale value and stays whole.
    struct Case {
        Headers now, stale, expected;
    } cases[] = {
        // no late head: the list is the response's
        {{{"Content-Length", "50000"}}, {}, {{"Content-Length", "50000"}}},
        // joined onto the late head's values; a header only the redirect gave is dropped
        {{{"Content-Length", "0, 50000"}, {"Location", "/files/z"}, {"Content-Type", "text/html, text/plain"}},
         stale,
         {{"Content-Length", "50000"}, {"Content-Type", "text/plain"}}},
        // the list emptied for the response after all
        {{{"content-length", "50000"}}, stale, {{"content-length", "50000"}}},
        // two lengths of the response itself stay two
        {{{"Content-Length", "0, 10, 20"}}, stale, {{"Content-Length", "10, 20"}}},
    };
    // Lists are compared as a whole, so the order of the headers and the letter case of their
    // names must be kept too.
    for (const Case& c : cases)
        EXPECT_EQ(coffrel::archives::headersOfLastResponse(c.now, c.stale), c.expected);
}
