/*
 * Links the drawing base to live widgets: a test for a window being in front, a rebuild of the
 * popup text layer, and a widget capture turned into a surface. The routines share no state and
 * return early when handed a null widget, canvas or layer.
 */
#include "drawing/widgets/FormHelpers.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "drawing/PictureSource.h"
#include "drawing/widgets/ucCanvas.h"

namespace modCairo {

bool isFormActive(QWidget* window)
{
    if (!window)
        return false;
    // The active-window and minimised tests look at the top-level window, so a child widget may be
    // passed; the other three tests look at the passed widget itself.
    return QApplication::activeWindow() == window->window() && !window->window()->isMinimized() &&
           window->isEnabled() && window->isVisible() &&
           window->property("Tag").toString() != QLatin1String(menuingTag);
}

void showPopupText(const QString& text, ucCanvas* canvas, PopupTextLayer* layer, double x, double y,
                   const QString& title)
{
    if (!canvas || !layer || !canvas->isVisible())
        return;
    ucCanvasModel* m = canvas->model();
    // Only both zeros select the default place: a 400 by 300 drawing gives (200, 280).
    if (x == 0 && y == 0) {
        x = m->canvasWidth() / 2.0;
        y = m->canvasHeight() - 20.0;
    }
    layer->removeAll();
    layer->addtextsrf(text, x, y, 0, 12, false, title);
    layer->draw();
    m->redraw(true);
}

SurfacePtr surfaceFromDC(QWidget* widget, int width, int height)
{
    if (!widget || width < 1 || height < 1)
        return nullptr;
    const QPixmap pm = widget->grab(QRect(0, 0, width, height));
    if (pm.isNull())
        return nullptr;
    QImage shown = pm.toImage();
    const QSize logical = (QSizeF(pm.size()) / pm.devicePixelRatio()).toSize();
    if (shown.size() != logical)
        shown = shown.scaled(logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The asked area may reach beyond the widget: that part stays transparent.
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends the painter before img is handed on.
        QPainter p(&img);
        p.drawImage(0, 0, shown);
    }
    return gdiImageToSurface(img, false);
}

}  // namespace modCairo
