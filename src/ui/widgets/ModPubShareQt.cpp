/*
 * Dresses the program's widgets with pictures, colours and fonts, keeps its windows inside the
 * screen, and holds the tree, list, text and colour-choice helpers its windows share. A picture id
 * is turned into bytes, then into an image sized for the widget, and ends in setWidgetPicture,
 * which shows it and also keeps it as a property so that a gradient can be painted over it later.
 * Text panes are made transparent and lie over a box that carries the picture, so box and pane are
 * refreshed together. The folder list and picture library behind text backgrounds are file-level
 * state shared by all callers and stay in use until they are cleared or released. Window fitting
 * can be called directly, or runs from an application-wide event filter after
 * keepWindowsOnScreen(true).
 */
#include "ui/widgets/ModPubShareQt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/LogFile.h"
#include "common/PictureReader.h"
#include "common/Random.h"
#include "common/cInifile.h"
#include "common/widgets/FormPositionQt.h"
#include "ui/BackPicture.h"
#include "ui/ModPubShare2.h"
#include "ui/ModPublic.h"
#include "ui/ViewSettings.h"
#include "ui/WindowMemory.h"
#include "ui/widgets/Cstatusbar.h"
#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/cTitleBar.h"

using coffrel::colorFromOle;
using coffrel::oleFromColor;

