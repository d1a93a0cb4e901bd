/*
 * Does the file work of the utility object: copying, moving and deleting, opening things with the
 * desktop's program, reading and writing shortcut files, and asking for a folder, colour or font.
 * Source lists are NUL-separated strings that pieces splits and expand normalises. For a copy or
 * move, targets pairs each source with a destination, and transferEach runs the pairs under one
 * Transfer, which carries the byte count and the stop and skip marks from item to item. The two
 * shortcut parsers work on bytes already read and touch no file; getPathLink feeds them, and
 * getLinkPath takes its result apart again.
 */
#include "common/clsFilePathShell.h"

#include <QColor>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUrl>
#include <QtEndian>
#include <functional>

#include "common/Dialogs.h"
#include "common/FileOps.h"
#include "common/StoredPath.h"
#include "common/TextCodec.h"

namespace coffrel {

namespace {

// Little-endian reads that fail instead of reading past the end.
struct Reader {
    // Held by reference, so the byte array must outlive the reader.
    const QByteArray& d;
    bool u16(qint64 at, quint16& v) const
    {
        // Offsets are 64-bit, so adding two 32-bit values taken from the file cannot wrap round
        // and pass this test.
        if (at < 0 || at + 2 > d.size())
            return false;
        v = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(d.constData()) + at);
        return true;
    }
    bool u32(qint64 at, quint32& v) const
    {
        if (at < 0 || at + 4 > d.size())
            return false;
        v = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
        return true;
    }
    // A NUL-terminated string in the local code page, within [start, limit).
    QString ansiz(qint64 at, qint64 limit) const
    {
        // The limit often comes from a size field in the data, so it is cut to the bytes really
        // there. A string without a NUL ends at that limit.
        limit = qMin<qint64>(limit, d.size());
        if (at < 0 || at >= limit)
            return {};
        qint64 end = at;
        while (end < limit && d.at(end) != '\0')
            ++end;
        return fromGB(d.constData() + at, end - at);
    }
    // Reads two bytes a character until a zero unit or until fewer than two bytes remain before
    // the limit. A start outside the range gives an empty string.
    QString unicodez(qint64 at, qint64 limit) const
    {
        limit = qMin<qint64>(limit, d.size());
        if (at < 0 || at >= limit)
            return {};
        QString s;
        quint16 c = 0;
        for (qint64 p = at; p + 2 <= limit && u16(p, c) && c != 0; p += 2)
            s.append(QChar(c));
        return s;
    }
};


}  // namespace

