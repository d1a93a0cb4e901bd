#pragma once
// Making a picture the desktop wallpaper. The picture is written into the program folder (appFolder), where it
// stays for the desktop to read at every start; two names are taken in turn, so that a desktop that skips a
// setting naming the file it already shows still takes the new picture. Then the freedesktop portal
// (org.freedesktop.portal.Wallpaper over D-Bus, when the portal answers) sets it; else the desktop's own
// setting, by XDG_CURRENT_DESKTOP: gsettings for GNOME, Cinnamon and MATE, xfconf-query for Xfce,
// plasma-apply-wallpaperimage for KDE. Programs are started with an argument list, never through a shell.
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace coffrel {

// One program run: the program and its arguments.
struct WallpaperCommand {
    QString program;
    QStringList arguments;
    bool operator==(const WallpaperCommand&) const = default;
};

// The runs that set `file` as the wallpaper on the desktop named as XDG_CURRENT_DESKTOP does ("GNOME",
// "X-Cinnamon", "MATE", "XFCE", "KDE", ...; several names separated by ":"); empty for a desktop not known.
// Xfce's runs are per monitor: `xfceImageProperties` are the "last-image" properties xfconf lists.
QList<WallpaperCommand> wallpaperCommands(const QString& desktop, const QString& file,
                                          const QStringList& xfceImageProperties = {});

// How the setter reaches the system (tests put fakes in): a program run (true when it ran and exited 0;
// `output` gets what it wrote) and the portal call (true when the portal took the request).
struct WallpaperSystem {
    std::function<bool(const WallpaperCommand& command, QByteArray* output)> run;
    std::function<bool(const QString& fileUri)> portal;
    QString desktop;  // XDG_CURRENT_DESKTOP
};
// The real system.
WallpaperSystem systemWallpaperSystem();

// Makes the file the wallpaper as it is; false with `why` set when nothing could set it.
bool applyDesktopWallpaper(const QString& file, QString* why = nullptr, const WallpaperSystem& sys = systemWallpaperSystem());
// Writes the picture into appFolder and makes it the wallpaper; false with `why` set on failure.
bool setDesktopWallpaper(const QImage& picture, QString* why = nullptr, const WallpaperSystem& sys = systemWallpaperSystem());
// The file the next setDesktopWallpaper writes.
QString nextWallpaperFile();

}  // namespace coffrel