namespace {
// Key of the dynamic property that setWidgetPicture writes and widgetPicture reads.
const char* const pictureProperty = "coffrelBackPicture";

// Rounds to the nearest whole number; in the default rounding mode halves go to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
int R(double v)
{
    return int(std::nearbyint(v));
}

// Background colour handed to the picture conversions: that of settings record 7, the record
// loadPictureForPart also uses for part 0.
qint32 pictureWindowBackColour()
{
    return viewSettings[7].backColor;
}

// A scroll area shows its content on its viewport, so palettes and updates meant for the content
// have to go there; other widgets are their own surface.
QWidget* surfaceOf(QWidget* w)
{
    if (auto* a = qobject_cast<QAbstractScrollArea*>(w))
        return a->viewport();
    return w;
}

// Colours the widget and its surface alike. Window and Base are both set because plain widgets
// fill with Window while text and item views fill with Base. For a widget without a viewport both
// loop entries are the same object, and the second pass merely repeats the first.
void setBackColour(QWidget* w, qint32 colour)
{
    for (QWidget* t : {w, surfaceOf(w)}) {
        QPalette pal = t->palette();
        pal.setColor(QPalette::Window, colorFromOle(colour));
        pal.setColor(QPalette::Base, colorFromOle(colour));
        t->setPalette(pal);
        t->setAutoFillBackground(true);
    }
}

// Reads back the role that shows: Base on the viewport of a scroll area, Window on other widgets.
qint32 backColourOf(const QWidget* w)
{
    const QWidget* t = w;
    if (auto* a = qobject_cast<const QAbstractScrollArea*>(w))
        return oleFromColor(a->viewport()->palette().color(QPalette::Base));
    return oleFromColor(t->palette().color(QPalette::Window));
}

// The area inside the frame and the contents margins, which is what a background picture has to
// cover.
QSize innerSize(const QWidget* w)
{
    return w->contentsRect().size();
}

// The four setters from a picture id differ in clearing first and in fitting or tiling.
qint32 setFromId(QWidget* target, qint32& id, int width, int height, bool fromResource, bool clearFirst, bool fitted,
                 const char* logPrefix)
{
    if (!target)
        return 0;
    // With clearFirst the old picture is gone even if loading fails below; without it a failed
    // load leaves the old picture standing.
    if (clearFirst)
        coffrel::setWidgetPicture(target, QImage());
    QByteArray bytes;
    if (loadWallPaperData(id, bytes, fromResource) <= 0)
        return 0;
    const QSize inner = innerSize(target);
    // A zero stands for the widget's own inner extent, for width and height separately: 200 and 0
    // on a 300 by 150 widget give 200 by 150.
    const int w = width != 0 ? width : inner.width();
    const int h = height != 0 ? height : inner.height();
    const QImage img = fitted ? coffrel::bytesToFittedPicture(bytes, w, h, pictureWindowBackColour(), false)
                              : coffrel::bytesToBackPicture(bytes, w, h, false, pictureWindowBackColour());
    coffrel::setWidgetPicture(target, img);
    target->update();
    return id;
}

// Judges by the suffix alone; the file is not opened, so a damaged picture still counts as one
// here.
bool isPictureFile(const QString& file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext.isEmpty())
        return false;
    if (ext == QLatin1String("jpng") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return true;
    // Qt lists its formats in lower case, which is why the suffix was lowered before the
    // comparison.
    return QImageReader::supportedImageFormats().contains(ext.toLatin1());
}

// Tidies a path written with forward slashes: "a//b/" becomes "a/b", while a lone "/" keeps its
// slash.
QString justPath(QString p)
{
    // One replacement pass only halves a run of slashes ("////" becomes "//"), so it is repeated
    // until no pair is left.
    while (p.contains(QLatin1String("//")))
        p.replace(QLatin1String("//"), QLatin1String("/"));
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Opened by setTextBackPicture when its source is a file that is not a picture, and kept open
// between calls until releaseBackPictureLibrary.
std::unique_ptr<SkinPictureStore> g_backLibrary;
// Absolute paths of the pictures in the background folder, in name order, filled by
// setTextBackPicture.
QStringList g_backFiles;
// Size of g_backFiles; 0 tells setTextBackPicture to read the folder again.
int g_backCount = 0;
// Position of the last shown folder picture, counted from 1, so the list entry is at g_backIndex -
// 1.
qint32 g_backIndex = 0;

// Visits the item before its children, depth first, which is the order a fully expanded tree shows
// from top to bottom.
void walk(QTreeWidgetItem* item, const std::function<void(QTreeWidgetItem*)>& f)
{
    f(item);
    for (int i = 0; i < item->childCount(); ++i)
        walk(item->child(i), f);
}
}  // namespace

namespace coffrel {

// Gives a null image for a null widget and for one that has no picture stored.
QImage widgetPicture(const QWidget* w)
{
    return w ? w->property(pictureProperty).value<QImage>() : QImage();
}

// Shows the picture and remembers it. A label gets it as a pixmap, other widgets as a palette
// brush on their surface; a null image takes the picture away again.
void setWidgetPicture(QWidget* w, const QImage& img)
{
    if (!w)
        return;
    // Setting an invalid QVariant removes a dynamic property, so no empty image stays behind on
    // the widget.
    w->setProperty(pictureProperty, img.isNull() ? QVariant() : QVariant(img));
    if (auto* l = qobject_cast<QLabel*>(w)) {
        // A label holds either a pixmap or text, so giving it a pixmap replaces text it was
        // showing.
        l->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    QWidget* t = surfaceOf(w);
    QPalette pal = t->palette();
    const QColor c = pal.color(QPalette::Window);
    // Without an image the brush falls back to the colour the palette reports for Window. A caller
    // that wants a particular colour sets it afterwards, as clearPictureBack does.
    const QBrush b = img.isNull() ? QBrush(c) : QBrush(QPixmap::fromImage(img));
    pal.setBrush(QPalette::Window, b);
    // Text and item views paint their background with Base, so the picture has to be in that role
    // too.
    pal.setBrush(QPalette::Base, img.isNull() ? QBrush(pal.color(QPalette::Base)) : b);
    t->setPalette(pal);
    t->setAutoFillBackground(true);
    t->update();
}

// Hands out a path, not a file. Names run from tmp4301 to tmp4400 and then start over, so after
// 100 further calls the same number comes back, and a path is good only for short use. The type is
// given without a dot; an empty one becomes "dat".
QString shareTempFile(const QString& type)
{
    static int counter = 4300;
    counter = counter >= 4400 ? 4301 : counter + 1;
    const QString dir = appFolder + QStringLiteral("tmp/tmpfile/");
    // Creates missing parent folders as well and succeeds when the folder exists. The result is
    // not looked at: a failure shows when the caller opens the file.
    QDir().mkpath(dir);
    return dir + QStringLiteral("tmp") + QString::number(counter) + QLatin1Char('.') +
           (type.isEmpty() ? QStringLiteral("dat") : type);
}

// Closes the library; the next setTextBackPicture call with a library file as its source opens one
// anew.
void releaseBackPictureLibrary()
{
    g_backLibrary.reset();
}
// 0 until a folder has been read, and again after clearBackPictureList.
int backPictureCount()
{
    return g_backCount;
}
// Counted from 1; 0 before the first step. clearBackPictureList does not reset it.
int backPictureIndex()
{
    return g_backIndex;
}

}  // namespace coffrel

// Drops the old picture before loading, so a failed load (result 0) leaves the widget without one.
qint32 setFormPictureBackPic(QWidget* f, qint32& id, int w, int h, bool res)
{
    return setFromId(f, id, w, h, res, true, false, "setFormPictureBackPic: ");
}
qint32 setPictureBackPic(QWidget* b, qint32& id, int w, int h, bool res)
{
    return setFromId(b, id, w, h, res, true, false, "setPictureBackPic: ");
}
qint32 setCntrolBackPic(QWidget* b, qint32& id, int w, int h, bool res)
{
    return setFromId(b, id, w, h, res, true, false, "setCntrolBackPic: ");
}
// Unlike the three setters above it keeps the old picture until the new one is ready, and it fits
// the picture to the size instead of using the back-picture conversion.
qint32 setFormBackPic(QWidget* f, qint32& id, int w, int h, bool res)
{
    return setFromId(f, id, w, h, res, false, true, "setFormBackPic: ");
}

qint32 setFormPictureWallPaper(QWidget* form, qint32 id, bool fromResource)
{
    // An id of 0 or less asks for a random wallpaper. Resource ids are left as given, since the
    // random id is one of a wallpaper and not of a resource.
    if (id <= 0 && !fromResource)
        id = randomWallPaperId();
    // The id is a copy here, so the caller learns which wallpaper was drawn only from the return
    // value.
    return setFormPictureBackPic(form, id, 0, 0, fromResource);
}

qint32 setControlWallPaper(QWidget* box, qint32 id, int width, int height, bool fromResource)
{
    if (id <= 0 && !fromResource)
        id = randomWallPaperId();
    return setCntrolBackPic(box, id, width, height, fromResource);
}

// Gives a list a wallpaper tall enough for its rows, and returns the id used, which tells the
// caller the outcome of a random draw.
qint32 setListviewWallPaper(QAbstractItemView* list, qint16 unitFlag, qint32 id, int part)
{
    if (!list)
        return 0;
    if (id <= 0)
        id = randomWallPaperId();
    double width = list->width();
    coffrel::setWidgetPicture(list, QImage());
    const int n = list->model() ? list->model()->rowCount() : 0;
    double height = list->height();
    // Row 0 stands for the height of the others: 50 rows of 20 make 1000, which wins over a list
    // 300 high. With few rows the list's own height is used.
    if (n > 0)
        height = std::max(double(list->sizeHintForRow(0)) * n, height);
    if (unitFlag == 1) {
        const ScreenTwips t = coffrel::screenTwipsFor(list);
        width = R(width / t.twipsPerPixelX);
        height = R(height / t.twipsPerPixelY);
    }
    coffrel::setWidgetPicture(list, getWallPaperPicture(id, int(width), int(height), part));
    list->viewport()->update();
    return id;
}

// Loads a picture file and applies the background colour and gradient of the settings record for
// the part. An unknown part and an unreadable or empty file give a null image.
QImage loadPictureForPart(const QString& fileName, int part)
{
    // Part 0 means record 7 here, whereas drawPartBack takes part 0 as record 1.
    const int rec = part == 0 ? 7 : part;
    if (rec < 0 || rec >= viewSettingsSlots)
        return {};
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        return {};
    const ViewSettings& v = viewSettings[size_t(rec)];
    return coffrel::bytesToPictureGradient(
        bytes, -1, -1, v.backColor, {v.filterThreshold, v.filterStartColor, v.filterEndColor, v.filterDirection});
}

// Writes the wallpaper's bytes unchanged to a temporary file and returns its path, or an empty
// string when nothing could be loaded or written. The path comes from shareTempFile, so its name
// is reused later.
QString saveWallPaperToTempFile(qint32 id, bool fromResource)
{
    if (id <= 0 && !fromResource)
        id = randomWallPaperId();
    QByteArray bytes;
    if (loadWallPaperData(id, bytes, fromResource) <= 0)
        return {};
    QString format;
    // Sets the file's suffix: "png" for resources, the library's own format for wallpapers, and
    // "jpg" when neither gives one.
    if (fromResource)
        format = QStringLiteral("png");
    else if (SkinPictureStore* s = coffrel::skinLibrary())
        format = s->pictureFormat(id);
    if (format.isEmpty())
        format = QStringLiteral("jpg");
    const QString path = coffrel::shareTempFile(format);
    QFile f(path);
    // Fewer bytes accepted than offered counts as a failure, so no path to a cut-off file is
    // returned.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

namespace {
// The text pane lies over the box and has to be see-through before the box's picture can show. A
// null image still clears the box, and the result is then false.
bool placeBehindText(QWidget* text, QWidget* box, const QImage& img)
{
    if (text)
        setTransparentStyle(text, true);
    coffrel::setWidgetPicture(box, img);
    return !img.isNull();
}
}  // namespace

// The reduction narrows the picture but not its height: a box 400 wide with a reduction of 12 gets
// a picture 388 wide.
bool setBackPictureData(QWidget* text, QWidget* box, const QByteArray& bytes, int reduction, qint32 back)
{
    if (!box)
        return false;
    const int w = box->width() - reduction, h = box->height();
    return placeBehindText(text, box, coffrel::bytesToBackPicture(bytes, w, h, textWinBackPicStretch, back));
}

bool setBackPicture(QWidget* text, QWidget* box, const QString& fileName, int reduction, qint32 back)
{
    // An empty name means the background file of settings record 1.
    const QString file = fileName.isEmpty() ? viewSettings[1].backFile : fileName;
    // Checked before the widgets are touched, so a missing file leaves pane and box as they were.
    if (!box || file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    const int w = box->width() - reduction, h = box->height();
    return placeBehindText(text, box, coffrel::fileToBackPicture(file, w, h, textWinBackPicStretch, back));
}

// Puts a wallpaper behind a text pane, a random one for an id of 0 or less. Returns the id used,
// or 0 when it could not be loaded or shown.
qint32 setRTWallPaper(QWidget* text, QWidget* box, qint32 id)
{
    if (id <= 0)
        id = randomWallPaperId();
    QByteArray bytes;
    if (loadWallPaperData(id, bytes, false) <= 0)
        return 0;
    if (!setBackPictureData(text, box, bytes, 0, pictureWindowBackColour()))
        return 0;
    // The pane is transparent, so it has to be redrawn for the new picture beneath it to appear.
    repaintWindow(text);
    return id;
}

void clearPictureBack(QWidget* box, qint32 colour)
{
    if (!box)
        return;
    // The picture goes first: setWidgetPicture writes a fallback colour into the palette, which
    // would otherwise overwrite the one wanted here.
    coffrel::setWidgetPicture(box, QImage());
    setBackColour(box, colour);
}

// Draws a part's background from its settings record: wallpaper with an optional gradient on top,
// or the plain textBackColor when the wallpaper is switched off.
void drawPartBack(QWidget* box, int part)
{
    if (!box)
        return;
    const int rec = part == 0 ? 1 : part;
    // Keeps the index within viewSettings; record 0 cannot be reached from here.
    if (rec < 1 || rec >= viewSettingsSlots)
        return;
    const ViewSettings& v = viewSettings[size_t(rec)];
    if (v.useWallpaper) {
        setControlWallPaper(box, v.wallpaperId, 0, 0, false);
        if (v.filterThreshold != 0) {
            // setControlWallPaper has just stored its picture on the box, and the gradient is
            // painted on a copy of it. If the wallpaper could not be loaded the box was cleared,
            // the image is null and the gradient is skipped.
            QImage img = coffrel::widgetPicture(box);
            if (!img.isNull()) {
                QPainter p(&img);
                const QSize inner = innerSize(box);
                coffrel::gradientFillRect(p, QRect(QPoint(0, 0), inner), v.filterStartColor, v.filterEndColor,
                                          v.filterThreshold, v.filterDirection);
                // Painting has to be finished before the image is passed on.
                p.end();
                coffrel::setWidgetPicture(box, img);
            }
        }
        box->update();
    } else {
        setBackColour(box, textBackColor);
    }
}

void drawRandomColorText(QPainter& p, const QString& text, double size, int width, int height, bool twice)
{
    auto rnd = [] { return int(std::nearbyint(coffrel::appRandom().next() * 255)); };
    QFont f(QStringLiteral("微软雅黑"));
    f.setBold(true);
    // Qt accepts only pixel sizes above zero, so very small sizes are raised to 1.
    f.setPixelSize(std::max(1, R(size)));
    p.save();
    p.setFont(f);
    // Red stays at full strength; only green and blue vary.
    const QColor a(255, rnd(), rnd());
    // Centres the line vertically with some room to spare: a height of 100 and a size of 40 put
    // the top at 30 and make the box 50 high.
    const QRectF r(1, (height - size) / 2, width, size + 10);
    p.setPen(a);
    p.drawText(r, Qt::AlignCenter, text);
    if (twice) {
        // Drawn into named values so that red, green and blue take the random numbers in that
        // order; as call arguments their order would be unspecified.
        const int cr = rnd(), cg = rnd(), cb = rnd();
        p.setPen(QColor(cr, cg, cb));
        // The second copy lies 3 pixels right and down and is painted over the first, which then
        // looks like its shadow.
        p.drawText(r.translated(3, 3), Qt::AlignCenter, text);
    }
    p.restore();
}

void clearTreeView(QTreeWidget* tree)
{
    if (!tree)
        return;
    // Updates are off while the items go, so the tree is repainted once at the end. Both switches
    // are left on, whatever they were before the call.
    tree->setUpdatesEnabled(false);
    tree->setEnabled(false);
    tree->clear();
    tree->setEnabled(true);
    tree->setUpdatesEnabled(true);
}

// Lets the user pick a font, starting from the record. The record changes only when a font was
// chosen; on a cancel the result is false and it stays as it was.
bool chooseFont(FontRecord& rec)
{
    QFont start;
    if (!rec.name.isEmpty()) {
        start.setFamily(rec.name);
        start.setBold(rec.bold != 0);
        start.setItalic(rec.italic != 0);
        // Qt wants a point size above zero; without one the default font's size stands.
        if (rec.size > 0)
            start.setPointSizeF(rec.size);
        start.setUnderline(rec.underline != 0);
        start.setStrikeOut(rec.strikethrough != 0);
    }
    // A record without a name passes an invalid QVariant, so the dialog is given no starting font.
    const QVariant a =
        coffrel::Dialogs::font(QStringLiteral("设置字体"), rec.name.isEmpty() ? QVariant() : QVariant(start));
    if (!a.isValid() || !a.canConvert<QFont>())
        return false;
    fontToRec(rec, a.value<QFont>());
    return true;
}

void placeSplitLeft(QWidget* window, QSplitter* split)
{
    if (!window || !split)
        return;
    const int left = getSplitLeft(windowNameOf(window));
    // The handle takes its share first: a splitter 805 wide with a handle of 5 leaves 800 for the
    // panes, so a stored left width of 200 gives 200 and 600.
    const int total = split->width() - split->handleWidth();
    // The stored width is used only if it is above zero and leaves room for the right pane;
    // otherwise the splitter keeps its present sizes.
    if (left > 0 && window->contentsRect().width() > left && total > left)
        split->setSizes({left, total - left});
    rememberSplitLeft(window, split);
}

// Stores the width of the first pane under the window's name. A splitter without panes stores 0,
// which placeSplitLeft ignores.
void rememberSplitLeft(const QWidget* window, const QSplitter* split)
{
    // Only once it stands where the window put it: before the first showing the widths are not laid out.
    if (window && split && window->isVisible() && !window->isMinimized())
        setSplitLeft(windowNameOf(window), split->sizes().value(0));
}

// The key under which split widths, form settings and wallpaper choices are kept. Windows of one
// class without an object name share an entry, and changing an object name cuts a window off from
// what was stored for it.
QString windowNameOf(const QWidget* w)
{
    if (!w)
        return {};
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Saves or restores a window's place and its other remembered settings in one section of the
// shared ini file.
void formSettings(const QString& section, QWidget* window, bool save)
{
    cInifile* ini = coffrel::iniForShare();
    if (!ini || !window || section.isEmpty())
        return;
    // The position helpers receive the ini without a section name, so the section has to be
    // selected before they run.
    ini->setSection(section);
    if (save)
        coffrel::saveFormPosition(*ini, window);
    else
        coffrel::loadFormPosition(*ini, window, 3000, 3000);
    coffrel::formMemorySettings(*ini, section, windowNameOf(window), save);
    // A place kept from a larger screen (or another screen layout) comes back inside this one.
    if (!save && window->isVisible())
        coffrel::fitWindowToScreen(window);
}

namespace coffrel {
namespace {
// The frame the window manager puts around a window: known once the window is on the screen; before that, a
// title bar and thin borders are assumed (none on the platforms that draw no frames).
QMargins frameOf(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return {};
    // Margins of zero on all sides are taken as not yet known, and the assumed frame below is
    // used.
    if (const QWindow* h = w->windowHandle(); h && !h->frameMargins().isNull())
        return h->frameMargins();
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    const int title = std::max(w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w), 30);
    return {4, title, 4, 4};
}

// True for ordinary windows, dialogs, tools and sheets in their normal state. Popups, tooltips and
// child widgets are left alone, and so are maximised, full-screen and minimised windows, whose
// geometry the window system decides.
bool fittedKind(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet)
        return false;
    return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Tries the sources in order of trust: the screen under a window that has been given a place, the
// screen of a visible parent window, the widget's own screen, then the primary one. The result can
// still be null when there is no screen.
QScreen* screenFor(const QWidget* w)
{
    // Before a window is moved its geometry says nothing about where it will appear. A centre
    // lying on no screen falls through to the next source.
    if (w->testAttribute(Qt::WA_Moved))
        if (QScreen* s = QGuiApplication::screenAt(w->geometry().center()))
            return s;
    if (const QWidget* p = w->parentWidget(); p && p->window()->isVisible())
        if (QScreen* s = p->window()->screen())
            return s;
    QScreen* s = w->screen();
    return s ? s : QGuiApplication::primaryScreen();
}

// A window fitted before the window manager framed it: fitted once more when its frame is known, in case the
// frame is larger than the one assumed.
const char* const kFrameUnchecked = "coffrelFrameUnchecked";

// The window system knows the window's frame (X11: once the window manager has framed the window).
bool marginsKnown(const QWidget* w)
{
    if (w->windowFlags() & Qt::FramelessWindowHint)
        return true;
    const QWindow* h = w->windowHandle();
    return h && !h->frameMargins().isNull();
}

// The window is on the screen in its frame.
bool frameKnown(const QWidget* w)
{
    return marginsKnown(w) && w->windowHandle() && w->windowHandle()->isExposed();
}

// Application-wide filter that fits windows in two steps: when they are shown, with a frame that
// may be assumed, and once more when the real frame is known. The property kFrameUnchecked links
// the two steps.
class KeepOnScreen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t == QEvent::Show) {
            if (o->isWidgetType())
                if (auto* w = static_cast<QWidget*>(o); w->isWindow()) {
                    // A filter sees the event before the window does, so the window is already
                    // fitted when its own show handling runs.
                    fitWindowToScreen(w);
                    if (!frameKnown(w))
                        w->setProperty(kFrameUnchecked, true);
                }
        } else if (t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowActivate ||
                   t == QEvent::UpdateRequest) {
            // These events follow on the window being framed or exposed, so they are the occasions
            // to look whether the frame is known by now. Windows without the mark drop out at
            // once.
            if (o->isWidgetType())
                if (auto* w = static_cast<QWidget*>(o);
                    w->isWindow() && w->property(kFrameUnchecked).toBool() && frameKnown(w)) {
                    // The mark goes before the second fit, because moving or resizing the window
                    // sends Move and Resize events through this same filter, which would fit it
                    // again.
                    w->setProperty(kFrameUnchecked, QVariant());
                    fitWindowToScreen(w);
                }
        }
        // The filter only watches; the event goes on to its receiver.
        return false;
    }
};
// The application owns the filter as its parent; the QPointer turns null when the filter is
// destroyed, so it does not dangle.
QPointer<KeepOnScreen> g_keepOnScreen;

// The screen without taskbars and docks; an empty rectangle when there is no screen.
QRect areaFor(const QWidget* w)
{
    QScreen* screen = screenFor(w);
    return screen ? screen->availableGeometry() : QRect();
}
}  // namespace

// The largest client area whose frame still fits the screen: an area of 1920 by 1040 with margins
// 4, 30, 4, 4 (left, top, right, bottom) leaves 1912 by 1006. Without a screen Qt's own maximum is
// returned, which amounts to no limit.
QSize largestClientSize(const QWidget* w)
{
    if (!w)
        return {};
    const QRect area = areaFor(w);
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins m = frameOf(w);
    return QSize(std::max(1, area.width() - m.left() - m.right()), std::max(1, area.height() - m.top() - m.bottom()));
}

// Returns whether the wanted size could be granted in full. With room for 1912 by 1006, a wish for
// 3000 by 800 becomes 1912 by 800 and the result is false, which lets the caller tell the user.
bool resizeWithinScreen(QWidget* w, const QSize& wanted)
{
    if (!w)
        return false;
    const QSize most = largestClientSize(w);
    const QSize size = wanted.boundedTo(most).expandedTo(QSize(1, 1));
    if (size != w->size())
        w->resize(size);
    // The window grew towards the bottom right: its frame is brought back inside the screen.
    fitWindowToScreen(w);
    return size == wanted;
}

void centreOnScreen(QWidget* w)
{
    if (!w)
        return;
    const QRect area = areaFor(w);
    if (area.isEmpty())
        return;
    const QMargins m = frameOf(w);
    const QSize outer = w->size().grownBy(m);
    // Centres the window with its frame: a client of 800 by 600 with margins 4, 30, 4, 4 is 808 by
    // 634 outside, and in an area of 1920 by 1040 its corner comes to 556, 203.
    const QPoint at = area.topLeft() + QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
    // setGeometry counts from the client area, so the left and top margins are added to the
    // frame's corner: 556, 203 becomes 560, 233.
    w->setGeometry(QRect(at + QPoint(m.left(), m.top()), w->size()));
    fitWindowToScreen(w);
}

QString windowAtScreenSizeText()
{
    return QStringLiteral("窗口已与屏幕一样大，不能再放大。");
}

// Shrinks the window if it is larger than the available area, then shifts it inside by its outer
// frame. Calling it again on a window that already fits changes nothing, so callers may use it
// freely after a move or resize.
void fitWindowToScreen(QWidget* w)
{
    if (!fittedKind(w))
        return;
    QScreen* screen = screenFor(w);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins m = frameOf(w);
    const int maxW = std::max(1, area.width() - m.left() - m.right());
    const int maxH = std::max(1, area.height() - m.top() - m.bottom());
    // Smaller than the design where the screen is: the minimum goes down with it, or the size could not.
    const QSize min = w->minimumSize();
    if (min.width() > maxW || min.height() > maxH)
        w->setMinimumSize(std::min(min.width(), maxW), std::min(min.height(), maxH));
    // Done before the outer rectangle is built below, which has to use the final size.
    if (w->width() > maxW || w->height() > maxH)
        w->resize(std::min(w->width(), maxW), std::min(w->height(), maxH));
    // A window nobody placed yet (a dialog Qt has centred over its parent counts as placed) gets its place here:
    // left to the window manager it may run past the screen's edge.
    const bool placed = w->testAttribute(Qt::WA_Moved) || qobject_cast<QDialog*>(w);
    // The place a window took from its settings or its design is its client area's (geometry()); the frame goes
    // around it as the manager puts it (or will). On the screen in its frame, the client area is the one place
    // that is always right: pos() and move() count from the frame's corner only once Qt has taken the frame in,
    // which on a loaded machine comes after the manager's frame is known, and a move() made before puts the
    // client area there. Where the frame is known before the window shows (platforms that draw their own),
    // pos() is the frame's corner, a place asked with move() included.
    const bool fromFrame = marginsKnown(w) && !frameKnown(w);
    // The frame's corner comes from pos() in one case and from geometry() plus margins in the
    // other; the setter at the end has to match the choice made here.
    QRect outer = fromFrame ? QRect(w->pos(), w->size().grownBy(m)) : w->geometry().marginsAdded(m);
    const QPoint was = outer.topLeft();
    if (!placed) {
        const QWidget* p = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        const QPoint centre = p && p->isVisible() ? p->frameGeometry().center() : area.center();
        // Centres over a visible parent window, otherwise in the screen's area; the clamping below
        // still applies.
        outer.moveTopLeft(centre - QPoint(outer.width() / 2, outer.height() / 2));
    }
    // Inside the area: the right and bottom edges first, then the left and top, so the title bar stays reachable.
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.left() + area.width() - outer.width())));
    // With an area 1040 high from 0, a window 634 high at 700 moves up to 406, and one at -20
    // moves down to 0. The edge is computed as top plus height because QRect::bottom() is one
    // less.
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.top() + area.height() - outer.height())));
    // A placed window already inside is left alone, which spares it needless move events. One
    // without a place goes on even if the corner happens to be the same, so that it gets an
    // explicit position.
    if (placed && outer.topLeft() == was)
        return;
    if (fromFrame)
        w->move(outer.topLeft());
    else
        w->setGeometry(outer.marginsRemoved(m));
}

