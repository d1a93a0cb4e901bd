/*
 * Draws the book spread by spread into an in-memory PDF surface and then saves the collected bytes
 * in one go. Cairo hands its output to appendTo, which grows a byte array; that array is complete
 * once the surface is finished, so the file is opened after that. PdfResult starts as DrawFailed,
 * which is why the early returns set just the error text.
 */
#include "viewers/BookPdfExport.h"

#include <cairo-pdf.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "viewers/cCairoBookStyleText.h"

namespace coffrel::books {

namespace {
// The closure is the byte array, which has to outlive the surface because finishing it still
// writes.
cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Runs on each return from writePdf, including the early ones, and brings the paper picture back
// for the screen.
struct Restore {
    cCairoBookStyleText& book;
    ~Restore()
    {
        book.scaleX = 1.0;
        book.scaleY = 1.0;
        book.setNoPagePic(false);
    }
};
}  // namespace

PdfResult writePdf(cCairoBookStyleText& book, const QString& path, int paper,
                   const std::function<void(const QString&)>& progress)
{
    PdfResult res;
    Restore restore{book};
    Q_UNUSED(paper);  // A4 upright is the one paper
    const double W = pdfPageWidth, H = pdfPageHeight;
    if (!book.isInitialised()) {
        res.error = QStringLiteral("书本没有初始化");
        return res;
    }
    QByteArray doc;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(appendTo, &doc, W, H);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        res.error = QString::fromUtf8(cairo_status_to_string(cairo_surface_status(pdf)));
        cairo_surface_destroy(pdf);
        return res;
    }
    book.setNoPagePic(true);
    // Every page takes at least one character, so the text ends after at most one spread per character.
    const qint64 limit = qint64(book.nr().size()) + 1;
    qint32 p = 0;
    bool drawn = true;
    for (;;) {
        if (progress)
            progress(QStringLiteral("正在处理第 %1 页......").arg(p));
        // A fresh context per page; this reference is dropped before the page is closed.
        auto ctx = std::make_shared<cCairoContext>(cairo_create(pdf), nullptr);
        if (!book.drawPageByPageNo(p, ctx, W, H)) {
            drawn = false;
            break;
        }
        ctx.reset();
        cairo_surface_show_page(pdf);
        ++res.pages;
        // The limit stops the loop should isTextEnd not report an end: 10 characters give a limit
        // of 11, so at most pages 0 to 11.
        if (book.isTextEnd(p) || p >= limit)
            break;
        ++p;
    }
    // Finishing writes the document's closing bytes into doc, so errors from that step show up in
    // the status read after it.
    cairo_surface_finish(pdf);
    const cairo_status_t st = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (!drawn || st != CAIRO_STATUS_SUCCESS) {
        res.error = drawn ? QString::fromUtf8(cairo_status_to_string(st)) : QStringLiteral("画页出错");
        return res;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        res.error = out.errorString();
        const QFileInfo fi(path);
        const bool denied = out.error() == QFileDevice::OpenError &&
                            ((fi.exists() && !fi.isWritable()) || !QFileInfo(fi.absolutePath()).isWritable());
        res.outcome = denied ? PdfOutcome::Locked : PdfOutcome::WriteFailed;
        return res;
    }
    // Until commit succeeds, a file already at this path keeps its old content.
    if (out.write(doc) != doc.size() || !out.commit()) {
        res.error = out.errorString();
        res.outcome = PdfOutcome::WriteFailed;
        return res;
    }
    res.outcome = PdfOutcome::Written;
    return res;
}

}  // namespace coffrel::books
