#include "app/widgets/Hooks.h"

#include <QApplication>
#include <QByteArray>
#include <QImage>

#include "app/SystemSettings.h"
#include "app/widgets/FileRegistration.h"
#include "common/Fail.h"
#include "common/PictureReader.h"
#include "drawing/DrawingHooks.h"
#include "drawing/PictureLoading.h"
#include "library/LibraryHooks.h"
#include "ui/BackPicture.h"
#include "ui/SkinLibrary.h"
#include "ui/SkinLibraryBook.h"
#include "ui/UiHooks.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel {

void installHooks()
{
    // Every window of the program opens wholly on the screen, whatever its design size.
    keepWindowsOnScreen(true);
    // Library layer: the system beep at the ends of a table, and its picture display through the drawing
    // layer's picture loading.
    LibraryHooks& library = libraryHooks();
    library.beep = [] { QApplication::beep(); };
    library.loadImage = [](const QByteArray& b) { return modGDIPlusResize::loadImageFromBytes(b); };
    library.fittedPicture = [](const QByteArray& b, int w, int h, qint32 back, bool keep) {
        return bytesToFittedPicture(b, w, h, back, keep);
    };
    library.drawIntoBitmap = [](QImage& target, const QByteArray& b, int& w, int& h, qint32 back, bool keep) {
        QImage img = modGDIPlusResize::bytesToDrawnImage(b, w, h, back, keep);
        if (img.isNull())
            return false;
        target = std::move(img);
        return true;
    };
    // Compaction and other long library jobs: the hourglass and the shared wait window.
    library.beginWait = [](const QString& text) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        showTimedMessage(text);
        QCoreApplication::processEvents();
    };
    library.endWait = [] {
        endTimedMessage();
        QCoreApplication::processEvents();
        QApplication::restoreOverrideCursor();
    };

    // Shared UI services: "wallpaper.dat" opens as a library, the shared windows paint its pictures, menus take
    // their font from the settings.
    UiHooks& ui = uiHooks();
    ui.openSkinLibrary = openLibrarySkinStore;
    ui.skinPicture = [](int id) {
        qint32 pick = id;
        QByteArray bytes;
        if (loadWallPaperData(pick, bytes, false) <= 0 || bytes.isEmpty())
            return QImage();
        QString refused;
        QImage img = readPicture(bytes, &refused);
        if (!refused.isEmpty())
            logFailure(QStringLiteral("墙纸图片 %1 不能读取").arg(pick), refused);
        return img;
    };
    ui.menuFont = [] { return systemSettings().menuFont; };
    // File-type registration with the user's desktop.
    ui.makeFileAssociator = makeDesktopFileAssociator;

    // Drawing base: its defaults serve (skin ids read from the open skin library; the frame-curve editor
    // arrives with the composition windows).
    drawingHooks() = DrawingHooks{};
}

void removeHooks()
{
    keepWindowsOnScreen(false);
    // The text windows' background-picture library is opened on first use, after everything else: it goes first.
    releaseBackPictureLibrary();
    drawingHooks() = DrawingHooks{};
    uiHooks() = UiHooks{};
    libraryHooks() = LibraryHooks{};
}

}  // namespace coffrel
