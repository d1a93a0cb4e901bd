#pragma once
// CImageTextBox: one text box over a composed picture. Its text is rendered once into a surface of its own
// (rows or columns of characters with gaps, optional shadow, or art text bent along a guide) and painted centred
// on (currPosX, currPosY) with a rounded frame, a translucent background and an optional title above it. A
// control point on the canvas (key myKey, tag "<cpShowKey>;<idNo>") moves it.
//
// Its saved form (the text-box item) is the box record followed by a font record: 544 bytes plus the bytes of
// the text, the title and the font name (code page 936). Items carry no magic and no length.
#include <QDateTime>
#include <QFont>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "composer/PictureLayers.h"
#include "drawing/PictureSource.h"
#include "drawing/cCairo.h"

class cControlPoint;
class cControlPoints;

// The saved state of one box, in the order it is written.
struct TextBoxRecord {
    qint16 shupai = 0;  // -1: each line becomes a column
    qint16 lefted = 0;  // -1: lines start at the margin instead of being centred
    qint16 rotated = 0;  // -1: turns with its owner's angle, else by angleDraw
    qint32 foreColor = 0;
    qint32 backColor = 0;
    double Alpha = 0.3;
    qint32 rowSkip = 6;  // gap after each character of a row, and between columns
    qint32 colSkip = 2;  // gap after each character of a column, and between rows
    double currPosX = 0, currPosY = 0;
    QString text;  // CR LF separates lines
    qint32 borderColor = 0;
    qint32 borderWidth = 4;
    double angleDraw = 0;
    qint16 textShadow = 0;
    qint32 textShadowColor = 0;
    double ratio = 1;
    QString title;
    qint32 CPColor = 0;
    double CPAlpha = 0.3;
    double CPRedius = 20;
    std::array<QByteArray, 11> reserveTexts;  // never filled; carried through as read
    QByteArray reserve = QByteArray(404, '\0');

    bool operator==(const TextBoxRecord&) const = default;
};

class CImageTextBox : public QObject, public PictureTextBox {
    Q_OBJECT
public:
    // The box font; `font` set shares the caller's object.
    using FontPtr = std::shared_ptr<QFont>;
    // Bytes of an item whose three texts are empty.
    static constexpr int itemBaseSize = 544;

    explicit CImageTextBox(qint32 idNo = 0, QObject* parent = nullptr);
    ~CImageTextBox() override;

    // ---- the saved item
    bool SaveFile(QIODevice& file) override;
    // Reads one item at the device's position (an item with an empty text empties the box). Empty, with the box
    // and the device as they were, when the item cannot be read whole.
    coffrel::StagedRead stageLoad(QIODevice& file) override;
    // A new box with this box's record and font (or the defaults when this box has no text).
    std::unique_ptr<CImageTextBox> clony() const;
    // Parameter file number n: appFolder + appTitle + "itb" + n + ".cfg".
    static QString paramFileName(qint32 n);
    bool save(qint32 itbID) override;
    bool load(qint32 itbID) override;

    // ---- first half of the box
    QString title() const { return m_r.title; }
    // Builds the title surface (one row, size 15, bold) or drops it for an empty title.
    void setTitle(const QString& t);
    double ratio() const { return m_r.ratio; }
    // Stores the factor and zooms the font by it.
    void setRatio(double r);
    QString cpShowKey() const { return m_cpShowKey; }
    void setCpShowKey(const QString& k) { m_cpShowKey = k; }
    QString myKey() const { return m_myKey; }
    void setMyKey(const QString& k) { m_myKey = k; }
    double angleDraw() const { return m_r.angleDraw; }
    void setAngleDraw(double a) { m_r.angleDraw = a; }
    qint32 idNo() const override { return m_idNo; }
    void setIdNo(qint32 id) override { m_idNo = id; }
    bool ok() const override { return !m_r.text.isEmpty(); }
    // Sets the box up in one call (no control point is made); a null font keeps the box's.
    void init(const QString& txt, const FontPtr& ft, qint32 fcolor, qint32 bcolor, double alph, qint32 row,
              qint32 col, bool sp);
    // Font size times ratio, kept within 6-100; then the text surface anew.
    void zoom();
    void reSetSrf();
    // Text surface plus the frame on both sides (and the title's height); 0 without a text surface.
    qint32 width() const;
    qint32 height() const;
    SurfacePtr srf() const { return m_srf; }
    SurfacePtr titleSrf() const { return m_titleSrf; }
    void refresh();

    // ---- rendering
    void draw(const ContextPtr& cc, double angle) override;
    SurfacePtr textToSrf(const QString& txt) const;
    SurfacePtr textToSrfCol(const QString& txt) const;
    SurfacePtr textToSrfRow(const QString& txt) const;
    SurfacePtr StrsToSrf() const;
    // The text as art text, filled with the picture of the source (or foreColor without one).
    SurfacePtr artStringToSrf(const PictureSource& fillSrcData) const;
    // The text surface becomes the art text, filled with skin-library picture wid (0: foreColor).
    void artDraw(qint32 wid);

