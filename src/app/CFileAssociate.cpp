/*
 * Registers the program with a freedesktop desktop as the default opener of its library files, and
 * takes that registration back. setAppRelated turns an extension and a key into MIME types, writes
 * the type package, icons and desktop entry from them, then runs the desktop's tools and settles
 * the defaults in mimeapps.list. clearAppRegInfo derives the same names from the same arguments to
 * find what to remove, so a changed naming rule would strand files registered earlier. The helpers
 * return false and put the reason in `why`; the public calls pass it to fail. The program path
 * comes from g_program when set, otherwise from the running executable.
 */
#include "app/CFileAssociate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include "common/AppGlobals.h"
#include "common/Fail.h"

namespace coffrel {
// Paints a rounded blue square with a golden ring and a keyhole. All measures are fractions of the
// size, so one drawing serves every size: at 48 the ring's radius is 0.28 * 48 = 13.44 pixels.
QImage programIconImage(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // The corners outside the rounded frame are never painted and would otherwise show undefined
    // pixels.
    img.fill(Qt::transparent);
    {
        // The block ends the painter before the image is returned, so no painter is still active
        // on it.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        QLinearGradient body(0, 0, 0, s);
        body.setColorAt(0, QColor(0x2f, 0x5d, 0x9e));
        body.setColorAt(1, QColor(0x16, 0x2e, 0x55));
        QPainterPath frame;
        frame.addRoundedRect(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88), s * 0.16, s * 0.16);
        p.fillPath(frame, body);
        p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), s * 0.05));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.28, s * 0.28);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf2, 0xc1, 0x4e));
        // The circle reaches down to 0.44 + 0.09 = 0.53 and the slot starts at 0.47, so the two
        // overlap into one keyhole without a gap.
        p.drawEllipse(QPointF(s * 0.5, s * 0.44), s * 0.09, s * 0.09);
        QPainterPath slot;
        slot.moveTo(s * 0.45, s * 0.47);
        slot.lineTo(s * 0.55, s * 0.47);
        slot.lineTo(s * 0.58, s * 0.64);
        slot.lineTo(s * 0.42, s * 0.64);
        slot.closeSubpath();
        p.drawPath(slot);
    }
    return img;
}

namespace {
// Program path set by setRegisteredProgram; while it is empty registeredProgram falls back to the
// running executable.
QString g_program;

// The library kinds besides the one asked for, with the word the desktop describes them by.
struct LibraryKind {
    // Lower case, because it is compared with an extension that normalizedExtension has lowered.
    const char* ext;       // without the dot
    const char* typeName;  // the mime type's last part after "<key>-"
    // UTF-8 text, placed between the program's title and "文件" in the type's description.
    const char* word;
};
// Both kinds are part of every registration, whichever extension was asked for.
constexpr LibraryKind kLibraryKinds[] = {
    {"cfk", "vault", "机密库"},
    {"urk", "book-library", "书库"},
};

// The quick add and export options as desktop actions.
struct QuickAction {
    // Used in the "Actions=" list and again in the action's group header; the desktop matches the
    // two by this text.
    const char* id;
    // Command-line option put before the file names when the action is started.
    const char* option;
    const char* name;
};
constexpr QuickAction kActions[] = {
    {"add", "-a", "添加到机密库"},
    {"new", "-n", "添加到新机密库"},
    {"export", "-x", "导出机密库"},
};

// Read for writing and for removing: a size dropped from here leaves its already installed icon
// behind when the registration is cleared.
constexpr int kIconSizes[] = {48, 256};
const QString kMimeApps = QStringLiteral("mimeapps.list");
const QString kDefaults = QStringLiteral("[Default Applications]");
// Limit for one tool to finish; longer than this and it is killed and counted as failed.
constexpr int kToolTimeoutMs = 30000;

// The folder functions hand out paths that end in "/", so callers can append a name directly.
QString withSlash(QString p)
{
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

// The variable is read again on each call. An empty value counts as unset: "/srv/data" gives
// "/srv/data/", while "data" or nothing gives the fallback.
QString fromEnvOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    // The freedesktop rule: a relative path is invalid and the default applies.
    return withSlash(!v.isEmpty() && QDir::isAbsolutePath(v) ? v : fallback);
}

// Names the registration writes files under: lower-case letters, digits, "-" and "_".
bool isSafeName(const QString& s)
{
    // The names become parts of paths, MIME types and mimeapps.list lines, so "/", ".", "=" and
    // ";" must not occur in them: "../x" is refused at its first character.
    if (s.isEmpty() || s.size() > 64)
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('-') || c == QLatin1Char('_')))
            return false;
    return true;
}