// Switches the filter on or off; repeating the same call has no effect. Switching on needs an
// existing application object, otherwise nothing is installed.
void keepWindowsOnScreen(bool on)
{
    if (on && !g_keepOnScreen && qApp) {
        g_keepOnScreen = new KeepOnScreen(qApp);
        qApp->installEventFilter(g_keepOnScreen);
    } else if (!on && g_keepOnScreen) {
        qApp->removeEventFilter(g_keepOnScreen);
        // Deleting the filter also sets the QPointer to null, which lets a later call switch it on
        // again.
        delete g_keepOnScreen;
    }
}
}  // namespace coffrel

// Lets the user pick the window's wallpaper, keeps the choice under the window's name and shows
// it. Returns the id now stored for the window.
qint32 chooseFormWallPaper(QWidget* window)
{
    const QString name = windowNameOf(window);
    const std::optional<qint32> id = coffrel::pickWallPaper(getFormWPID(name));
    if (!id)
        return getFormWPID(name);  // cancelled: the window keeps its picture
    collectionPut(formWPID, name, QString::number(*id));
    setFormPictureWallPaper(window, *id);
    return *id;
}

// As chooseFormWallPaper, but for a box inside the window. The choice is kept in picWPID under the
// window's name, not the box's, so a window has one such entry.
qint32 chooseControlWallPaper(QWidget* window, QWidget* box)
{
    const QString name = windowNameOf(window);
    const std::optional<qint32> id = coffrel::pickWallPaper(getPicWPID(name));
    if (!id)
        return getPicWPID(name);
    collectionPut(picWPID, name, QString::number(*id));
    setControlWallPaper(box, *id, 0, 0);
    return *id;
}

