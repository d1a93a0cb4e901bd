#pragma once
// The library file types and the program registered with the user's desktop, the freedesktop way, per user and
// without root. Registering writes, under $XDG_DATA_HOME (default ~/.local/share):
//   mime/packages/<key>.xml                      one mime type per library kind (".cfk", ".urk", the given one)
//   applications/<key>.desktop                   the program: Exec=<the program> %F, MimeType=, Actions= for
//                                                the quick add/export options "-a", "-n" and "-x"
//   icons/hicolor/<n>x<n>/apps/<key>.png         the program's icon
// and the program as default for those types in $XDG_CONFIG_HOME/mimeapps.list; then it runs
// update-mime-database, update-desktop-database and xdg-mime default, each when installed, through QProcess
// with an argument list. Unregistering removes exactly that: the three kinds of files, the program's own
// entries in mimeapps.list, the databases those tools generated when nothing else is left in them, and the
// folders left empty. Nothing else of the desktop is touched.
//
// One instance per call, as the registration wrappers use it; failures go out through fail(op, why).
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

#include "common/Fail.h"

namespace coffrel {
// The program's icon, a vault door with its lock, drawn at `size` pixels square: the windows' icon and the one
// registered with the desktop.
QImage programIconImage(int size);

// The program the desktop entry starts: set by setRegisteredProgram, else the running program's own file.
QString registeredProgram();
// Tests and installers name the program explicitly; an empty path brings back the running program.
void setRegisteredProgram(const QString& path);

// The user's desktop data and configuration folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME or their defaults), with
// a trailing "/".
QString desktopDataHome();
QString desktopConfigHome();

// One mime type the registration writes: its name, pattern and description.
struct RegisteredType {
    QString mimeType;  // "application/x-coffrel-vault"
    QString glob;      // "*.cfk"
    QString comment;   // "Coffrel机密库文件"
};
// The program's library kinds registered with `extension` (normalised: trimmed, lower case, a leading ".")
// under `key`: the extension's own type first, then the other library kinds.
QList<RegisteredType> registeredTypes(const QString& extension, const QString& key);
// ".cfk" from " CFK", "cfk" or ".Cfk"; empty when nothing but blanks and dots is given.
QString normalizedExtension(const QString& extension);

// A command-line argument as a desktop entry's Exec key takes it: quoted when it holds a reserved character,
// "%" doubled, and the string escapes of the entry applied.
QString desktopExecArgument(const QString& argument);
// The program part of the Exec key for program: its quoted path, after `env` when the path holds a "%" (GLib
// looks the first word up before it reads "%%" as "%").
QString desktopExecProgram(const QString& program);
}  // namespace coffrel

class CFileAssociate : public coffrel::FailReporter {
public:
    // The fields the classic registration keeps: the shell extension's identifier and file, the "New" menu
    // template and the registration type. The desktop has no in-process shell extension: the quick add and
    // export options become the desktop entry's actions, and nothing is loaded or run from these names.
    void init(const QString& sProgID, const QString& sDllFileName, const QString& slibNewFileName, qint16 sregtype);

    // Registers the library kinds with the program under `mkey` (the base name of every file written); true
    // when every file was written and every installed tool succeeded. Both calls keep the user's icon folder's
    // cache current (gtk-update-icon-cache where installed): without it every look-up of a theme icon the themes
    // lack probed that folder some 1,300 times, about 15 ms of the program's start-up for its five such names.
    bool setAppRelated(const QString& extname, const QString& mkey);
    // Removes what setAppRelated writes for the same arguments; true when nothing of it is left (also when
    // nothing was registered).
    bool clearAppRegInfo(const QString& ext, const QString& mkey);

    // The files a registration under `mkey` writes (absolute paths), mimeapps.list not included.
    static QStringList writtenFiles(const QString& mkey);
    static QString desktopFile(const QString& mkey);
    static QString mimePackageFile(const QString& mkey);
    static QString mimeAppsFile();

    QString sProgID() const { return m_progId; }
    QString sDllFileName() const { return m_dllFileName; }
    QString slibNewFileName() const { return m_newFileName; }
    qint16 sregtype() const { return m_regType; }

    // The object's messages (failures included).
    std::function<void(const QString& text)> showMsg;

protected:
    void reportFailure(const QString& text) override;

private:
    QString m_progId, m_dllFileName, m_newFileName;
    qint16 m_regType = 0;
};