// Size 48 gives "icons/hicolor/48x48/apps/<key>.png" under the data folder. The size is filled
// into the literal alone, so a "%1" in the folder's path stays as it is.
QString iconFile(const QString& key, int size)
{
    return desktopDataHome() + QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size) + key + QStringLiteral(".png");
}

// Encodes into memory rather than to a file, so that writeIfChanged can compare the bytes with the
// installed icon.
QByteArray iconPng(int size)
{
    const QImage img = programIconImage(size);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Builds the XML that update-mime-database reads: one entry per type with its description, parent
// type, icon name and file pattern. The icon name is the key, the same name iconFile stores the
// pictures under.
QByteArray mimePackage(const QList<RegisteredType>& types, const QString& icon)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    // Given before the root element is opened, so the declaration lands on "mime-info" itself.
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeStartElement(QStringLiteral("mime-info"));
    for (const RegisteredType& t : types) {
        w.writeStartElement(QStringLiteral("mime-type"));
        w.writeAttribute(QStringLiteral("type"), t.mimeType);
        w.writeTextElement(QStringLiteral("comment"), t.comment);
        // A library is an SQLite file: the desktop knows the contents, the pattern tells the kind.
        w.writeEmptyElement(QStringLiteral("sub-class-of"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("application/vnd.sqlite3"));
        w.writeEmptyElement(QStringLiteral("icon"));
        w.writeAttribute(QStringLiteral("name"), icon);
        w.writeEmptyElement(QStringLiteral("glob"));
        w.writeAttribute(QStringLiteral("pattern"), t.glob);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// A plain string value of a desktop entry.
QString entryString(const QString& s)
{
    // Backslash, newline, tab and carriage return get their escapes, since a raw line break would
    // end the value and start a new line of the entry. The text a\b becomes a\\b.
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Builds the text of the .desktop file: the main group first, then one group per quick action.
// Every action repeats the Exec command with its option, for example "Exec=/opt/app -a %F", where
// the desktop puts the chosen files in place of "%F".
QByteArray desktopEntry(const QString& program, const QString& icon, const QList<RegisteredType>& types)
{
    const QString exec = desktopExecProgram(program);
    QString types_;
    // List values in a desktop entry end each item with ";", the last one included.
    for (const RegisteredType& t : types)
        types_ += t.mimeType + QLatin1Char(';');
    QString actions;
    for (const QuickAction& a : kActions)
        actions += QString::fromLatin1(a.id) + QLatin1Char(';');
    QString e;
    e += QStringLiteral("[Desktop Entry]\n");
    e += QStringLiteral("Type=Application\n");
    e += QStringLiteral("Version=1.4\n");
    e += QStringLiteral("Name=") + appTitle + QLatin1Char('\n');
    e += QStringLiteral("GenericName=私密保险库\n");
    e += QStringLiteral("Comment=把各种文档保存在带密码的机密库中\n");
    e += QStringLiteral("Exec=") + exec + QStringLiteral(" %F\n");
    // TryExec is a plain path, not a command line, so it gets the string escapes but neither
    // quotes nor doubled "%".
    e += QStringLiteral("TryExec=") + entryString(program) + QLatin1Char('\n');
    e += QStringLiteral("Icon=") + icon + QLatin1Char('\n');
    e += QStringLiteral("Terminal=false\n");
    e += QStringLiteral("Categories=Office;\n");
    e += QStringLiteral("MimeType=") + types_ + QLatin1Char('\n');
    e += QStringLiteral("Actions=") + actions + QLatin1Char('\n');
    for (const QuickAction& a : kActions) {
        e += QStringLiteral("\n[Desktop Action ") + QString::fromLatin1(a.id) + QStringLiteral("]\n");
        e += QStringLiteral("Name=") + QString::fromUtf8(a.name) + QLatin1Char('\n');
        e += QStringLiteral("Exec=") + exec + QLatin1Char(' ') + QString::fromLatin1(a.option) +
             QStringLiteral(" %F\n");
    }
    return e.toUtf8();
}

// Writes the file unless it already holds exactly these bytes (a second registration changes nothing).
bool writeIfChanged(const QString& path, const QByteArray& bytes, QString& why)
{
    // An unchanged file keeps its time and its folder's time, which lets iconCacheCurrent still
    // find the cache valid after a repeated registration.
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return true;
    old.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        why = QStringLiteral("无法建立目录 ") + QFileInfo(path).absolutePath();
        return false;
    }
    // QSaveFile writes beside the target and replaces it on commit, so a failed write leaves the
    // old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        why = QStringLiteral("无法写入 ") + path + QStringLiteral("：") + f.errorString();
        return false;
    }
    return true;
}

// A file that is already gone counts as success, which lets clearing be repeated.
bool removeIfThere(const QString& path, QString& why)
{
    QFileInfo fi(path);
    // exists() follows links and is false for a link whose target is gone; the second test gets
    // such a link removed too.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    if (!QFile::remove(path)) {
        why = QStringLiteral("无法删除 ") + path;
        return false;
    }
    return true;
}

// Runs a desktop tool when it is installed: true when it is absent or ended with exit code 0.
bool runTool(const QString& tool, const QStringList& args, QString& why, bool* ran = nullptr)
{
    if (ran)
        *ran = false;
    // A missing tool is no failure: desktops differ in what they install.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty())
        return true;
    if (ran)
        *ran = true;
    QProcess p;
    // Both output streams are joined so that the failure text carries whatever the tool printed on
    // either.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    if (!p.waitForStarted()) {
        why = tool + QStringLiteral(" 无法启动：") + p.errorString();
        return false;
    }
    if (!p.waitForFinished(kToolTimeoutMs)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        why = tool + QStringLiteral(" 超时");
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
        why = tool + QStringLiteral(" 出错（%1）").arg(p.exitCode()) + (out.isEmpty() ? QString() : QStringLiteral("：") + out);
        return false;
    }
    return true;
}

