#pragma once
// The URL downloader over Qt Network: one transfer at a time, http and https only, reported to its owner as
// events (start, progress with speed and percentage, data chunks, the HTTP response, a request for a user name
// and password, the end with its result code). Result codes are the URL Moniker's HRESULTs, so the owner's
// error texts (FormDownload::ErrorDescription) name every failure.
//
// The file way writes into a hidden partial file beside the target and renames it onto the target only when
// the whole body arrived with a success status: a failed, dropped or aborted transfer never leaves a file
// under the target's name.
//
// A body sent compressed (Content-Encoding gzip or deflate, which every request offers) is decoded by the
// downloader itself: a damaged stream or one that stops before its end is a failure, with its reason; the
// declared length counts the bytes as sent, the room the bytes decoded; another coding is refused.
//
// Nothing is written beyond the room the transfer has: the file way's room is the free space of the target's
// file system when the transfer starts, the push-stream way's its memory bound (pushLimit()). A response that
// declares a longer body is refused before a byte of it is kept; one that sends more than it declared, or more
// than the room, is stopped as it does so.
//
// A failed transfer leaves its reason in lastError(): what failed, with the network layer's or the file
// system's own words after the program's.
//
// start() returns at once and the owner hears the end through DownloadComplete; Download() is the same
// transfer waited for in a local event loop (the owner's timers and menus run meanwhile) and answers the
// way's result. Speed is taken from the bytes received since the transfer's first progress step.
//
// The transfers are made by a module loaded the first time a downloader is made (WebTransfer.h): the program
// starts without Qt Network.
//
// The reply keeps at most 256 KB of unread body: Qt's network thread then hands the body over in steady
// pieces instead of piling it up in memory. 100 MB from 127.0.0.1 on the loaded 8-core machine: 240 to
// 430 ms with the bound against 1,600 to 4,700 ms without it (curl -o: 290 to 450 ms;
// bench/url_download.cpp).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "archives/WebTransfer.h"
#include "common/Fail.h"

class QSaveFile;

namespace coffrel::archives {

struct BodyDecoder;

// The result codes a transfer ends with (URL Moniker's).
namespace inet {
inline constexpr qint32 ok = 0;
inline constexpr qint32 invalidUrl = qint32(0x800C0002u);
inline constexpr qint32 cannotConnect = qint32(0x800C0004u);
inline constexpr qint32 resourceNotFound = qint32(0x800C0005u);  // the server was not found
inline constexpr qint32 objectNotFound = qint32(0x800C0006u);    // HTTP 404, 410
inline constexpr qint32 dataNotAvailable = qint32(0x800C0007u);
inline constexpr qint32 downloadFailure = qint32(0x800C0008u);
inline constexpr qint32 authenticationRequired = qint32(0x800C0009u);
inline constexpr qint32 connectionTimeout = qint32(0x800C000Bu);
inline constexpr qint32 invalidRequest = qint32(0x800C000Cu);
inline constexpr qint32 unknownProtocol = qint32(0x800C000Du);
inline constexpr qint32 securityProblem = qint32(0x800C000Eu);
inline constexpr qint32 redirectFailed = qint32(0x800C0014u);
inline constexpr qint32 aborted = qint32(0x80004004u);  // E_ABORT
inline constexpr qint32 stillRunning = qint32(0x80040000u);
}  // namespace inet

// Bind status codes the progress events carry.
namespace bindstatus {
inline constexpr qint32 findingResource = 1, connecting = 2, redirecting = 3, beginDownloadData = 4,
                        downloadingData = 5, endDownloadData = 6, sendingRequest = 11;
}

class cAsyncDownload : public QObject, public FailReporter, private WebTransferEvents {
    Q_OBJECT
public:
    enum Way { PushStream = 0, File = 1, BlockingStream = 2, CacheFile = 3, BoundObject = 4 };

    explicit cAsyncDownload(QObject* parent = nullptr);
    ~cAsyncDownload() override;

    // A transfer is running.
    bool Downloading() const { return m_reply != nullptr || m_starting; }
    // Stops the running transfer; `why` (who or what stopped it) goes into its reason.
    void AbortDownload(const QString& why = QString());
    // The bytes collected by the push-stream way.
    QByteArray Data() const { return m_data; }

