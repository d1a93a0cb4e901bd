// The popup text layer.
#include "composer/cPopupsrf.h"

#include "drawing/ColorPack.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"
#include "drawing/ucCanvasModel.h"

cPopupsrf::cPopupsrf(QObject* parent) : QObject(parent) {}

cPopupsrf::~cPopupsrf() = default;

void cPopupsrf::init(ucCanvasModel* uc)
{
    // Without this, binding to the same canvas twice would run the handler twice for each move,
    // and a former canvas would go on moving boxes here.
    if (m_canvas)
        disconnect(m_canvas->controlPoints(), nullptr, this, nullptr);
    m_canvas = uc;
    if (uc)
        connect(uc->controlPoints(), &cControlPoints::ControlPointPositionChanging, this, &cPopupsrf::onPointChanging);
}

std::unique_ptr<CImageTextBox> cPopupsrf::genTextSrf(const QString& text, qint32 fcolor, float fsize, bool fbold)
{
    // The box belongs to the caller and is not in the list, so neither draw nor itBox knows it.
    // Without a canvas it gets no control points.
    auto box = std::make_unique<CImageTextBox>();
    box->setRowSkip(2);
    box->setColSkip(0);
    if (m_canvas)
        box->setControlPoints(m_canvas->controlPoints());
    box->setCpShowKey(QStringLiteral("popup"));
    box->setFontsize(fsize);
    box->setFontBold(fbold);
    box->setForeColor(fcolor);
    box->setBackColor(coffrel::rgbColor(250, 250, 250));
    box->setAlpha(0.8);
    box->setBorderWidth(6);
    box->setText(text);
    // Rendering comes after all the setters so that it uses their values. Empty text may leave no
    // surface; for other text that is reported, but the box is still returned.
    box->reSetSrf();
    if (!text.isEmpty() && !box->srf())
        emit showMsg(QStringLiteral("cpopupsrf genTextSrf 错误。"));
    return box;
}

QString cPopupsrf::addtextsrf(const QString& text, double x, double y, qint32 fcolor, float fsize, bool fbold,
                              const QString& title)
{
    std::unique_ptr<CImageTextBox> box = genTextSrf(text, fcolor, fsize, fbold);
    if (!box) {
        emit showMsg(QStringLiteral("cpopupsrf addtextsrf 错误。"));
        return QString();
    }
    box->setTitle(title);
    box->setCurrPosX(x);
    box->setCurrPosY(y);
    // The key is read before the move, after which the pointer is null.
    const QString key = box->myKey();
    m_boxes.push_back(std::move(box));
    m_currKey = key;
    return key;
}

void cPopupsrf::draw()
{
    if (!m_canvas)
        return;
    ContextPtr cc = m_canvas->popupContext();
    if (!cc) {
        emit showMsg(QStringLiteral("cpopupsrf draw 错误。"));
        return;
    }
    modCairo::clearContext(cc);
    // Later boxes are painted over earlier ones.
    for (const auto& b : m_boxes)
        b->draw(cc, 0);
    // A cairo context keeps its first error, so one test after the loop covers the drawing of all
    // the boxes.
    if (cairo_status(cc->cr()) != CAIRO_STATUS_SUCCESS)
        emit showMsg(QStringLiteral("cpopupsrf draw 错误。"));
}

void cPopupsrf::refresh(bool showCP)
{
    draw();
    if (m_canvas)
        m_canvas->redraw(showCP);
}

void cPopupsrf::remove(const QString& key)
{
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        if ((*it)->myKey() == key) {
            // The box leaves the list before its control point is removed, so a lookup made during
            // the removal cannot find it. The erase invalidates the iterator, hence the immediate
            // return.
            std::unique_ptr<CImageTextBox> box = std::move(*it);
            m_boxes.erase(it);
            box->removeCP();
            return;
        }
}

void cPopupsrf::removeAll()
{
    // The list is emptied first for the same reason as in remove; the boxes are destroyed when the
    // local vector goes out of scope.
    std::vector<std::unique_ptr<CImageTextBox>> boxes = std::move(m_boxes);
    m_boxes.clear();
    for (auto& b : boxes)
        b->removeCP();
    // The current key stays as it was; it names no box of the empty list, so the clock finds none to age.
}

void cPopupsrf::movesrf(const QString& key, double x, double y)
{
    // An unknown key is ignored. Nothing is redrawn here; the new place shows at the next draw or
    // refresh.
    if (CImageTextBox* b = itBox(key)) {
        b->setCurrPosX(x);
        b->setCurrPosY(y);
    }
}

CImageTextBox* cPopupsrf::itBox(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    for (const auto& b : m_boxes)
        if (b->myKey() == key)
            return b.get();
    return nullptr;
}

double cPopupsrf::currentBoxAge() const
{
    const CImageTextBox* b = currITBox();
    // The -1 keeps a missing box distinct from one shown for less than a second, whose age is 0.
    return b ? double(b->lastSecond()) : -1;
}

double cPopupsrf::width(const QString& key) const
{
    const CImageTextBox* b = itBox(key);
    return b ? b->width() : 0;
}

double cPopupsrf::height(const QString& key) const
{
    const CImageTextBox* b = itBox(key);
    return b ? b->height() : 0;
}

void cPopupsrf::onPointChanging(cControlPoint* p, double& x, double& y)
{
    if (!p)
        return;
    // The canvas reports the moves of all its control points; a key that names no popup box
    // belongs to another layer and is passed over.
    CImageTextBox* b = itBox(p->key());
    if (!b)
        return;
    m_currKey = p->key();
    // The coordinates go out by reference, so a directly connected listener can adjust them. The
    // box must be placed after the signal to take the adjusted position.
    emit positionChanged(m_currKey, x, y);
    // The box takes the position in its own handler too; set here so that this redraw shows it there.
    b->setCurrPosX(x);
    b->setCurrPosY(y);
    refresh(true);
}
