#pragma once
// The zip reader: lists and extracts the entries of a zip archive over libarchive (archives/ArchiveAccess.h),
// keeping the entry table, carrying the extraction options as properties and telling its owner through its
// events. Names are UTF-8 where their bytes are that, else GB18030 (archives/ArchiveAccess.h); sizes are whole
// 64-bit numbers.
//
// Any number of rows may be selected for `unzip`; when every row or none is selected (no name asked for),
// every entry is extracted. Listing appends to the table, so one reader serves one archive. Passwords: a stored password is tried first; when it is missing or
// refused, the PasswordRequest event asks, again after each refused answer, until an answer is accepted or
// the owner cancels (or answers blanks), which stops the extraction.
//
// The archive's central directory (archives/ArchiveHeaders.h) gives what libarchive does not: each entry's
// CRC, packed size, compression factor (the space saved in tenths of a percent) and Info-ZIP's name of its
// method ("Stored", "Defl:N"), and the archive's comment. Every entry extracted or tested has its data checked
// against the stored CRC. SpaceToUnderscore and ConvertCRToCRLF are stored only.
#include <QDateTime>
#include <QString>
#include <functional>

#include "archives/ArchiveEntryTable.h"

namespace coffrel::archives {

class cUnzip : public ArchiveEntryTable {
public:
    cUnzip();
    ~cUnzip() override;

    // ---- Events (any may be left empty) ----
    std::function<void(const QString& msg, bool& cancel)> onCancel;
    // eResponse arrives as 100; 103 overwrites, 100 keeps the file.
    std::function<void(const QString& file, qint32& eResponse)> onOverWritePrompt;
    std::function<void(QString& password, bool& cancel)> onPasswordRequest;
    std::function<void(qint32 count, const QString& msg)> onProgress;
    std::function<void(qint64 ownerHwnd, const QString& msg, qint32 pid)> onShowmsgA;  // never raised

    void ownerHwnd(qint64 h) { m_owner = h; }
    void dialogMode(qint16 mode) { m_dialogMode = mode; }
    bool ExtractOnlyNewer() const { return m_opt[1] != 0; }
    void ExtractOnlyNewer(bool v) { m_opt[1] = v ? 1 : 0; }
    bool SpaceToUnderscore() const { return m_opt[2] != 0; }
    void SpaceToUnderscore(bool v) { m_opt[2] = v ? 1 : 0; }
    bool PromptToOverwrite() const { return m_opt[3] != 0; }
    void PromptToOverwrite(bool v) { m_opt[3] = v ? 1 : 0; }
    qint32 MessageLevel() const { return m_opt[4]; }
    void MessageLevel(qint32 level) { m_opt[4] = level; }
    bool TestZip() const { return m_opt[6] != 0; }
    void TestZip(bool v) { m_opt[6] = v ? 1 : 0; }
    bool UseFolderNames() const { return m_opt[10] != 0; }
    void UseFolderNames(bool v) { m_opt[10] = v ? 1 : 0; }
    bool OverwriteExisting() const { return m_opt[11] != 0; }
    void OverwriteExisting(bool v) { m_opt[11] = v ? 1 : 0; }
    bool ConvertCRToCRLF() const { return m_opt[12] != 0; }
    void ConvertCRToCRLF(bool v) { m_opt[12] = v ? 1 : 0; }
    bool CaseSensitiveFileNames() const { return m_opt[14] != 0; }
    void CaseSensitiveFileNames(bool v) { m_opt[14] = v ? 1 : 0; }

    void DirectoryListAddFile(const QString& name, const QString& folder, const QDateTime& date, qint64 size,
                              qint32 packedSize, qint32 crc, bool encrypted, qint32 factor, const QString& method,
                              bool isFolder = false);
    void OverwriteRequest(const QString& file, qint32& eResponse);
    void ProgressReport(const QString& msg);
    void Service(const QString& msg, bool& cancel);
    void PasswordRequest(QString& password, bool& cancel);

    // Lists the archive, appending to the table; always 0 (callers read FileCount).
    qint32 Directory();
    // Extracts the selected rows (all rows when every one is selected or the table is empty).
    bool unzip();
    bool unzipAll();
    // Extracts the entry of that path ("\" read as "/"); with CaseSensitiveFileNames off, an entry differing
    // in letter case only is taken when none matches exactly.
    bool unzipOne(const QString& FName);
    void UnzipPassword(const QString& pass) { m_password = pass; }
    QString UnzipFolder() const { return m_unzipFolder; }
    void UnzipFolder(const QString& folder) { m_unzipFolder = folder; }
    QString ZipFile() const { return m_zipFile; }
    void ZipFile(const QString& file) { m_zipFile = file; }
    // libarchive's version; dDate is left invalid (no date is given).
    void GetVersion(qint32& major, qint32& minor, qint32& revision, QDateTime& date, QString& extra) const;
    // The reason of the last failed call, empty after a success.
    QString lastError() const { return m_lastError; }
    // The archive's comment, read by Directory (empty when it has none).
    QString Comment() const { return m_comment; }

private:
    enum class Pick { All, Selected, One };
    bool run(Pick pick, const QString& one);

    QString m_zipFile, m_unzipFolder, m_password, m_lastError, m_comment;
    qint64 m_owner = 0;
    qint16 m_dialogMode = 0;
    qint32 m_opt[18] = {};
};

}  // namespace coffrel::archives
