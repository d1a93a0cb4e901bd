#pragma once
// Small real files of each kind, made by the tests: a PDF through cairo's PDF surface, a WAV tone, a web page
// that tries a remote picture, a style sheet and a script, a text.
#include <cairo-pdf.h>
#include <cairo.h>

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <cmath>

namespace realfiles {

// A PDF of `pages` pages, each with a black bar and its number.
inline QByteArray pdf(const QString& path, int pages = 2)
{
    cairo_surface_t* s = cairo_pdf_surface_create(QFile::encodeName(path).constData(), 300, 400);
    cairo_t* cr = cairo_create(s);
    for (int p = 1; p <= pages; ++p) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 20, 20, 260, 120);
        cairo_fill(cr);
        cairo_move_to(cr, 30, 200);
        cairo_set_font_size(cr, 30);
        cairo_show_text(cr, QByteArray::number(p).constData());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A 440 Hz tone, half a second unless told, 8 kHz mono 16-bit.
inline QByteArray wav(int milliseconds = 500)
{
    QByteArray pcm;
    for (int i = 0; i < milliseconds * 8; ++i) {
        const qint16 v = qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
        pcm.append(reinterpret_cast<const char*>(&v), 2);
    }
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.writeRawData("RIFF", 4);
    ds << quint32(36 + pcm.size());
    ds.writeRawData("WAVEfmt ", 8);
    ds << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    ds.writeRawData("data", 4);
    ds << quint32(pcm.size());
    ds.writeRawData(pcm.constData(), int(pcm.size()));
    return out;
}

// A page with a heading, a remote picture, a remote style sheet and a script that would rewrite the page.
inline QByteArray page(quint16 port)
{
    const QByteArray remote = "http://127.0.0.1:" + QByteArray::number(port);
    return "<html><head><title>Stored page</title>"
           "<link rel=\"stylesheet\" href=\"" +
           remote +
           "/style.css\"></head>"
           "<body><h1>Stored heading</h1><p>Body text</p>"
           "<img src=\"" +
           remote +
           "/remote.png\">"
           "<script>document.title='SCRIPT RAN';document.body.innerHTML='SCRIPT RAN';</script>"
           "</body></html>";
}

}  // namespace realfiles