// ---- mimeapps.list: only the lines of our own types are changed ------------------------------------------

QStringList readLines(const QString& path)
{
    // A missing, unreadable or empty file gives an empty list. The final newline is cut so that
    // splitting adds no empty last line; writeLines puts it back, so "a\nb\n" survives the round
    // trip.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// When nothing but blank lines is left the file is removed instead of being written empty.
bool writeLines(const QString& path, const QStringList& lines, QString& why)
{
    bool blank = true;
    for (const QString& l : lines)
        blank = blank && l.trimmed().isEmpty();
    if (blank)
        return removeIfThere(path, why);
    return writeIfChanged(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), why);
}

bool isSection(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// The text before the first "="; a line without one has an empty key, which matches none of our
// types.
QString keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// "t=a.desktop; b.desktop;" gives "a.desktop" and "b.desktop"; the empty piece after the last ";"
// is dropped.
QStringList valuesOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    QStringList v = eq < 0 ? QStringList() : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& s : v)
        s = s.trimmed();
    return v;
}

// Whether the defaults section names `desktopId` first for every type.
bool defaultsSet(const QStringList& lines, const QStringList& types, const QString& desktopId)
{
    // Types are struck off as their line is found, and what remains is not set. Only the first
    // program on a line counts: with "t=other.desktop;lib.desktop;" the type stays missing for
    // "lib.desktop".
    QStringList missing = types;
    bool in = false;
    for (const QString& l : lines) {
        if (isSection(l)) {
            in = l.trimmed() == kDefaults;
            continue;
        }
        if (in && missing.contains(keyOf(l)) && valuesOf(l).value(0) == desktopId)
            missing.removeAll(keyOf(l));
    }
    return missing.isEmpty();
}