// Walks the blocks in the order they lie in the file: fixed header, ID list, link info, then
// counted strings. The flags tell which are present, and pos must stand at the end of each before
// the next is read. out is cleared first and filled only at the end, so a false result leaves it
// empty.
bool parseWindowsShortcut(const QByteArray& data, WindowsShortcut& out)
{
    out = {};
    const Reader r{data};
    quint32 headerSize = 0, flags = 0;
    static const uchar clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    // The order matters: the size test comes before memcmp, which reads bytes 4 to 19 without a
    // check of its own.
    if (!r.u32(0, headerSize) || headerSize != 0x4C || data.size() < 0x4C ||
        memcmp(data.constData() + 4, clsid, 16) != 0 || !r.u32(0x14, flags))
        return false;
    enum : quint32 {
        HasIDList = 0x1,
        HasLinkInfo = 0x2,
        HasName = 0x4,
        HasRelPath = 0x8,
        HasWorkDir = 0x10,
        HasArgs = 0x20,
        HasIcon = 0x40,
        IsUnicode = 0x80
    };
    // The variable blocks start right behind the 76-byte header.
    qint64 pos = 0x4C;
    if (flags & HasIDList) {
        quint16 n = 0;
        if (!r.u16(pos, n))
            return false;
        // The stored length does not count its own two bytes: n = 10 moves pos from 76 to 88. A
        // position past the end is caught by the next bounded read.
        pos += 2 + n;
    }
    QString target;
    if (flags & HasLinkInfo) {
        const qint64 li = pos;
        quint32 liSize = 0, liHeader = 0, liFlags = 0, volOff = 0, baseOff = 0, netOff = 0, suffixOff = 0;
        // 0x1C is the room of the seven 4-byte fields read here. The block must also lie wholly
        // inside the data, since end serves as the limit for its strings.
        if (!r.u32(li, liSize) || liSize < 0x1C || li + liSize > data.size() || !r.u32(li + 4, liHeader) ||
            !r.u32(li + 8, liFlags) || !r.u32(li + 12, volOff) || !r.u32(li + 16, baseOff) || !r.u32(li + 20, netOff) ||
            !r.u32(li + 24, suffixOff))
            return false;
        const qint64 end = li + liSize;
        QString base, suffix;
        quint32 baseU = 0, suffixU = 0;
        // The two Unicode offsets at 28 and 32 exist only when the block's header reaches 0x24
        // (36) bytes; in a shorter one those positions already belong to other content.
        const bool unicodeOffsets = liHeader >= 0x24 && r.u32(li + 28, baseU) && r.u32(li + 32, suffixU);
        if (liFlags & 0x1) {
            // The Unicode text is preferred; the code page text is the fallback when it is absent
            // or empty. Offsets count from the start of the block, not of the file.
            base = unicodeOffsets && baseU ? r.unicodez(li + baseU, end) : QString();
            if (base.isEmpty() && baseOff)
                base = r.ansiz(li + baseOff, end);
        } else if ((liFlags & 0x2) && netOff) {
            // The offsets in this inner block count from its own start, so its strings are bounded
            // by cn + cnSize rather than by end.
            const qint64 cn = li + netOff;
            quint32 cnSize = 0, netNameOff = 0, netNameU = 0;
            if (r.u32(cn, cnSize) && cnSize >= 0x14 && cn + cnSize <= end && r.u32(cn + 8, netNameOff)) {
                // A name offset above 0x14 means the inner header is longer than its 20 basic
                // bytes, so a Unicode name offset follows them.
                if (netNameOff > 0x14 && r.u32(cn + 0x14, netNameU) && netNameU)
                    base = r.unicodez(cn + netNameU, cn + cnSize);
                if (base.isEmpty() && netNameOff)
                    base = r.ansiz(cn + netNameOff, cn + cnSize);
            }
        }
        if (unicodeOffsets && suffixU)
            suffix = r.unicodez(li + suffixU, end);
        if (suffix.isEmpty() && suffixOff)
            suffix = r.ansiz(li + suffixOff, end);
        // Base and suffix are stored apart and may lack the separator: "C:\dir" and "a.txt" become
        // "C:\dir\a.txt". With an empty suffix the base stays as it is, so a full file path gets
        // no trailing backslash.
        if (!suffix.isEmpty() && !base.isEmpty() && !base.endsWith(QLatin1Char('\\')))
            base += QLatin1Char('\\');
        target = base + suffix;
        // Continues at the stated end of the block, whatever parts of it were used.
        pos = end;
    }
    // The string data that follows, each a character count and the characters.
    auto readString = [&](QString& s) {
        quint16 n = 0;
        if (!r.u16(pos, n))
            return false;
        pos += 2;
        // The count is in characters: n = 5 takes 10 bytes in Unicode and 5 in the code page. pos
        // moves only after the whole string is known to be there.
        const qint64 bytes = (flags & IsUnicode) ? qint64(n) * 2 : n;
        if (pos + bytes > data.size())
            return false;
        if (flags & IsUnicode)
            s = QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData() + pos), n);
        else
            s = fromGB(data.constData() + pos, n);
        pos += bytes;
        return true;
    };
    QString name, rel, work, args, icon;
    // The strings have no labels, only their order. Each one flagged must be read, even rel when
    // it is not needed, or the next would start at the wrong place.
    if ((flags & HasName) && !readString(name))
        return false;
    if ((flags & HasRelPath) && !readString(rel))
        return false;
    if ((flags & HasWorkDir) && !readString(work))
        return false;
    if ((flags & HasArgs) && !readString(args))
        return false;
    // Without link info the relative path is the only target left; with neither, the shortcut
    // counts as unreadable.
    if (target.isEmpty())
        target = rel;
    if (target.isEmpty())
        return false;
    // A shortcut file holds the old system's paths.
    out.target = coffrel::storedPath(target);
    out.workingDir = coffrel::storedPath(work);
    out.arguments = args;
    out.description = name;
    return true;
}

