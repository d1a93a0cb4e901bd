/*
 * Lets the picture menu commands work on the real canvas, picture, frame, decoration and text-box
 * objects through the abstract Menu interfaces. Each adapter keeps a plain pointer to the object
 * it wraps and forwards calls to it, so the object must outlive the adapter. Most calls pass
 * straight through; the rest convert value types, turn integer flags into bools or chain the steps
 * a new background fill needs. The functions at the end are the way in: they give null for a null
 * object, so the adapters themselves never test their main pointer.
 */
#include "pictures/PictureMenuTargets.h"

#include "composer/CExtPicSrf.h"
#include "composer/CImageTextBox.h"
#include "composer/CpictureSrf.h"
#include "composer/PictureObject.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "drawing/BackSetup.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel::pictures {

namespace {

// Hands out whichever alternative the source holds, keeping its type, so a caller can tell a file
// name from an id or a gradient. A source holding none of these four gives an invalid QVariant.
QVariant toVariant(const FrameSource& s)
{
    if (const auto* t = std::get_if<QString>(&s.value))
        return *t;
    if (const auto* n = std::get_if<qint32>(&s.value))
        return *n;
    if (const auto* d = std::get_if<double>(&s.value))
        return *d;
    if (const auto* c = std::get_if<QVector<qint32>>(&s.value))
        return QVariant::fromValue(*c);
    return {};
}

// The way back from toVariant, decided by the type the variant holds and not by what it could be
// converted to: the text "12" stays a text and does not become the id 12.
FrameSource fromVariant(const QVariant& v)
{
    // The metaType comparison is the strict half of the test: a list of another type, such as a
    // QVariantList, is not taken as a gradient even where Qt could convert it.
    if (v.canConvert<QVector<qint32>>() && v.metaType() == QMetaType::fromType<QVector<qint32>>())
        return FrameSource(v.value<QVector<qint32>>());
    if (v.typeId() == QMetaType::QString)
        return FrameSource(v.toString());
    // Every remaining valid value is read as a whole number and narrowed to 32 bits, so a double
    // does not stay a double on this way.
    if (v.isValid())
        return FrameSource(qint32(v.toLongLong()));
    // An invalid variant turns into an empty text, not into the number 0.
    return FrameSource(QString());
}

class CanvasTarget : public MenuCanvas {
public:
    explicit CanvasTarget(ucCanvasModel* c) : m_c(c) {}
    // The model's redraw only stacks its layers: a new fill is built and painted on the back layer here, so the
    // redraw that follows shows it.
    void setBackFill(int kind, const QVariant& source) override
    {
        m_c->setBackFillKind(kind);
        // An invalid source means that only the kind changes; the source set earlier stays in the
        // model and is used for the rebuild.
        if (source.isValid())
            m_c->setBackFillSource(source);
        // Kind and source must both be in the model by now, and the paint has to come after the
        // rebuild, or the back layer would get the previous fill.
        m_c->rebuildBackFill();
        m_c->paintBack();
    }
    // Works like setBackFill with the border's own kind, source and rebuild. The border has no
    // paint step of its own: paintBack puts it on the back layer too.
    void setBorderFill(int kind, const QVariant& source) override
    {
        m_c->setBackBorderKind(kind);
        if (source.isValid())
            m_c->setBackBorderSource(source);
        m_c->rebuildBorderFill();
        m_c->paintBack();
    }
    qint32 backFillColor() const override { return m_c->backFillColor(); }
    QVector<qint32> backGradient() const override { return m_c->backGradient(); }
    int backTileId() const override { return m_c->backTileId(); }
    QString backPicFile() const override { return m_c->backPicFile(); }
    double backAlpha() const override { return m_c->backAlpha(); }
    // The value goes on as given; holding it between minBackAlpha and maxBackAlpha is up to the
    // command. Unlike setBackFill, the adapter adds no rebuild or paint here, so the caller has to
    // ask for them.
    void setBackAlpha(double a) override { m_c->setBackAlpha(a); }
    bool backAutoFit() const override { return m_c->backAutoFit(); }
    void setBackAutoFit(bool v) override { m_c->setBackAutoFit(v); }
    double borderWidth() const override { return m_c->backBorderWidth(); }
    void setBorderWidth(double w) override { m_c->setBackBorderWidth(w); }
    qint32 borderColor() const override { return m_c->backBorderColor(); }
    QVector<qint32> borderGradient() const override { return m_c->backBorderGradient(); }
    int borderTileId() const override { return m_c->backBorderTileId(); }
    QString borderPicFile() const override { return m_c->backBorderPicFile(); }
    // The single steps that setBackFill and setBorderFill chain, for changes that touch neither
    // kind nor source. The same order holds: rebuild first, then paintBack.
    void rebuildBackFill() override { m_c->rebuildBackFill(); }
    void rebuildBorderFill() override { m_c->rebuildBorderFill(); }
    void paintBack() override { m_c->paintBack(); }
    void applyBackSettings(bool redrawToo) override { m_c->applyBackSettings(redrawToo); }
    void redraw(bool showPoints) override { m_c->redraw(showPoints); }
    bool decoratorLayerSwapped() const override { return m_c->decoratorLayerSwapped(); }
    void setDecoratorLayerSwapped(bool v) override { m_c->setDecoratorLayerSwapped(v); }

private:
    ucCanvasModel* m_c;
};

// One adapter for two roles: PictureTarget holds one for the frame and one for the frame
// background, and frameTarget makes one for a layer on its own.
class FrameTarget : public MenuFrameLayer {
public:
    explicit FrameTarget(CExtPicSrf* l) : m_l(l) {}
    qint32 style() const override { return m_l->style(); }
    void setStyle(qint32 s) override { m_l->setStyle(s); }
    QVariant picSrc() const override { return toVariant(m_l->picSrc()); }
    void setPicSrc(const QVariant& v) override { m_l->setPicSrc(fromVariant(v)); }
    QString picFile() const override { return m_l->PicFile(); }
    qint32 picWid() const override { return m_l->picWid(); }
    qint32 color() const override { return m_l->color(); }
    QVector<qint32> gradientColor() const override { return m_l->gradientColor(); }
    double alpha() const override { return m_l->Alpha(); }
    void setAlpha(double a) override { m_l->setAlpha(a); }
    qint32 borderWidth() const override { return m_l->borderWidth(); }
    void setBorderWidth(qint32 w) override { m_l->setBorderWidth(w); }
    // The layer keeps this flag as an integer: any value but 0 reads as on, and on is written as
    // -1.
    bool shadowIt() const override { return m_l->shadowIt() != 0; }
    void setShadowIt(bool on) override { m_l->setShadowIt(on ? -1 : 0); }
    qint32 shadowColor() const override { return m_l->shadowColor(); }
    void setShadowColor(qint32 c) override { m_l->setShadowColor(c); }
    qint32 borderFillType() const override { return m_l->borderFillType(); }
    void setBorderFillType(qint32 t) override { m_l->setBorderFillType(t); }
    void setCurveMode(qint32 mode) override { m_l->setCurveMode(mode); }
    QString editSpline() override { return modCairo::editSplineBorder(m_l); }

private:
    CExtPicSrf* m_l;
};

class DecorationsTarget : public MenuDecorations {
public:
    explicit DecorationsTarget(cDecoratorPic* d) : m_d(d) {}
    QString currPicFile() const override { return m_d->CurrPicFile(); }
    // The layer's value is converted with toInt, which gives 0 for one that is no number.
    qint32 currPicWid() const override { return m_d->CurrPicWid().toInt(); }
    void toTop() override { m_d->toTop(); }
    void toBottom() override { m_d->toBottom(); }
    void toFront() override { m_d->toFront(); }
    void toBack() override { m_d->toBack(); }
    void resetPosition() override { m_d->resetPosition(); }
    void removeAt(double x, double y) override { m_d->removeCPbyMousePos(x, y); }
    bool turnsWithPicture() const override { return m_d->mRotatePic(); }
    void setTurnsWithPicture(bool v) override { m_d->setMRotatePic(v); }
    // Angles pass through unconverted, in radians. Degrees typed into a prompt must be converted
    // before they get here: 90 degrees become 90 x 3.14 / 180 = 1.57.
    double currAngle() const override { return m_d->getCurrAngle(); }
    void setCurrAngle(double a) override { m_d->setCurrAngle(a); }
    double alpha() const override { return m_d->malpha(); }
    void setAlpha(double a) override { m_d->setMalpha(a); }
    float currRatio() const override { return m_d->currRatio(); }
    void setCurrRatio(float r) override { m_d->setCurrRatio(r); }
    double cpRadius() const override { return m_d->CPRedius(); }
    void setCpRadius(double r) override { m_d->setCPRedius(r); }
    qint32 cpColor() const override { return m_d->CPColor(); }
    void setCpColor(qint32 c) override { m_d->setCPColor(c); }
    double cpAlpha() const override { return m_d->CPAlpha(); }
    void setCpAlpha(double a) override { m_d->setCPAlpha(a); }
    void resetCPparam() override { m_d->resetCPparam(); }
    void removeAll() override { m_d->removeAll(); }

private:
    cDecoratorPic* m_d;
};

class PictureTarget : public MenuPicture {
public:
    // The frame layers, the decoration layer and the picture's class are looked up once, here. If
    // the picture is given other layers later, this adapter still works on the old ones and a new
    // one has to be made. The casts give null for a picture of another class, and the decoration
    // methods choose their path by that.
    explicit PictureTarget(coffrel::PictureObject* p)
        : m_p(p), m_border(p->border()), m_back(p->borderBack()), m_resizer(dynamic_cast<cImageResizer*>(p)),
          m_framed(dynamic_cast<CpictureSrf*>(p))
    {
        // Both casts must succeed for a decoration target to exist; with another class of picture,
        // no layer or a layer of another class, decorations() answers null.
        if (m_resizer)
            if (auto* d = dynamic_cast<cDecoratorPic*>(m_resizer->decoratePics()))
                m_decorations = std::make_unique<DecorationsTarget>(d);
    }
    // Points into this adapter, so it is valid only as long as the adapter lives and must not be
    // deleted by the caller. Unlike decorations(), it is never null.
    MenuFrameLayer* border() override { return &m_border; }
    MenuFrameLayer* borderBack() override { return &m_back; }
    bool fixSize() const override { return m_p->fixSize(); }
    void setFixSize(bool v) override { m_p->setFixSize(v); }
    double pictureAlpha() const override { return m_p->pictureAlpha(); }
    void setPictureAlpha(double a) override { m_p->setPictureAlpha(a); }
    double borderBackAlpha() const override { return m_p->BorderBakAlpha(); }
    void setBorderBackAlpha(double a) override { m_p->setBorderBakAlpha(a); }
    double picBorderHideOut() const override { return m_p->picBorderHideOut(); }
    void setPicBorderHideOut(double v) override { m_p->setPicBorderHideOut(float(v)); }
    qint32 combinedPicOP() const override { return m_p->combinedPicOP(); }
    // The picture takes 16 bits, so the operation number has to lie between -32768 and 32767 to
    // arrive unchanged.
    void setCombinedPicOP(qint32 op) override { m_p->setCombinedPicOP(qint16(op)); }
    QVariant combinedBackPic() const override { return m_p->combinedBackPic(); }
    void setCombinedBackPic(const QVariant& v) override { m_p->setCombinedBackPic(v); }
    double cpRadius() const override { return m_p->CPRedius(); }
    void setCpRadius(double r) override { m_p->setCPRedius(r); }
    qint32 cpColor() const override { return m_p->CPColor(); }
    void setCpColor(qint32 c) override { m_p->setCPColor(c); }
    double cpAlpha() const override { return m_p->CPAlpha(); }
    void setCpAlpha(double a) override { m_p->setCPAlpha(a); }
    void resetCPparam() override { m_p->resetCPparam(); }
    void refresh(bool showCP) override { m_p->refresh(showCP); }