// Chooses the background by what the source is: a picture file is shown itself, another file is
// opened as a picture library and a random jpg taken from it, "rand" or "any" draws a random
// wallpaper, and otherwise the source is a folder whose pictures are stepped through by direction.
// Returns whether a picture was put up.
bool setTextBackPicture(QWidget* text, QWidget* box, QString& source, qint16 direction)
{
    // The source is a reference, so the caller gets the tidied path back.
    source = justPath(source);
    // Keeps the picture clear of most of the scroll bar: a bar 16 wide gives a reduction of 12.
    const int reduction = (text ? text->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16) - 4;
    const qint32 back = text ? backColourOf(text) : textBackColor;
    const QFileInfo fi(source);
    if (fi.isFile()) {
        if (isPictureFile(source))
            return setBackPicture(text, box, source, reduction, back);
        const auto& open = coffrel::uiHooks().openBackPictureLibrary;
        if (!g_backLibrary && open)
            g_backLibrary = open(source);
        // Reached without a library when no opener is installed or the file could not be opened as
        // one.
        if (!g_backLibrary)
            return false;
        const qint32 id = g_backLibrary->randomPictureId(QStringLiteral("jpg"));
        if (id <= 0)
            return false;
        const QByteArray bytes = g_backLibrary->pictureBytes(id);
        return !bytes.isEmpty() && setBackPictureData(text, box, bytes, reduction, back);
    }
    const QString lower = source.toLower();
    if (lower == QLatin1String("rand") || lower == QLatin1String("any"))
        return setRTWallPaper(text, box, 0) > 0;
    // The folder is read once and then kept, so a change of folder needs clearBackPictureList
    // first. A folder without pictures leaves the count at 0 and is read again on the next call.
    if (g_backCount == 0) {
        g_backFiles.clear();
        const QDir dir(source);
        // The test for an empty source matters: QDir takes an empty path as the current folder,
        // which exists.
        if (!source.isEmpty() && dir.exists())
            for (const QFileInfo& f : dir.entryInfoList(QDir::Files, QDir::Name))
                if (isPictureFile(f.fileName()))
                    g_backFiles.append(f.absoluteFilePath());
        g_backCount = int(g_backFiles.size());
    }
    if (g_backCount <= 0)
        return false;
    stepIndex(direction, g_backIndex, 1, g_backCount);
    // The index counts from 1 and the list from 0.
    return setBackPicture(text, box, g_backFiles.value(g_backIndex - 1), reduction, back);
}

