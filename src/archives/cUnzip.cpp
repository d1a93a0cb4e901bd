/*
 * Lists a zip archive into a table of rows and extracts all of it, the selected rows or one named
 * entry. Directory() fills the table from an archive walk. The three unzip calls end in run(),
 * which sets up the walk, the target and the callbacks, then hands them to extractArchive(). Those
 * callbacks lead back through Service, ProgressReport, PasswordRequest and OverwriteRequest to the
 * owner's handlers. The archive path, and for extraction the folder and options, must be set
 * beforehand; reasons for failure are left in m_lastError.
 */
#include "archives/cUnzip.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "archives/ArchiveAccess.h"
#include "archives/ArchiveHeaders.h"
#include "ui/ArchiveExtract.h"

namespace coffrel::archives {

cUnzip::cUnzip() = default;

cUnzip::~cUnzip()
{
    m_rows.clear();
}

// Appends one row, already selected, so unzip() straight after a listing takes the whole archive.
// An entry with an empty name adds no row.
void cUnzip::DirectoryListAddFile(const QString& name, const QString& folder, const QDateTime& date, qint64 size,
                                  qint32 packedSize, qint32 crc, bool encrypted, qint32 factor,
                                  const QString& method, bool isFolder)
{
    if (name.isEmpty())
        return;
    ArchiveEntry e;
    e.name = name;
    e.folder = folder;
    e.date = date;
    e.size = size;
    e.packedSize = packedSize;
    e.crc = crc;
    e.encrypted = encrypted;
    e.ratio = factor;
    e.method = method;
    e.isFolder = isFolder;
    e.selected = true;
    m_rows.append(e);
}

// With no handler set, eResponse keeps the caller's value; run() passes 100, so the file on disk
// stays.
void cUnzip::OverwriteRequest(const QString& file, qint32& eResponse)
{
    if (OverwriteExisting()) {
        eResponse = 103;
        return;
    }
    if (onOverWritePrompt)
        onOverWritePrompt(file, eResponse);
}

void cUnzip::ProgressReport(const QString& msg)
{
    if (onProgress)
        onProgress(1, msg);
}

void cUnzip::Service(const QString& msg, bool& cancel)
{
    if (onCancel)
        onCancel(msg, cancel);
}

// Without a handler the request counts as cancelled. An answer that is not cancelled stays in
// m_password, and the next run() offers it before asking.
void cUnzip::PasswordRequest(QString& password, bool& cancel)
{
    if (onPasswordRequest)
        onPasswordRequest(password, cancel);
    else
        cancel = true;
    if (!cancel)
        m_password = password;
}

qint32 cUnzip::Directory()
{
    ArchiveWalk walk;
    walk.volumes << m_zipFile;
    walk.format = ArchiveFormat::Zip;
    QList<ArchiveItem> items;
    const WalkResult res = listArchive(walk, items);
    // The return value is 0 even when listing fails, so this reason is how a caller can tell.
    m_lastError = res.why;
    const ArchiveFacts facts = readZipDirectory(m_zipFile, true);
    m_comment = facts.commentState == 1 ? archiveNameText(facts.comment) : QString();
    // Rows of one folder share its text.
    QSet<QString> folders;
    for (const ArchiveItem& it : items) {
        QString folder, name;
        splitFolderAndName(it.path, folder, name);
        // insert() returns the element already in the set when the text is known, so rows of one
        // folder share a single string buffer through Qt's implicit sharing.
        folder = *folders.insert(folder);
        // A skipped entry leaves the count unchanged; without this check its time, index and
        // record would overwrite those of the row before it.
        const qint32 before = FileCount();
        DirectoryListAddFile(name, folder, QDateTime(), it.size, qint32(quint64(it.packedSize)), qint32(it.crc),
                             it.encrypted, it.headerKnown ? zipCompressionFactor(it.size, it.packedSize) : 0,
                             it.method, it.folder);
        if (FileCount() > before) {
            m_rows.last().mtime = it.mtime;
            m_rows.last().walkIndex = it.index;
            m_rows.last().record = it.record;
        }
    }
    return 0;
}

bool cUnzip::unzip()
{
    if (m_zipFile.isEmpty())
        return false;
    return run(Pick::Selected, QString());
}

bool cUnzip::unzipAll()
{
    return run(Pick::All, QString());
}

bool cUnzip::unzipOne(const QString& FName)
{
    if (FName.isEmpty())
        return false;
    return run(Pick::One, FName);
}

bool cUnzip::run(Pick pick, const QString& oneIn)
{
    m_lastError.clear();
    m_note.clear();
    QSet<QString> chosen;
    if (pick == Pick::Selected) {
        // Counts rows, not distinct paths: two selected rows with the same path make one element
        // in chosen but still count as 2 of 2, which means every entry.
        qint32 selected = 0;
        for (qint32 i = 1; i <= FileCount(); ++i)
            if (FileSelected(i)) {
                chosen.insert(getPath(i));
                ++selected;
            }
        // No name asked for (every row selected, none, or nothing listed) asks for every entry.
        if (selected == FileCount() || selected == 0)
            pick = Pick::All;
    }
    // Brings the name to the form of the paths in the archive: "\docs\a.txt" becomes "docs/a.txt".
    QString one = oneIn;
    one.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (one.startsWith(QLatin1Char('/')))
        one.remove(0, 1);

    ArchiveWalk walk;
    walk.volumes << m_zipFile;
    walk.format = ArchiveFormat::Zip;
    if (!m_password.isEmpty())
        walk.passwords << m_password;

    ArchiveAsk ask;
    // Shared by two callbacks: entryStarted stores the entry's time and overwrite compares with
    // it, so entryStarted has to run first for each entry.
    qint64 entryTime = 0;
    ask.entryStarted = [&](int, const ArchiveItem& it) {
        entryTime = it.mtime;
        bool cancel = false;
        Service(it.path, cancel);
        if (!cancel)
            ProgressReport(QStringLiteral("正在解压 ") + it.path);
        return !cancel;
    };
    ask.password = [&](bool) -> std::optional<QString> {
        QString answer;
        bool cancel = false;
        PasswordRequest(answer, cancel);
        if (cancel || answer.trimmed().isEmpty())
            return std::nullopt;
        return answer.trimmed();
    };
    ask.overwrite = [&](const QString& file) {
        // Equal times keep the file: with both at 1000 seconds the entry is not written. This test
        // comes first, so it holds even when OverwriteExisting is on.
        if (ExtractOnlyNewer() && QFileInfo(file).lastModified().toSecsSinceEpoch() >= entryTime)
            return false;
        if (OverwriteExisting())
            return true;
        if (!PromptToOverwrite())
            return false;
        qint32 response = 100;
        OverwriteRequest(file, response);
        return response == 103;
    };

    ExtractTarget t;
    t.folder = m_unzipFolder;
    t.keepFolders = UseFolderNames();
    // Stays off while ExtractOnlyNewer is on, because the date comparison is made in
    // ask.overwrite.
    t.overwrite = OverwriteExisting() && !ExtractOnlyNewer();
    t.testOnly = TestZip();
    WalkResult res;
    if (pick == Pick::One) {
        // The entry of exactly that path; only when none matches and names are not case-sensitive, one that
        // differs in letter case alone. An entry the listing holds is read through its own record (or, without
        // one, by a walk that ends at it); only when it is not there any more does the whole archive walk.
        bool found = false;
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            if (cs == Qt::CaseInsensitive && CaseSensitiveFileNames())
                break;
            const ArchiveEntry* listed = entry(findFileRow(one, cs));
            // Captures by reference, so changes to found and listed take effect in later walks.
            // Once found is set, further entries with the same path are passed over.
            t.wanted = [&](int index, const ArchiveItem& it) {
                // A folder of that name is not the file: "d/" and "d" may both be in an archive.
                if (found || it.folder || it.path.compare(one, cs) != 0 || (listed && index != listed->walkIndex))
                    return false;
                found = true;
                return true;
            };
            if (listed && listed->walkIndex >= 0) {
                t.lastIndex = listed->walkIndex;
                t.record = listed->record;
                res = extractArchive(walk, t, ask);
                if (found || !res.ok)
                    break;
            }
            // Clearing listed lifts the index condition from the lambda, and the two -1 values
            // remove the limits set for the listed entry. The second walk then matches by path
            // alone.
            listed = nullptr;
            t.lastIndex = -1;
            t.record = -1;
            res = extractArchive(walk, t, ask);
            if (found || !res.ok)
                break;
        }
        // A walk that succeeds without meeting the entry is still a failure. A walk that failed
        // goes on below instead, so its own reason is reported.
        if (!found && res.ok) {
            m_lastError = QStringLiteral("压缩文件中没有 ") + one;
            return false;
        }
    } else {
        // Selection works by path, so entries sharing a selected path are all wanted. For
        // Pick::All the filter stays unset.
        if (pick == Pick::Selected)
            t.wanted = [&](int, const ArchiveItem& it) { return chosen.contains(it.path); };
        res = extractArchive(walk, t, ask);
    }
    m_lastError = res.why;
    m_note = standInNamesText(res.standIns);
    return res.ok;
}

// Takes the first three dotted numbers in the library's text, so "3.7.2" gives 3, 7 and 2; without
// a match all three are 0.
void cUnzip::GetVersion(qint32& major, qint32& minor, qint32& revision, QDateTime& date, QString& extra) const
{
    extra = archiveLibraryVersion();
    static const QRegularExpression re(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = re.match(extra);
    major = m.hasMatch() ? m.captured(1).toInt() : 0;
    minor = m.hasMatch() ? m.captured(2).toInt() : 0;
    revision = m.hasMatch() ? m.captured(3).toInt() : 0;
    date = QDateTime();
}

}  // namespace coffrel::archives
