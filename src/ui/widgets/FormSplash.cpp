/*
 * Draws the splash frame off screen with cairo and Pango, then copies it to the window. Form_Load
 * sets the clock text, starts the 100 ms timer, centres and shows the window and paints the first
 * frame. Each tick renews the clock text and calls paintStep, which composes a new m_frame and
 * asks for an update; paintEvent only copies that frame. The setters just store values, so a new
 * message or picture appears with the next paintStep. Closing stops the timer, and another
 * Form_Load starts it again.
 */
#include "ui/widgets/FormSplash.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <cmath>

#include "common/AppGlobals.h"
#include "common/Clock.h"
#include "common/Random.h"
#include "ui/widgets/SkinPictureSource.h"

// paintStep picks an entry by rounding rnd() * 11: 0.3 gives 3.3, index 3 and id 86. The two end
// entries come up about half as often as the others. The array size, the factor and the clamp
// limits must change together.
const int FormLoad::titleFillIds[12] = {348, 57, 82, 86, 139, 145, 337, 339, 347, 422, 486, 416};

namespace {

QImage loadPicture(const QString& name)
{
    // The application's folder wins over the shared one. "pictures/" is appended directly, so each
    // folder string has to end with its own slash. A null image comes back when neither folder has
    // a readable picture.
    for (const QString& dir : {appFolder, coffrel::sharedDataFolder()}) {
        QImage img(dir + QStringLiteral("pictures/") + name);
        if (!img.isNull())
            return img;
    }
    return {};
}

// A cairo surface over a copy of a picture in cairo's pixel layout; destroyed with the returned image.
cairo_surface_t* surfaceOf(QImage& premul)
{
    // Cairo keeps this pointer without copying the pixels, so the image must outlive each use of
    // the surface. bits() on a non-const image detaches shared data, so drawing changes this image
    // alone.
    return cairo_image_surface_create_for_data(premul.bits(), CAIRO_FORMAT_ARGB32, premul.width(), premul.height(),
                                               int(premul.bytesPerLine()));
}

void drawPicture(cairo_t* cr, const QImage& pic, double x, double y, double w, double h)
{
    // Leaving here also keeps the divisions below away from a width or height of zero.
    if (pic.isNull())
        return;
    QImage img = pic.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t* s = surfaceOf(img);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Stretches to exactly w by h without keeping proportions: a picture 200 pixels wide drawn at
    // w = 100 gets the factor 0.5.
    cairo_scale(cr, w / img.width(), h / img.height());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

// The caller owns the returned layout and releases it with g_object_unref.
PangoLayout* textLayout(cairo_t* cr, const QString& text, double points, bool bold)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = pango_font_description_from_string("微软雅黑");
    // An absolute size is in pixels, so points are converted at 96 dpi: 24 points become 32
    // pixels, times PANGO_SCALE.
    pango_font_description_set_absolute_size(d, points * 96.0 / 72.0 * PANGO_SCALE);
    if (bold)
        pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    const QByteArray u = text.toUtf8();
    // The length counts UTF-8 bytes, not characters.
    pango_layout_set_text(layout, u.constData(), u.size());
    return layout;
}

// One line of text horizontally centred on x.
void drawCentredText(cairo_t* cr, const QString& text, double x, double top, int r, int g, int b, bool bold,
                     double size)
{
    if (text.isEmpty())
        return;
    PangoLayout* l = textLayout(cr, text, size, bold);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
    cairo_move_to(cr, x - w / 2.0, top);
    pango_cairo_show_layout(cr, l);
    g_object_unref(l);
}

// Rounds and caps at 255: 0.95 * 255 + 30 is 272.25 and gives 255. There is no lower limit, so
// callers must pass values that are not negative.
int component(double v)
{
    return std::min(255, int(std::nearbyint(v)));
}

}  // namespace

FormLoad::FormLoad(QWidget* parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    resize(505, 287);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FormLoad::Timer1_Timer);
    m_pic1 = loadPicture(QStringLiteral("splash-220.png"));
    m_pic2 = loadPicture(QStringLiteral("splash-221.jpg"));
}

FormLoad::~FormLoad() = default;

FormLoad* FormLoad::defaultInstance()
{
    // The QPointer turns null when the window is destroyed, so the next call builds a new one
    // instead of returning a dead pointer.
    static QPointer<FormLoad> inst;
    if (!inst)
        inst = new FormLoad;
    return inst;
}

void FormLoad::setPictures(const QImage& topLeft, const QImage& bottomRight)
{
    m_pic1 = topLeft;
    m_pic2 = bottomRight;
}

double FormLoad::rnd()
{
    return coffrel::appRandom().next();
}

void FormLoad::Form_Load()
{
    const QDateTime now = coffrel::appClock().now();
    m_clock = now.toString(QStringLiteral("HH:mm:ss"));
    m_timer.start();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
    show();
    // Gives the window its picture now instead of at the first timeout.
    paintStep();
}

