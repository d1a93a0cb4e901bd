#pragma once
// The main window's picture pane: the viewer host's canvas with the composition engine drawing the entry
// shown and the popup-text layer over it. This class answers the canvas's events (the parts behind control
// points, pictures it asks for, mouse, keys, drops, status texts), runs the Ken Burns slide show over the
// pictures of the selected category on the window's frame timer, carries the picture menu's own commands, the
// picture picks of the thumbnail and wallpaper pickers and the filter colours of the panes. (The picture book
// mode of the same menu opens through the reading views' command, workspace/widgets/ReaderCommands.)
//
// It holds no widgets: the canvas is the drawing base's model, the tree and the library come through the
// library pane, and the window answers the rest through PicturePaneHost (workspace/widgets/PicturePaneBinding
// for the real window). The windows of later folders come through the interfaces of WorkspaceHooks.h and
// viewers/ViewerWindows.h.
//
// The slide show is a set of timer states, never a nested loop: a stop leaves the pane quiet for a second
// (frames and starts wait), and a start asked for meanwhile runs when the second is over (resumeAfterStop).
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "workspace/PictureMenus.h"
#include "workspace/WorkspaceHooks.h"

class CMediaShow;
class QMimeData;
class cControlPoint;
class cImageResizer;
class cPopupsrf;
class ucCanvasModel;
class cCairoContext;
class QTimer;

namespace coffrel {
class PictureMenuProcessor;
}

namespace coffrel::workspace {

class CommandTable;
class LibraryPane;
class MainWindowMenus;
class SlideShow;

// What the picture pane needs of the main window.
class PicturePaneHost {
public:
    virtual ~PicturePaneHost() = default;
    // The viewer host (its canvas, its own canvas keys, drag modes and zoom); nullptr before it is made.
    virtual CMediaShow* media() const = 0;
    // The composition drawing the entry and the popup-text layer (nullptr: none).
    virtual cImageResizer* engine() const = 0;
    virtual cPopupsrf* popups() const = 0;
    virtual bool canvasVisible() const = 0;
    // One popup text over the canvas in the window's popup layer, in place of those shown: at (x, y), or at
    // the default place (centred, 20 pixels above the bottom) for 0, 0.
    virtual void showPopupText(const QString& text, double x, double y) = 0;
    // The window is active, not minimised, enabled, visible and not showing a menu.
    virtual bool isFormActive() const = 0;
    // The window's frame timer; false when there is none.
    virtual bool startFrames() = 0;
    virtual void stopFrames() = 0;
    virtual void setBusy(bool busy) {}
    virtual void setClipboardImage(const QImage& image) = 0;
    // Unloads the main window.
    virtual void closeWindow() = 0;
    // The view-settings record of the pane in front: 1 text pane, 7 canvas, 3/5/6 the lists, else 14.
    virtual int frontRecord() const = 0;
    // Repaints what a record draws outside the text pane and the canvas (toolbar 10, info bar 14, status bar 15,
    // menus 9, lists 3/5/6).
    virtual void repaintRecord(int record) {}
    // The text pane's background picture and its repaint.
    virtual void setTextPaneBackFile(const QString& file) {}
    virtual void rt1RedrawBack() {}
};

class PicturePane : public QObject {
    Q_OBJECT
public:
    PicturePane(LibraryPane& library, MainWindowMenus& menus, PicturePaneHost& host, QObject* parent = nullptr);
    ~PicturePane() override;

    // Names and provides the picture menu's own commands, hands the processor families and the engine to the
    // picture menu's dispatcher.
    void provideCommands(CommandTable& commands);
    // Listens to the canvas of the viewer host (again after it was remade).
    void attachCanvas(ucCanvasModel* canvas);
    ucCanvasModel* canvas() const;