// Returns the value of the first URL key inside the [InternetShortcut] section, or an empty
// string. Section and key names match in any letter case.
QString parseInternetShortcut(const QByteArray& data)
{
    QString text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder runs during this assignment, so hasError has an answer only after it. Text that
    // is not valid UTF-8 is decoded again from the code page.
    text = utf8.decode(data);
    if (utf8.hasError())
        text = fromGB(data);
    // A byte order mark left in front would keep the first line from starting with "[", and the
    // section would be missed.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Also removes the CR that splitting at LF leaves on each line.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[InternetShortcut]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Only the first "=" divides key and value, so "URL=p?x=1" gives "p?x=1".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(QLatin1String("URL"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

}  // namespace coffrel

using coffrel::ShellProgress;

namespace {


// Splits at NUL and drops blank entries, so a closing double NUL adds nothing. The names kept are
// not trimmed, as spaces may belong to them.
QStringList pieces(const QString& list)
{
    QStringList out;
    for (const QString& s : list.split(QChar(0)))
        if (!s.trimmed().isEmpty())
            out.append(s);
    return out;
}

// The files and folders a source list names, each name as it stands ("*" and "?" are characters of it).
QStringList expand(const QStringList& src)
{
    QStringList out;
    // Removes a trailing slash too: "/a/b/" becomes "/a/b". With the slash left on,
    // QFileInfo::fileName() would be empty and targets could not build the name inside the
    // destination folder.
    for (const QString& s : src)
        out.append(QDir::cleanPath(s));
    return out;
}

// Bytes below a path, for the progress total. A path that is itself a link counts 0, and linked
// folders are not entered, so a link cycle cannot keep the walk going.
qint64 treeSize(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isDir() || fi.isSymLink())
        return fi.isSymLink() ? 0 : fi.size();
    qint64 n = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// Compares cleaned absolute paths as text; a path counts as inside itself. The added slash keeps
// "/a/bc" from counting as inside "/a/b".
bool isInside(const QString& child, const QString& parent)
{
    const QString c = QDir::cleanPath(QFileInfo(child).absoluteFilePath());
    const QString p = QDir::cleanPath(QFileInfo(parent).absoluteFilePath());
    return c == p || c.startsWith(p + QLatin1Char('/'));
}

// State of one whole copy or move, shared by its items. aborted stays set once the progress
// callback has asked to stop, while skipped and replaceAgreed concern a single item and are reset
// by ShellMove. The callback is held by reference and must outlive the object.
struct Transfer {
    const ShellProgress& progress;
    qint64 total = 0;
    qint64 done = 0;
    bool aborted = false;
    bool skipped = false;        // the user kept an existing target
    bool replaceAgreed = false;  // asked already for the item at hand

    // Adds finished bytes and reports them; false means stop. With an empty callback nothing can
    // stop the run.
    bool tick(qint64 add, const QString& current)
    {
        done += add;
        if (progress && !progress(done, total, current))
            aborted = true;
        return !aborted;
    }

