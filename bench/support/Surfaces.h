#pragma once
// What the drawing benchmarks share: the offscreen application they run in, the bare programs' composition of
// the canvas layers, and the pixel comparison of their result against the baseline's.
#include <cairo.h>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace benchsupport {

// The one application of the program, on the offscreen platform.
inline QGuiApplication* offscreenApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return a;
}

// The rings the picture benchmarks paint over a diagonal gradient from orange to blue, 25 pixels apart about
// the centre of w × h, half-white at the context's line width.
inline void paintRingsOnGradient(cairo_t* cr, int w, int h)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.9, 0.3, 0.1);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.4, 0.9);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
    for (int i = 0; i < 60; ++i) {
        cairo_arc(cr, w / 2.0, h / 2.0, 25.0 * i, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
}

// The canvas's composition of its layers: the first copied onto out, each further one painted over it.
inline void composeLayers(cairo_surface_t* out, cairo_surface_t* const* layers, int n)
{
    cairo_t* o = cairo_create(out);
    cairo_set_operator(o, CAIRO_OPERATOR_SOURCE);
    for (int i = 0; i < n; ++i) {
        cairo_set_source_surface(o, layers[i], 0, 0);
        cairo_paint(o);
        cairo_set_operator(o, CAIRO_OPERATOR_OVER);
    }
    cairo_destroy(o);
    cairo_surface_flush(out);
}

// Mean and largest difference per channel over the pixels [x0, x1) x [y0, y1) of two premultiplied surfaces.
inline void compareRegion(cairo_surface_t* a, cairo_surface_t* b, int x0, int y0, int x1, int y1, double& mean,
                          int& worst)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    double sum = 0;
    worst = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 4 * x0; x < 4 * x1; ++x) {
            const int d = std::abs(int(pa[y * sa + x]) - int(pb[y * sb + x]));
            sum += d;
            worst = std::max(worst, d);
        }
    mean = sum / (4.0 * (x1 - x0) * (y1 - y0));
}

// The same over two whole surfaces of w x h pixels.
inline void compareSurfaces(cairo_surface_t* a, cairo_surface_t* b, int w, int h, double& mean, int& worst)
{
    compareRegion(a, b, 0, 0, w, h, mean, worst);
}

// Only the mean difference, over the pixels [x0, x1) x [y0, y1).
inline double meanDifference(cairo_surface_t* a, cairo_surface_t* b, int x0, int y0, int x1, int y1)
{
    double mean = 0;
    int worst = 0;
    compareRegion(a, b, x0, y0, x1, y1, mean, worst);
    return mean;
}

}  // namespace benchsupport
