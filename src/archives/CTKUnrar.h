#pragma once
// The rar reader: lists, tests and extracts the entries of a rar archive (RAR 4 and RAR 5, split into volumes
// or not) over libarchive (archives/ArchiveAccess.h), keeping the entry table for its callers and telling its
// owner through its events. Every call opens the archive, walks it and closes it again.
//
// Volumes are found on disk before the archive is opened ("x.part1.rar", "x.part2.rar", … or "x.rar",
// "x.r00", …): each further one is announced through NextVolumne; when the walk runs out of data and the next
// volume's name is missing, MissingFile asks for it (an empty answer stops).
//
// The archive's own headers (archives/ArchiveHeaders.h) give what libarchive does not: the stored CRC, the
// ratio and packed size, the packing method ("48" … "53"), the unpack version and the attributes, and the
// archive's comment (CommentFound) when it is stored unpacked (a packed one reads as "未知备注格式。").
// Testing and extracting check every entry's data against its stored CRC ("CRC错误"). libarchive does not
// decrypt rar entries: an encrypted entry is refused when it is tested or extracted, with a message, and no
// password is sent anywhere. MissingPassword is kept for owners that ask for one: an empty answer (a cancelled prompt) is
// stored as it is and the caller stops; no word of the program's own ever stands in for it.
#include <QDateTime>
#include <QString>
#include <functional>

#include "archives/ArchiveEntryTable.h"

namespace coffrel::archives {

struct ArchiveAsk;
struct ArchiveItem;
struct WalkResult;

class CTKUnrar : public ArchiveEntryTable {
public:
    CTKUnrar();
    ~CTKUnrar() override;

    // ---- Events (any may be left empty) ----
    std::function<void(qint32 no, const QString& msg, const QString& file)> onProcessError;
    std::function<void(const QString& file, const QString& comment)> onCommentFound;
    std::function<void(const QString& file, double size, const QDateTime& time, qint16 major, qint16 minor,
                       qint32 method, qint32 attr)>
        onProcessingFile;
    std::function<void(const QString& file, bool& cont)> onNextVolumne;
    std::function<void(const QString& file, QString& newFile)> onMissingFile;
    std::function<void(QString& newPassword)> onMissingPassword;
    std::function<void(double size, double done)> onProgress;
    std::function<void(qint64 ownerHwnd, const QString& msg, qint32 pid)> onShowmsgA;

    void ownerHwnd(qint64 h) { m_owner = h; }
    void Password(const QString& pass) { m_password = pass; }
    bool UseFolderNames() const { return m_useFolderNames; }
    void UseFolderNames(bool v) { m_useFolderNames = v; }
    bool OverwriteExisting() const { return m_overwrite; }
    void OverwriteExisting(bool v) { m_overwrite = v; }
    QString UnzipFolder() const { return m_unzipFolder; }
    void UnzipFolder(const QString& folder);
    QString ZipFile() const { return m_zipFile; }
    void ZipFile(const QString& file);

    // Lists ZipFile (the stored password is not used); callers read FileCount. Always 0.
    qint32 Directory();
    // A non-empty pass replaces the stored password; a non-empty name extracts that entry (its archive
    // folders kept), an empty one every entry, into UnzipFolder. True when the extraction succeeded.
    bool unzip(const QString& FName, const QString& pass);
    static double LongToUnsigned(qint32 value) { return value < 0 ? double(value) + 4294967296.0 : double(value); }
    bool ListRarFiles(const QString& rarFile, const QString& password);
    bool TestRarFiles(const QString& rarFile, const QString& password);
    bool extractRarFiles(const QString& rarFile, const QString& destPath, const QString& password);
    void ProcessingLength(qint64 bufferSize);
    bool NextVolume(const QString& file);
    QString FindMissingFile(const QString& file);
    QString MissingPassword();
    qint16 intProgressSteps() const { return m_steps; }
    void intProgressSteps(qint16 v) { m_steps = v; }
    QString strLastErrorMsg() const { return m_lastError; }
    bool passwordAsked() const { return m_passwordAsked; }
    // The most one test or extraction unpacks, for callers that share one budget over several calls; 0 (at
    // creation): the setting "解压大小上限".
    void limitBytes(qint64 bytes) { m_limitBytes = bytes; }

private:
    bool processArchive(const QString& file, int mode, const QString& dest, const QString& password);
    bool extractOneFile(const QString& file, const QString& wanted, const QString& dest, const QString& password);
    // A regular file that begins as a rar archive does; else false, the reason said through error().
    bool checkRarFile(const QString& file);
    void error(const QString& text);
    // A walk's failure: its text stored and sent, the entry it concerns logged.
    void walkFailed(const WalkResult& res, const QString& file);
    void startFile(const ArchiveItem& it);
    // What opening the archive tells before its entries: a damaged archive header (false, with the message),
    // and the archive's comment (CommentFound) or why it cannot be read.
    bool openArchive(const QStringList& volumes);
    // The walk's questions that raise this reader's file and progress events.
    ArchiveAsk eventsAsk();

    QString m_zipFile, m_unzipFolder, m_password, m_lastError, m_previous;
    bool m_useFolderNames = false, m_overwrite = false, m_passwordAsked = false;
    qint64 m_owner = 0;
    qint64 m_limitBytes = 0;
    double m_size = 0, m_done = 0;
    qint16 m_lastStep = 0, m_steps = 4;
};

}  // namespace coffrel::archives