// Makes the next folder step in setTextBackPicture read its folder again; needed when the source
// changes.
void clearBackPictureList()
{
    g_backCount = 0;
    g_backFiles.clear();
}

void embedWindow(QWidget* child, QWidget* box)
{
    if (!child || !box)
        return;
    // The box becomes the child's owner and deletes it with itself. setParent also hides the
    // widget, so the show() below is required.
    child->setParent(box);
    // Fills the box as it is now; later resizing of the box is not followed.
    child->setGeometry(QRect(QPoint(0, 0), innerSize(box)));
    child->show();
    child->raise();
}

// Works on the widget and on its viewport, since either one, if filled, would hide the picture
// lying beneath.
void setTransparentStyle(QWidget* w, bool on)
{
    if (!w)
        return;
    for (QWidget* t : {w, surfaceOf(w)}) {
        t->setAttribute(Qt::WA_TranslucentBackground, on);
        // Turning translucency on also turned off the system background; it comes back with the fill.
        if (!on)
            t->setAttribute(Qt::WA_NoSystemBackground, false);
        t->setAutoFillBackground(!on);
        QPalette pal = t->palette();
        if (on) {
            pal.setBrush(QPalette::Base, Qt::transparent);
            pal.setBrush(QPalette::Window, Qt::transparent);
        }
        t->setPalette(pal);
    }
}

