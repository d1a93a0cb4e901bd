#pragma once
// The shared operations on windows and controls: back pictures from skin pictures and files, window memory
// with positions, list, tree and label chores, the font and colour choosers, the text-pane commands.
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QSplitter;

#include "ui/BackPicture.h"
#include "ui/FontRecord.h"
#include "ui/MsgBoxes.h"
#include "ui/SkinLibrary.h"
#include "ui/UiHooks.h"

class QWidget;
class QLabel;
class QAbstractItemView;
class QAbstractScrollArea;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QTextEdit;
class QPainter;
class Cstatusbar;
class cTitleBar;

namespace coffrel {
// The picture a window or control shows as its background (null when none).
QImage widgetPicture(const QWidget* w);
void setWidgetPicture(QWidget* w, const QImage& img);
// Role of a tree node's key (library trees: idKey).
inline constexpr int nodeKeyRole = 0x0100;  // Qt::UserRole
// Temporary files of the shared operations (the per-run temporary folder's "tmpfile/").
QString shareTempFile(const QString& type);
}  // namespace coffrel

// Back pictures from a picture id (0: a random skin picture, given back); width/height 0 take the target's.
qint32 setFormPictureBackPic(QWidget* form, qint32& id, int width, int height, bool fromResource);
qint32 setPictureBackPic(QWidget* box, qint32& id, int width, int height, bool fromResource);
qint32 setCntrolBackPic(QWidget* box, qint32& id, int width, int height, bool fromResource);
qint32 setFormBackPic(QWidget* form, qint32& id, int width, int height, bool fromResource);
qint32 setFormPictureWallPaper(QWidget* form, qint32 id, bool fromResource = false);
qint32 setControlWallPaper(QWidget* box, qint32 id, int width, int height, bool fromResource = false);
// A skin picture as the list's background, as high as its items (unitFlag 1: sizes given in twips).
qint32 setListviewWallPaper(QAbstractItemView* list, qint16 unitFlag, qint32 id, int part);
QImage loadPictureForPart(const QString& fileName, int part);
QString saveWallPaperToTempFile(qint32 id, bool fromResource);
bool setBackPictureData(QWidget* textControl, QWidget* pictureBox, const QByteArray& bytes, int widthReduction,
                        qint32 backColour);
bool setBackPicture(QWidget* textControl, QWidget* pictureBox, const QString& fileName, int widthReduction,
                    qint32 backColour);
qint32 setRTWallPaper(QWidget* textControl, QWidget* pictureBox, qint32 id);
void clearPictureBack(QWidget* box, qint32 colour);
void drawPartBack(QWidget* box, int part);
void drawRandomColorText(QPainter& p, const QString& text, double size, int width, int height, bool twice);
void clearTreeView(QTreeWidget* tree);
// The font dialog preset from the record; true and the record filled when confirmed.
bool chooseFont(FontRecord& rec);

// Window memory with the window's position, in the window's section (name: objectName, else class name).
QString windowNameOf(const QWidget* w);
void formSettings(const QString& section, QWidget* window, bool save);
// The bar between a window's two panes at the "splitLeft" the window memory keeps for it (left alone when none is
// kept or it would not fit), and the bar's place kept again once the window is shown and laid out.
void placeSplitLeft(QWidget* window, QSplitter* split);
void rememberSplitLeft(const QWidget* window, const QSplitter* split);
namespace coffrel {
// Keeps a window wholly inside its screen's available area, its frame included: shrunk to the area where its
// size is larger (its minimum size too), moved in so that its title bar and every edge are on the screen; a
// window not placed yet is centred over its parent window (on the area without one). A place given to a window
// (from the settings or its design) is its client area's: before the window manager has framed the window, its
// title bar and borders are assumed around that. Maximized, full-screen and minimized windows, popups and tool
// tips are left as they are.
void fitWindowToScreen(QWidget* window);
// Fits every top-level window as it is shown, and once more when the window manager's frame is known (on:
// installed once on the application; off: removed).
void keepWindowsOnScreen(bool on);
// The largest client area the window can have with its frame inside its screen's available area.
QSize largestClientSize(const QWidget* window);
// The size a key, a layout or a setting asks for, no larger than largestClientSize, the frame kept inside the
// screen; false when the size asked for had to be bounded (windowAtScreenSizeText says so on the status line).
bool resizeWithinScreen(QWidget* window, const QSize& wanted);
QString windowAtScreenSizeText();
// The window's frame put in the middle of its screen's available area.
void centreOnScreen(QWidget* window);
}  // namespace coffrel
qint32 chooseFormWallPaper(QWidget* window);
qint32 chooseControlWallPaper(QWidget* window, QWidget* pictureBox);
// The text pane's back picture from a picture file, a library file, "rand"/"any", or a folder (next,
// previous or random picture by direction). True when a picture was set.
bool setTextBackPicture(QWidget* textControl, QWidget* pictureBox, QString& source, qint16 direction);
void clearBackPictureList();
namespace coffrel {
// A library file as background source opens through UiHooks::openBackPictureLibrary.
void releaseBackPictureLibrary();
int backPictureCount();
int backPictureIndex();
}  // namespace coffrel

