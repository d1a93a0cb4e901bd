// The composition object's members for the layers above its picture: the ten text boxes (current box, order,
// removal, their block and parameter files, drawString) and its decoration members.
#include <QFile>
#include <QSaveFile>

#include "common/Random.h"
#include "composer/CImageTextBox.h"
#include "composer/cImageResizer.h"
#include "drawing/PictureSource.h"

namespace {
// Keeps what lies above the picture: text boxes numbered from 1 and addressed through textBox(n),
// and the decorations. m_currentTextBox is the selection that the search, creation and removal
// methods move. The parameter methods walk the boxes in number order, either through one shared
// stream or through numbered sets, and collect or report the numbers of the boxes that failed.
// drawString paints through a separate box that is none of the numbered ones. Decoration calls
// work on m_decorations and do nothing while it is null; some only store entries, others also
// redraw.
const QString kSaveBlockOp = QStringLiteral("saveImageTextParamFile出错：");
const QString kLoadBlockOp = QStringLiteral("loadImageTextParamFile出错：");
const QString kSaveSetOp = QStringLiteral("saveImageTextParam出错：");
const QString kLoadSetOp = QStringLiteral("loadImageTextParam出错：");

// Joins the numbers into one message, so boxes 2 and 5 with 无法写入 give 文本框2,5无法写入.
QString boxFailure(const QList<int>& boxes, const QString& what)
{
    QStringList n;
    for (int b : boxes)
        n << QString::number(b);
    return QStringLiteral("文本框") + n.join(QLatin1Char(',')) + what;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The current box

void cImageResizer::setCurrImageTextBoxID(qint32 id)
{
    // Only an id above the last box falls back to 1; lower values are stored unchanged.
    m_currentTextBox = id > textBoxCount ? 1 : id;
}

// Returns 0 when no box is empty, which cannot be mistaken for a box because numbering starts at
// 1. It leaves the current box alone, unlike firstFilledTextBox.
int cImageResizer::firstEmptyTextBox() const
{
    for (int n = 1; n <= textBoxCount; ++n)
        if (PictureTextBox* b = textBox(n); b && !b->ok())
            return n;
    return 0;
}

// Searching also moves the selection: the box found becomes the current one, or box 1 when none is
// filled.
int cImageResizer::firstFilledTextBox()
{
    for (int n = 1; n <= textBoxCount; ++n)
        if (PictureTextBox* b = textBox(n); b && b->ok()) {
            m_currentTextBox = n;
            return n;
        }
    m_currentTextBox = 1;
    return 1;
}

qint32 cImageResizer::newITBoxID()
{
    const int n = firstEmptyTextBox();
    // With every box in use the answer is box 1, so the caller may get a box that already has
    // content.
    m_currentTextBox = n != 0 ? n : 1;
    return m_currentTextBox;
}

// ---------------------------------------------------------------------------------------------------------------
// Order and removal

namespace {
// Box a and box b change places; each takes the number of its new place, and its control point the tag of it
// (the windows pick and remove a box by the number in the tag of the point clicked).
void swapBoxes(std::unique_ptr<PictureTextBox>& a, int na, std::unique_ptr<PictureTextBox>& b, int nb,
               ucCanvasModel* canvas)
{
    // The owning pointers are exchanged, not the contents, so from here a holds the box that
    // belongs at na and b the one at nb. Either may be null.
    std::swap(a, b);
    for (auto [box, n] : {std::pair{a.get(), na}, std::pair{b.get(), nb}}) {
        if (!box)
            continue;
        box->setIdNo(n);
        if (canvas)
            box->setControlPoints(canvas->controlPoints());
    }
}
}  // namespace

void cImageResizer::cimageText_toTop(qint32 citbID)
{
    // The last box is on top already, so it is refused along with numbers out of range.
    if (citbID < 1 || citbID > textBoxCount - 1)
        return;
    // This is an exchange, not a shift. With ten boxes, moving 3 to the top makes it 10 and turns
    // the old 10 into 3; 4 to 9 keep their places.
    swapBoxes(m_textBoxes[size_t(citbID - 1)], citbID, m_textBoxes[size_t(textBoxCount - 1)], textBoxCount,
              m_canvas);
    refresh(false);
}

void cImageResizer::cimageText_toBottom(qint32 citbID)
{
    if (citbID < 2 || citbID > textBoxCount)
        return;
    // The mirror case: the box trades places with box 1, and those between them do not move.
    swapBoxes(m_textBoxes[size_t(citbID - 1)], citbID, m_textBoxes[0], 1, m_canvas);
    refresh(false);
}

void cImageResizer::removeITBox(qint32 id)
{
    PictureTextBox* b = textBox(id);
    if (!b)
        return;
    // The box object stays in its slot with its text cleared, so the other boxes keep their
    // numbers.
    b->clearText();
    // Called for its side effect of choosing a new current box; the result is not needed.
    firstFilledTextBox();
    refresh(true);
}

// ---------------------------------------------------------------------------------------------------------------
// The ten-box block and the parameter-file sets

bool cImageResizer::saveImageTextParamFile(QIODevice& file)
{
    // The caller opens the device beforehand; this overload neither opens nor closes it.
    if (!file.isOpen() || !file.isWritable())
        return fail(kSaveBlockOp, QStringLiteral("文件没有打开写入"));
    QList<int> failed;
    // A box that fails does not keep the others from being written.
    for (int n = 1; n <= textBoxCount; ++n)
        if (PictureTextBox* b = textBox(n); b && !b->SaveFile(file))
            failed << n;
    if (!failed.isEmpty())
        return fail(kSaveBlockOp, boxFailure(failed, QStringLiteral("无法写入")));
    return true;
}

bool cImageResizer::saveImageTextParamFile(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an earlier file intact.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return fail(kSaveBlockOp, f.errorString());
    if (!saveImageTextParamFile(f)) {
        // The overload has already reported the failing boxes, so only the pending write is
        // dropped here.
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return fail(kSaveBlockOp, f.errorString());
    return true;
}

bool cImageResizer::loadImageTextParamFile(QIODevice& file)
{
    if (!file.isOpen() || !file.isReadable())
        return fail(kLoadBlockOp, QStringLiteral("文件没有打开读取"));
    for (int n = 1; n <= textBoxCount; ++n) {
        PictureTextBox* b = textBox(n);
        if (!b)
            continue;
        // Boxes follow one another in the stream, so after a failed read the start of the next one
        // is unknown and loading stops. Boxes read before it keep their new values.
        if (!b->loadFile(file))
            return fail(kLoadBlockOp, boxFailure({n}, QStringLiteral("无法读取")));
        if (!m_canvas)
            return fail(kLoadBlockOp, QStringLiteral("没有画布的控制点"));
        b->setControlPoints(m_canvas->controlPoints());
    }
    return true;
}

bool cImageResizer::loadImageTextParamFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(kLoadBlockOp, f.errorString());
    return loadImageTextParamFile(f);
}

bool cImageResizer::saveImageTextParam(qint32 tid)
{
    QList<int> failed;
    // Set tid owns ten consecutive numbers: set 1 uses 1 to 10, set 2 uses 11 to 20. Changing the
    // factor 10 here requires the same change in loadImageTextParam.
    for (int n = 1; n <= textBoxCount; ++n)
        if (PictureTextBox* b = textBox(n); b && !b->save((tid - 1) * 10 + n))
            failed << n;
    if (!failed.isEmpty())
        return fail(kSaveSetOp, boxFailure(failed, QStringLiteral("无法写入")));
    return true;
}

bool cImageResizer::loadImageTextParam(qint32 tid)
{
    QList<int> failed;
    // Each box has its own number, so unlike the block loader this one goes on past a failure and
    // names all failed boxes at the end.
    for (int n = 1; n <= textBoxCount; ++n)
        if (PictureTextBox* b = textBox(n); b && !b->load((tid - 1) * 10 + n))
            failed << n;
    if (!failed.isEmpty())
        return fail(kLoadSetOp, boxFailure(failed, QStringLiteral("无法读取")));
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// drawString

void cImageResizer::drawString(const ContextPtr& tCC, const QString& text, double x, double y, qint32 fcolor,
                               bool /*singlline*/, double sz)
{
    if (!tCC)
        return;
    // The box is built on first use and kept. Only size and colour change per call, so the 12
    // points and colour 0 set here are overwritten below before anything is drawn.
    if (!m_drawBox) {
        auto box = std::make_unique<CImageTextBox>();
        box->setRowSkip(1);
        box->setColSkip(1);
        auto font = std::make_shared<QFont>(QStringLiteral("宋体"));
        font->setPointSizeF(12);
        font->setBold(true);
        box->setFont(font);
        box->setForeColor(0);
        box->setBackColor(0);
        box->setBorderWidth(0);
        box->setAlpha(0);
        m_drawBox = std::move(box);
    }
    // drawString's box is made here and nowhere else.
    auto* box = static_cast<CImageTextBox*>(m_drawBox.get());
    box->setFontsize(float(sz));
    box->setForeColor(fcolor);
    if (SurfacePtr s = box->textToSrfRow(text))
        tCC->drawSurface(s, x, y, 0, 0, 1, 1.0);
}

// ---------------------------------------------------------------------------------------------------------------
// Decorations

void cImageResizer::bookmarkPic(const QString& bk, const QString& gs)
{
    if (!m_decorations || !m_canvas)
        return;
    // A blank key means clear: all decorations go, not just one.
    if (bk.trimmed().isEmpty()) {
        m_decorations->removeAllData();
    } else {
        const double x = m_canvas->canvasWidth() - 60;
        // The height is random but stays 50 away from top and bottom: on a canvas 600 high, a draw
        // of 0.5 gives 0.5 * 500 + 50 = 300.
        const double y = double(coffrel::appRandom().nextFloat()) * (m_canvas->canvasHeight() - 100) + 50;
        m_decorations->add(bk, gs, x, y, 1, 0);
    }
    drawBookmark();
    refresh(true);
}

void cImageResizer::setAllBMs(const QStringList& pics, const QStringList& gs, const QVector<double>& x,
                              const QVector<double>& y, qint32 n)
{
    if (!m_decorations)
        return;
    // Entries are added to those already present, up to n or the end of the shortest list. Nothing
    // is redrawn here.
    for (qint32 i = 0; i < n; ++i) {
        if (i >= pics.size() || i >= gs.size() || i >= x.size() || i >= y.size())
            break;
        m_decorations->add(pics[i], gs[i], x[i], y[i], 1, 0);
    }
}

void cImageResizer::setBMs(const QString& pic, const QString& gs, double x, double y)
{
    if (m_decorations)
        m_decorations->add(pic, gs, x, y, 1, 0);
}

void cImageResizer::removeBM(const QString& key)
{
    if (!m_decorations)
        return;
    m_decorations->remove(key);
    drawBookmark();
    refresh(true);
}

void cImageResizer::decorationMoving()
{
    if (m_p.bookmarkVisable == 0 || !m_canvas || !m_decorations)
        return;
    ContextPtr deco = m_canvas->decorationContext();
    modCairo::clearContext(deco);
    // Only the decoration layer is cleared and drawn again, at the picture's current angle; the
    // picture itself is not recomposed.
    m_decorations->Draw2(deco, m_currAngle, 0);
    m_canvas->redraw();
}