    // Starts a transfer and waits for its end while events run. File way: true exactly when the body was
    // written under Filename. Push-stream way: an empty value (the bytes are in Data()). Every other way, a
    // call while a transfer runs, and a refused URL: an empty value.
    QVariant Download(const QString& Url, int DownloadType, const QString& Filename, const QString& Method,
                      const QString& OptionalHeader, const QString& PostData, const QString& UserName,
                      const QString& Password);
    // The same transfer, not waited for: false when it could not start (a transfer runs, or the way is not
    // one of the two offered); a refused URL starts and ends at once with its code.
    bool start(const QString& Url, int DownloadType, const QString& Filename, const QString& Method = QString(),
               const QString& OptionalHeader = QString(), const QString& PostData = QString(),
               const QString& UserName = QString(), const QString& Password = QString());

    // One response header of the running transfer by its HTTP query code (1 content type, 5 content length,
    // 19 status code, 22 every header); empty outside a transfer or when the header is not there.
    QString QueryInfo(qint32 Info) const;

    // The result code of the last transfer that ended.
    qint32 lastResult() const { return m_lastResult; }
    // The header text a request goes out with (content type added for post data, ends in CR LF).
    static QString requestHeaderText(const QString& optionalHeader, bool hasPostData);
    // Milliseconds without a byte before a transfer ends as timed out.
    void setStallTimeoutMs(int ms) { m_stallMs = ms; }
    // The most bytes the push-stream way keeps in memory (64 MB unless set).
    static constexpr qint64 defaultPushLimit = qint64(64) << 20;
    void setPushLimit(qint64 bytes) { m_pushLimit = bytes; }
    qint64 pushLimit() const { return m_pushLimit; }

signals:
    void StartingDownload();
    void DownloadComplete(qint32 ErrNum);
    void Progress(float Percent, float ispeed, qint32 Status, const QString& StatusString);
    void DataAvailable(const QByteArray& Data);
    void Authenticate(QString& User, QString& Password);
    void HTTPResponse(qint32 Response, const QString& Headers);
    // After DownloadComplete, with the way's result (start() callers read it here).
    void finished(const QVariant& result);

private:
    // The transfer's events.
    void transferReadyRead() override;
    void transferProgress(qint64 received, qint64 total) override;
    void transferMetaData() override;
    void transferFinished() override;
    bool transferRedirect(const QUrl& next) override;
    bool transferAuthenticate(QString& user, QString& password) override;
    void finish(qint32 code);
    qint32 codeOfReply() const;
    QString reasonOfReply(qint32 code) const;
    bool writeChunk(const QByteArray& chunk);
    // Keeps one piece of the body (decoded): within the room, written, handed on; false when the transfer
    // stops.
    bool keep(const QByteArray& piece);
    // The length the response declares for its body; -1 when it declares none that counts its bytes (or two
    // that differ).
    qint64 declaredLength() const;
    // The values of the response's Content-Length headers, as sent.
    QList<QByteArray> contentLengths() const;
    // Empty when `more` bytes of the body (decoded) still fit in the room; else why not.
    QString noRoomFor(qint64 more);
    void stop(const QString& why);
    void reportFailure(const QString&) override {}  // the owner reads lastError() at DownloadComplete

    std::unique_ptr<WebClient> m_client;  // null when the module is not there: every transfer then fails
    std::unique_ptr<WebTransfer> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    QString m_target;
    int m_way = File;
    bool m_starting = false;
    bool m_aborted = false;
    bool m_writeFailed = false;
    bool m_responded = false;
    bool m_redirectRefused = false;
    bool m_stopped = false;  // ended by the downloader itself, for m_why
    int m_authTries = 0, m_redirects = 0;
    QString m_user, m_password;
    QByteArray m_data;
    qint64 m_startMs = -1, m_lastEventMs = -1;
    qint64 m_received = 0;                   // bytes of the body kept (decoded)
    qint64 m_rawReceived = 0;                // bytes of the body as sent
    std::unique_ptr<BodyDecoder> m_decoder;  // a gzip or deflate body's decoder
    qint32 m_lastResult = 0;
    QVariant m_result;
    int m_stallMs = 30000;
    qint64 m_pushLimit = defaultPushLimit;
    qint64 m_room = -1;  // the most bytes the transfer may keep; -1 for no bound known
    QString m_why;       // why the transfer is failing, set where it fails
    QString m_shownUrl;  // the URL as failures name it, without user name or password
};

}  // namespace coffrel::archives