// The program as default for the types, as xdg-mime writes it: one line per type in the defaults section.
QStringList withDefaults(QStringList lines, const QStringList& types, const QString& desktopId)
{
    // Finds the defaults section, or appends one, and works only between its header and the next
    // header; other sections keep their lines.
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isSection(lines[i]) && lines[i].trimmed() == kDefaults)
            start = i;
    if (start < 0) {
        lines.append(kDefaults);
        start = lines.size() - 1;
    }
    // One past the section's last line: the next header, or the end of the file.
    qsizetype end = start + 1;
    while (end < lines.size() && !isSection(lines[end]))
        ++end;
    for (const QString& t : types) {
        const QString line = t + QLatin1Char('=') + desktopId;
        bool done = false;
        for (qsizetype i = start + 1; i < end; ++i)
            if (keyOf(lines[i]) == t) {
                // The whole line is replaced, so other programs listed for this type are dropped
                // from it.
                lines[i] = line;
                done = true;
            }
        if (!done) {
            lines.insert(end, line);
            // The section grew by one line; without this step the search for the next type would
            // miss the last line.
            ++end;
        }
    }
    return lines;
}

// Takes `desktopId` out of the lines of our types in every section; a line left without a program goes, and
// so does a section that this left empty, with the blank lines before it.
QStringList withoutProgram(const QStringList& lines, const QStringList& types, const QString& desktopId)
{
    // Lines are gathered in `block` one section at a time, because whether a header stays is known
    // only when its whole section has been seen.
    QStringList out;
    QStringList block;
    bool touched = false;
    // Drops the block only if a line of ours was taken out and nothing but blanks follows its
    // header. A section that was empty before stays, and so do lines ahead of the first header.
    auto flush = [&] {
        bool empty = true;
        for (qsizetype i = 1; i < block.size(); ++i)
            empty = empty && block[i].trimmed().isEmpty();
        if (touched && empty && !block.isEmpty() && isSection(block[0])) {
            while (!out.isEmpty() && out.last().trimmed().isEmpty())
                out.removeLast();
        } else {
            out += block;
        }
        block.clear();
        touched = false;
    };
    for (const QString& l : lines) {
        if (isSection(l))
            flush();
        if (!isSection(l) && types.contains(keyOf(l))) {
            QStringList v = valuesOf(l);
            if (v.contains(desktopId)) {
                touched = true;
                v.removeAll(desktopId);
                // With "lib.desktop" taken out, "t=lib.desktop;other.desktop;" becomes
                // "t=other.desktop;", and "t=lib.desktop" disappears. Lines that do not name the
                // program are copied untouched.
                if (!v.isEmpty())
                    block.append(keyOf(l) + QLatin1Char('=') + v.join(QLatin1Char(';')) + QLatin1Char(';'));
                continue;
            }
        }
        block.append(l);
    }
    // No header follows the last section, so it must be flushed here or it would be lost.
    flush();
    return out;
}

// ---- generated databases ---------------------------------------------------------------------------------

