/*
 * Lets a test run menu commands and compare one ordered list of strings with the calls it expects.
 * The fakes hold a reference to the caller's QStringList, which must outlive them; the picture
 * fake passes the same list to its two frame layers and its decorations, so the order of calls
 * across objects is kept. The shown overloads turn values to text, and two macros build a field, a
 * getter and a logging setter from one line. Writing a field directly prepares state without a log
 * entry. The two picker fakes log nothing: they play scripted picks through the callback and
 * return a scripted result.
 */
#pragma once
// Recording fakes of what the picture menu-command processor changes: every setter and action is written to one
// shared log as "name(value)" (a frame layer's and a decoration layer's entries with their prefix "b.", "k."
// or "d."), the getters answer the values set. Gradients are written "[start,middle,end]".
#include <QColor>
#include <QFont>
#include <QStringList>
#include <functional>
#include <optional>

#include "common/Provided.h"
#include "pictures/CpubMenuProcess.h"
#include "ui/UiWindows.h"
#include "viewers/ViewerWindows.h"

namespace coffrel::test {

// Returns the text unchanged; it exists so that the macros below can write shown(v) whatever the
// property's type is.
inline QString shown(const QString& v) { return v; }
// QString::number keeps six significant digits, so 0.3 is logged as "0.3", 1.0 as "1" and
// 0.1234567 as "0.123457".
inline QString shown(double v) { return QString::number(v); }
// Widening 0.1f gives 0.100000001..., but six digits bring it back to "0.1", so expected texts
// stay short.
inline QString shown(float v) { return QString::number(double(v)); }
inline QString shown(int v) { return QString::number(v); }
inline QString shown(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// Only the family reaches the log; a change of size or weight alone has to be checked on the
// stored font.
inline QString shown(const QFont& f) { return f.family(); }
inline QString shown(const QVector<qint32>& c)
{
    QStringList s;
    for (qint32 v : c)
        s << QString::number(v);
    return QLatin1Char('[') + s.join(QLatin1Char(',')) + QLatin1Char(']');
}
// An invalid variant becomes "-", which keeps "no source" apart from an empty text in the log.
inline QString shown(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("-");
    // QVariant::toString() has no conversion for a list of integers and would give an empty text,
    // so gradients are unpacked before the general case.
    if (v.metaType() == QMetaType::fromType<QVector<qint32>>())
        return shown(v.value<QVector<qint32>>());
    return v.toString();
}

// FAKE_PROP(double, alpha, setAlpha) makes the field alpha_, the getter alpha() and the setter
// setAlpha(); setAlpha(0.5) then logs "setAlpha(0.5)". The field starts at zero or false. The
// setter logs even when the value does not change, so a repeated call shows up. The class using it
// needs a member named log that takes a name and a value.
#define FAKE_PROP(T, get, set)                          \
    T get##_{};                                         \
    T get() const override { return get##_; }           \
    void set(T v) override                              \
    {                                                   \
        get##_ = v;                                     \
        log(QStringLiteral(#set), shown(v));            \
    }
// For setters that the interface declares with a const reference: override requires the exact
// parameter type, so FAKE_PROP would not compile for them.
#define FAKE_REF_PROP(T, get, set)                      \
    T get##_{};                                         \
    T get() const override { return get##_; }           \
    void set(const T& v) override                       \
    {                                                   \
        get##_ = v;                                     \
        log(QStringLiteral(#set), shown(v));            \
    }

class FakeCanvas : public pictures::MenuCanvas {
public:
    explicit FakeCanvas(QStringList& out) : log{out} {}
    // A callable member, so that log(...) reads like a function call in the setters: one argument
    // writes "name", two write "name(value)".
    struct Ref {
        QStringList& out;
        void operator()(const QString& n) { out << n; }
        void operator()(const QString& n, const QString& a) { out << n + QLatin1Char('(') + a + QLatin1Char(')'); }
    } log;
    // Only the kind is stored; the source is seen in the log alone, as in "setBackFill(2,-)" for
    // an invalid variant. The getters below do not follow it.
    void setBackFill(int kind, const QVariant& source) override
    {
        fillKind = kind;
        log(QStringLiteral("setBackFill"), QString::number(kind) + QLatin1Char(',') + shown(source));
    }
    void setBorderFill(int kind, const QVariant& source) override
    {
        borderKind = kind;
        log(QStringLiteral("setBorderFill"), QString::number(kind) + QLatin1Char(',') + shown(source));
    }
    // The background and border getters give fixed answers that differ from each other, so a
    // logged value shows which one was read. Colours are logged in decimal: 0x102030 appears as
    // 1056816.
    qint32 backFillColor() const override { return 0x102030; }
    QVector<qint32> backGradient() const override { return {1, 2, 3}; }
    int backTileId() const override { return 7; }
    QString backPicFile() const override { return picFile; }
    qint32 borderColor() const override { return 0x0a0b0c; }
    QVector<qint32> borderGradient() const override { return {4, 5, 6}; }
    int borderTileId() const override { return 8; }
    QString borderPicFile() const override { return QString(); }
    FAKE_PROP(double, backAlpha, setBackAlpha)
    FAKE_PROP(bool, backAutoFit, setBackAutoFit)
    FAKE_PROP(double, borderWidth, setBorderWidth)
    FAKE_PROP(bool, decoratorLayerSwapped, setDecoratorLayerSwapped)
    void rebuildBackFill() override { log(QStringLiteral("rebuildBackFill")); }
    void rebuildBorderFill() override { log(QStringLiteral("rebuildBorderFill")); }
    void paintBack() override { log(QStringLiteral("paintBack")); }
    // A bool argument is logged as 1 or 0, so redraw(true) gives "redraw(1)".
    void applyBackSettings(bool r) override { log(QStringLiteral("applyBackSettings"), shown(r)); }
    void redraw(bool p) override { log(QStringLiteral("redraw"), shown(p)); }
    int fillKind = 0, borderKind = 0;
    // Set by a test to give the background a picture file; the border's file name stays empty.
    QString picFile;
};

class FakeFrame : public pictures::MenuFrameLayer {
public:
    FakeFrame(QStringList& out, const QString& prefix) : log{out, prefix} {}
    // The same logger with a prefix before the name. The decorations, the picture and the text box
    // reuse it, the last two with an empty prefix.
    struct Ref {
        QStringList& out;
        QString prefix;
        void operator()(const QString& n) { out << prefix + n; }
        void operator()(const QString& n, const QString& a)
        {
            out << prefix + n + QLatin1Char('(') + a + QLatin1Char(')');
        }
    } log;
    FAKE_PROP(qint32, style, setStyle)
    FAKE_REF_PROP(QVariant, picSrc, setPicSrc)
    FAKE_PROP(double, alpha, setAlpha)
    FAKE_PROP(qint32, borderWidth, setBorderWidth)
    FAKE_PROP(bool, shadowIt, setShadowIt)
    FAKE_PROP(qint32, shadowColor, setShadowColor)
    FAKE_PROP(qint32, borderFillType, setBorderFillType)
    QString picFile() const override { return QString(); }
    // No setter is faked for the width, so a test writes picWid_ directly.
    qint32 picWid() const override { return picWid_; }
    // Both frame layers answer the same colour and gradient, so these values in the log do not
    // tell which layer they came from; the prefix of an entry tells which layer was changed.
    qint32 color() const override { return 0x445566; }
    QVector<qint32> gradientColor() const override { return {1, 2, 3}; }
    void setCurveMode(qint32 m) override { log(QStringLiteral("setCurveMode"), shown(m)); }
    // Answers at once with the text in spline, which a test can replace beforehand; no editor
    // opens.
    QString editSpline() override
    {
        log(QStringLiteral("editSpline"));
        return spline;
    }
    qint32 picWid_ = 3;
    QString spline = QStringLiteral("0,0;1,1");
};

class FakeDecorations : public pictures::MenuDecorations {
public:
    explicit FakeDecorations(QStringList& out) : log{out, QStringLiteral("d.")} {}
    // The "d." prefix keeps "d.setAlpha(0.5)" apart from a frame layer's "b.setAlpha(0.5)" in the
    // shared list.
    FakeFrame::Ref log;
    QString currPicFile() const override { return QString(); }
    qint32 currPicWid() const override { return wid; }
    void toTop() override { log(QStringLiteral("toTop")); }
    void toBottom() override { log(QStringLiteral("toBottom")); }
    void toFront() override { log(QStringLiteral("toFront")); }
    void toBack() override { log(QStringLiteral("toBack")); }
    void resetPosition() override { log(QStringLiteral("resetPosition")); }
    // Both coordinates go into one entry, such as "d.removeAt(10,20.5)".
    void removeAt(double x, double y) override { log(QStringLiteral("removeAt"), shown(x) + QLatin1Char(',') + shown(y)); }
    FAKE_PROP(bool, turnsWithPicture, setTurnsWithPicture)
    FAKE_PROP(double, currAngle, setCurrAngle)
    FAKE_PROP(double, alpha, setAlpha)
    FAKE_PROP(float, currRatio, setCurrRatio)
    FAKE_PROP(double, cpRadius, setCpRadius)
    FAKE_PROP(qint32, cpColor, setCpColor)
    FAKE_PROP(double, cpAlpha, setCpAlpha)
    void resetCPparam() override { log(QStringLiteral("resetCPparam")); }
    void removeAll() override { log(QStringLiteral("removeAll")); }
    qint32 wid = 0;
};

class FakePicture : public pictures::MenuPicture {
public:
    explicit FakePicture(QStringList& out)
        : log{out, QString()}, border_(out, QStringLiteral("b.")), back_(out, QStringLiteral("k.")), decorations_(out)
    {
        // The two layers start with different styles, 4 and 17, so that a style read from the
        // wrong one is noticed. Writing the fields instead of calling setStyle leaves the log
        // empty at the start.
        border_.style_ = 4;
        back_.style_ = 17;
    }
    FakeFrame::Ref log;
    FakeFrame border_, back_;
    FakeDecorations decorations_;
    // Set to false, the picture acts as one without decorations: addDecoration refuses,
    // decorations() gives null and hasDecorationSwitch() is false.
    bool withDecorations = true;
    // The layers are members of this object: the pointers are valid as long as it lives, and the
    // caller must not delete them.
    pictures::MenuFrameLayer* border() override { return &border_; }
    pictures::MenuFrameLayer* borderBack() override { return &back_; }
    FAKE_PROP(bool, fixSize, setFixSize)
    FAKE_PROP(double, pictureAlpha, setPictureAlpha)
    FAKE_PROP(double, borderBackAlpha, setBorderBackAlpha)
    FAKE_PROP(double, picBorderHideOut, setPicBorderHideOut)
    FAKE_PROP(qint32, combinedPicOP, setCombinedPicOP)
    FAKE_REF_PROP(QVariant, combinedBackPic, setCombinedBackPic)
    FAKE_PROP(double, cpRadius, setCpRadius)
    FAKE_PROP(qint32, cpColor, setCpColor)
    FAKE_PROP(double, cpAlpha, setCpAlpha)
    FAKE_PROP(bool, decorationsShown, setDecorationsShown)
    void resetCPparam() override { log(QStringLiteral("resetCPparam")); }
    void refresh(bool p) override { log(QStringLiteral("refresh"), shown(p)); }
    bool addDecoration(const QString& src, const QString& gs) override
    {
        // The refusal comes before the log entry, so a failed add leaves no trace in the list.
        if (!withDecorations)
            return false;
        log(QStringLiteral("addDecoration"), src + QLatin1Char(',') + gs);
        return true;
    }
    void removeDecorations() override { log(QStringLiteral("removeDecorations")); }
    pictures::MenuDecorations* decorations() override { return withDecorations ? &decorations_ : nullptr; }
    void drawDecorations() override { log(QStringLiteral("drawDecorations")); }
    bool hasDecorationSwitch() const override { return withDecorations; }
};

class FakeTextBox : public pictures::MenuTextBox {
public:
    explicit FakeTextBox(QStringList& out) : log{out, QString()}
    {
        // Start values are written to the fields, not through the setters, so the log is still
        // empty when the test begins.
        text_ = QStringLiteral("old");
        borderWidth_ = 4;
        alpha_ = 0.3;
        ratio_ = 1;
        colSkip_ = 2;
        rowSkip_ = 6;
    }
    FakeFrame::Ref log;
    FAKE_REF_PROP(QString, text, setText)
    FAKE_REF_PROP(QFont, font, setFont)
    FAKE_PROP(qint32, foreColor, setForeColor)
    FAKE_PROP(qint32, backColor, setBackColor)
    FAKE_PROP(qint32, borderColor, setBorderColor)
    FAKE_PROP(qint32, borderWidth, setBorderWidth)
    FAKE_PROP(double, alpha, setAlpha)
    FAKE_PROP(bool, vertical, setVertical)
    FAKE_PROP(bool, lefted, setLefted)
    FAKE_PROP(bool, rotated, setRotated)
    FAKE_PROP(double, angleDraw, setAngleDraw)
    FAKE_PROP(double, ratio, setRatio)
    FAKE_PROP(qint32, colSkip, setColSkip)
    FAKE_PROP(qint32, rowSkip, setRowSkip)
    FAKE_PROP(bool, textShadow, setTextShadow)
    FAKE_PROP(qint32, textShadowColor, setTextShadowColor)
    void reSetSrf() override { log(QStringLiteral("reSetSrf")); }
    void artDraw(qint32 id) override { log(QStringLiteral("artDraw"), shown(id)); }
};

#undef FAKE_PROP
#undef FAKE_REF_PROP

// The thumbnail window: reports each of `reports` (what the report's handler answered is kept), then ends on
// `final`.
struct FakeThumbnails : ThumbnailPicker {
    QStringList reports;
    QString final;
    QString title, folder;
    QList<bool> answers;
    QString pickFile(const QString& t, const QString& f, const std::function<bool(const QString&)>& onPick) override
    {
        title = t;
        folder = f;
        // Picks are reported in order and the loop goes on after a false answer, so answers ends
        // up with one entry for each report. With reports filled, the caller must pass a real
        // handler: calling an empty std::function throws.
        for (const QString& r : reports)
            answers << onPick(r);
        return final;
    }
    // Picking a library entry is not played: the callback is not called and the result is 0.
    qint32 pickEntry(ctreebook*, qint32, qint32, const std::function<bool(qint32)>&) override { return 0; }
};

// The wallpaper picker: reports each of `reports`, then ends on `final` (nullopt: cancelled).
struct FakeWallpapers : WallpaperPicker {
    QList<qint32> reports;
    std::optional<qint32> final;
    // Stays at -1 until pick() is called, then holds the position the caller asked to start from.
    qint32 startedAt = -1;
    std::optional<qint32> pick(qint32 start, const std::function<void(qint32)>& onPick) override
    {
        startedAt = start;
        for (qint32 r : reports)
            onPick(r);
        return final;
    }
};

}  // namespace coffrel::test