    // True means that the decoration was handed on, false that this picture has nowhere to put it.
    // The resizer is tried first, and one without a decoration layer answers false without trying
    // the other path.
    bool addDecoration(const QString& src, const QString& gs) override
    {
        if (m_resizer) {
            if (!m_resizer->decoratePics())
                return false;
            m_resizer->bookmarkPic(src, gs);
            return true;
        }
        if (m_framed) {
            // Nothing comes back from this call, so the true below does not tell whether the owner
            // really had a layer to put it on.
            m_framed->bookmarkPic(src, gs);  // handed on to the owner's decoration layer
            return true;
        }
        return false;
    }
    void removeDecorations() override
    {
        // Removal uses the same call as adding, with both texts empty. A picture that is no
        // cImageResizer is left as it is.
        if (m_resizer)
            m_resizer->bookmarkPic(QString(), QString());
    }
    // May be null, so callers have to test it before use.
    MenuDecorations* decorations() override { return m_decorations.get(); }
    void drawDecorations() override
    {
        if (m_resizer)
            m_resizer->drawBookmark();
    }
    bool hasDecorationSwitch() const override { return m_resizer != nullptr; }
    // Without a resizer there is no switch and the answer is false; hasDecorationSwitch tells that
    // case from decorations switched off.
    bool decorationsShown() const override { return m_resizer && m_resizer->bookmarkVisable() != 0; }
    void setDecorationsShown(bool v) override
    {
        if (m_resizer)
            m_resizer->setBookmarkVisable(v ? -1 : 0);
    }

private:
    coffrel::PictureObject* m_p;
    FrameTarget m_border, m_back;
    cImageResizer* m_resizer;
    CpictureSrf* m_framed;
    std::unique_ptr<DecorationsTarget> m_decorations;
};

class TextBoxTarget : public MenuTextBox {
public:
    explicit TextBoxTarget(CImageTextBox* b) : m_b(b) {}
    QString text() const override { return m_b->text(); }
    void setText(const QString& t) override { m_b->setText(t); }
    // Returns a copy, or a default QFont when the box has none; changing the copy does nothing to
    // the box until it goes through setFont.
    QFont font() const override { return m_b->font() ? *m_b->font() : QFont(); }
    // Changes the box's own font object in place instead of replacing it, so whoever shares that
    // pointer sees the change too. Only the properties set below are carried over; others, such as
    // letter spacing, keep their values.
    void setFont(const QFont& f) override
    {
        CImageTextBox::FontPtr own = m_b->font() ? m_b->font() : std::make_shared<QFont>();
        own->setFamily(f.family());
        // pointSizeF is -1 for a font sized in pixels; the box then keeps the size it had.
        if (f.pointSizeF() > 0)
            own->setPointSizeF(f.pointSizeF());
        own->setBold(f.bold());
        own->setItalic(f.italic());
        own->setUnderline(f.underline());
        own->setStrikeOut(f.strikeOut());
        // A font created above reaches the box only through this call; otherwise the same pointer
        // is set again.
        m_b->setFont(own);
    }
    qint32 foreColor() const override { return m_b->foreColor(); }
    void setForeColor(qint32 c) override { m_b->setForeColor(c); }
    qint32 backColor() const override { return m_b->backColor(); }
    void setBackColor(qint32 c) override { m_b->setBackColor(c); }
    qint32 borderColor() const override { return m_b->borderColor(); }
    void setBorderColor(qint32 c) override { m_b->setBorderColor(c); }
    qint32 borderWidth() const override { return m_b->borderWidth(); }
    void setBorderWidth(qint32 w) override { m_b->setBorderWidth(w); }
    double alpha() const override { return m_b->Alpha(); }
    void setAlpha(double a) override { m_b->setAlpha(a); }
    bool vertical() const override { return m_b->shupai(); }
    void setVertical(bool v) override { m_b->setShupai(v); }
    bool lefted() const override { return m_b->lefted(); }
    void setLefted(bool v) override { m_b->setLefted(v); }
    bool rotated() const override { return m_b->rotated(); }
    void setRotated(bool v) override { m_b->setRotated(v); }
    double angleDraw() const override { return m_b->angleDraw(); }
    void setAngleDraw(double a) override { m_b->setAngleDraw(a); }
    double ratio() const override { return m_b->ratio(); }
    void setRatio(double r) override { m_b->setRatio(r); }
    qint32 colSkip() const override { return qint32(m_b->colSkip()); }
    void setColSkip(qint32 v) override { m_b->setColSkip(v); }
    qint32 rowSkip() const override { return qint32(m_b->rowSkip()); }
    void setRowSkip(qint32 v) override { m_b->setRowSkip(v); }
    bool textShadow() const override { return m_b->textShadow(); }
    void setTextShadow(bool v) override { m_b->setTextShadow(v); }
    qint32 textShadowColor() const override { return m_b->textShadowColor(); }
    void setTextShadowColor(qint32 c) override { m_b->setTextShadowColor(c); }
    void reSetSrf() override { m_b->reSetSrf(); }
    void artDraw(qint32 id) override { m_b->artDraw(id); }

private:
    CImageTextBox* m_b;
};

}  // namespace

