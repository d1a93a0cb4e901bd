#include "archives/CTKUnrar.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>

#include "archives/ArchiveAccess.h"
#include "archives/ArchiveHeaders.h"
#include "common/Clock.h"
#include "common/Fail.h"
#include "ui/ArchiveExtract.h"

namespace coffrel::archives {

namespace {
// The first bytes of a rar archive say whether it is one volume of several (RAR 4's archive header flag);
// a RAR 5 set is known by its "part" names.
bool splitArchive(const QString& first)
{
    QFile f(first);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    if (head.startsWith(QByteArray("Rar!\x1a\x07\x00", 7)) && head.size() >= 12 && quint8(head[9]) == 0x73)
        return (quint8(head[10]) & 0x01) != 0;
    return first.contains(QLatin1String(".part"), Qt::CaseInsensitive);
}

bool looksLikeRar(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(6) == QByteArray("Rar!\x1a\x07", 6);
}

// A rar archive cut short (its headers say so): the walk's failure without a reason of its own, or its end
// where the archive's end is not, is told as a damaged volume.
void settleTruncation(WalkResult& res, const QString& file)
{
    if (!res.truncated || (!res.ok && !res.why.isEmpty() && !res.why.contains(QStringLiteral("未知错误。"))))
        return;
    res.ok = false;
    res.why = QStringLiteral("卷已经损坏。 ") + file + QStringLiteral(" 不完整(文件被截断)。");
}

// A walk of the volumes, with the password when there is one.
ArchiveWalk rarWalk(const QStringList& volumes, const QString& password)
{
    ArchiveWalk walk;
    walk.volumes = volumes;
    walk.format = ArchiveFormat::Rar;
    if (!password.isEmpty())
        walk.passwords << password;
    return walk;
}

QString slashed(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return p;
}
}  // namespace

CTKUnrar::CTKUnrar() = default;

CTKUnrar::~CTKUnrar()
{
    m_rows.clear();
}

void CTKUnrar::UnzipFolder(const QString& folder)
{
    m_unzipFolder = folder;
    if (!m_unzipFolder.isEmpty() && (m_unzipFolder.endsWith(QLatin1Char('\\')) || m_unzipFolder.endsWith(QLatin1Char('/'))))
        m_unzipFolder.chop(1);
}

void CTKUnrar::ZipFile(const QString& file)
{
    m_zipFile = file;
    m_rows.clear();
    rowsReplaced();
}

qint32 CTKUnrar::Directory()
{
    ListRarFiles(m_zipFile, QString());
    return 0;
}

bool CTKUnrar::unzip(const QString& FName, const QString& pass)
{
    if (!pass.isEmpty())
        m_password = pass;
    if (!FName.isEmpty())
        return extractOneFile(m_zipFile, FName, m_unzipFolder, m_password);
    return extractRarFiles(m_zipFile, m_unzipFolder, m_password);
}

bool CTKUnrar::ListRarFiles(const QString& rarFile, const QString& password)
{
    return processArchive(rarFile, 2, QString(), password);
}

bool CTKUnrar::TestRarFiles(const QString& rarFile, const QString& password)
{
    return processArchive(rarFile, 1, QString(), password);
}

bool CTKUnrar::extractRarFiles(const QString& rarFile, const QString& destPath, const QString& password)
{
    return processArchive(rarFile, 0, destPath, password);
}

void CTKUnrar::ProcessingLength(qint64 bufferSize)
{
    m_done += double(bufferSize);
    qint16 percent = 0;
    if (m_size != 0)
        percent = qint16(qRound(m_done / m_size * 100.0));
    if (percent > m_lastStep + m_steps) {
        if (onProgress)
            onProgress(m_size, m_done);
        m_lastStep = qint16(m_lastStep + m_steps);
    }
}

bool CTKUnrar::NextVolume(const QString& file)
{
    // The volume was found on disk: without an owner to ask, it is taken.
    bool cont = !onNextVolumne;
    if (onNextVolumne)
        onNextVolumne(file, cont);
    return cont;
}

QString CTKUnrar::FindMissingFile(const QString& file)
{
    QString answer;
    if (onMissingFile)
        onMissingFile(file, answer);
    return answer;
}

QString CTKUnrar::MissingPassword()
{
    m_passwordAsked = true;
    QString answer;
    if (onMissingPassword)
        onMissingPassword(answer);
    m_password = answer;
    return answer;
}

bool CTKUnrar::checkRarFile(const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        error(QStringLiteral("不能打开文件。"));
        return false;
    }
    if (!looksLikeRar(file)) {
        error(file + QStringLiteral(" 不是一个 RAR 文件。"));
        return false;
    }
    return true;
}