// Updating a scroll area does not redraw its viewport, so the surface is asked instead. The
// repaint is queued, not done at once.
void repaintWindow(QWidget* w)
{
    if (w)
        surfaceOf(w)->update();
}

// Selects or deselects the top-level rows and returns how many there are, not how many changed.
int selectAllListItems(QAbstractItemView* list, bool select)
{
    if (!list || !list->model() || !list->selectionModel())
        return 0;
    const int n = list->model()->rowCount();
    for (int i = 0; i < n; ++i)
        list->selectionModel()->select(
            list->model()->index(i, 0),
            (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    return n;
}

void selectAllListBox(QListWidget* list, bool select)
{
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(select);
}

// Empties the node but keeps the node itself.
void removeChildNodes(QTreeWidget* tree, QTreeWidgetItem* node)
{
    if (!tree || !node)
        return;
    // takeChild hands over ownership, so the item has to be deleted here; its own children go with
    // it.
    while (node->childCount() > 0)
        delete node->takeChild(0);
}

// Moves from the current item up to its parent and collapses it. False when nothing is current or
// the item is at the top level.
bool gotoParentNode(QTreeWidget* tree)
{
    QTreeWidgetItem* cur = tree ? tree->currentItem() : nullptr;
    QTreeWidgetItem* parent = cur ? cur->parent() : nullptr;
    if (!parent)
        return false;
    parent->setExpanded(false);
    tree->setCurrentItem(parent);
    tree->scrollToItem(parent);
    return true;
}

// Leaves the current branch for the one after it: the parent is collapsed and its next sibling
// becomes current, or the parent itself when it is the last.
bool gotoNextParentNode(QTreeWidget* tree)
{
    QTreeWidgetItem* cur = tree ? tree->currentItem() : nullptr;
    QTreeWidgetItem* parent = cur ? cur->parent() : nullptr;
    if (!parent)
        return false;
    QTreeWidgetItem* grand = parent->parent();
    const int at = grand ? grand->indexOfChild(parent) : tree->indexOfTopLevelItem(parent);
    // An index past the end gives null, so no separate check for the last sibling is needed.
    // Top-level items have no parent item and are looked up through the tree.
    QTreeWidgetItem* next = grand ? grand->child(at + 1) : tree->topLevelItem(at + 1);
    QTreeWidgetItem* target = next ? next : parent;
    parent->setExpanded(false);
    tree->setCurrentItem(target);
    tree->scrollToItem(target);
    return true;
}

void setLabelBackColor(QLabel* label, qint32 colour)
{
    if (label)
        setBackColour(label, colour);
}

void setLabelFont(const QFont& font, QLabel* label, qint32 colour)
{
    if (!label)
        return;
    // Starts from the label's own font, so that properties not copied below stay as they are.
    QFont f = label->font();
    f.setFamily(font.family());
    f.setBold(font.bold());
    f.setItalic(font.italic());
    // A font sized in pixels reports a point size of -1; the label then keeps its size.
    if (font.pointSizeF() > 0)
        f.setPointSizeF(font.pointSizeF());
    f.setStrikeOut(font.strikeOut());
    f.setUnderline(font.underline());
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colorFromOle(colour));
    label->setPalette(pal);
}

void setObjFont(QFont& font, const FontRecord& rec)
{
    recToFont(rec, font);
}

// Searches the first column of the whole tree, case-sensitively. Keys are appended without
// clearing the list, so the result counts the hits of this call and may be less than the list's
// length.
int findNodesByText(QTreeWidget* tree, const QString& text, QStringList& keys)
{
    if (!tree)
        return 0;
    int hits = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), [&](QTreeWidgetItem* it) {
            if (it->text(0).contains(text, Qt::CaseSensitive)) {
                keys.append(it->data(0, coffrel::nodeKeyRole).toString());
                ++hits;
            }
        });
    return hits;
}