    // Copies one file onto `to`, replacing an existing file only when the user agrees; the copy is made
    // under a temporary name first so that a failed copy never destroys the old target.
    bool copyFile(const QString& from, const QString& to)
    {
        const QFileInfo src(from);
        if (QFileInfo(to).exists()) {
            // Both names lead to the same file, perhaps through a link. This counts as a failure,
            // so a file is not replaced by its own copy.
            if (QFileInfo(to).canonicalFilePath() == src.canonicalFilePath())
                return false;
            if (!replaceAgreed && !coffrel::Dialogs::askYesNo(QStringLiteral("目标文件已存在，是否替换？\n") + to)) {
                // A refusal is no error: the size is still counted, so the progress can reach its
                // total, and skipped tells ShellMove to keep the source.
                skipped = true;
                return tick(src.size(), from);
            }
        }
        QFile in(from);
        const QString part = to + QStringLiteral(".part~");
        QFile out(part);
        // Clears a partial file left by an earlier broken run.
        QFile::remove(part);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        QByteArray buf;
        while (!in.atEnd()) {
            // One MiB at a time, with a progress report after each block: a file of 2.5 MiB
            // reports three times and can be stopped at each.
            buf = in.read(1 << 20);
            // Leaves the loop on a read error, which would otherwise repeat without end; the test
            // after the loop then drops the partial file.
            if (buf.isEmpty() && in.error() != QFile::NoError)
                break;
            if (out.write(buf) != buf.size()) {
                out.close();
                QFile::remove(part);
                return false;
            }
            if (!tick(buf.size(), from)) {
                out.close();
                QFile::remove(part);
                return false;
            }
        }
        if (in.error() != QFile::NoError) {
            out.close();
            QFile::remove(part);
            return false;
        }
        out.close();
        // Set before the rename, so the file appears under its final name with the source's
        // permissions already on it.
        out.setPermissions(in.permissions());
        // QFile::rename does not overwrite, so the old target has to go first, and only now that
        // the new content is written.
        if (QFileInfo::exists(to) && !QFile::remove(to)) {
            QFile::remove(part);
            return false;
        }
        return QFile::rename(part, to);
    }

