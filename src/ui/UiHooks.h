#pragma once
// The shared UI services' one hook point: the process-wide services this layer needs of objects built further
// up (the skin library, file associations, the menu font). The program installs the members once at start-up
// (coffrel::installHooks, src/app/widgets/Hooks.h); tests set the members they need and clear them again. An
// unset member gives the plain behaviour written beside it. Windows of later folders come through the
// interfaces of ui/UiWindows.h instead.
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "ui/FontRecord.h"
#include "ui/SkinLibrary.h"

// File-type registration as the application shell does it (the desktop's file associations).
struct FileAssociator {
    virtual ~FileAssociator() = default;
    virtual void init(const QString& progId, const QString& dllFileName, const QString& newFileName,
                      qint16 regType) = 0;
    virtual bool setAppRelated(const QString& ext, const QString& key) = 0;
    virtual bool clearAppRegInfo(const QString& ext, const QString& key) = 0;
};

namespace coffrel {
struct UiHooks {
    // Opens a skin library file ("wallpaper.dat") as a picture store; nullptr when it cannot. Unset: initSkinLib
    // opens no skin library.
    std::function<std::unique_ptr<SkinPictureStore>(const QString& file)> openSkinLibrary;
    // Opens a library file named as a text pane's background, asking for its password; nullptr when it is no
    // library or the password is refused. Unset: library files give no back pictures.
    std::function<std::unique_ptr<SkinPictureStore>(const QString& file)> openBackPictureLibrary;
    // The skin picture `id` (0: a random one) the shared windows paint with; a null image when there is none.
    // Unset: every window paints its plain look.
    std::function<QImage(int id)> skinPicture;
    // A new file-type associator. Unset: registering and unregistering fail.
    std::function<std::unique_ptr<FileAssociator>()> makeFileAssociator;
    // The menu font setting "菜单字体" (its colour is the menu text colour), as the settings hold it. Unset: menus
    // keep "微软雅黑" 11.
    std::function<FontRecord()> menuFont;
};

// The process-wide hooks of the shared UI services.
UiHooks& uiHooks();
}  // namespace coffrel
