#pragma once
// The splash window's texts drawn ahead. The title, the start-up message and the clock's characters are the
// same pixels at every start for the same fonts and libraries, so the build draws them with the drawing layer's
// own text functions (tool coffrel_prerender) into files beside the built-in pictures (ui/PrerenderedPictures.h):
// the title as its outline, filled at every frame as the art text fills it; the message and each clock character
// as their coverage, painted in the colour of each frame as their glyphs are. The splash then lays out no text
// while the program starts. A text whose file is missing, damaged or made for other fonts or libraries is drawn
// as before, and so is a clock character the file does not hold.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "drawing/cCairo.h"

namespace coffrel {

// Where and how the splash window draws its texts.
namespace splash {
inline constexpr int kWidth = 505, kHeight = 287;
inline constexpr double kTitleSize = 38, kTitleX = 80, kTitleY = 100;
inline constexpr double kMessageSize = 24, kMessageTop = 130, kMessageEchoTop = 132;
inline constexpr double kClockSize = 14, kClockTop = 204;
// The message the splash shows while the program starts.
QString startMessage();
}  // namespace splash

class SplashTexts {
public:
    // What the build drew for a canvas `width` wide, the base context's font `fontName` and the title `title`.
    SplashTexts(const QString& fontName, const QString& title, int width);

    bool matches(const QString& fontName, const QString& title, int width) const
    {
        return fontName == m_font && title == m_title && width == m_width;
    }
    // The title's outline (cSurfaceProcess::artString3Path at the splash's place); empty when no current file
    // holds it.
    const QByteArray& titlePath() const { return m_titlePath; }
    // Paints `message` as ucCanvasModel::drawTextOn(cc, message, width / 2, top, colour, false, kMessageSize)
    // does; false (nothing painted) when no current file holds this message.
    bool paintMessage(cCairoContext& cc, const QString& message, double top, qint32 colour);
    // Paints the clock as drawTextOn(cc, text, width / 2, top, colour, true, kClockSize) does; false (nothing
    // painted) when no current file holds the clock's characters or `text` has another one.
    bool paintClock(cCairoContext& cc, const QString& text, double top, qint32 colour) const;

    // The build's side: draws the title, `message` and the clock's characters as the splash does and writes
    // their files into `folder`. A text whose painting from its file would differ from its drawing by one pixel
    // is not written (the splash draws it); `notes` gets a line for it. False when a file could not be written.
    static bool render(const QString& folder, const QString& fontName, const QString& title, const QString& message,
                       int width, QStringList* notes);

private:
    struct Glyph {
        QChar ch;
        double advance = 0;  // the character's layout width
        QImage coverage;     // Format_Alpha8, drawn with its origin at (kOrigin, kOrigin)
    };
    struct Mask {
        QImage coverage;  // Format_Alpha8
        int x = 0, dy = 0;  // its place: x on the canvas, dy below the text's top
    };
    static constexpr int kOrigin = 8;

    static QByteArray titleKey(const QString& title);
    static QByteArray messageKey(const QString& fontName, const QString& message, int width);
    static QByteArray clockKey(const QString& fontName);
    static QByteArray encodeMask(const Mask& m);
    static bool decodeMask(const QByteArray& b, Mask& m);
    static QByteArray encodeGlyphs(const std::vector<Glyph>& g);
    static bool decodeGlyphs(const QByteArray& b, std::vector<Glyph>& g);
    static void paintCoverage(cCairoContext& cc, const QImage& coverage, int x, int y, qint32 colour, double alpha);
    void paintClockOnce(cCairoContext& cc, const QString& text, double left, double top, qint32 colour,
                        double alpha) const;
    const Glyph* glyph(QChar c) const;

    QString m_font, m_title;
    int m_width = 0;
    QByteArray m_titlePath;
    QString m_messageText;  // the message m_message holds, once looked up
    bool m_messageLooked = false;
    Mask m_message;
    std::vector<Glyph> m_glyphs;
};

}  // namespace coffrel
