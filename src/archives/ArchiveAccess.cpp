#include "archives/ArchiveAccess.h"

#include <archive.h>
#include <archive_entry.h>
#include <langinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <clocale>
#include <cstring>
#include <memory>
#include <vector>

#include "common/TextCodec.h"
#include "ui/ArchiveExtract.h"

namespace coffrel::archives {

namespace {

constexpr size_t kReadBlock = 64 * 1024;

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
using ReadPtr = std::unique_ptr<archive, ReadFree>;
using WritePtr = std::unique_ptr<archive, WriteFree>;

// libarchive converts names to the character type of the process: it must be UTF-8 for names of every script.
void ensureUtf8Ctype()
{
    static const bool once = [] {
        const char* cs = nl_langinfo(CODESET);
        if (!cs || std::strcmp(cs, "UTF-8") != 0)
            std::setlocale(LC_CTYPE, "C.UTF-8");
        return true;
    }();
    Q_UNUSED(once);
}

// The password round of one walk: stored passwords first (libarchive tries them), then the owner's answers
// until one is accepted or the owner stops.
struct PassState {
    const ArchiveAsk* ask = nullptr;
    QByteArray current;
    int asked = 0;
    bool refused = false;
};

const char* passwordCallback(archive*, void* data)
{
    auto* st = static_cast<PassState*>(data);
    if (st->refused || !st->ask || !st->ask->password) {
        st->refused = true;
        return nullptr;
    }
    const std::optional<QString> answer = st->ask->password(st->asked > 0);
    ++st->asked;
    if (!answer || answer->trimmed().isEmpty()) {
        st->refused = true;
        return nullptr;
    }
    st->current = toGB(answer->trimmed()).left(255);
    return st->current.constData();
}

QString errorText(archive* a)
{
    const char* e = archive_error_string(a);
    return e ? QString::fromUtf8(e) : QStringLiteral("未知错误。");
}

// Reads the archive's format; names are taken as GB18030 when their flag does not say UTF-8 (`charset`).
void supportFormat(archive* a, ArchiveFormat format, bool charset)
{
    if (format == ArchiveFormat::Zip) {
        archive_read_support_format_zip(a);
        if (charset)
            archive_read_set_options(a, "zip:hdrcharset=GB18030");
    } else {
        archive_read_support_format_rar(a);
        archive_read_support_format_rar5(a);
        if (charset)
            archive_read_set_options(a, "rar:hdrcharset=GB18030");
    }
}

// Opens the archive's files in order (one for an archive that is not split).
int openVolumes(archive* a, const QStringList& volumes)
{
    if (volumes.size() == 1)
        return archive_read_open_filename(a, QFile::encodeName(volumes.first()).constData(), kReadBlock);
    std::vector<QByteArray> names;
    std::vector<const char*> ptrs;
    for (const QString& v : volumes)
        names.push_back(QFile::encodeName(v));
    for (const QByteArray& n : names)
        ptrs.push_back(n.constData());
    ptrs.push_back(nullptr);
    return archive_read_open_filenames(a, ptrs.data(), kReadBlock);
}

ReadPtr openWalk(const ArchiveWalk& walk, PassState& pass, QString& why)
{
    ensureUtf8Ctype();
    ReadPtr a(archive_read_new());
    if (!a) {
        why = QStringLiteral("内存不足。");
        return {};
    }
    supportFormat(a.get(), walk.format, true);
    for (const QString& p : walk.passwords)
        if (!p.isEmpty())
            archive_read_add_passphrase(a.get(), toGB(p).left(255).constData());
    archive_read_set_passphrase_callback(a.get(), &pass, passwordCallback);
    if (walk.volumes.isEmpty()) {
        why = QStringLiteral("不能打开文件。");
        return {};
    }
    if (openVolumes(a.get(), walk.volumes) != ARCHIVE_OK) {
        why = walk.volumes.first() + QStringLiteral(": ") + errorText(a.get());
        return {};
    }
    return a;
}

// A name without the UTF-8 flag that is no GB18030 text (UTF-8 written by a program that did not say so,
// mostly): its bytes as stored, read as UTF-8 when they are that, else as GB18030 as far as it goes.
QString rawNameText(const char* raw)
{
    const QByteArray b(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8(b);
    return utf8.hasError() ? fromGB(b) : s;
}

// The stored bytes of every name, for the names libarchive could not convert: a second walk without any
// conversion over the same archive, entry by entry in the same order.
class RawNames {
public:
    explicit RawNames(const ArchiveWalk& walk) : m_walk(walk) {}
    QString at(int index)
    {
        if (!m_read) {
            m_read = true;
            ReadPtr a(archive_read_new());
            if (!a)
                return {};
            supportFormat(a.get(), m_walk.format, false);
            if (m_walk.volumes.isEmpty() || openVolumes(a.get(), m_walk.volumes) != ARCHIVE_OK)
                return {};
            archive_entry* e = nullptr;
            while (archive_read_next_header(a.get(), &e) >= ARCHIVE_WARN) {
                const char* raw = archive_entry_pathname(e);
                m_names.append(raw ? rawNameText(raw) : QString());
            }
        }
        return m_names.value(index);
    }

private:
    const ArchiveWalk& m_walk;
    bool m_read = false;
    QStringList m_names;
};

ArchiveItem itemOf(archive* a, archive_entry* e, int index = -1, RawNames* raw = nullptr)
{
    ArchiveItem it;
    const char* utf8 = archive_entry_pathname_utf8(e);
    if (utf8) {
        it.path = QString::fromUtf8(utf8);
    } else if (const char* mbs = archive_entry_pathname(e)) {
        it.path = QString::fromUtf8(mbs);
    } else if (raw && index >= 0) {
        it.path = raw->at(index);
    }
    it.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    it.folder = archive_entry_filetype(e) == AE_IFDIR;
    while (it.path.endsWith(QLatin1Char('/'))) {
        it.path.chop(1);
        it.folder = true;
    }
    it.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : 0;
    if (it.folder)
        it.size = 0;
    it.date = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(e));
    it.encrypted = archive_entry_is_data_encrypted(e) != 0;
    if (const char* f = archive_format_name(a))
        it.method = QString::fromLatin1(f);
    return it;
}

bool plainKind(archive_entry* e)
{
    const mode_t t = archive_entry_filetype(e);
    return (t == AE_IFREG || t == AE_IFDIR || t == 0) && !archive_entry_hardlink(e) && !archive_entry_symlink(e);
}

void noteFailure(WalkResult& res, const QString& why)
{
    res.ok = false;
    if (res.why.isEmpty())
        res.why = why;
}

}  // namespace

void splitFolderAndName(const QString& pathIn, QString& folder, QString& name)
{
    QString p = pathIn;
    const qsizetype nul = p.indexOf(QChar(0));
    if (nul >= 0)
        p.truncate(nul);
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (p.size() > 1 && p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    const qsizetype at = p.lastIndexOf(QLatin1Char('\\'));
    if (at > 0) {
        folder = p.left(at);
        name = p.mid(at + 1);
    } else {
        folder.clear();
        name = p;
    }
}

namespace {
// The volumes as absolute paths: an extraction changes the working folder.
ArchiveWalk absoluteWalk(const ArchiveWalk& in)
{
    ArchiveWalk w = in;
    for (QString& v : w.volumes)
        v = QFileInfo(v).absoluteFilePath();
    return w;
}
}  // namespace

WalkResult listArchive(const ArchiveWalk& walkIn, QList<ArchiveItem>& items, const ArchiveAsk& ask)
{
    const ArchiveWalk walk = absoluteWalk(walkIn);
    WalkResult res;
    PassState pass;
    pass.ask = &ask;
    ReadPtr a = openWalk(walk, pass, res.why);
    if (!a)
        return res;
    RawNames raw(walk);
    archive_entry* e = nullptr;
    res.ok = true;
    for (int index = 0;; ++index) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            noteFailure(res, errorText(a.get()));
            break;
        }
        ArchiveItem it = itemOf(a.get(), e, index, &raw);
        if (ask.entryStarted && !ask.entryStarted(index, it)) {
            noteFailure(res, QStringLiteral("已取消。"));
            break;
        }
        items.append(std::move(it));
        ++res.done;
    }
    return res;
}