// Window and list helpers.
void embedWindow(QWidget* child, QWidget* pictureBox);
void setTransparentStyle(QWidget* w, bool on);
void repaintWindow(QWidget* w);
int selectAllListItems(QAbstractItemView* list, bool select);
void selectAllListBox(QListWidget* list, bool select);
void removeChildNodes(QTreeWidget* tree, QTreeWidgetItem* node);
bool gotoParentNode(QTreeWidget* tree);
bool gotoNextParentNode(QTreeWidget* tree);
void setLabelBackColor(QLabel* label, qint32 colour);
void setLabelFont(const QFont& font, QLabel* label, qint32 colour);
void setObjFont(QFont& font, const FontRecord& rec);
// Keys of the nodes whose text contains `text`, appended to `keys`; the number of hits.
int findNodesByText(QTreeWidget* tree, const QString& text, QStringList& keys);

// Colours the whole text of the box (an empty box gets the text "aaa" first).
void setRichTextColor(QTextEdit* box, qint32 colour);

// The colour dialog on the 24-bit part of `colour`; true and the choice (as ARGB with alpha 0 when toArgb)
// given back when confirmed.
bool chooseColor(const QString& title, qint32& colour, bool toArgb);
// File-type registration through the application's associator (UiHooks::makeFileAssociator).
bool registerFileType(const QString& progId, const QString& dllFileName, const QString& newFileName, qint16 regType,
                      const QString& extension, const QString& key);
bool unregisterFileType(const QString& progId, const QString& dllFileName, const QString& newFileName, qint16 regType,
                        const QString& extension, const QString& key);

// Shared text-pane commands.
void chooseTextFont(QTextEdit* box);
qint32 chooseBackColor(QWidget* control);
qint32 chooseTextWallPaper(QWidget* textControl, QWidget* backBox);
void refreshTextBack(QWidget* textControl, QWidget* backBox);
void findText(QWidget* box);
void pasteSpecial(QTextEdit* box);
void scrollLineUp(QAbstractScrollArea* w);
void scrollLineDown(QAbstractScrollArea* w);
void scrollPageUp(QAbstractScrollArea* w);
void scrollPageDown(QAbstractScrollArea* w);
// A new caption bar in `titleBar` (colour 1 hexadecimal 40C0E0, colour 2 green 255 blue 50), attached to `form`
// only when the screen part "窗口标题栏" (view-settings record 16) uses its skin picture.
void attachTitleBar(std::unique_ptr<cTitleBar>& titleBar, QWidget* form);
// Detaches the caption bar from its window and empties `titleBar`.
void releaseTitleBar(std::unique_ptr<cTitleBar>& titleBar);
// Paints a status bar by the screen part "状态栏" (record 15): the status-bar colour, then, when the part uses
// its skin picture, that picture with the part's filter gradient over the whole box.
void drawStatusBarBack(QWidget* pictureBox, Cstatusbar* statusBar);

// askPassword (the password window): ui/MsgBoxes.h.