// The caller owns the adapter, while CpubMenuProcess keeps just a plain pointer, so the adapter
// has to live as long as it is set there. The null for a missing canvas can be passed to init as
// it is.
std::unique_ptr<MenuCanvas> canvasTarget(ucCanvasModel* canvas)
{
    return canvas ? std::make_unique<CanvasTarget>(canvas) : nullptr;
}

// An adapter stays bound to one picture: when the window's current picture changes, make a new one
// and give it to setPicture before the old one is destroyed.
std::unique_ptr<MenuPicture> pictureTarget(coffrel::PictureObject* picture)
{
    return picture ? std::make_unique<PictureTarget>(picture) : nullptr;
}

std::unique_ptr<MenuFrameLayer> frameTarget(CExtPicSrf* layer)
{
    return layer ? std::make_unique<FrameTarget>(layer) : nullptr;
}

// For windows with a decoration layer of their own, which hand it to decorationLayer directly
// instead of going through a picture.
std::unique_ptr<MenuDecorations> decorationsTarget(cDecoratorPic* layer)
{
    return layer ? std::make_unique<DecorationsTarget>(layer) : nullptr;
}

// A null result may still be given to the textBox commands, which then answer true for their keys.
std::unique_ptr<MenuTextBox> textBoxTarget(CImageTextBox* box)
{
    return box ? std::make_unique<TextBoxTarget>(box) : nullptr;
}

}  // namespace coffrel::pictures
