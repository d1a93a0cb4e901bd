#pragma once
// The picture browsers: one window design over two picture sources. Formtree图像浏览 walks the picture entries
// of an open library by category (after the category's password), Formtree图像浏览file the picture files of a
// folder and its sub-folders. A tool strip on top (type list, position, speed, menu, thumbnails, stop,
// background, thumbnail size, exit) and the picture canvas below, drawn by the composition engine; the menu
// "fullpicture_menu" carries the picture commands every picture window shares and the browser's own: slide
// shows (a timer state machine, BrowserSlideShow), motion modes and Ken Burns shows on the scene timer, window
// modes (topmost, fit, automatic size, elliptic shape, full window, full screen) kept in the menu's check
// marks, layout files, drop and open, the desktop wallpaper. Keys as BrowserRules.h tells them.
//
// The next picture shown (a 12-megapixel photo on a 1920 x 1080 canvas, bench/picture_browser.cpp): the reader's
// scaled decode to the size shown is the wait, and what follows it about 3 ms (from 15 ms): the decoded pixels
// taken over by the surface, not copied (about 4 ms); the canvas composed once, when the picture is drawn, not
// also when it is placed (about 3 ms); an unframed picture used as its own framed picture (about 1 ms); layers
// nothing was drawn into neither cleared nor composed, and an upright picture copied into its place with only
// the rest of its layer cleared (about 4 ms together).
//
// The scene timer draws only while the window is the active one and its menu is closed: the "Tag" property reads
// "menuing" from the menu's opening until a pick or a left press on the canvas, so a menu dismissed without a
// pick keeps scenes and Ken Burns shows still until the next left click. The library browser keeps the Tag
// through the picked command, the folder browser clears it before.
//
// The load, the type list, the first activation and the layout write their failures to the log as the window
// caption, "--", the handler's name, ": " and the description.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "app/DesktopWallpaper.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"
#include "pictures/BrowserSlideShow.h"
#include "pictures/BrowserSources.h"

class QCheckBox;
class QComboBox;
class QImage;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QPushButton;
class QScrollBar;
class QSlider;
class PhTimer;
class cImageResizer;
class cGif;
class cKenBurnsList;
class cPopupMenu6;
class cPopupsrf;
class cControlPoint;
class Cscrollinfo;
class ucCanvas;
class ctreebook;
class cCairoControl;
class cVSplitter;
namespace coffrel {
class PictureMenuProcessor;
}

namespace coffrel::pictures {

class CthumbCairo;

class PictureBrowserWindow : public QDialog {
    Q_OBJECT
public:
    ~PictureBrowserWindow() override;

    bool isLibraryBrowser() const { return m_library; }
    BrowserSource& source() { return *m_source; }

    // ---- navigation
    qint32 pictureCount() const { return m_source->count(); }
    qint32 currIndex() const { return m_currIndex; }
    // Sets the position (what the scroll bar does); a value outside 1..count is refused and changes nothing.
    bool goTo(qint32 n);
    qint32 nextPictureIndex(int direction) const;
    // The type list: its items and the one chosen now.
    QStringList typeTexts() const;
    void chooseType(int index);
    // Shows a picture file that is not from the list (a drop, "浏览图片文件", the folder show).
    void showPictureFile(const QString& path, const QString& kind);

    // ---- menu, keys, mouse
    // Runs a menu key as a pick of its item does (a check item's mark is inverted first).
    void runMenuKey(const QString& key);
    bool isMenuChecked(const QString& key);
    void setMenuCheck(const QString& key, bool value);
    void toggleMenuCheck(const QString& key);
    // The canvas key handler (Windows virtual-key codes, shift bits 1 Shift, 2 Ctrl, 4 Alt).
    void canvasKeyDown(int keyCode, int shift);
    void handleBrowserKey(int keyCode, int shift);
    // Opens the menu at a canvas point (the press point is kept for decorations).
    void openMenuAt(double x, double y);
    cPopupMenu6* menu() const { return m_menu.get(); }
    // A drop on the canvas; the drop effect (0 refused).
    int dropData(const QMimeData* data);

    // ---- shows
    void slideShowSequential();
    void slideShowRandom();
    void stopShows();  // the "停演" action
    void startFolderShow(const QString& folder);
    void startMotionMode(int mode);
    void startKenBurnsShow(int mode);
    void stopKenBurnsShow();
    bool kenBurnsActive() const { return m_kenBurnsActive; }
    cKenBurnsList* kenBurnsList() const { return m_kenBurns.get(); }
    BrowserSlideShow& slides() { return m_slides; }
    bool randomOrder() const { return m_randomOrder; }
    // One frame of the scene timer.
    void sceneTick(double dt);
    PhTimer* sceneTimer() const { return m_sceneTimer.get(); }