    // Copies a file, or a folder with all its content, into an existing target folder as well,
    // where the contents merge. One failed entry makes the result false but the rest is still
    // copied; only an abort ends the recursion early.
    bool copyItem(const QString& from, const QString& to)
    {
        const QFileInfo fi(from);
        if (!fi.exists() && !fi.isSymLink())
            return false;
        if (fi.isDir() && !fi.isSymLink()) {
            // The target is created before the source is listed, so a folder copied into itself
            // would find its own copy and go ever deeper.
            if (isInside(to, from))
                return false;  // a folder into itself
            if (!QDir().mkpath(to))
                return false;
            const QDir dir(from);
            bool ok = true;
            for (const QFileInfo& e :
                 dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
                // The call stands left of "&& ok" so that it still runs after an earlier failure.
                ok = copyItem(e.filePath(), to + QLatin1Char('/') + e.fileName()) && ok;
                if (aborted)
                    return false;
            }
            return ok;
        }
        return copyFile(from, to);
    }
};

// Pairs every source item with its target.
bool targets(const QStringList& srcList, const QString& dest, QList<std::pair<QString, QString>>& out)
{
    const QStringList items = expand(srcList);
    const QStringList dests = pieces(dest);
    if (items.isEmpty() || dests.isEmpty())
        return false;
    // Several targets are matched to the sources by position, so the counts must be equal; a
    // single target is treated below.
    if (dests.size() > 1) {
        if (dests.size() != items.size())
            return false;
        for (int i = 0; i < items.size(); ++i)
            out.append({items[i], QDir::cleanPath(dests[i])});
        return true;
    }
    const QString d = QDir::cleanPath(dests.first());
    // A single target means a folder when it is one already, when there are several sources, or
    // when it was written with a closing slash. That slash is looked up in the raw text because
    // cleanPath has removed it from d. "/s/a.txt" to an existing "/d" gives "/d/a.txt"; to a new
    // "/d/b.txt" it gives just that name.
    const bool intoFolder = QFileInfo(d).isDir() || items.size() > 1 ||
                            dests.first().endsWith(QLatin1Char('/'));
    if (intoFolder) {
        if (!QDir().mkpath(d))
            return false;
        for (const QString& it : items)
            out.append({it, d + QLatin1Char('/') + QFileInfo(it).fileName()});
    } else {
        out.append({items.first(), d});
    }
    return true;
}

// A link is removed itself; the folder it points to keeps its content.
bool removeItem(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

}  // namespace

QString clsFilePathShell::getAPath2(qintptr, const QString& title, const QString& initPath) const
{
    return coffrel::Dialogs::folder(title, initPath);
}

QString clsFilePathShell::getAPath(const QString& title, qintptr) const
{
    return coffrel::Dialogs::folder(title, QString());
}

// Shows name, place, type, size and time in a message box. Returns 0 for an empty or missing name,
// otherwise 42 once the box is closed. For a folder the whole tree is measured before the box
// opens.
qint32 clsFilePathShell::ShowPropertyWindow(const QString& Filename, qintptr) const
{
    if (Filename.isEmpty())
        return 0;
    const QFileInfo fi(Filename);
    if (!fi.exists())
        return 0;
    const QLocale loc;
    QString text = QStringLiteral("名称：%1\n位置：%2\n类型：%3\n")
                       .arg(fi.fileName(), fi.absolutePath(),
                            fi.isDir() ? QStringLiteral("文件夹") : QMimeDatabase().mimeTypeForFile(fi).comment());
    const qint64 size = fi.isDir() ? treeSize(fi.filePath()) : fi.size();
    text += QStringLiteral("大小：%1 字节\n").arg(loc.toString(size));
    text += QStringLiteral("修改时间：%1").arg(fi.lastModified().toString(QStringLiteral("yyyy/M/d H:mm:ss")));
    coffrel::Dialogs::msgBox(text, coffrel::vbOKOnly | coffrel::vbInformation, QStringLiteral("属性"));
    return 42;
}

namespace {
// Failed is remembered while the next items still run; Stopped ends the run at once.
enum class ItemDone { Ok, Failed, Stopped };

// A copy or a move: `item` runs for each source with its target, under one progress that counts every byte of
// the sources' trees up front. False when src or dest name nothing, when an item failed (the others still
// run) and when the progress stopped it (no further item runs).
bool transferEach(const QString& src, const QString& dest, const ShellProgress& progress,
                  const std::function<ItemDone(Transfer& t, const QString& from, const QString& to)>& item)
{
    QList<std::pair<QString, QString>> jobs;
    if (!targets(pieces(src), dest, jobs))
        return false;
    Transfer t{progress};
    // Summed before the first item runs, so the total given to the callback stays the same
    // throughout.
    for (const auto& j : jobs)
        t.total += treeSize(j.first);
    bool ok = true;
    for (const auto& [from, to] : jobs) {
        const ItemDone done = item(t, from, to);
        if (done == ItemDone::Stopped)
            return false;
        if (done == ItemDone::Failed)
            ok = false;
    }
    return ok;
}
}  // namespace

bool clsFilePathShell::ShellCopy(const QString& src, const QString& dest, const ShellProgress& progress) const
{
    return transferEach(src, dest, progress, [](Transfer& t, const QString& from, const QString& to) {
        const bool copied = t.copyItem(from, to);
        // aborted is asked first, because copyItem returns false for a stop as well as for a
        // failure.
        return t.aborted ? ItemDone::Stopped : copied ? ItemDone::Ok : ItemDone::Failed;
    });
}

// Tries a plain rename for each item and falls back to copying and then removing the source. A
// replacement the user refuses leaves the source in place and still counts as Ok.
bool clsFilePathShell::ShellMove(const QString& src, const QString& dest, const ShellProgress& progress) const
{
    return transferEach(src, dest, progress, [](Transfer& t, const QString& from, const QString& to) {
        const QFileInfo fi(from);
        if (!fi.exists() && !fi.isSymLink())
            return ItemDone::Failed;
        if (fi.isDir() && isInside(to, from))
            return ItemDone::Failed;
        // A rename moves the whole tree in one step, so its bytes are reported at once. They are
        // measured at the new place, as the old path is gone by then.
        if (!QFileInfo::exists(to) && QFile::rename(from, to))
            return t.tick(treeSize(to), from) ? ItemDone::Ok : ItemDone::Stopped;
        // Another file system, or a target to replace: copy, then remove the source only when the
        // whole copy went through and nothing was kept back.
        const QFileInfo target(to);
        // Asked here once for an existing file; replaceAgreed then keeps copyFile from asking
        // again. With an existing folder as target, copyFile asks for each file that collides.
        if (target.exists() && !target.isDir()) {
            if (!coffrel::Dialogs::askYesNo(QStringLiteral("目标文件已存在，是否替换？\n") + to))
                return t.tick(treeSize(from), from) ? ItemDone::Ok : ItemDone::Stopped;
            t.replaceAgreed = true;
        }
        // The Transfer serves all items, so a refusal during an earlier one must not keep this
        // item's source.
        t.skipped = false;
        const bool copied = t.copyItem(from, to);
        t.replaceAgreed = false;
        if (t.aborted)
            return ItemDone::Stopped;
        if (!copied)
            return ItemDone::Failed;
        // The source goes only when no file was skipped and, for a single file, when both sizes
        // agree. One file kept back inside a folder leaves the entire source folder standing.
        if (!t.skipped && (fi.isDir() || QFileInfo(to).size() == fi.size()))
            return removeItem(from) ? ItemDone::Ok : ItemDone::Failed;
        return ItemDone::Ok;
    });
}

// Handles the items one by one; a missing one makes the result false but does not stop the others.
// Progress counts items, not bytes, and passes over missing ones: three names with one missing end
// at 2 of 3. A stop comes after the current item is already deleted.
bool clsFilePathShell::ShellDelete(const QString& src, bool toTrash, const ShellProgress& progress) const
{
    const QStringList items = expand(pieces(src));
    if (items.isEmpty())
        return false;
    bool ok = true;
    qint64 n = 0;
    for (const QString& it : items) {
        if (!QFileInfo::exists(it) && !QFileInfo(it).isSymLink()) {
            ok = false;
            continue;
        }
        ok = (toTrash ? coffrel::fileops::moveToTrash(it) : removeItem(it)) && ok;
        if (progress && !progress(++n, items.size(), it))
            return false;
    }
    return ok;
}

// Deletes for good through removeItem, without the trash, and reports no failures.
void clsFilePathShell::RecycleFile(const QString& file) const
{
    for (const QString& it : expand(pieces(file)))
        removeItem(it);
}

// Takes one path, not a NUL-separated list. The link test admits a link whose target is gone, for
// which exists() is false.
bool clsFilePathShell::moveToTrash(const QString& file) const
{
    const QString& p = file;
    return !p.isEmpty() && (QFileInfo::exists(p) || QFileInfo(p).isSymLink()) && coffrel::fileops::moveToTrash(p);
}

bool clsFilePathShell::openWithDefaultProgram(const QString& path) const
{
    const QString& p = path;
    if (p.isEmpty() || !QFileInfo::exists(p))
        return false;
    // Made absolute because a relative path would give a URL without a full location.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath()));
}

// Opens only the four schemes listed; any other, such as "file", gives false, as does an address
// that strict parsing rejects.
bool clsFilePathShell::openAddress(const QString& url) const
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString s = u.scheme().toLower();
    if (!u.isValid() || !(s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("ftp") ||
                          s == QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(u);
}

bool clsFilePathShell::isURL(const QString& path) const
{
    return path.toLower().contains(QLatin1String("http:"));
}

// Answers in the form getLinkPath takes apart: target, NUL, working folder for a .lnk, and the
// bare address for a .url. Other extensions, unreadable files and files above 1 MiB give an empty
// string.
QString clsFilePathShell::getPathLink(const QString& pathIn) const
{
    const QString& path = pathIn;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("lnk")) {
        // createPathLink writes a .lnk as a file system link. That has to be tested before
        // opening, since opening would read the target's content instead.
        const QFileInfo fi(path);
        if (fi.isSymLink())
            return fi.symLinkTarget() + QChar(0);
        QFile f(path);
        if (!fi.isFile() || fi.size() > (1 << 20) || !f.open(QIODevice::ReadOnly))
            return {};
        coffrel::WindowsShortcut sc;
        if (!coffrel::parseWindowsShortcut(f.readAll(), sc))
            return {};
        return sc.target + QChar(0) + sc.workingDir;
    }
    if (ext == QLatin1String("url")) {
        QFile f(path);
        if (QFileInfo(path).size() > (1 << 20) || !f.open(QIODevice::ReadOnly))
            return {};
        return coffrel::parseInternetShortcut(f.readAll());
    }
    return {};
}

// Splits at the first NUL: "T", NUL, "W" returns "T" and sets wpath to "W". Without a NUL the
// whole text is the target and wpath is emptied.
QString clsFilePathShell::getLinkPath(const QString& link, QString& wpath) const
{
    const qsizetype nul = link.indexOf(QChar(0));
    if (nul < 0) {
        wpath.clear();
        return link;
    }
    wpath = link.mid(nul + 1);
    return link.left(nul);
}

// gs selects the kind of shortcut, and the extension of pathIn must fit it. For a link only the
// part of the text before the NUL is used. Any other gs returns true with nothing written.
bool clsFilePathShell::createPathLink(const QString& pathIn, const QString& gs, const QString& link) const
{
    const QString& path = pathIn;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (gs == QLatin1String("link") || gs == QLatin1String("lnk")) {
        if (ext != QLatin1String("lnk"))
            return false;
        QString wpath;
        // The link's target as a library's link entry keeps it, written by the old system as well.
        const QString target = coffrel::storedPath(getLinkPath(link, wpath));
        if (target.isEmpty())
            return false;
        // A real folder of that name is refused; a link to a folder may be replaced.
        const QFileInfo old(path);
        if (old.exists() && old.isDir() && !old.isSymLink())
            return false;
        // Made under a temporary name and renamed over the old shortcut.
        const QString tmp = path + QStringLiteral(".tmp~");
        QFile::remove(tmp);
        if (!QFile::link(target, tmp))
            return false;
        // isSymLink is asked too because exists() is false for a link whose target is gone, yet
        // such a link would still block the rename.
        if ((old.exists() || old.isSymLink()) && !QFile::remove(path)) {
            QFile::remove(tmp);
            return false;
        }
        return QFile::rename(tmp, path);
    }
    if (gs == QLatin1String("url")) {
        // A line break in the address would start a new line in the file, and
        // parseInternetShortcut would read back only the part before it.
        if (ext != QLatin1String("url") || link.contains(QLatin1Char('\n')) || link.contains(QLatin1Char('\r')))
            return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray body = "[InternetShortcut]\r\nURL=" + link.toUtf8() + "\r\n";
        return f.write(body) == body.size() && f.flush();
    }
    return true;
}

// The first three characters, "C:\" for "C:\dir\a.txt"; a shorter name comes back whole.
QString clsFilePathShell::getFnameDrivePath(const QString& FName) const
{
    return FName.left(3);
}

// Values that form no calendar day, such as month 13, give a null date.
QDate clsFilePathShell::toDate(qint32 y, qint32 m, qint32 d) const
{
    const QDate dt(y, m, d);
    return dt.isValid() ? dt : QDate();
}

// clr keeps red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue 255.
// Bits above these 24 are ignored on input and zero on output. A cancelled dialog leaves clr
// unchanged.
bool clsFilePathShell::setColor(const QString& title, qint32& clr) const
{
    const quint32 v = quint32(clr) & 0xFFFFFF;
    const QColor start(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
    const QVariant a = coffrel::Dialogs::colour(title, start);
    if (!a.isValid() || !a.canConvert<QColor>())
        return false;
    const QColor c = a.value<QColor>();
    if (!c.isValid())
        return false;
    clr = qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
    return true;
}

// The dialog answers with a font alone or with a list of font and colour. fontobj changes only
// when the result is true, and clr only when a valid colour came along.
bool clsFilePathShell::setfont(const QString& title, QFont& fontobj, qint32& clr) const
{
    const QVariant a = coffrel::Dialogs::font(title, fontobj);
    if (!a.isValid())
        return false;
    if (a.typeId() == QMetaType::QVariantList) {
        // A font with its colour.
        const QVariantList l = a.toList();
        if (l.isEmpty() || l.first().typeId() != QMetaType::QFont)
            return false;
        fontobj = l.first().value<QFont>();
        if (l.size() > 1 && l.at(1).canConvert<QColor>()) {
            const QColor c = l.at(1).value<QColor>();
            if (c.isValid())
                clr = qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
        }
        return true;
    }
    if (a.typeId() != QMetaType::QFont)
        return false;
    fontobj = a.value<QFont>();
    return true;
}