void setRichTextColor(QTextEdit* box, qint32 colour)
{
    if (!box)
        return;
    if (box->document()->isEmpty())
        box->setPlainText(QStringLiteral("aaa"));
    QTextCursor keep = box->textCursor();
    const int start = keep.selectionStart();
    QTextCursor all(box->document());
    // A cursor of its own covers the document, so colouring does not go through the user's cursor.
    // Merging changes the foreground and keeps bold, size and the rest.
    all.select(QTextCursor::Document);
    QTextCharFormat fmt;
    fmt.setForeground(colorFromOle(colour));
    all.mergeCharFormat(fmt);
    QTextCursor c(box->document());
    // The cursor returns to where the selection began; the selection itself is dropped.
    c.setPosition(start);
    box->setTextCursor(c);
    // Sets the colour for text typed next, which the merge over existing text does not settle.
    box->setTextColor(colorFromOle(colour));
    box->setFocus();
}

// Asks for a colour; the variable changes only when one was chosen, and a cancel returns false.
bool chooseColor(const QString& title, qint32& colour, bool toArgb)
{
    const QVariant a = coffrel::Dialogs::colour(title, colorFromOle(colour & 0xFFFFFF));
    if (!a.isValid() || !a.canConvert<QColor>())
        return false;
    const QColor c = a.value<QColor>();
    if (!c.isValid())
        return false;
    // The two forms differ in byte order: red 255, green 128, blue 0 is 0xFF8000 with toArgb and
    // 0x0080FF as an OLE colour. The first form leaves the top byte 0.
    colour = toArgb ? qint32((c.red() << 16) | (c.green() << 8) | c.blue()) : oleFromColor(c);
    return true;
}

namespace {
// The application's associator, set up for the program; null when none is installed.
std::unique_ptr<FileAssociator> associator(const QString& progId, const QString& dll, const QString& newFile,
                                           qint16 regType)
{
    // The hook may be unset or return null; both callers then report false.
    const auto& make = coffrel::uiHooks().makeFileAssociator;
    std::unique_ptr<FileAssociator> a = make ? make() : nullptr;
    if (a)
        a->init(progId, dll, newFile, regType);
    return a;
}
}  // namespace

bool registerFileType(const QString& progId, const QString& dll, const QString& newFile, qint16 regType,
                      const QString& ext, const QString& key)
{
    const std::unique_ptr<FileAssociator> a = associator(progId, dll, newFile, regType);
    return a && a->setAppRelated(ext, key);
}

bool unregisterFileType(const QString& progId, const QString& dll, const QString& newFile, qint16 regType,
                        const QString& ext, const QString& key)
{
    const std::unique_ptr<FileAssociator> a = associator(progId, dll, newFile, regType);
    return a && a->clearAppRegInfo(ext, key);
}

// Stores the chosen font in the shared textFont record and applies it to the box; a cancel changes
// neither.
void chooseTextFont(QTextEdit* box)
{
    if (!box || !chooseFont(textFont))
        return;
    QFont f = box->font();
    setObjFont(f, textFont);
    box->setFont(f);
    // noFontColour marks a record without a colour, and the box then keeps its text colours.
    if (textFont.colour != noFontColour) {
        box->setTextColor(colorFromOle(textFont.colour));
        // setRichTextColor recolours the existing text and also takes the keyboard focus, so it is
        // left out for a hidden box.
        if (box->isVisible())
            setRichTextColor(box, textFont.colour);
    }
}

qint32 chooseBackColor(QWidget* control)
{
    if (!control)
        return 0;
    const QVariant a = coffrel::Dialogs::colour(QStringLiteral("请选择背景颜色"), colorFromOle(backColourOf(control)));
    if (!a.isValid() || !a.value<QColor>().isValid())
        return 0;
    const qint32 c = oleFromColor(a.value<QColor>());
    setBackColour(control, c);
    // The shared colour follows the choice, because drawPartBack fills with it when a part has no
    // wallpaper.
    textBackColor = c;
    return c;
}

qint32 chooseTextWallPaper(QWidget* text, QWidget* backBox)
{
    ViewSettings& v = viewSettings[1];
    const qint32 id = chooseWallPaper(v.wallpaperId);
    // 0 reports that nothing changed, be it a cancel or the same picture chosen again.
    if (id <= 0 || id == v.wallpaperId)
        return 0;
    // Kept even while wallpapers are switched off, so the choice is there when they are switched
    // on; the redraw below is needed only while they are on.
    v.wallpaperId = id;
    if (v.useWallpaper) {
        drawPartBack(backBox, 1);
        repaintWindow(text);
    }
    return id;
}

// The box is drawn first and the pane after it, because the pane shows the box through its
// transparent background.
void refreshTextBack(QWidget* text, QWidget* backBox)
{
    drawPartBack(backBox, 1);
    repaintWindow(text);
}

