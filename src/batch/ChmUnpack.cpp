/*
 * Turns one help file into a folder of files in a single pass. unpackHelpFile checks the source,
 * opens it with chmlib, makes the output folder and lets chm_enumerate call writeObject for the
 * objects it lists. The Walk passed as the callback's context carries the open handle and the
 * output folder in and the outcome lists out. writeObject notes a failure there and goes on, so
 * one bad object does not cost the others; the result and its message are put together from those
 * lists once the handle is closed.
 */
#include "batch/ChmUnpack.h"

#include <chm_lib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "batch/BatchNames.h"
#include "common/FileOps.h"
#include "ui/ArchiveExtract.h"

namespace coffrel::batch {

namespace {
// Shared between unpackHelpFile and its callback for one run. The lists hold relative output
// paths, except refused, which holds the object's own name because no output path exists for it.
struct Walk {
    chmFile* chm = nullptr;
    QString out;  // with a trailing "/"
    qint32 written = 0;
    QStringList kept;     // already there: the user's file stays
    QStringList refused;  // names that would leave the output folder
    QStringList unread;   // objects the help file could not give whole (damaged or cut short)
    QStringList unwritten;
    QStringList standIns;  // written with "?" in place of control characters
};

// Returns CHM_ENUMERATOR_CONTINUE on every path, so a zero from chm_enumerate means the listing
// itself could not be read, not that an object failed.
int writeObject(chmFile* h, chmUnitInfo* ui, void* context)
{
    auto* w = static_cast<Walk*>(context);
    const QString name = QString::fromUtf8(ui->path);
    // A name ending in "/" is a folder; folders are made below when a file needs them, so an empty
    // one leaves nothing.
    if (name.endsWith(QLatin1Char('/')))
        return CHM_ENUMERATOR_CONTINUE;
    const QString rel = helpObjectPath(name);
    if (rel.isEmpty()) {
        w->refused << name;
        return CHM_ENUMERATOR_CONTINUE;
    }
    const QString target = w->out + rel;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        w->unwritten << rel;
        return CHM_ENUMERATOR_CONTINUE;
    }
    QFile f(target);
    // NewOnly: a file already there is never replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The open has already failed here; whether the name exists decides between a kept file,
        // which still counts as success, and a write failure, which does not.
        if (QFileInfo::exists(target))
            w->kept << rel;
        else
            w->unwritten << rel;
        return CHM_ENUMERATOR_CONTINUE;
    }
    QByteArray buf(64 * 1024, Qt::Uninitialized);
    LONGUINT64 at = 0;
    bool readOk = true, writeOk = true;
    while (at < ui->length) {
        // An object of 100,000 bytes is asked for as 65,536 and then 34,464. An answer shorter
        // than want is fine, since at moves on by what was received.
        const LONGINT64 want = LONGINT64(qMin<LONGUINT64>(LONGUINT64(buf.size()), ui->length - at));
        const LONGINT64 got =
            chm_retrieve_object(h, ui, reinterpret_cast<unsigned char*>(buf.data()), at, want);
        // Nothing more came although length promises more bytes, so the object is not whole.
        if (got <= 0) {
            readOk = false;
            break;
        }
        if (f.write(buf.constData(), got) != got) {
            writeOk = false;
            break;
        }
        at += LONGUINT64(got);
    }
    // Written bytes may still sit in QFile's buffer; flushing here brings out a full disk while
    // the file can still be removed.
    if (writeOk && !f.flush())
        writeOk = false;
    f.close();
    if (!readOk || !writeOk || f.error() != QFileDevice::NoError) {
        // Nothing half written is left under the object's name.
        f.remove();
        (readOk ? w->unwritten : w->unread) << rel;
        return CHM_ENUMERATOR_CONTINUE;
    }
    ++w->written;
    // Tested on the object's own name, because rel already has "?" in those places.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        w->standIns << rel;
    return CHM_ENUMERATOR_CONTINUE;
}

// "n 个...：a, b, c" with at most five names.
QString named(const QStringList& names, const QString& what)
{
    QStringList shown = names.mid(0, 5);
    // The number is the full count, not the count shown: with 7 names it says 7, lists five and
    // ends with " 等".
    QString t = QString::number(names.size()) + what + shown.join(QStringLiteral(", "));
    if (names.size() > shown.size())
        t += QStringLiteral(" 等");
    return t;
}
}  // namespace

