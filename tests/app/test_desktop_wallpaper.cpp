// The desktop wallpaper: the file kept in the program folder, the portal first, the desktop's own setting by
// its name, programs run with argument lists (a path with blanks and quotes stays one argument).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include "TestSupport.h"
#include "app/DesktopWallpaper.h"
#include "common/AppGlobals.h"

using coffrel::WallpaperCommand;
using coffrel::WallpaperSystem;

namespace {

TEST(DesktopWallpaper, EachDesktopGetsItsOwnSettingAsArgumentLists)
{
    // The name holds blanks, both kinds of quotes, a semicolon and "$(", which a shell would act
    // on. Each expected list carries it whole as one argument.
    const QString file = QStringLiteral("/home/u/my pics/it's \"a\";$(x).png");
    // GNOME and Cinnamon are given the percent-encoded file URI, while MATE, KDE and Xfce are
    // given the plain path.
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    const QString gs = QStringLiteral("gsettings");
    // The desktop name can be a list with colons: "ubuntu:GNOME" has to be recognised by its GNOME
    // part. It takes two commands, one for the light and one for the dark style.
    EXPECT_EQ(coffrel::wallpaperCommands(QStringLiteral("ubuntu:GNOME"), file),
              (QList<WallpaperCommand>{
                  {gs, {"set", "org.gnome.desktop.background", "picture-uri", uri}},
                  {gs, {"set", "org.gnome.desktop.background", "picture-uri-dark", uri}}}));
    EXPECT_EQ(coffrel::wallpaperCommands(QStringLiteral("X-Cinnamon"), file),
              (QList<WallpaperCommand>{{gs, {"set", "org.cinnamon.desktop.background", "picture-uri", uri}}}));
    EXPECT_EQ(coffrel::wallpaperCommands(QStringLiteral("MATE"), file),
              (QList<WallpaperCommand>{{gs, {"set", "org.mate.background", "picture-filename", file}}}));
    EXPECT_EQ(coffrel::wallpaperCommands(QStringLiteral("KDE"), file),
              (QList<WallpaperCommand>{{QStringLiteral("plasma-apply-wallpaperimage"), {file}}}));
    // Xfce keeps one property for each monitor and workspace, so the caller passes in the
    // properties to set and gets one command for this single one.
    const QString prop = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image");
    EXPECT_EQ(coffrel::wallpaperCommands(QStringLiteral("XFCE"), file, {prop}),
              (QList<WallpaperCommand>{
                  {QStringLiteral("xfconf-query"), {"-c", "xfce4-desktop", "-p", prop, "-s", file}}}));
    EXPECT_TRUE(coffrel::wallpaperCommands(QStringLiteral("Unknown"), file).isEmpty());
}

TEST(DesktopWallpaper, ThePictureIsKeptInTheProgramFolderAndThePortalComesFirst)
{
    QImage img(16, 9, QImage::Format_RGB32);
    img.fill(Qt::red);
    QStringList calls;
    WallpaperSystem sys;
    bool portalAnswers = true;
    sys.portal = [&](const QString& uri) {
        calls << QStringLiteral("portal ") + uri;
        return portalAnswers;
    };
    sys.run = [&](const WallpaperCommand& c, QByteArray* out) {
        calls << c.program + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '));
        // Only the listing call gets output. Of its two lines just the one ending in last-image
        // names a picture, so the color-style line must not lead to a command.
        if (out && c.arguments.contains(QStringLiteral("-l")))
            *out = "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/workspace0/color-style\n";
        return true;
    };
    sys.desktop = QStringLiteral("XFCE");

    QString why;
    ASSERT_TRUE(coffrel::setDesktopWallpaper(img, &why, sys)) << why.toStdString();
    // One call means that a portal that accepts the picture ends the matter and no program is run.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("portal file://")));
    EXPECT_TRUE(calls[0].contains(QUrl::fromLocalFile(appFolder).toString(QUrl::FullyEncoded)));
    // "portal " is seven characters long, so mid(7) leaves the bare URI.
    const QString first = QUrl(calls[0].mid(7)).toLocalFile();
    EXPECT_TRUE(QFileInfo(first).isFile());
    EXPECT_TRUE(first.startsWith(appFolder));
    EXPECT_EQ(QImage(first).size(), QSize(16, 9));

    // Without the portal, Xfce's own setting on every monitor it lists; the next picture goes to the other name.
    portalAnswers = false;
    calls.clear();
    ASSERT_TRUE(coffrel::setDesktopWallpaper(img, &why, sys));
    // The three calls are the refused portal, the listing, and one setting command for the single
    // last-image property.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1], QStringLiteral("xfconf-query -c xfce4-desktop -l"));
    EXPECT_TRUE(calls[2].startsWith(QStringLiteral("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -s ")));
    EXPECT_FALSE(calls[2].endsWith(first));

    // A desktop nobody knows, or a missing file: a failure with its reason.
    sys.desktop = QStringLiteral("Unknown");
    // The portal still refuses at this point, so the unknown desktop is what makes this fail; the
    // file itself exists from the first step.
    EXPECT_FALSE(coffrel::applyDesktopWallpaper(first, &why, sys));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(coffrel::applyDesktopWallpaper(appFolder + QStringLiteral("missing.png"), &why, sys));
    EXPECT_FALSE(coffrel::setDesktopWallpaper(QImage(), &why, sys));
}

}  // namespace
