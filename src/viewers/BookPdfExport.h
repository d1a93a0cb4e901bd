#pragma once
// The text book written as a PDF document: one A4 page (595 x 842 points) for each spread of the book, drawn
// without the book picture. The document is made in memory and written to the file at the end, so a failed
// export leaves no half file behind.
#include <QString>
#include <functional>

class cCairoBookStyleText;

namespace coffrel::books {

enum class PdfOutcome { Written, Locked, WriteFailed, DrawFailed };

struct PdfResult {
    PdfOutcome outcome = PdfOutcome::DrawFailed;
    int pages = 0;
    QString error;  // what went wrong, for the log
    bool ok() const { return outcome == PdfOutcome::Written; }
};

inline constexpr int pdfPageWidth = 595;
inline constexpr int pdfPageHeight = 842;

// `progress` receives "正在处理第 n 页......" before each page (n from 0) and may let events run. The book's
// scales and noPagePic are put back on every exit.
PdfResult writePdf(cCairoBookStyleText& book, const QString& path, int paper,
                   const std::function<void(const QString&)>& progress = {});

}  // namespace coffrel::books