// For "guide.chm" in "/docs", a result folder "/out/" gives "/out/guide" and an empty one gives
// "/docs/guide".
QString helpOutputFolder(const QString& helpFile, const QString& resultFolder)
{
    const FileNameParts p = splitFileName(helpFile);
    QString root = resultFolder.trimmed();
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // p.folder ends with "/", which is cut off because the return adds its own.
    if (root.isEmpty())
        root = p.folder.left(p.folder.size() - 1);
    return root + QLatin1Char('/') + p.title;
}

QString helpObjectPath(const QString& objectPath)
{
    // "/" separates an object's parts; "\\" is a character of its name, as on the disk.
    QString p = objectPath;
    // Leading slashes go first, so the result is relative ("/html/a.htm" becomes "html/a.htm") and
    // the tests for "#" and "$" see the first real character.
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (p.isEmpty() || p.startsWith(QLatin1Char('#')) || p.startsWith(QLatin1Char('$')) || p.contains(QStringLiteral("::")))
        return {};
    // Whole parts are compared: "img/../../x" is refused, while "a..b.htm" passes.
    for (const QString& part : p.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return {};
    }
    // A control character (a line break, a tab, ESC) is written as "?", as in an archive's names.
    for (QChar& c : p)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    return p;
}

bool unpackHelpFile(const QString& helpFile, const QString& resultFolder, QString* why)
{
    auto failed = [&](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Cleared first, so a text found afterwards belongs to this run.
    if (why)
        why->clear();
    const QFileInfo fi(helpFile);
    if (!fi.exists())
        return failed(helpFile + QStringLiteral(" 不存在。"));
    if (!fi.isFile())
        return failed(helpFile + QStringLiteral(" 不是普通文件。"));
    {
        // chm_open only answers with a null handle; this probe supplies the system's reason for an
        // unreadable file and tells a foreign file from a damaged one. The block closes it before
        // chmlib opens the file.
        QFile probe(helpFile);
        if (!probe.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("无法读取帮助文件 ") + helpFile + QStringLiteral("：") + probe.errorString());
        if (probe.read(4) != "ITSF")
            return failed(QStringLiteral("无法读取帮助文件 ") + helpFile +
                          QStringLiteral("：不是帮助文件（文件头不对）。"));
    }
    Walk w;
    w.chm = chm_open(QFile::encodeName(helpFile).constData());
    if (!w.chm)
        return failed(QStringLiteral("无法读取帮助文件 ") + helpFile +
                      QStringLiteral("：文件头或目录已损坏或不完整。"));
    const QString out = helpOutputFolder(helpFile, resultFolder);
    // Must be asked before mkpath, after which the folder exists in either case; the clean-up
    // below depends on it.
    const bool outExisted = QFileInfo(out).isDir();
    if (!QDir().mkpath(out)) {
        // failed() does not close the handle, so each return after chm_open has to do so itself.
        chm_close(w.chm);
        return failed(QStringLiteral("无法建立目录 ") + out);
    }
    w.out = out + QLatin1Char('/');
    const bool walked = chm_enumerate(w.chm, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, writeObject, &w) != 0;
    chm_close(w.chm);

    QStringList said;
    if (!walked)
        said << QStringLiteral("目录已损坏或不完整，未能读完");
    if (!w.unread.isEmpty())
        said << named(w.unread, QStringLiteral(" 个对象读不出（文件已损坏或不完整），未写出："));
    if (!w.unwritten.isEmpty())
        said << named(w.unwritten, QStringLiteral(" 个文件写入 ") + out + QStringLiteral(" 失败："));
    if (!w.refused.isEmpty())
        said << named(w.refused, QStringLiteral(" 个对象的名称越出输出目录，已跳过："));
    if (!w.kept.isEmpty())
        said << named(w.kept, QStringLiteral(" 个同名文件已存在，保留原文件："));
    if (!w.standIns.isEmpty())
        said << coffrel::standInNamesText(w.standIns);
    // Kept files count, so converting the same help file a second time, with nothing new written,
    // still succeeds.
    const bool gaveSomething = w.written > 0 || !w.kept.isEmpty();
    if (w.written == 0 && !outExisted)
        coffrel::fileops::removeTree(out, false);  // the folders made for a help file that gave no file go again
    if (!gaveSomething)
        said.prepend(QStringLiteral("没有可写出的页面"));
    // Also filled on success when something was skipped or renamed, so callers must go by the
    // return value and not by an empty why.
    if (why && !said.isEmpty())
        *why = QStringLiteral("帮助文件 ") + helpFile + QStringLiteral("：") + said.join(QStringLiteral("；")) +
               QStringLiteral("。");
    return walked && w.unread.isEmpty() && w.unwritten.isEmpty() && gaveSomething;
}

}  // namespace coffrel::batch