    // ---- the rest
    void exitWindow();
    // "jpg压缩": the jpg pictures of a folder the user picks re-compressed (the batch converter's command 1).
    void compressJpegFolder();
    QPushButton* compressButton() const { return m_compressButton; }
    void zoomWindow(double percent);
    void showPopupMessage(const QString& msg);
    void setDesktopWallpaperFromCurrent();
    // Makes the file the desktop wallpaper as it is; the result is not reported.
    void wallpaper(const QString& strfile);
    // A copy of what the canvas shows; null when there is none.
    SurfacePtr myPictureSrf() const;
    // How the wallpaper commands reach the desktop (tests hand in their own).
    void setWallpaperSystem(const WallpaperSystem& sys) { m_wallSystem = sys; }
    cImageResizer& engine() const { return *m_engine; }
    const cGif& gifPlayer() const { return *m_gif; }
    ucCanvas* canvas() const { return m_canvas; }
    QSlider* speedSlider() const { return m_speed; }
    QWidget* toolStrip() const { return m_strip; }
    QString layoutFile() const { return m_layoutFile; }
    bool shapeApplied() const { return m_shapeApplied; }
    bool shapeRect() const { return m_shapeRect; }
    // The clock tick (every second): tips, and old popup boxes away.
    void clockTick();
    cPopupsrf* popups() const { return m_popups.get(); }

