#pragma once
// The picture menu "main_picture1menu" (the right-click menu of a canvas showing a picture: the main window's
// picture pane and the folder and archive reading windows) and the bookmark menu "main_bookmarkmenu", with
// the routing of their keys.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "ui/CanvasMenus.h"

class cPopupMenu6;

namespace Modmenus {

inline constexpr const char* pictureMenuName = "main_picture1menu";
inline constexpr const char* bookmarkMenuName = "main_bookmarkmenu";

// Build the whole set (the working menu is emptied first) and store it; the set name, empty when the
// component failed (the set is then not stored). A failing submenu builder leaves its submenu short and the
// picture menu goes on.
QString buildPictureMenu(cPopupMenu6* menu);
QString buildBookmarkMenu(cPopupMenu6* menu);

// The picture menu's own rows (the submenus of the other builders not included) and the bookmark rows.
MenuRows pictureMenuRows();
MenuRows bookmarkMenuRows();

}  // namespace Modmenus

class cImageResizer;
class ucCanvasModel;
namespace coffrel {
class PictureMenuProcessor;
}

namespace coffrel::workspace {

class CommandTable;

// Where a key of the picture menu goes.
enum class PictureKeyRoute {
    None,        // a submenu, a separator or a key the menu does not offer
    Window,      // the owning window's own command
    Background,  // the picture menu-command processor's families
    TextBox,
    Frame,
    Decoration,
    Picture,
    Scene,     // modCairo.applySceneCommand on the picture engine
    ColourOp,  // modCairo.applyColorOpCommand on the picture engine
};
PictureKeyRoute pictureKeyRoute(const QString& key);
// The keys of the window's own commands, in menu order.
QStringList pictureWindowKeys();

// Offers the key to the processor family of its route, on `picture` (the families other than the window
// background need one) with view-settings record `record`; (x, y) is where the menu opened. True when the
// family took it; `selectMode` takes the pick mode the family left.
bool runPictureFamily(PictureMenuProcessor& processor, PictureKeyRoute route, const QString& key,
                      cImageResizer* picture, qint32& selectMode, qint32 record, double x, double y);

// The picture menu-command processor of a window, made by the provided maker (nullptr when there is none). Its
// messages go to `showMsg`, its redraw asks to the window: 1 shows the node again, 2 refreshes the composition
// `picture` gives, anything else redraws the canvas `canvas` gives.
std::unique_ptr<PictureMenuProcessor> makePictureProcessor(std::function<void(const QString&)> showMsg,
                                                           std::function<void()> showAgain,
                                                           std::function<cImageResizer*()> picture,
                                                           std::function<ucCanvasModel*()> canvas);

// The picture menu's dispatcher: sends a key where its route says. The window's own keys are commands of
// the table (named by the key, titled by the caption); the processor families and the picture engine are
// hooks that the picture pane provides. Whatever is missing reports that it is not there yet.
class PictureMenuDispatcher {
public:
    struct Targets {
        // The picture menu-command processor: true when the family of the route took the key.
        std::function<bool(PictureKeyRoute route, const QString& key)> processor;
        // The picture engine the scene and colour-operation keys set (nullptr: none yet).
        std::function<QObject*()> engine;
        // After a family, a scene or a colour operation took a key (redraws, showing the entry again).
        std::function<void(PictureKeyRoute route)> taken;
        // The engine's fit-to-window setting, read when the menu is built and written by "图片适合窗口".
        std::function<bool()> stretch;
        std::function<void(bool)> setStretch;
    };

    // Declares the window's own keys in the table.
    explicit PictureMenuDispatcher(CommandTable& commands);
    Targets& targets() { return m_targets; }

    // Runs the key of the set shown in the menu; false when nothing takes it (a submenu key, an unknown key).
    bool dispatch(cPopupMenu6* menu, const QString& setName, const QString& key);

private:
    QString captionOf(cPopupMenu6* menu, const QString& key) const;
    CommandTable& m_commands;
    Targets m_targets;
};

// The bookmark menu's dispatcher: its six keys are commands of the table (named by the key).
class BookmarkMenuDispatcher {
public:
    explicit BookmarkMenuDispatcher(CommandTable& commands);
    bool dispatch(const QString& key);

private:
    CommandTable& m_commands;
};

}  // namespace coffrel::workspace