WalkResult extractArchive(const ArchiveWalk& walkIn, const ExtractTarget& target, const ArchiveAsk& ask)
{
    const ArchiveWalk walk = absoluteWalk(walkIn);
    WalkResult res;
    PassState pass;
    pass.ask = &ask;
    const bool toFolder = !target.testOnly && !target.memory;
    QString folder;
    if (toFolder) {
        folder = QDir::cleanPath(QFileInfo(target.folder).absoluteFilePath());
        if (target.folder.trimmed().isEmpty() || !QDir().mkpath(folder)) {
            res.why = QStringLiteral("创建文件出错。");
            return res;
        }
    }
    ReadPtr a = openWalk(walk, pass, res.why);
    if (!a)
        return res;
    WritePtr out;
    std::unique_ptr<ExtractWorkingFolder> wf;
    if (toFolder) {
        out.reset(archive_write_disk_new());
        if (!out) {
            res.why = QStringLiteral("内存不足。");
            return res;
        }
        archive_write_disk_set_options(out.get(), secureExtractFlags() | ARCHIVE_EXTRACT_TIME);
        archive_write_disk_set_standard_lookup(out.get());
        wf = std::make_unique<ExtractWorkingFolder>(folder);
        if (!wf->ok()) {
            res.why = QStringLiteral("创建文件出错。");
            return res;
        }
    }
    const QString folderSlash = folder + QLatin1Char('/');
    RawNames raw(walk);
    res.ok = true;
    bool stop = false;
    archive_entry* e = nullptr;
    for (int index = 0; !stop; ++index) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN) {
            noteFailure(res, errorText(a.get()));
            break;
        }
        const ArchiveItem it = itemOf(a.get(), e, index, &raw);
        if (target.wanted && !target.wanted(index, it))
            continue;
        if (ask.entryStarted && !ask.entryStarted(index, it)) {
            noteFailure(res, QStringLiteral("已取消。"));
            break;
        }
        if (!plainKind(e)) {
            res.refused.append(it.path);
            noteFailure(res, QStringLiteral("拒绝解压(链接或设备): ") + it.path);
            continue;
        }
        if (it.encrypted && walk.format == ArchiveFormat::Rar) {
            noteFailure(res, QStringLiteral("不能解压加密的 RAR 文件: ") + it.path);
            continue;
        }
        if (target.memory) {
            if (it.folder)
                continue;
            target.memory->clear();
            stop = true;  // one entry only
        }
        QString clean;
        if (toFolder) {
            if (!safeArchiveEntryName(it.path, clean)) {
                res.refused.append(it.path);
                noteFailure(res, QStringLiteral("拒绝解压(路径在目标文件夹之外): ") + it.path);
                continue;
            }
            if (!target.keepFolders) {
                if (it.folder)
                    continue;
                clean = clean.mid(clean.lastIndexOf(QLatin1Char('/')) + 1);
            }
            // Our own check besides libarchive's: the file's full path lies below the folder.
            const QString full = QDir::cleanPath(folderSlash + clean);
            if (!full.startsWith(folderSlash)) {
                res.refused.append(it.path);
                noteFailure(res, QStringLiteral("拒绝解压(路径在目标文件夹之外): ") + it.path);
                continue;
            }
            if (!it.folder && QFileInfo::exists(full) && !target.overwrite &&
                !(ask.overwrite && ask.overwrite(full)))
                continue;
            archive_entry_set_pathname_utf8(e, clean.toUtf8().constData());
            archive_entry_set_perm(e, it.folder ? 0755 : 0644);
            if (archive_write_header(out.get(), e) < ARCHIVE_WARN) {
                noteFailure(res, QStringLiteral("创建文件出错。") + it.path + QStringLiteral(": ") +
                                     errorText(out.get()));
                continue;
            }
            if (!it.folder)
                res.lastFile = full;
        }
        bool entryOk = true;
        if (!it.folder) {
            const void* buf = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            qint64 done = 0;
            int rr;
            while ((rr = archive_read_data_block(a.get(), &buf, &size, &offset)) == ARCHIVE_OK) {
                done += qint64(size);
                if (target.memory)
                    target.memory->append(static_cast<const char*>(buf), qsizetype(size));
                else if (out && archive_write_data_block(out.get(), buf, size, offset) < ARCHIVE_WARN) {
                    noteFailure(res, QStringLiteral("写文件错误。") + it.path);
                    entryOk = false;
                    stop = true;
                    break;
                }
                if (ask.progress && !ask.progress(done, it.size)) {
                    noteFailure(res, QStringLiteral("已取消。"));
                    entryOk = false;
                    stop = true;
                    break;
                }
            }
            if (entryOk && rr != ARCHIVE_EOF) {
                entryOk = false;
                if (pass.refused)
                    noteFailure(res, QStringLiteral("没有密码或密码错误，已停止: ") + it.path);
                else
                    noteFailure(res, it.path + QStringLiteral(": ") + errorText(a.get()));
                // A refused password or a fatal read ends the walk; a damaged entry leaves the others.
                if (pass.refused || rr == ARCHIVE_FATAL)
                    stop = true;
            }
        }
        if (out) {
            archive_write_finish_entry(out.get());
            if (!entryOk && !it.folder && !clean.isEmpty())
                QFile::remove(folderSlash + clean);  // no half-written file stays behind
        }
        if (!entryOk) {
            if (target.memory)
                target.memory->clear();
            res.lastFile.clear();
        } else {
            ++res.done;
        }
    }
    if (out)
        archive_write_close(out.get());
    return res;
}

