/*
 * Judges a path by a chain of checks in which the first refusal ends the matter and leaves its
 * text in why. The chain runs from what the file system says, through the given format and the
 * suffix on disk, to the first bytes, and last to the MIME type. Formats are compared only after
 * plainFormat has reduced them, so the list of refused ones must hold lower-case names without
 * blanks.
 */
#include "library/OpenEntryRules.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace coffrel {
// Drops the unwanted characters at any position, not just at the ends: "E X", a zero-width space,
// "E" and a line break give "exe".
QString plainFormat(const QString& gs)
{
    QString out;
    out.reserve(gs.size());
    for (QChar c : gs)
        if (!c.isSpace() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c.toLower();
    return out;
}

bool isExecutableFormat(const QString& gsIn)
{
    const QString gs = plainFormat(gsIn);
    static const QStringList bad = {
        QStringLiteral("exe"),     QStringLiteral("com"),      QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("sh"),      QStringLiteral("bash"),     QStringLiteral("zsh"), QStringLiteral("csh"),
        QStringLiteral("ksh"),     QStringLiteral("py"),       QStringLiteral("pyw"), QStringLiteral("pl"),
        QStringLiteral("rb"),      QStringLiteral("php"),      QStringLiteral("js"),  QStringLiteral("jse"),
        QStringLiteral("vbs"),     QStringLiteral("vbe"),      QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("ps1"),     QStringLiteral("psm1"),     QStringLiteral("msi"), QStringLiteral("scr"),
        QStringLiteral("pif"),     QStringLiteral("cpl"),      QStringLiteral("hta"), QStringLiteral("jar"),
        QStringLiteral("lnk"),     QStringLiteral("desktop"),  QStringLiteral("run"), QStringLiteral("bin"),
        QStringLiteral("elf"),     QStringLiteral("appimage"), QStringLiteral("deb"), QStringLiteral("rpm"),
        QStringLiteral("so"),      QStringLiteral("dll"),      QStringLiteral("reg"), QStringLiteral("scpt"),
        QStringLiteral("command"), QStringLiteral("tcl"),      QStringLiteral("lua"), QStringLiteral("awk"),
        QStringLiteral("out"),     QStringLiteral("url"),
        // Python zip applications, Java Web Start and the package formats the desktop's software centre
        // installs from (a Flatpak reference starts an install).
        QStringLiteral("pyz"),     QStringLiteral("pyzw"),     QStringLiteral("jnlp"), QStringLiteral("flatpakref"),
        QStringLiteral("flatpak"), QStringLiteral("snap")};
    // Tested after the reduction, so a format of nothing but blanks counts as empty too. The match
    // is on the whole format, not on a part of it.
    return gs.isEmpty() || bad.contains(gs);
}

namespace {
// The kinds the desktop runs, or hands to something that runs them, when it opens a file. Scripts of every
// language the desktop knows are kinds of "application/x-executable" there.
bool runnableKind(const QMimeType& t)
{
    static const char* const kinds[] = {
        "application/x-executable",      "application/x-sharedlib",       "application/x-pie-executable",
        "application/x-desktop",         "application/x-ms-dos-executable", "application/x-msdownload",
        "application/vnd.microsoft.portable-executable", "application/x-msi", "application/x-ms-shortcut",
        "application/x-java-archive",    "application/x-shellscript",     "application/javascript",
        "application/x-deb",             "application/x-rpm",             "application/vnd.appimage",
        "application/x-iso9660-appimage", "application/x-object",         "application/x-core",
        "application/x-java-jnlp-file",  "application/vnd.flatpak",       "application/vnd.flatpak.ref",
        "application/vnd.snap",
    };
    if (!t.isValid())
        return false;
    // inherits follows aliases and parent types, so a script type derived from
    // application/x-executable is caught without an entry of its own.
    for (const char* k : kinds)
        if (t.inherits(QString::fromLatin1(k)))
            return true;
    return false;
}
}  // namespace


// The ELF mark is split into two literals because "\x7fE" would be read as one longer hex escape,
// E being a hex digit.
bool startsLikeProgram(const QByteArray& b)
{
    return b.startsWith("#!") ||
           b.startsWith(
               "\x7f"
               "ELF") ||
           b.startsWith("MZ");
}

bool mayOpenWithDesktop(const QString& path, const QString& gs, QString* why)
{
    // Returns false so that each check can refuse in a single return; why may be null and is left
    // alone when the path passes.
    auto refuse = [why](const char* text) {
        if (why)
            *why = QString::fromUtf8(text);
        return false;
    };
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        return refuse("文件不存在");
    // Must come before the permission check, since folders normally carry the execute bit as their
    // right of entry.
    if (fi.isDir())
        return true;
    // Keeps pipes, sockets and devices from reaching the open below, which could block on a pipe.
    if (!fi.isFile())
        return refuse("不是普通文件");
    // The suffix is tested even when gs is given: gs "txt" with a file "a.sh" is refused. A file
    // with no suffix is refused as well, whatever gs says, because an empty format counts as a
    // program.
    if (isExecutableFormat(gs.isEmpty() ? fi.suffix() : gs) || isExecutableFormat(fi.suffix()))
        return refuse("是程序或脚本");
    if (fi.isExecutable())
        return refuse("带有可执行权限");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return refuse("不能读取");
    // Four bytes are enough for the longest mark, the ELF one.
    if (startsLikeProgram(f.read(4)))
        return refuse("内容是程序或脚本");
    f.close();
    // What the desktop's opener makes of it: by its name, and by its content alone (a launcher under any name).
    const QMimeDatabase mimes;
    if (runnableKind(mimes.mimeTypeForFile(fi, QMimeDatabase::MatchDefault)) ||
        runnableKind(mimes.mimeTypeForFile(fi, QMimeDatabase::MatchContent)))
        return refuse("内容是程序、脚本或启动器");
    return true;
}
}  // namespace coffrel