bool holdsFiles(const QString& dir, const QStringList& patterns)
{
    // Looks through subfolders too and stops at the first match; a folder that does not exist
    // holds nothing.
    QDirIterator it(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

// The files update-mime-database writes into the user's mime folder; removed when no package is left.
bool removeMimeDatabase(const QString& mimeDir, QString& why)
{
    static const char* const files[] = {"aliases", "generic-icons", "globs",  "globs2", "icons",        "magic",
                                        "mime.cache", "subclasses", "treemagic", "types", "XMLnamespaces", "version"};
    bool ok = true;
    // The removal stands before "&& ok" so that it still runs after an earlier one failed; `why`
    // then names the last failure.
    for (const char* f : files)
        ok = removeIfThere(mimeDir + QString::fromLatin1(f), why) && ok;
    // One folder per media type, holding one generated description per type.
    const QFileInfoList media = QDir(mimeDir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& d : media) {
        // This folder holds the source packages, not generated output; the caller clears it up if
        // it is empty.
        if (d.fileName() == QLatin1String("packages"))
            continue;
        const QFileInfoList inside = QDir(d.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        bool generated = true;
        // A single subfolder or file of another kind marks the folder as not purely generated, and
        // it is left alone entirely. An empty folder passes and is removed.
        for (const QFileInfo& f : inside)
            generated = generated && f.isFile() && f.suffix() == QLatin1String("xml");
        if (!generated)
            continue;
        for (const QFileInfo& f : inside)
            ok = removeIfThere(f.absoluteFilePath(), why) && ok;
        QDir().rmdir(d.absoluteFilePath());
    }
    return ok;
}

// Removes the folder and its parents up to (not including) `stop` while they are empty.
void removeEmptyFolders(QString dir, const QString& stop)
{
    // Cleaned paths have no trailing slash, and the loop adds one for its test, so a neighbour
    // such as "/h/share2" is not taken for a child of "/h/share". From "/h/share/mime/packages" it
    // removes "packages", then "mime", and stops at "/h/share".
    const QString root = QDir::cleanPath(stop);
    dir = QDir::cleanPath(dir);
    while (dir.startsWith(root + QLatin1Char('/')) && dir != root) {
        // A folder that is already gone is stepped over, so its parents still get their turn.
        if (!QFileInfo(dir).isDir()) {
            dir = QFileInfo(dir).absolutePath();
            continue;
        }
        // Hidden and system entries count as content, so a folder holding only a dot file stays.
        if (!QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System) ||
            !QDir().rmdir(dir))
            return;
        dir = QFileInfo(dir).absolutePath();
    }
}

// ---- The icon folder's cache ------------------------------------------------------------------------------

// Without a current "icon-theme.cache" in the user's icon folder, a look-up of a theme icon the themes lack checks
// the folder for it in each of the hundreds of folders the theme's index names. The desktop's tool writes the
// cache, as installers do after adding icons.
QString hicolorFolder()
{
    return desktopDataHome() + QStringLiteral("icons/hicolor");
}

// The cache as icon look-ups take it: no older than the folder and every folder in it.
bool iconCacheCurrent(const QString& folder)
{
    const QFileInfo cache(folder + QStringLiteral("/icon-theme.cache"));
    if (!cache.isFile())
        return false;
    const QDateTime made = cache.lastModified();
    // Adding, replacing or removing an icon changes the time of the folder it lies in, so checking
    // folders is enough and the single files need not be read.
    if (QFileInfo(folder).lastModified() > made)
        return false;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).lastModified() > made)
            return false;
    return true;
}

