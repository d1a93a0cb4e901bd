#pragma once
// What the drawing benchmarks share: the offscreen application they run in and the pixel comparison of their
// result against the baseline's.
#include <cairo.h>
#include <QGuiApplication>
#include <algorithm>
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

// Mean and largest difference per channel between two premultiplied surfaces of w x h pixels.
inline void compareSurfaces(cairo_surface_t* a, cairo_surface_t* b, int w, int h, double& mean, int& worst)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    const int stride = cairo_image_surface_get_stride(a);
    double sum = 0;
    worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x) {
            const int d = std::abs(int(pa[y * stride + x]) - int(pb[y * stride + x]));
            sum += d;
            worst = std::max(worst, d);
        }
    mean = sum / (double(w) * h * 4);
}

}  // namespace benchsupport