    // ---- the canvas's events
    void cpSelected(cControlPoint* cp);
    void cpDeleteRequest(cControlPoint* cp);
    // For id -999: a random picture file of the current background's folder (else of "背景图片"); empty and
    // unhandled for other ids.
    QString pictureFileRequest(int id, bool& handled);
    // For id -999 a random wallpaper of the skin library (the id is written back); the picture's bytes.
    QByteArray pictureDataRequest(int& id, bool& handled);
    void drawRequest(cCairoContext* cc);
    void statusMessage(const QString& msg);
    void mouseDownAt(int button, int shift, double x, double y);
    // Qt key codes; shift bits 1 Shift, 2 Ctrl, 4 Alt.
    void keyPressed(int keyCode, int shift);
    void doubleClicked();
    void dataDropped(const QMimeData* data, int& effect);
    void painted();

    // ---- commands
    void openPictureBrowser();
    void savePanePicture();
    void openMultiPictureWindow();
    void openCubeWindow();
    void addTextBox();
    void loadPaneLayout();
    void savePaneLayout();
    void togglePopupTexts();
    void copyPicture();
    void zoomPicture(int step);

    // ---- the slide show
    void startSlideShow(bool toWindow, int mode);
    QString showKenBurnsFromID(qint32 id, bool toWindow, int mode);
    void stopSlideShow();
    // One frame of the window's frame timer.
    void frame(double dt, double fps);
    // Ends the quiet second after a stop (called by the pane's own timer; tests call it after moving the
    // clock): a start asked for meanwhile runs now.
    void resumeAfterStop();
    bool slideShowOn() const { return m_slideShowOn; }
    bool stopping() const { return m_quietUntil != 0; }
    SlideShow* slideShow() const { return m_show.get(); }

    // ---- picks and filter colours (the pickers are the menu-command processor's; what it passes on comes here)
    qint16 selectMode() const { return m_selectMode; }
    void setSelectMode(qint16 m) { m_selectMode = m; }
    // A picked library entry (thumbnails, the menu processor): shown when selectMode is 1.
    bool showBookID(qint32 id);
    // A picked picture file: the text pane's background when selectMode is 2; handled in every mode.
    bool showFileID(const QString& fileName);
    // A wallpaper picked in the wallpaper picker: a wallpaper id, never an entry of the library.
    bool wallpaperPicked(qint32 wallpaperId);
    void chooseFilterColours();
    void filterColoursChanged(int pixid);

    // ---- the popup texts
    void popupPositionChanged(double x, double y);
    double popupX() const { return m_popupX; }
    double popupY() const { return m_popupY; }
    double lastClickX() const { return m_lastClickX; }
    double lastClickY() const { return m_lastClickY; }
    QString paneLayoutFile() const { return m_paneLayoutFile; }
    void setPaneLayoutFile(const QString& f) { m_paneLayoutFile = f; }

private:
    bool runSlideShowKey(int keyCode);
    void selectSibling(int which);
    void msg(const QString& text, int code = 1);
    // The id of the library tree's selected node; 0 when none.
    qint32 selectedId() const;
    void showAgain();
    void gotoEntryText(const QString& idText);
    void cannotOpen(const QString& title);
    // The hourglass and "正在打开<title>……" while a modal picture window opens (the 3D window's OpenGL set-up,
    // the first pictures drawn); both go when its own event loop starts, that is once it shows.
    void busyUntilShown(const QString& title);
    // The multi-picture or 3D window (null when no folder provides it) on the selected node's category; title
    // names the command when the window is not there.
    void openLibraryPictureWindow(LibraryPictureWindow* window, const QString& title);
    // The picture menu-command processor's family of the route; false when it does not take the key.
    bool runProcessor(PictureKeyRoute route, const QString& key);

    LibraryPane& m_library;
    MainWindowMenus& m_menus;
    PicturePaneHost& m_host;
    QPointer<ucCanvasModel> m_canvas;
    std::unique_ptr<SlideShow> m_show;
    std::unique_ptr<PictureMenuProcessor> m_processor;
    QTimer* m_quietTimer;
    bool m_slideShowOn = false;
    qint64 m_quietUntil = 0;
    bool m_startPending = false;
    bool m_pendingToWindow = true;
    int m_pendingMode = 0;
    bool m_inRefresh = false;
    double m_lastClickX = 0, m_lastClickY = 0;
    double m_popupX = 0, m_popupY = 0;
    qint16 m_selectMode = 0;
    QString m_paneLayoutFile;
};

}  // namespace coffrel::workspace