    // ---- the thumbnail pane (left of the picture, behind "缩略图"; hidden when the window opens)
    void setThumbPaneVisible(bool show);
    void toggleThumbPane();
    bool thumbPaneShown() const;
    // Builds the grid again for the chosen type or folder and the thumbnail size.
    void refreshThumbGrid();
    CthumbCairo& thumbGrid() const { return *m_thumbs; }
    ucCanvas* thumbCanvas() const { return m_thumbCanvas; }
    QWidget* thumbPane() const { return m_thumbPane; }
    QWidget* pictureArea() const { return m_area; }
    QSlider* thumbSizeSlider() const { return m_thumbSize; }
    // The picture area's background painter (plain colour or the reading-mode pictures).
    cCairoControl* backPainter() const { return m_back.get(); }
    // The canvas dragged inside the picture area and dropped there: the library browser moves it so that its
    // top-left corner lies at the drop point; any other source, and the folder browser, change nothing.
    bool canvasDropped(QObject* source, QPoint at);
    // The pointer over a control point: in the first two minutes after start, a decoration's point tells how to
    // remove it.
    void pointHover(cControlPoint* cp);

protected:
    PictureBrowserWindow(bool library, std::unique_ptr<BrowserSource> source, const QString& lxName,
                         const QString& startItem, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;
    void changeEvent(QEvent* e) override;
    // Presses on the window that no control takes (its surface, the tool strip around its controls): the right
    // button as on the canvas; a double click as on the canvas.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // A click on the window beside the picture: the folder browser shows the control points again.
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // The start: the opener's type and item.
    void startOn(const QString& lxName, const QString& startItem);
    // The library browser's start item is its entry id, the folder browser's a path.
    virtual qint32 positionOfStartItem(const QString& item) const = 0;
    virtual void rememberCurrent() {}

private:
    void buildControls();
    void buildMenu();
    void loadLayout();
    void showPictureAt(qint32 n);
    void centreOnNewSize();
    // The picture decoded at the size it is shown when it is fitted to a smaller canvas, else a null image.
    QImage fittedPicture(const QByteArray& bytes);
    void loadIntoEngine(const QByteArray& bytes, const QString& kind);
    // The GIF player follows each picture shown: a GIF of two or more frames plays, anything else stops it.
    void playGif(const QByteArray& bytes, const QString& kind);
    void positionChanged();
    void relayout();
    // The tool strip's controls in one row, or in two where the width does not hold them at their least; true
    // when the rows changed.
    bool arrangeStrip(int width);
    // The least width of the strip's controls from..to-1 side by side, with the strip's margins.
    int stripWidth(int from, int to) const;
    void applyShape();
    void applyTopMost();
    void applyFitToWindow();
    void applyAutoSize();
    void fitWindowToPicture();
    void applyFullWindow();
    void applyFullScreen();
    // A window mode's check mark inverted, then the mode applied as the mark now reads.
    void flipMode(const char* mark, void (PictureBrowserWindow::*apply)());
    // Full screen, then full window, left where they are on (their marks cleared).
    void leaveFullModes();
    void setControlsVisible(bool visible);
    void zoomPicture(int step);
    void redrawBack();
    void backgroundButton();
    void placeThumbPane();
    void markThumbnail();
    // The full modes hide the pane; leaving them shows it again as "缩略图" says.
    void showThumbPaneAsChecked(bool allowed);
    // Starts the slide show in list or random order, or stops the one running. The random show goes on while
    // the list has pictures.
    void toggleSlideShow(bool random);
    void chooseFolderShow();
    void openPictureFile();
    void exportPicture(const QString& ext);
    void loadLayoutCommand();
    void saveLayoutCommand();
    void addTextCommand();
    void filterDialog();
    bool ownKey(const QString& key);
    void dispatch(const QString& key);
    void pointDown(cControlPoint* cp);
    void pointDoubleClick(cControlPoint* cp);
    void canvasMouse(int button, double x, double y);
    // A press on `on` (the picture area around the canvas, or the window) handled as one on the canvas, at the
    // same point in the canvas's coordinates, so that the menu opens under the pointer.
    void pressBesideCanvas(QWidget* on, const QMouseEvent* e);
    void canvasDoubleClick();
    void speedChanged();
    void saveOnClose();
    QString layoutKeyDefault() const;
    void initBackground();
    void chooseTypeSteps(int index);
    void placeThumbPaneSteps();
    // One log line: the caption, then `handler` ("--Form_Load: " and the like), then the description.
    void logFailure(const QString& handler, const QString& why) const;

    bool m_library;
    std::unique_ptr<BrowserSource> m_source;
    QList<TypeItem> m_types;

    QWidget* m_strip = nullptr;
    QLabel* m_typeLabel = nullptr;
    QComboBox* m_typeBox = nullptr;
    QScrollBar* m_position = nullptr;
    QSlider* m_speed = nullptr;
    QPushButton* m_menuButton = nullptr;
    QCheckBox* m_thumbCheck = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_wallButton = nullptr;
    QSlider* m_thumbSize = nullptr;
    QPushButton* m_exitButton = nullptr;
    QPushButton* m_compressButton = nullptr;  // the folder browser's "jpg压缩"
    // The strip's controls in their order with their share of the width left over; the second row starts at
    // the menu button. A slider is never narrower than kSliderWidth.
    QList<QPair<QWidget*, int>> m_stripItems;
    QHBoxLayout* m_stripRows[2] = {nullptr, nullptr};
    int m_stripRowCount = 0;
    static constexpr int kSecondRowStart = 4;
    static constexpr int kSliderWidth = 80;
    QWidget* m_thumbPane = nullptr;
    ucCanvas* m_thumbCanvas = nullptr;
    QScrollBar* m_thumbBar = nullptr;
    QFrame* m_splitBar = nullptr;
    QWidget* m_area = nullptr;
    ucCanvas* m_canvas = nullptr;

    std::unique_ptr<CthumbCairo> m_thumbs;
    std::unique_ptr<cVSplitter> m_splitter;
    std::unique_ptr<cCairoControl> m_back;
    std::unique_ptr<cImageResizer> m_engine;
    std::unique_ptr<cPopupsrf> m_popups;
    std::unique_ptr<PhTimer> m_sceneTimer;
    std::unique_ptr<cKenBurnsList> m_kenBurns;
    std::unique_ptr<cGif> m_gif;
    std::unique_ptr<cPopupMenu6> m_menu;
    std::unique_ptr<coffrel::PictureMenuProcessor> m_proc;
    std::unique_ptr<Cscrollinfo> m_tips;
    BrowserSlideShow m_slides;
    QTimer m_clock;

    qint32 m_currIndex = 0;
    qint32 m_pickMode = 0;
    QString m_layoutFile;
    bool m_shapeRect = true, m_shapeApplied = false;
    QSize m_savedSize;
    bool m_kenBurnsActive = false;
    bool m_randomOrder = true;
    double m_popupX = 0, m_popupY = 0;
    double m_lastMouseX = 0, m_lastMouseY = 0;
    QString m_lastShowFolder;
    QStringList m_folderShowFiles;
    qint32 m_folderShowPos = 0;
    QSize m_pictureSize;
    QSize m_placedSize;
    QSize m_fullSize;  // the picture's own size while a fitted decode is loaded
    QString m_shownTitle;
    bool m_activated = false, m_closed = false, m_inPosition = false;
    bool m_thumbReady = false, m_inLayout = false;
    QString m_caption;
    // A message given while the canvas was still hidden (the load's), shown once it appears.
    QString m_heldMessage;
    WallpaperSystem m_wallSystem = systemWallpaperSystem();
};

// The library picture browser.
class Formtree图像浏览 : public PictureBrowserWindow {
public:
    Formtree图像浏览(ctreebook* book, const QString& lxName, qint32 btId, QWidget* parent = nullptr);
    qint32 currBookID() const;

protected:
    qint32 positionOfStartItem(const QString& item) const override;
};

// The folder picture browser.
class Formtree图像浏览file : public PictureBrowserWindow {
public:
    Formtree图像浏览file(const QString& picsPath, const QString& lxName, const QString& btId, QWidget* parent = nullptr);
    // The picture file shown last.
    QString btId() const;

protected:
    qint32 positionOfStartItem(const QString& item) const override;
};

// Registers both browsers behind the workspace's PictureBrowser and the shared UI's FolderPictureBrowser.
void installPictureBrowsers();

}  // namespace coffrel::pictures
