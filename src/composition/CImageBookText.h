#pragma once
// A paged text shown on the canvas as if it were a picture: the current page of a paged text surface three
// quarters the canvas's size is the picture of a composition object (frame, backgrounds, decorations, text boxes,
// scenes), with the book title drawn above the picture's top edge, turned with it.
//
// Its parameter block: 5 reserved bytes, two reserved texts, the text font (FontRecord), eleven reserved texts,
// 404 reserved bytes, then the composition object's picture-state block; a file of its own starts with the magic
// 0xE503F6CC. Texts are a 16-bit byte count and code-page-936 bytes; numbers little-endian.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

#include "composer/cImageResizer.h"
#include "composition/CtextSurface.h"
#include "ui/FontRecord.h"

class ucCanvasModel;

class CImageBookText {
public:
    static constexpr quint32 magic = 0xE503F6CC;

    CImageBookText();
    ~CImageBookText();

    CtextSurface& textOprator() { return m_text; }
    cImageResizer* imgSizer() const { return m_sizer.get(); }
    QString myKey() const { return m_sizer->myKey(); }
    const FontRecord& textFont() const { return m_font; }

    // Sizes the text surface to three quarters of the canvas (halves to even) and makes the title.
    void init(ucCanvasModel* uc, const QString& bookTitle, const QString& txt, const QString& gs = QString());
    // Composes the current page (back-colour pixels transparent unless there is a background picture) and the
    // title on the canvas's text layer.
    void draw();
    void refresh(bool showCP);
    // A one-line text in bold "微软雅黑" of size sz, on a transparent ground.
    static SurfacePtr stringSrf(const QString& text, qint32 fcolor, double sz);
    void resetMPMToZero();

    // The parameter record without magic (and without the picture state).
    QByteArray recordBytes();
    bool SaveFile(QIODevice& file);
    // A file of its own with the magic, written beside the old one and renamed over it.
    bool SaveFile(const QString& fileName);
    // The record and the picture state read at the device's position: a block refused anywhere leaves the item
    // (its font and picture state) as it was.
    bool loadFile(QIODevice& file);
    bool loadFile(const QString& fileName);
    // As loadFile, applied by calling the answer (see StagedRead); empty when refused.
    coffrel::StagedRead stageLoad(QIODevice& file);

    std::function<void(const QString& msg)> showMsg;

    // The text surface's font as a record and back.
    static FontRecord fontRecordOf(const cFontSpec& f, qint32 colour);
    static cFontSpec fontSpecOf(const FontRecord& r);
    // A page font's size as a saved record may give it, kept as the text boxes keep theirs: at most 500 points
    // (an infinite size too); a size that is no positive number (zero, negative, NaN) is the default 13.
    static float boundedFontSize(float size);

private:
    // The record's font; false when the record cannot be read whole.
    bool readRecord(QIODevice& file, FontRecord& font);
    void say(const QString& m)
    {
        if (showMsg)
            showMsg(m);
    }

    std::unique_ptr<cImageResizer> m_sizer;
    CtextSurface m_text;
    FontRecord m_font;
    ucCanvasModel* m_canvas = nullptr;
    QString m_bookTitle;
    SurfacePtr m_titleSrf;
    SurfacePtr m_pictureSrf;
};

namespace coffrel::composition {
// Packed texts: a 16-bit byte count, then code-page-936 bytes.
void appendText(QByteArray& out, const QString& text);
bool readText(QIODevice& in, QString& text);
// Skips n packed texts; false when the device ends first.
bool skipTexts(QIODevice& in, int n);
}  // namespace coffrel::composition
