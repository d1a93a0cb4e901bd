#pragma once
// Skins where a picture box cannot reach: menus, toolbars (style sheets with the skin picture), common
// controls' back colours, and tree views whose items float on a skin picture (ClsTvwBack).
#include <QBrush>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>

class QWidget;
class QMenuBar;
class QMenu;
class QToolBar;
class QAbstractItemView;

void setCtlBackColor(QWidget* control, qint32 colour);
// One background for the menu bar and all its menus: the colour, or the skin picture `colourOrId` with the
// filter of record 9 ("菜单").
void setMenuBack(QMenuBar* bar, qint32 colourOrId, bool useColour);
void setSubMenuBack(QMenuBar* bar, int subMenuIndex, qint32 colourOrId, bool useColour);
// By record 9: its skin picture when it uses one, else the menu colour setting.
void setSubMenuSkin(QMenuBar* bar, int subMenuIndex);
// The background of a toolbar-like window: the colour, or a strip of record 10's skin picture as wide as the
// screen and 120 pixels high.
void setClassBack(QWidget* window, qint32 colour, bool useColour);

namespace coffrel {
// The style sheet rule that gives the widgets matching `selector` the brush as background.
QString backgroundSheet(const QString& selector, const QBrush& brush);
}  // namespace coffrel

// Paints a tree view over a skin-picture brush so that its items float on the picture.
class ClsTvwBack {
public:
    ClsTvwBack() = default;
    qint32 tvwBackColor() const { return m_backColor; }
    void setTvwBackColor(qint32 c) { m_backColor = c; }
    // 0 after painting or when there is nothing to paint, 1 when a paint is already running. The brush is
    // rebuilt unless onlyOnChange is set and size and picture are those of the cached one.
    int paintTVW(QAbstractItemView* tree, int width, int height, qint32 backColour, qint32& pictureId,
                 bool onlyOnChange);
    // The same, building the brush afresh on every call.
    int paintTVW2(QAbstractItemView* tree, int width, int height, qint32 backColour, qint32& pictureId,
                  bool onlyOnChange);
    // How often a brush was built (for the owner's diagnostics and tests).
    int brushBuilds() const { return m_builds; }
    bool painting() const { return m_painting; }

private:
    int paint(QAbstractItemView* tree, int width, int height, qint32& pictureId, bool keepBrush);
    qint32 m_backColor = 0;
    bool m_painting = false;
    QBrush m_brush;
    int m_brushW = 0, m_brushH = 0, m_brushId = 0, m_builds = 0;
};

// Toolbar images: one picture per button key, the desktop theme's icon for the button's command
// (`coffrel::commandIcon`), else the program's built-in toolbar picture.
struct ToolbarImage {
    QString key;
    QIcon icon;
    QString tag;
};
using ToolbarImageList = QList<ToolbarImage>;
struct ToolbarRow {
    int bitmap;
    const char* key;
    int tag;
};
// The built-in table: bitmap number, button key, tag.
const QList<ToolbarRow>& toolbarTable();
// The side of the toolbar's icons, in pixels.
inline constexpr int toolbarIconSide = 16;
void initToolbarImages(QToolBar* toolbar, ToolbarImageList& images);
int loadToolbarImageList(ToolbarImageList& images, const QList<ToolbarRow>& table, int count);
void assignToolbarImages(QToolBar* toolbar, const ToolbarImageList& images);
bool hasListImage(const ToolbarImageList& images, const QString& key);
// A toolbar button is an action whose objectName is its key.
bool isToolButtonVisible(QToolBar* toolbar, const QString& key);