    // ---- second half: properties and the control point
    bool lefted() const { return m_r.lefted != 0; }
    void setLefted(bool v) { m_r.lefted = v ? -1 : 0; }
    bool rotated() const { return m_r.rotated != 0; }
    void setRotated(bool v) { m_r.rotated = v ? -1 : 0; }
    bool shupai() const { return m_r.shupai != 0; }
    void setShupai(bool v) { m_r.shupai = v ? -1 : 0; }
    bool textShadow() const { return m_r.textShadow != 0; }
    void setTextShadow(bool v) { m_r.textShadow = v ? -1 : 0; }
    double Alpha() const { return m_r.Alpha; }
    void setAlpha(double a) { m_r.Alpha = a; }
    double CPAlpha() const { return m_r.CPAlpha; }
    void setCPAlpha(double a) { m_r.CPAlpha = a; }
    double CPRedius() const { return m_r.CPRedius; }
    void setCPRedius(double r) { m_r.CPRedius = r; }
    // Stored rounded half to even.
    double rowSkip() const { return m_r.rowSkip; }
    void setRowSkip(double v);
    double colSkip() const { return m_r.colSkip; }
    void setColSkip(double v);
    qint32 foreColor() const { return m_r.foreColor; }
    void setForeColor(qint32 c) { m_r.foreColor = c; }
    qint32 backColor() const { return m_r.backColor; }
    void setBackColor(qint32 c) { m_r.backColor = c; }
    qint32 borderColor() const { return m_r.borderColor; }
    void setBorderColor(qint32 c) { m_r.borderColor = c; }
    qint32 textShadowColor() const { return m_r.textShadowColor; }
    void setTextShadowColor(qint32 c) { m_r.textShadowColor = c; }
    qint32 CPColor() const { return m_r.CPColor; }
    void setCPColor(qint32 c) { m_r.CPColor = c; }
    qint32 borderWidth() const { return m_r.borderWidth; }
    void setBorderWidth(qint32 w) { m_r.borderWidth = w; }
    QString fontname() const { return m_font->family(); }
    void setFontname(const QString& n) { m_font->setFamily(n); }
    float fontsize() const { return float(m_font->pointSizeF()); }
    void setFontsize(float s);
    bool fontBold() const { return m_font->bold(); }
    void setFontBold(bool b) { m_font->setBold(b); }
    FontPtr font() const { return m_font; }
    void setFont(const FontPtr& f);
    QString text() const { return m_r.text; }
    // Stores the text and remakes the control point (removed for an empty text, which also drops the surface).
    // The text is not rendered: callers run reSetSrf.
    void setText(const QString& t);
    void clearText() override { setText(QString()); }
    double currPosX() const { return m_r.currPosX; }
    double currPosY() const { return m_r.currPosY; }
    // Store the value and move the control point there.
    void setCurrPosX(double x);
    void setCurrPosY(double y);
    void setCc(const ContextPtr& cc) { m_cc = cc; }
    // The canvas's points: the box listens to them and, with a text, remakes its point there.
    void setControlPoints(cControlPoints* points) override;
    cControlPoints* controlPoints() const { return m_points; }
    void removeCP();
    // Whole seconds since the box was made (the program clock); 0 when that cannot be told.
    qint64 lastSecond() const;
    const TextBoxRecord& record() const { return m_r; }

signals:
    void showMsg(const QString& msg);
    // The box's point is being dragged to (x, y); a handler may change them, the box then takes them.
    void cpPositionChanging(cControlPoint* cp, double& x, double& y);

private:
    // One line measured character by character: its characters, their advances and its surface size.
    struct LaidLine {
        std::vector<QString> chars;
        std::vector<double> advance;
        int w = 0, h = 0;
        bool vertical = false;
    };
    LaidLine layLine(const QString& txt, bool vertical) const;
    // Draws a measured line with its top-left at (x, y) (to whole pixels), cut to its size.
    void paintLine(cCairoContext& cc, const LaidLine& l, double x, double y) const;
    void onPointChanging(cControlPoint* p, double& x, double& y);
    void remakePoint();
    // The item bytes; parsing one from `data` at `pos` (advanced past it). False when it does not fit.
    QByteArray itemBytes() const;
    static bool parseItem(const QByteArray& data, qsizetype& pos, TextBoxRecord& r, QFont& font);
    void applyItem(const TextBoxRecord& r, const QFont& font);

    TextBoxRecord m_r;
    FontPtr m_font;
    SurfacePtr m_srf, m_titleSrf;
    ContextPtr m_cc;
    QPointer<cControlPoints> m_points;
    qint32 m_idNo = 0;
    QString m_myKey;
    QString m_cpShowKey = QStringLiteral("imageText");
    QDateTime m_created;
};
