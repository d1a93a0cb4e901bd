/*
 * Saves a picture under one of two alternating names and asks the system to show it.
 * setDesktopWallpaper writes the PNG and passes its path to applyDesktopWallpaper, which tries the
 * portal first and falls back to the commands wallpaperCommands picks from the desktop name.
 * Programs and the portal are reached through the functions held in WallpaperSystem, so picking
 * the commands runs nothing by itself. Failures come back as false, with a text in `why` when the
 * caller passed one.
 */
#include "app/DesktopWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "common/AppGlobals.h"

#ifdef COFFREL_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>
#endif

namespace coffrel {

namespace {

const char* const wallpaperNames[2] = {"desktop-wallpaper-1.png", "desktop-wallpaper-2.png"};

// Blocks the calling thread: up to 3 s for the start, 10 s for the run and 1 s more after a kill.
bool runProgram(const WallpaperCommand& c, QByteArray* output)
{
    QProcess p;
    p.setProgram(c.program);
    p.setArguments(c.arguments);
    p.start();
    if (!p.waitForStarted(3000))
        return false;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    // The exit code means something only after a normal exit, so a crashed program is ruled out
    // first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool callPortal(const QString& uri)
{
#ifdef COFFREL_HAVE_QTDBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    // Asks only whether the name is owned on the bus now; when it is not, the caller goes on to
    // the desktop's own commands.
    if (!bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusInterface portal(service, QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.Wallpaper"), bus);
    if (!portal.isValid())
        return false;
    portal.setTimeout(5000);
    QVariantMap options;
    options.insert(QStringLiteral("show-preview"), false);
    options.insert(QStringLiteral("set-on"), QStringLiteral("background"));
    // The empty first argument is the parent window: none is named. A reply message means the call
    // was accepted, an error message or a timeout counts as failure.
    const QDBusMessage reply = portal.call(QStringLiteral("SetWallpaperURI"), QString(), uri, options);
    return reply.type() == QDBusMessage::ReplyMessage;
#else
    Q_UNUSED(uri);
    return false;
#endif
}

}  // namespace

QList<WallpaperCommand> wallpaperCommands(const QString& desktop, const QString& file,
                                          const QStringList& xfceImageProperties)
{
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QList<WallpaperCommand> out;
    // Whole names are compared in upper case, so "ubuntu:GNOME" becomes UBUNTU and GNOME and takes
    // the GNOME branch. When several names match, the order of the branches below decides, not the
    // order in the list.
    const QStringList names = desktop.toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    auto has = [&](const char* n) { return names.contains(QString::fromLatin1(n)); };
    const QString gs = QStringLiteral("gsettings");
    if (has("X-CINNAMON") || has("CINNAMON")) {
        out << WallpaperCommand{gs, {QStringLiteral("set"), QStringLiteral("org.cinnamon.desktop.background"),
                                     QStringLiteral("picture-uri"), uri}};
    } else if (has("MATE")) {
        // This key takes a plain path, unlike the URI keys of the other gsettings branches.
        out << WallpaperCommand{gs, {QStringLiteral("set"), QStringLiteral("org.mate.background"),
                                     QStringLiteral("picture-filename"), file}};
    } else if (has("GNOME") || has("UNITY") || has("BUDGIE") || has("POP")) {
        out << WallpaperCommand{gs, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                     QStringLiteral("picture-uri"), uri}};
        // The dark style has a key of its own. Where the schema lacks it this run fails, which
        // does no harm because one successful run is enough for applyDesktopWallpaper.
        out << WallpaperCommand{gs, {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"),
                                     QStringLiteral("picture-uri-dark"), uri}};
    } else if (has("XFCE")) {
        for (const QString& prop : xfceImageProperties)
            out << WallpaperCommand{QStringLiteral("xfconf-query"),
                                    {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), prop,
                                     QStringLiteral("-s"), file}};
    } else if (has("KDE")) {
        out << WallpaperCommand{QStringLiteral("plasma-apply-wallpaperimage"), {file}};
    }
    return out;
}

WallpaperSystem systemWallpaperSystem()
{
    return WallpaperSystem{runProgram, callPortal, qEnvironmentVariable("XDG_CURRENT_DESKTOP")};
}

bool applyDesktopWallpaper(const QString& file, QString* why, const WallpaperSystem& sys)
{
    auto failWith = [why](const QString& t) {
        if (why)
            *why = t;
        return false;
    };
    // The desktop reads the file from another process with its own working folder, so a relative
    // path would not do.
    const QString path = QFileInfo(file).absoluteFilePath();
    if (!QFileInfo(path).isFile())
        return failWith(QStringLiteral("文件不存在：") + file);
    if (sys.portal && sys.portal(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)))
        return true;
    QStringList xfce;
    // The property names depend on the monitors and workspaces present, so they are asked for
    // first. If the query fails the list stays empty, no command results and the call ends in the
    // failure below.
    if (sys.desktop.toUpper().contains(QStringLiteral("XFCE")) && sys.run) {
        QByteArray listed;
        if (sys.run(WallpaperCommand{QStringLiteral("xfconf-query"),
                                     {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")}},
                    &listed))
            for (const QByteArray& line : listed.split('\n'))
                if (line.trimmed().endsWith("/last-image"))
                    xfce << QString::fromUtf8(line.trimmed());
    }
    const QList<WallpaperCommand> runs = wallpaperCommands(sys.desktop, path, xfce);
    if (runs.isEmpty() || !sys.run)
        return failWith(QStringLiteral("不知道如何设置此桌面的墙纸（") + sys.desktop + QStringLiteral("）"));
    bool any = false;
    // The run stands left of "||" so that every command is started even after one has succeeded;
    // the other way round, only the first monitor or only the light style would be set.
    for (const WallpaperCommand& c : runs)
        any = sys.run(c, nullptr) || any;
    return any ? true : failWith(QStringLiteral("设置墙纸的程序没有成功：") + runs.first().program);
}

QString nextWallpaperFile()
{
    // The older of the two names (or the one missing) is written next.
    const QString a = appFolder + QString::fromLatin1(wallpaperNames[0]);
    const QString b = appFolder + QString::fromLatin1(wallpaperNames[1]);
    const QFileInfo fa(a), fb(b);
    if (!fa.exists())
        return a;
    if (!fb.exists())
        return b;
    // With equal times the first name is taken. Saving makes a file the newer one, so the next
    // call names the other.
    return fa.lastModified() <= fb.lastModified() ? a : b;
}

bool setDesktopWallpaper(const QImage& picture, QString* why, const WallpaperSystem& sys)
{
    if (picture.isNull()) {
        if (why)
            *why = QStringLiteral("没有图片");
        return false;
    }
    QDir().mkpath(appFolder);
    // Asked once and kept, because after the save the same call would name the other file.
    const QString file = nextWallpaperFile();
    if (!picture.save(file, "PNG")) {
        if (why)
            *why = QStringLiteral("不能写入文件：") + file;
        return false;
    }
    return applyDesktopWallpaper(file, why, sys);
}

}  // namespace coffrel