void CTKUnrar::error(const QString& textIn)
{
    QString text = textIn;
    // A data error after a password prompt may be the password's.
    if (m_passwordAsked && !text.contains(QLatin1String("CRC错误 - 或密码错误?")))
        text.replace(QStringLiteral("CRC错误"), QStringLiteral("CRC错误 - 或密码错误?"));
    m_lastError = text;
    if (onShowmsgA)
        onShowmsgA(m_owner, text, 2);
}

void CTKUnrar::walkFailed(const WalkResult& res, const QString& file)
{
    error(res.why.isEmpty() ? QStringLiteral("未知错误。") : res.why);
    // The stored text is the table's; the entry it is about goes to the log beside it.
    if (!res.failedEntry.isEmpty())
        logFailure(QStringLiteral("解压 ") + file, res.failedEntry + QStringLiteral(": ") + m_lastError);
}

void CTKUnrar::startFile(const ArchiveItem& it)
{
    if (it.path == m_previous)
        return;
    m_size = double(quint64(it.size));
    m_done = 0;
    m_lastStep = 0;
    if (onProcessingFile)
        onProcessingFile(it.path, m_size, appClock().now(), qint16(it.unpackVersion / 10),
                         qint16(it.unpackVersion % 10), it.headerKnown ? it.methodNumber : 0, qint32(it.attributes));
    m_previous = it.path;
}

bool CTKUnrar::openArchive(const QStringList& volumes)
{
    const ArchiveFacts facts = readRarHeaders(volumes, true);
    const QString& file = volumes.first();
    if (facts.openState == 12) {
        error(file + QStringLiteral(": 数据损坏。"));
        return false;
    }
    if (facts.openState != 0) {
        error(file + QStringLiteral(" 不是一个 RAR 文件。"));
        return false;
    }
    switch (facts.commentState) {
    case 0:
        break;
    case 1:
        if (onCommentFound)
            onCommentFound(file, archiveNameText(facts.comment, facts.commentUtf8));
        break;
    case 12:
        error(QStringLiteral("备注损坏。"));
        break;
    case 14:
        error(QStringLiteral("未知备注格式。"));
        break;
    case 20:
        error(QStringLiteral("缓存太小，备注不能读完。"));
        break;
    default:
        error(QStringLiteral("未知错误。"));
        break;
    }
    return true;
}

ArchiveAsk CTKUnrar::eventsAsk()
{
    ArchiveAsk ask;
    ask.entryStarted = [this](int, const ArchiveItem& it) {
        startFile(it);
        return true;
    };
    ask.progress = [this](qint64 done, qint64) {
        ProcessingLength(done - qint64(m_done));
        return true;
    };
    return ask;
}

