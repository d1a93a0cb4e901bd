/*
 * Gives widgets a colour or a skin picture as background, and toolbar buttons their icons. For
 * menus and toolbar-like windows a brush is chosen first and then written as a style sheet rule,
 * while plain controls and item views get it through their palette. A brush without a style means
 * that there is no picture, and the widget then keeps its present look. Toolbar icons are first
 * collected in a list by key and then handed to the actions whose objectName is that key.
 */
#include "ui/widgets/SkinBrushes.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QToolBar>

#include "common/AppGlobals.h"
#include "common/LogFile.h"
#include "ui/BackPicture.h"
#include "ui/ModPublic.h"
#include "ui/SkinLibrary.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel {

QString backgroundSheet(const QString& selector, const QBrush& brush)
{
    // A style sheet takes a picture only by file or resource name, so the texture is saved as a
    // PNG. The name is the MD5 of the pixel bytes: the same picture finds its file again and is
    // not written twice.
    if (brush.style() == Qt::TexturePattern) {
        const QImage img = brush.textureImage().isNull() ? brush.texture().toImage() : brush.textureImage();
        QByteArray key = QCryptographicHash::hash(
            QByteArray(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes()), QCryptographicHash::Md5);
        const QString dir = appFolder + QStringLiteral("tmp/skins/");
        QDir().mkpath(dir);
        const QString file = dir + QString::fromLatin1(key.toHex()) + QStringLiteral(".png");
        if (!QFile::exists(file))
            img.save(file, "PNG");
        return selector + QStringLiteral(" { background-image: url(\"") + file + QStringLiteral("\"); }");
    }
    const QColor c = brush.color();
    return selector + QStringLiteral(" { background-color: ") + c.name() + QStringLiteral("; }");
}

}  // namespace coffrel

namespace {
// A colour always yields a solid brush. Only the picture branch can yield Qt::NoBrush, which the
// callers check before they touch a menu.
QBrush menuBrush(qint32 colourOrId, bool useColour)
{
    if (useColour)
        return QBrush(coffrel::colorFromOle(colourOrId));
    const ViewSettings& v = viewSettings[9];
    return coffrel::wallPaperBrush(colourOrId, {v.filterThreshold, v.filterStartColor, 0, 0});
}

// Goes down through all nested submenus. A null menu is accepted because a menu bar action without
// a menu passes one.
void dressMenu(QMenu* m, const QString& sheet)
{
    if (!m)
        return;
    m->setStyleSheet(sheet);
    for (QAction* a : m->actions())
        if (a->menu())
            dressMenu(a->menu(), sheet);
}
}  // namespace

void setCtlBackColor(QWidget* control, qint32 colour)
{
    if (!control)
        return;
    // Window is the role plain widgets are filled with, Base the one of text fields and item
    // views; setting both covers either sort of control.
    QPalette pal = control->palette();
    pal.setColor(QPalette::Window, coffrel::colorFromOle(colour));
    pal.setColor(QPalette::Base, coffrel::colorFromOle(colour));
    control->setPalette(pal);
    control->setAutoFillBackground(true);
}

void setMenuBack(QMenuBar* bar, qint32 colourOrId, bool useColour)
{
    if (!bar)
        return;
    const QBrush b = menuBrush(colourOrId, useColour);
    if (b.style() == Qt::NoBrush)
        return;
    bar->setStyleSheet(coffrel::backgroundSheet(QStringLiteral("QMenuBar"), b));
    const QString sheet = coffrel::backgroundSheet(QStringLiteral("QMenu"), b);
    for (QAction* a : bar->actions())
        dressMenu(a->menu(), sheet);
    bar->update();
}

void setSubMenuBack(QMenuBar* bar, int index, qint32 colourOrId, bool useColour)
{
    // The index counts the bar's actions from 0.
    if (!bar || index < 0 || index >= bar->actions().size())
        return;
    const QBrush b = menuBrush(colourOrId, useColour);
    if (b.style() == Qt::NoBrush)
        return;
    dressMenu(bar->actions().at(index)->menu(), coffrel::backgroundSheet(QStringLiteral("QMenu"), b));
}

void setSubMenuSkin(QMenuBar* bar, int index)
{
    const ViewSettings& v = viewSettings[9];
    if (v.useWallpaper)
        setSubMenuBack(bar, index, v.wallpaperId, false);
    else
        setSubMenuBack(bar, index, menuBackColor, true);
}

void setClassBack(QWidget* window, qint32 colour, bool useColour)
{
    if (!window)
        return;
    QBrush b;
    if (useColour) {
        b = QBrush(coffrel::colorFromOle(colour));
    } else {
        // The strip is as wide as the window's own screen, or the primary one; 1024 stands in when
        // there is no screen.
        QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const int w = s ? s->geometry().width() : 1024;
        const QImage img = getWallPaperPicture(viewSettings[10].wallpaperId, w, 120, 10);
        if (img.isNull())
            return;
        b = QBrush(img);
    }
    // The class name acts as a type selector, so child widgets of unrelated classes are not
    // matched.
    const QString sel = QString::fromLatin1(window->metaObject()->className());
    window->setStyleSheet(coffrel::backgroundSheet(sel, b));
    window->update();
}

