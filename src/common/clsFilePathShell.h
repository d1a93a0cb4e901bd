#pragma once
// Shell and system operations of the file utility object: folder questions, copying, moving and deleting
// with progress, the trash, opening with the desktop's default program, shortcut files and the colour and
// font dialogs. The class holds no data; the file utility object inherits it.
//
// Link text, the form in which a shortcut's target travels through the program and is stored in a library:
// for a shortcut file (".lnk") the target path, one NUL character and the working folder; for an Internet
// shortcut (".url") the address alone. A link text without a NUL is a target with no working folder.
#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QString>
#include <functional>

namespace coffrel {
// Progress of a copy, move or delete: bytes (or items) done, the total, the file at hand. Returning false
// stops the operation.
using ShellProgress = std::function<bool(qint64 done, qint64 total, const QString& current)>;

struct WindowsShortcut {
    QString target;      // the target path ("\" turned into "/")
    QString workingDir;  // the working folder, empty when the shortcut has none
    QString arguments;
    QString description;
};
// Reads a Windows shortcut file's bytes (the Shell Link binary format); false when they are not one or
// give no target. Every offset and length is checked against the data.
bool parseWindowsShortcut(const QByteArray& data, WindowsShortcut& out);
// The address of an Internet shortcut's bytes ("[InternetShortcut]" section, key "URL"); empty for none.
QString parseInternetShortcut(const QByteArray& data);
}  // namespace coffrel

class clsFilePathShell {
public:
    // Asks for a folder, the dialog starting at initPath; empty on cancel.
    QString getAPath2(qintptr hWnd, const QString& title, const QString& initPath) const;
    QString getAPath(const QString& title, qintptr hWnd) const;
    // Shows a file's properties (name, folder, kind, size, dates) in a message box; 0 for an empty or
    // missing name, else a value above 32.
    qint32 ShowPropertyWindow(const QString& Filename, qintptr ownerHwnd = 0) const;

    // Copies files and folders. `src` holds one or more names separated by NUL characters, each the name of
    // one file or folder as it stands (never a pattern: coffrel::fileops::filesMatching lists a pattern's
    // matches); `dest` is a folder (created when missing), one
    // target name for a single source, or as many NUL-separated names as there are sources. A target that
    // exists is replaced only when the user agrees. True when every item was done (or skipped by the user).
    bool ShellCopy(const QString& src, const QString& dest, const coffrel::ShellProgress& progress = {}) const;
    // Moves as ShellCopy copies: renamed when possible, else copied and the source removed after the copy.
    bool ShellMove(const QString& src, const QString& dest, const coffrel::ShellProgress& progress = {}) const;
    // Deletes files and folders for good (or into the trash with `toTrash`); true when all went.
    bool ShellDelete(const QString& src, bool toTrash = false, const coffrel::ShellProgress& progress = {}) const;
    // Deletes the files and folders (NUL-separated names, never patterns) for good, silently; nothing is reported.
    void RecycleFile(const QString& file) const;
    // Moves a file or folder to the desktop's trash; true on success.
    bool moveToTrash(const QString& file) const;

    // Opens a file or folder with the desktop's default program; true when the desktop took it.
    bool openWithDefaultProgram(const QString& path) const;
    // Opens a web or mail address ("http", "https", "ftp", "mailto") in the desktop's program.
    bool openAddress(const QString& url) const;

    // True when "http:" occurs anywhere in the text, in any letter case.
    bool isURL(const QString& path) const;
    // The link text of a shortcut file ("lnk": a Windows shortcut or a symbolic link; "url": an Internet
    // shortcut); empty for any other extension or on failure.
    QString getPathLink(const QString& path) const;
    // Splits a link text into the target (the result) and the working folder.
    QString getLinkPath(const QString& link, QString& wpath) const;
    // Writes a shortcut: `gs` "lnk" or "link" writes a symbolic link `path` (extension lnk) to the link
    // text's target; "url" an Internet shortcut (extension url); any other `gs` writes nothing and succeeds.
    bool createPathLink(const QString& path, const QString& gs, const QString& link) const;

    // The first three characters of a path (its drive part on Windows).
    QString getFnameDrivePath(const QString& FName) const;
    // The date of day, month and year; a null date when they make none.
    QDate toDate(qint32 y, qint32 m, qint32 d) const;

    // The colour dialog starting at clr's low 24 bits (red in the lowest byte); clr takes the choice.
    bool setColor(const QString& title, qint32& clr) const;
    // The font dialog starting at fontobj; fontobj (and clr, when the answer carries a colour) take the
    // choice.
    bool setfont(const QString& title, QFont& fontobj, qint32& clr) const;
};