bool CTKUnrar::processArchive(const QString& file, int mode, const QString& dest, const QString& password)
{
    if (mode < 0 || mode > 2) {
        m_lastError = QStringLiteral("未知抽出方式。");
        if (onProcessError)
            onProcessError(5002, m_lastError, file);
        return false;
    }
    if (!checkRarFile(file))
        return false;
    m_previous.clear();
    m_size = m_done = 0;
    m_lastStep = 0;
    m_note.clear();
    QStringList volumes = rarVolumes(file, [this](const QString& v) { return NextVolume(v); });
    if (!openArchive(volumes))
        return false;
    QList<ArchiveItem> items;
    WalkResult res;
    ArchiveAsk ask = eventsAsk();
    for (int round = 0; round < 1000; ++round) {
        const ArchiveWalk walk = rarWalk(volumes, password);
        m_previous.clear();
        if (mode == 2) {
            items.clear();
            res = listArchive(walk, items, ask);
        } else {
            ExtractTarget t;
            t.testOnly = mode == 1;
            t.folder = dest;
            t.keepFolders = true;  // the archive's folders are always made again below the destination
            t.overwrite = true;
            t.limitBytes = m_limitBytes;
            res = extractArchive(walk, t, ask);
        }
        if (res.ok)
            break;
        // Out of data: the next volume may lie elsewhere.
        const QString next = nextRarVolume(volumes.last());
        if (next.isEmpty() || QFileInfo::exists(next) || !splitArchive(volumes.first()))
            break;
        const QString answer = FindMissingFile(QFileInfo(next).fileName());
        if (answer.isEmpty() || !QFileInfo(answer).isFile() || volumes.contains(answer))
            break;
        volumes.append(answer);
    }
    settleTruncation(res, file);
    if (mode == 2) {
        m_rows.clear();
        rowsReplaced();
        // Rows of one folder share its text.
        QSet<QString> folders;
        for (const ArchiveItem& it : items) {
            ArchiveEntry e;
            splitFolderAndName(it.path, e.folder, e.name);
            e.folder = *folders.insert(e.folder);
            e.size = it.size;
            if (it.headerKnown) {
                e.crc = qint32(it.crc);
                e.method = QString::number(it.methodNumber);
                // Packed by unpacked size, both of their low 32 bits, times 100, halves to even.
                const auto unpacked = quint32(quint64(it.size)), packed = quint32(quint64(it.packedSize));
                e.ratio = unpacked == 0 ? 0 : qint32(std::nearbyint(double(packed) / double(unpacked) * 100.0));
                const qint64 product = qint64(qint32(unpacked)) * e.ratio;
                e.packedSize = product > INT32_MAX || product < INT32_MIN ? 0 : qint32(product / 100);
            }
            e.mtime = it.mtime;
            e.encrypted = it.encrypted;
            e.isFolder = it.folder;
            e.walkIndex = it.index;
            e.record = it.record;
            e.selected = true;
            m_rows.append(e);
        }
    }
    m_note = standInNamesText(res.standIns);
    if (!res.ok) {
        walkFailed(res, file);
        return false;
    }
    // An archive without entries lists as a failure.
    return mode != 2 || !m_rows.isEmpty();
}

bool CTKUnrar::extractOneFile(const QString& file, const QString& wantedIn, const QString& dest,
                              const QString& password)
{
    if (!checkRarFile(file))
        return false;
    const QString wanted = slashed(wantedIn);
    m_note.clear();
    const QStringList volumes = rarVolumes(file, [this](const QString& v) { return NextVolume(v); });
    if (!openArchive(volumes))
        return false;
    ArchiveAsk ask = eventsAsk();
    bool cutShort = false;
    // The entry of exactly that path; only when there is none, one that differs in letter case alone. An entry
    // the listing holds is read from its own header on, and the walk ends there; only when it is not
    // there any more does the whole archive walk.
    for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        const ArchiveEntry* listed = entry(findFileRow(wanted, cs));
        for (int pass = listed && listed->walkIndex >= 0 ? 0 : 1; pass < 2; ++pass) {
            const ArchiveWalk walk = rarWalk(volumes, password);
            ExtractTarget t;
            bool found = false;
            const int at = pass == 0 ? listed->walkIndex : -1;
            t.wanted = [&](int index, const ArchiveItem& it) {
                if (found || it.folder || it.path.compare(wanted, cs) != 0 || (at >= 0 && index != at))
                    return false;
                found = true;
                return true;
            };
            t.lastIndex = at;
            t.record = pass == 0 ? listed->record : -1;
            t.folder = dest;
            t.keepFolders = true;
            t.overwrite = true;
            t.limitBytes = m_limitBytes;
            m_previous.clear();
            WalkResult res = extractArchive(walk, t, ask);
            cutShort = cutShort || res.truncated;
            m_note = standInNamesText(res.standIns);
            if (!found && res.ok)
                continue;
            if (!res.ok)
                settleTruncation(res, file);
            if (!res.ok || res.done == 0) {
                walkFailed(res, file);
                return false;
            }
            return true;
        }
    }
    // Not there: in an archive cut short it may lie in the part that is missing.
    WalkResult none;
    none.truncated = cutShort;
    settleTruncation(none, file);
    error(none.why.isEmpty() ? QStringLiteral("未知错误。") : none.why);
    return false;
}

}  // namespace coffrel::archives