// Renews the cache when it is missing or stale; a folder left without icons loses it. Only a speed-up: a missing
// tool or its failure leaves the icons as they are, found without it.
void renewIconCache()
{
    const QString folder = hicolorFolder();
    if (!QFileInfo(folder).isDir())
        return;
    if (!holdsFiles(folder, {QStringLiteral("*.png"), QStringLiteral("*.svg"), QStringLiteral("*.xpm")})) {
        // The cache goes first: left in place it would keep the folder from being empty, and
        // removeEmptyFolders would stop at once.
        QFile::remove(folder + QStringLiteral("/icon-theme.cache"));
        removeEmptyFolders(folder, desktopDataHome());
        return;
    }
    if (iconCacheCurrent(folder))
        return;
    QString why;
    // The flags let the tool work in a folder without an "index.theme" and rewrite a cache it
    // would itself take for current. A failure is logged and not passed on.
    if (!runTool(QStringLiteral("gtk-update-icon-cache"),
                 {QStringLiteral("--quiet"), QStringLiteral("--ignore-theme-index"), QStringLiteral("--force"), folder},
                 why))
        logFailure(QStringLiteral("gtk-update-icon-cache"), why);
}
}  // namespace

// The result is empty when no path was set and no application object exists yet; setAppRelated
// refuses that.
QString registeredProgram()
{
    if (!g_program.isEmpty())
        return g_program;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

// An empty path brings back the running executable.
void setRegisteredProgram(const QString& path)
{
    g_program = path;
}

QString desktopDataHome()
{
    return fromEnvOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QString desktopConfigHome()
{
    return fromEnvOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

// Trims, lowers and leaves exactly one leading dot: " ..URK " becomes ".urk". Text with nothing
// but dots and blanks gives an empty string, not ".".
QString normalizedExtension(const QString& extension)
{
    QString e = extension.trimmed().toLower();
    while (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return e.isEmpty() ? QString() : QLatin1Char('.') + e;
}

// Lists the asked extension first, then the library kinds not yet in the list. With key "lib",
// ".abc" gives application/x-lib-abc, application/x-lib-vault and application/x-lib-book-library;
// ".cfk" gives only the last two.
QList<RegisteredType> registeredTypes(const QString& extension, const QString& key)
{
    const QString own = normalizedExtension(extension).mid(1);
    QList<RegisteredType> out;
    // Skips an extension that already has an entry, so the asked one is not repeated by the loop
    // over the library kinds.
    auto add = [&](const QString& ext, const QString& typeName, const QString& word) {
        for (const RegisteredType& t : out)
            if (t.glob == QStringLiteral("*.") + ext)
                return;
        out.append({QStringLiteral("application/x-") + key + QLatin1Char('-') + typeName, QStringLiteral("*.") + ext,
                    appTitle + word + QStringLiteral("文件")});
    };
    if (!own.isEmpty()) {
        // A library extension takes its fixed type name, so "cfk" becomes "vault" whether it was
        // asked for or added; any other extension serves as its own type name.
        bool known = false;
        for (const LibraryKind& k : kLibraryKinds)
            if (own == QLatin1String(k.ext)) {
                add(own, QString::fromLatin1(k.typeName), QString::fromUtf8(k.word));
                known = true;
            }
        if (!known)
            add(own, own, QString());
    }
    for (const LibraryKind& k : kLibraryKinds)
        add(QString::fromLatin1(k.ext), QString::fromLatin1(k.typeName), QString::fromUtf8(k.word));
    return out;
}

// For example /opt/50%/app becomes: env /opt/50%%/app
QString desktopExecProgram(const QString& program)
{
    // GLib looks the Exec key's first word up as it is written, before "%%" becomes "%": a program path with a
    // "%" would be looked for under its doubled name and the entry refused. `env` comes first then, and the
    // path follows as its argument, where "%%" is read as "%".
    if (program.contains(QLatin1Char('%')))
        return QStringLiteral("env ") + desktopExecArgument(program);
    return desktopExecArgument(program);
}

// Applies the entry format's layers in order: "%" is doubled, the argument is quoted if needed,
// and the string escapes come last. So /a b/$x is first quoted as "/a b/\$x" and then written as
// "/a b/\\$x"; the desktop undoes the layers in reverse.
QString desktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString a = argument;
    a.replace(QLatin1Char('%'), QLatin1String("%%"));
    // An empty argument needs quotes too, or it would vanish from the command line.
    bool quote = a.isEmpty();
    for (QChar c : a)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString q = QStringLiteral("\"");
        for (QChar c : a) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        a = q + QLatin1Char('"');
    }
    return entryString(a);
}

}  // namespace coffrel

using namespace coffrel;

// Stores the four values as given; setAppRelated and clearAppRegInfo take their key and extension
// as arguments instead.
void CFileAssociate::init(const QString& progId, const QString& dllFileName, const QString& newFileName, qint16 regType)
{
    m_progId = progId;
    m_dllFileName = dllFileName;
    m_newFileName = newFileName;
    m_regType = regType;
}

void CFileAssociate::reportFailure(const QString& text)
{
    // The text is dropped when no message callback is set.
    if (showMsg)
        showMsg(text);
}

// The file's base name is also the desktop id that mimeapps.list and xdg-mime refer to, so it must
// stay <key>.desktop.
QString CFileAssociate::desktopFile(const QString& mkey)
{
    return desktopDataHome() + QStringLiteral("applications/") + mkey + QStringLiteral(".desktop");
}

QString CFileAssociate::mimePackageFile(const QString& mkey)
{
    return desktopDataHome() + QStringLiteral("mime/packages/") + mkey + QStringLiteral(".xml");
}

QString CFileAssociate::mimeAppsFile()
{
    return desktopConfigHome() + kMimeApps;
}

// clearAppRegInfo deletes exactly these, so any further file setAppRelated writes under the key
// belongs in this list. The shared mimeapps.list is left out because it holds other programs'
// lines as well.
QStringList CFileAssociate::writtenFiles(const QString& mkey)
{
    QStringList files = {mimePackageFile(mkey), desktopFile(mkey)};
    for (int size : kIconSizes)
        files.append(iconFile(mkey, size));
    return files;
}

// Checks everything before the first write, then stops at the first step that fails. Files written
// until then stay; calling again carries on, since writeIfChanged passes over those already right.
bool CFileAssociate::setAppRelated(const QString& extname, const QString& mkey)
{
    const QString op = QStringLiteral("setAppRelated");
    const QString ext = normalizedExtension(extname);
    if (!isSafeName(mkey))
        return fail(op, QStringLiteral("文件类型名无效：") + mkey);
    // The size counts the dot: ".urk" has 4 characters, and an empty extension fails here before
    // mid(1) is looked at.
    if (ext.size() < 2 || !isSafeName(ext.mid(1)))
        return fail(op, QStringLiteral("扩展名无效：") + extname);
    // The entry must start this program: a path that names no program file writes nothing.
    const QString program = registeredProgram();
    const QFileInfo exe(program);
    if (program.isEmpty() || !exe.isAbsolute() || !exe.isFile() || !exe.isExecutable())
        return fail(op, QStringLiteral("找不到程序文件：") + program);
    // A control character, such as a line break, in the path would end up in the entry's Exec and
    // TryExec lines.
    for (QChar c : program)
        if (c.category() == QChar::Other_Control)
            return fail(op, QStringLiteral("程序路径含有控制字符：") + program);

    const QList<RegisteredType> types = registeredTypes(ext, mkey);
    QStringList typeNames;
    for (const RegisteredType& t : types)
        typeNames.append(t.mimeType);
    const QString data = desktopDataHome();
    QString why;
    if (!writeIfChanged(mimePackageFile(mkey), mimePackage(types, mkey), why))
        return fail(op, why);
    for (int size : kIconSizes)
        if (!writeIfChanged(iconFile(mkey, size), iconPng(size), why))
            return fail(op, why);
    // Comes after all icons are written, since each new file makes the cache stale again.
    renewIconCache();
    if (!writeIfChanged(desktopFile(mkey), desktopEntry(program, mkey, types), why))
        return fail(op, why);
    // The database tools read the files written above, so they run only once those are in place.
    if (!runTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("mime")}, why))
        return fail(op, why);
    if (!runTool(QStringLiteral("update-desktop-database"), {data + QStringLiteral("applications")}, why))
        return fail(op, why);
    const QString desktopId = mkey + QStringLiteral(".desktop");
    if (!runTool(QStringLiteral("xdg-mime"), QStringList{QStringLiteral("default"), desktopId} + typeNames, why))
        return fail(op, why);
    // Without xdg-mime, or where it keeps its choice elsewhere, the defaults go into mimeapps.list directly.
    const QStringList lines = readLines(mimeAppsFile());
    // The lines were read after xdg-mime ran, so its own changes are kept, and nothing is written
    // when it already set every type.
    if (!defaultsSet(lines, typeNames, desktopId) &&
        !writeLines(mimeAppsFile(), withDefaults(lines, typeNames, desktopId), why))
        return fail(op, why);
    return true;
}