int ClsTvwBack::paint(QAbstractItemView* tree, int width, int height, qint32& pictureId, bool keepBrush)
{
    if (width <= 3 || height <= 2 || !tree)
        return 0;
    // Setting palettes can raise events that lead back here; the flag turns such a nested call
    // away with 1.
    if (m_painting)
        return 1;
    m_painting = true;
    // With keepBrush, a second call for 200 x 300 and picture 5 reuses the brush, while a width of
    // 201 or picture 6 builds a new one. A cached brush without a style never counts as a hit, so
    // a picture that was missing is asked for again.
    if (!keepBrush || m_brush.style() == Qt::NoBrush || width != m_brushW || height != m_brushH ||
        pictureId != m_brushId) {
        m_brushW = width;
        m_brushH = height;
        m_brushId = pictureId;
        m_brush = coffrel::wallPaperBrush(pictureId);
        ++m_builds;
    }
    if (m_brush.style() != Qt::NoBrush) {
        QWidget* vp = tree->viewport();
        QPalette pal = vp->palette();
        pal.setBrush(QPalette::Base, m_brush);
        vp->setPalette(pal);
        vp->setAutoFillBackground(true);
        QPalette tp = tree->palette();
        tp.setBrush(QPalette::Base, m_brush);
        // Alternate rows would otherwise cover the picture with their own colour.
        tp.setBrush(QPalette::AlternateBase, Qt::transparent);
        tree->setPalette(tp);
    }
    m_painting = false;
    return 0;
}

int ClsTvwBack::paintTVW(QAbstractItemView* tree, int w, int h, qint32, qint32& id, bool onlyOnChange)
{
    return paint(tree, w, h, id, onlyOnChange);
}

int ClsTvwBack::paintTVW2(QAbstractItemView* tree, int w, int h, qint32, qint32& id, bool)
{
    // Passing false for keepBrush forces the rebuild.
    return paint(tree, w, h, id, false);
}

const QList<ToolbarRow>& toolbarTable()
{
    static const QList<ToolbarRow> t = {
        {401, "about", 10},  {402, "config", 8},   {403, "create", 2},     {404, "decode", 13}, {405, "down", 5},
        {406, "encode", 12}, {407, "fview", 6},    {408, "help", 9},       {409, "home", 14},   {410, "open", 1},
        {411, "path", 3},    {412, "quit", 11},    {413, "search", 7},     {414, "up", 4},      {415, "viewfile", 15},
        {416, "open2", 16},  {417, "create2", 17}, {418, "viewfile2", 18}, {419, "home2", 19},  {421, "toolmenu", 21},
        {422, "dblist", 22}, {423, "star", 23},    {424, "bambook", 24},   {425, "net", 25}};
    return t;
}

bool hasListImage(const ToolbarImageList& images, const QString& key)
{
    for (const ToolbarImage& i : images)
        if (i.key == key)
            return true;
    return false;
}

// Returns `count` when each row visited has an image, and 0 at the first row with neither a themed
// icon nor a built-in picture. Images appended before that row stay in the list.
int loadToolbarImageList(ToolbarImageList& images, const QList<ToolbarRow>& table, int count)
{
    for (int i = 0; i < count && i < table.size(); ++i) {
        const ToolbarRow& r = table[i];
        const QString key = QString::fromLatin1(r.key);
        // Keys already in the list keep their image, so loading twice adds no duplicates.
        if (hasListImage(images, key))
            continue;
        // The desktop theme's icon for the command; the built-in picture where the theme has none.
        const QIcon themed = coffrel::commandIcon(key);
        if (!themed.isNull()) {
            images.append({key, themed, QString::number(r.tag)});
            continue;
        }
        const QImage img = coffrel::builtinImage(r.bitmap);
        if (img.isNull())
            return 0;
        images.append({key, QIcon(QPixmap::fromImage(img)), QString::number(r.tag)});
    }
    return count;
}

void assignToolbarImages(QToolBar* toolbar, const ToolbarImageList& images)
{
    if (!toolbar)
        return;
    // Hidden actions are passed over and keep the icon they had.
    for (const ToolbarImage& i : images)
        for (QAction* a : toolbar->actions())
            if (a->objectName() == i.key && a->isVisible())
                a->setIcon(i.icon);
}

void initToolbarImages(QToolBar* toolbar, ToolbarImageList& images)
{
    // Loading skips known keys, so without clearing the list a changed desktop theme would not
    // show.
    images.clear();
    loadToolbarImageList(images, toolbarTable(), int(toolbarTable().size()));
    assignToolbarImages(toolbar, images);
}

bool isToolButtonVisible(QToolBar* toolbar, const QString& key)
{
    if (!toolbar)
        return false;
    // The first action with the key decides; an unknown key counts as not visible.
    for (QAction* a : toolbar->actions())
        if (a->objectName() == key)
            return a->isVisible();
    return false;
}