void FormLoad::Timer1_Timer()
{
    // processEvents below can deliver the next timeout while this step still runs; such a nested
    // tick is dropped.
    if (m_inTick)
        return;
    m_inTick = true;
    // An event handled below may delete the window, so m_inTick is reset only while the object
    // still exists.
    QPointer<FormLoad> self(this);
    const QDateTime now = coffrel::appClock().now();
    m_clock = now.toString(QStringLiteral("HH:mm:ss"));
    paintStep();
    QCoreApplication::processEvents();
    if (self)
        m_inTick = false;
}

void FormLoad::paintStep()
{
    const int W = width(), H = height();
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(192, 192, 255));
    cairo_surface_t* surf = surfaceOf(img);
    cairo_t* cr = cairo_create(surf);
    // Background of the screen part: its skin picture when it uses one.
    if (m_useWallpaper) {
        const QImage back = coffrel::skinPicture(m_wallpaperId);
        if (!back.isNull())
            drawPicture(cr, back, 0, 0, W, H);
    }
    // Border: a band cut from a random skin picture, else a plain line.
    QImage border = m_useWallpaper ? coffrel::skinPicture(0) : QImage();
    // The line is centred on this rectangle, 4 pixels inside the window. A width of 15 therefore
    // covers -3.5 to 11.5, and the part beyond the edge is cut off.
    cairo_rectangle(cr, 4, 4, W - 8, H - 8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (!border.isNull()) {
        border = border.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* bs = surfaceOf(border);
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(bs);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
        cairo_set_line_width(cr, 15);
        cairo_set_source(cr, pat);
        cairo_stroke(cr);
        cairo_pattern_destroy(pat);
        cairo_surface_destroy(bs);
    } else {
        cairo_set_line_width(cr, 12);
        cairo_set_source_rgb(cr, 200 / 255.0, 160 / 255.0, 200 / 255.0);
        cairo_stroke(cr);
    }
    drawPicture(cr, m_pic1, 18, 10, 100, 100);
    drawPicture(cr, m_pic2, W - 114, H - 114, 90, 90);

    // Title filled from one of the title pictures (a gradient without a skin library).
    const int fillId = titleFillIds[std::clamp(int(std::nearbyint(rnd() * 11)), 0, 11)];
    {
        PangoLayout* l = textLayout(cr, appTitle, 38, true);
        cairo_move_to(cr, 80, 100);
        // As a path the title can be both filled and outlined; cairo_fill_preserve keeps the path
        // for the stroke below.
        pango_cairo_layout_path(cr, l);
        g_object_unref(l);
        QImage fill = coffrel::skinPicture(fillId);
        if (!fill.isNull()) {
            fill = fill.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            cairo_surface_t* fs = surfaceOf(fill);
            cairo_pattern_t* pat = cairo_pattern_create_for_surface(fs);
            cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
            cairo_set_source(cr, pat);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(pat);
            cairo_surface_destroy(fs);
        } else {
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 100, 0, 150);
            cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.5, 0.1);
            cairo_pattern_add_color_stop_rgb(g, 1, 0.6, 0.1, 0.5);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(g);
        }
        cairo_set_line_width(cr, 1);
        // This also replaces the source that points into the pixels of fill, before fill goes out
        // of scope.
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.3, 0.8);
        cairo_stroke(cr);
    }

    // Message with a shadow, in colours that change at every paint.
    double r[6];
    for (double& v : r)
        v = rnd();
    // The first copy is the shadow; the second lies 2 pixels lower and covers most of it.
    drawCentredText(cr, m_message, W / 2.0, 130, component(r[0] * 255 + 30), component(r[1] * 255),
                    component(r[2] * 255 + 20), false, 24);
    drawCentredText(cr, m_message, W / 2.0, 132, component(r[3] * 255), component(r[4] * 255 + 30),
                    component(r[5] * 255 + 60), false, 24);

    // Clock box and clock.
    cairo_rectangle(cr, W / 2.0 - 41, 202, 90, 26);
    // The hairline takes the colour of the message drawn last, or that of the title's outline when
    // the message is empty.
    cairo_set_line_width(cr, 0.2);
    cairo_stroke_preserve(cr);
    cairo_set_source_rgba(cr, 220 / 255.0, 220 / 255.0, 220 / 255.0, 0.48);
    cairo_fill(cr);
    drawCentredText(cr, m_clock, W / 2.0, 204, 0, 0, 255, true, 14);
    cairo_destroy(cr);
    // Drawing has to be finished and the surface released before m_frame shares the pixels of img.
    cairo_surface_flush(surf);
    cairo_surface_destroy(surf);
    m_frame = img;
    update();
}

void FormLoad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Before the first paintStep there is no frame, so the plain back colour is shown.
    if (m_frame.isNull())
        p.fillRect(rect(), QColor(192, 192, 255));
    else
        p.drawImage(0, 0, m_frame);
}

void FormLoad::keyPressEvent(QKeyEvent*)
{
    close();
}
void FormLoad::mouseDoubleClickEvent(QMouseEvent*)
{
    close();
}

void FormLoad::closeEvent(QCloseEvent* e)
{
    m_timer.stop();
    e->accept();
}