int listArchiveBytes(const QByteArray& bytes, ArchiveFormat format)
{
    ensureUtf8Ctype();
    ReadPtr a(archive_read_new());
    if (!a)
        return 0;
    supportFormat(a.get(), format, true);
    if (archive_read_open_memory(a.get(), bytes.constData(), size_t(bytes.size())) != ARCHIVE_OK)
        return 0;
    int n = 0;
    archive_entry* e = nullptr;
    while (n < 100000) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF || r < ARCHIVE_WARN)
            break;
        const ArchiveItem it = itemOf(a.get(), e);
        QString folder, name;
        splitFolderAndName(it.path, folder, name);
        ++n;
    }
    return n;
}

QString archiveLibraryVersion()
{
    const char* v = archive_version_string();
    return v ? QString::fromLatin1(v) : QString();
}

QString nextRarVolume(const QString& last)
{
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression old(QStringLiteral("^(.*\\.)(rar|[r-z]\\d\\d)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = part.match(last);
    if (m.hasMatch()) {
        const QString digits = m.captured(2);
        return m.captured(1) + QStringLiteral("%1").arg(digits.toInt() + 1, int(digits.size()), 10, QLatin1Char('0')) +
               m.captured(3);
    }
    m = old.match(last);
    if (m.hasMatch()) {
        const QString ext = m.captured(2);
        const bool upper = ext.at(0).isUpper();
        QString next;
        if (ext.compare(QLatin1String("rar"), Qt::CaseInsensitive) == 0) {
            next = QStringLiteral("r00");
        } else {
            int n = ext.mid(1).toInt() + 1;
            QChar letter = ext.at(0).toLower();
            if (n > 99) {
                n = 0;
                letter = QChar(letter.unicode() + 1);
                if (letter > QLatin1Char('z'))
                    return {};
            }
            next = letter + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        }
        return m.captured(1) + (upper ? next.toUpper() : next);
    }
    return {};
}

QStringList rarVolumes(const QString& file, const std::function<bool(const QString&)>& acceptVolume)
{
    static const QRegularExpression part(QStringLiteral("^(.*\\.part)(\\d+)(\\.rar)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString first = file;
    const QRegularExpressionMatch m = part.match(file);
    bool numbered = m.hasMatch();
    if (numbered) {
        const QString digits = m.captured(2);
        const QString one = m.captured(1) + QStringLiteral("%1").arg(1, int(digits.size()), 10, QLatin1Char('0')) +
                            m.captured(3);
        if (QFileInfo::exists(one))
            first = one;
    } else if (!file.endsWith(QLatin1String(".rar"), Qt::CaseInsensitive)) {
        return {file};
    }
    QStringList out{first};
    // A lone "x.rar" is split only when "x.r00" lies beside it; "x.part1.rar" when "x.part2.rar" does.
    for (QString next = nextRarVolume(first); !next.isEmpty() && QFileInfo(next).isFile();
         next = nextRarVolume(next)) {
        if (acceptVolume && !acceptVolume(next))
            break;
        out.append(next);
    }
    return out;
}

}  // namespace coffrel::archives