// Needs the extension and key used for registering: a different extension leaves that type's lines
// in mimeapps.list, though the two library kinds are still found.
bool CFileAssociate::clearAppRegInfo(const QString& ext, const QString& mkey)
{
    const QString op = QStringLiteral("clearAppRegInfo");
    if (!isSafeName(mkey))
        return fail(op, QStringLiteral("文件类型名无效：") + mkey);
    const QString data = desktopDataHome();
    QStringList typeNames;
    for (const RegisteredType& t : registeredTypes(ext, mkey))
        typeNames.append(t.mimeType);
    // Every step runs even when one before failed; the first reason is reported.
    QString first;
    // Takes `why` by reference, so it sees the text the step has just written, whichever argument
    // is evaluated first.
    auto keep = [&first](bool ok, const QString& why) {
        if (!ok && first.isEmpty())
            first = why;
    };
    QString why;
    for (const QString& f : writtenFiles(mkey)) {
        keep(removeIfThere(f, why), why);
        // Clears folders the registration may have created, as far up as the data folder, which
        // itself stays.
        removeEmptyFolders(QFileInfo(f).absolutePath(), data);
    }
    renewIconCache();
    const QStringList lines = readLines(mimeAppsFile());
    const QStringList cleaned = withoutProgram(lines, typeNames, mkey + QStringLiteral(".desktop"));
    // Writes only if a line really changed, so a list without our program is not touched.
    if (cleaned != lines)
        keep(writeLines(mimeAppsFile(), cleaned, why), why);

    const QString mimeDir = data + QStringLiteral("mime/");
    // The folder may be gone by now, either never created or emptied by the loop above.
    if (QFileInfo(mimeDir).isDir()) {
        // While other packages remain, the database is rebuilt without ours; with none left the
        // generated files themselves are deleted.
        if (holdsFiles(mimeDir + QStringLiteral("packages"), {QStringLiteral("*.xml")}))
            keep(runTool(QStringLiteral("update-mime-database"), {data + QStringLiteral("mime")}, why), why);
        else
            keep(removeMimeDatabase(mimeDir, why), why);
        // Climbs from "packages" to the mime folder, so both go if they are empty.
        removeEmptyFolders(mimeDir + QStringLiteral("packages"), data);
    }
    const QString appsDir = data + QStringLiteral("applications/");
    if (QFileInfo(appsDir).isDir()) {
        // The same choice for desktop entries: "mimeinfo.cache" is what update-desktop-database
        // generates, and it goes when no entry is left to index.
        if (holdsFiles(appsDir, {QStringLiteral("*.desktop")}))
            keep(runTool(QStringLiteral("update-desktop-database"), {data + QStringLiteral("applications")}, why),
                 why);
        else
            keep(removeIfThere(appsDir + QStringLiteral("mimeinfo.cache"), why), why);
        removeEmptyFolders(appsDir, data);
    }
    if (!first.isEmpty())
        return fail(op, first);
    return true;
}