// Asks for a text and selects its next occurrence after the cursor in a rich text, plain text or
// line edit. The search is case-sensitive and does not wrap round; without a hit the selection
// stays.
void findText(QWidget* box)
{
    if (!box)
        return;
    const QString what =
        showInputBox(QStringLiteral("输入要查找的字符"), QStringLiteral("输入"), lastSearchText, true, 0, 0, 0, box);
    // Remembered before the check, so an empty answer also empties the suggestion for the next
    // search.
    lastSearchText = what;
    if (what.isEmpty())
        return;
    QString all, selected;
    int selStart = 0;
    auto* te = qobject_cast<QTextEdit*>(box);
    auto* pe = qobject_cast<QPlainTextEdit*>(box);
    auto* le = qobject_cast<QLineEdit*>(box);
    if (te || pe) {
        const QTextCursor c = te ? te->textCursor() : pe->textCursor();
        all = te ? te->toPlainText() : pe->toPlainText();
        selStart = c.selectionStart();
        selected = c.selectedText();
    } else if (le) {
        all = le->text();
        selStart = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
        selected = le->selectedText();
    } else {
        return;
    }
    int from = selStart;
    // If the selection is the hit of the previous search, the search starts one character further,
    // or it would find the same place again: a hit at 10 continues from 11.
    if (selected.size() < 100 && selected == what)
        ++from;
    const qsizetype at = all.indexOf(what, from, Qt::CaseSensitive);
    if (at < 0)
        return;
    if (te || pe) {
        QTextCursor c(te ? te->document() : pe->document());
        c.setPosition(int(at));
        // Keeping the anchor turns the move into a selection: a hit at 12 with 5 characters
        // selects 12 to 17.
        c.setPosition(int(at + what.size()), QTextCursor::KeepAnchor);
        if (te)
            te->setTextCursor(c);
        else
            pe->setTextCursor(c);
    } else {
        le->setSelection(int(at), int(what.size()));
    }
}

void pasteSpecial(QTextEdit* box)
{
    QClipboard* cb = QApplication::clipboard();
    const QMimeData* d = cb ? cb->mimeData() : nullptr;
    if (!box || !d)
        return;
    // Text wins when the clipboard offers both, and it goes in without its formatting.
    if (d->hasText()) {
        box->insertPlainText(d->text());
    } else if (d->hasImage()) {
        // Decoded here within the picture bounds, as a picture file is (not by Qt's clipboard code).
        QString why;
        const QImage img = coffrel::readMimePicture(d, &why);
        if (img.isNull()) {
            if (!why.isEmpty())
                coffrel::Dialogs::msgBox(QStringLiteral("剪贴板中的图片不能粘贴：") + why, coffrel::vbOKOnly);
            return;
        }
        // Counts up over the whole run, so each pasted picture gets a name of its own and does not
        // replace an earlier one in the document.
        static int n = 0;
        const QUrl name(QStringLiteral("pasted-image-%1").arg(++n));
        // The picture has to be in the document under this name before insertImage refers to it.
        box->document()->addResource(QTextDocument::ImageResource, name, img);
        box->textCursor().insertImage(name.toString());
    }
}

namespace {
void scroll(QAbstractScrollArea* w, QAbstractSlider::SliderAction a)
{
    // triggerAction moves by the bar's own step sizes and stops at the ends of its range.
    if (w && w->verticalScrollBar())
        w->verticalScrollBar()->triggerAction(a);
}
}  // namespace
void scrollLineUp(QAbstractScrollArea* w)
{
    scroll(w, QAbstractSlider::SliderSingleStepSub);
}
void scrollLineDown(QAbstractScrollArea* w)
{
    scroll(w, QAbstractSlider::SliderSingleStepAdd);
}
void scrollPageUp(QAbstractScrollArea* w)
{
    scroll(w, QAbstractSlider::SliderPageStepSub);
}
void scrollPageDown(QAbstractScrollArea* w)
{
    scroll(w, QAbstractSlider::SliderPageStepAdd);
}

void attachTitleBar(std::unique_ptr<cTitleBar>& titleBar, QWidget* form)
{
    titleBar = std::make_unique<cTitleBar>();
    titleBar->setColor(1, 0x40C0E0);
    // Red 0, green 255 and blue 50, packed with red in the lowest byte: 0x32FF00.
    titleBar->setColor(2, 0 | 255 << 8 | 50 << 16);
    // The bar is created in either case; record 16 decides whether it takes hold of the form.
    if (viewSettings[16].useWallpaper && form)
        titleBar->GradientForm(form);
}

void releaseTitleBar(std::unique_ptr<cTitleBar>& titleBar)
{
    // The form is let go before the bar is destroyed. Afterwards the pointer is null, so a second
    // call does nothing.
    if (titleBar)
        titleBar->GradientReleaseForm();
    titleBar.reset();
}

// Builds the status bar's background in layers: plain colour, then the wallpaper of settings
// record 15 if it is switched on, then the gradient if its threshold is not 0.
void drawStatusBarBack(QWidget* pictureBox, Cstatusbar* statusBar)
{
    if (!statusBar)
        return;
    // Drawn first, so the plain colour is what remains when the wallpaper is switched off.
    statusBar->drawback(statusBarBackColor, false);
    const ViewSettings& v = viewSettings[15];
    if (!v.useWallpaper)
        return;
    statusBar->drawback(v.wallpaperId, true);
    if (v.filterThreshold == 0 || !pictureBox)
        return;
    // At least 1 by 1, since an image without width or height would be null and could not be
    // painted on.
    const QSize inner = innerSize(pictureBox).expandedTo(QSize(1, 1));
    QImage img = coffrel::widgetPicture(pictureBox);
    // Without a stored picture the gradient is painted over the plain status bar colour.
    if (img.isNull()) {
        img = QImage(inner, QImage::Format_ARGB32_Premultiplied);
        img.fill(colorFromOle(statusBarBackColor));
    }
    {
        // The inner block ends the painter before the image is handed to the box.
        QPainter p(&img);
        coffrel::gradientFillRect(p, QRect(QPoint(0, 0), inner), v.filterStartColor, v.filterEndColor,
                                  v.filterThreshold, v.filterDirection);
    }
    coffrel::setWidgetPicture(pictureBox, img);
    pictureBox->update();
}

