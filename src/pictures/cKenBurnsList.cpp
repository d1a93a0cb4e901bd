/*
 * Runs a picture show from a ring of three pictures, position 1 being the oldest. The ring is
 * filled when a position is first asked for; a switch then drops position 1 and decodes the next
 * picture into position 3, from the book or the file list, whichever was set last. A timer tick
 * steps motions and alphas, rendering composes background, pictures and caption on the main
 * surface, and refresh copies that to the target. The main surface must exist before the first
 * picture is decoded, because its size bounds the decoding and sets the strip's zoom.
 */
#include "pictures/cKenBurnsList.h"

#include <cairo.h>
#include <QFile>
#include <QFileInfo>

#include "common/FileOps.h"
#include "common/LogFile.h"
#include "common/Random.h"
#include "drawing/BandPaint.h"
#include "drawing/PictureLoading.h"
#include "drawing/ucCanvasModel.h"
#include "library/ctreebook.h"
#include "pictures/cKenBurnsImage.h"
#include "ui/ModPublic.h"

namespace {
// The rows of a band of a Ken Burns frame (27 bands of a 1920 x 1080 frame).
constexpr int kBandRows = 40;

const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");

// The lowest byte of c is red, the next green, the third blue: 0x0080FF gives red 1, green 128 /
// 255 and blue 0.
void setColour(cairo_pattern_t* p, double offset, qint32 c, double a)
{
    cairo_pattern_add_color_stop_rgba(p, offset, (c & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                                      ((c >> 16) & 255) / 255.0, a);
}

double r()
{
    return double(coffrel::appRandom().nextFloat());
}

qint32 randomIndex(qint32 n)
{
    qint32 i = 1;
    return ::stepIndex(0, i, 1, n);
}
}  // namespace

cKenBurnsList::cKenBurnsList(QObject* parent) : QObject(parent) {}

cKenBurnsList::~cKenBurnsList() = default;

ucCanvasModel* cKenBurnsList::target() const
{
    return m_target;
}

void cKenBurnsList::setCbook(ucCanvasModel* target, ctreebook* cb, const QList<qint32>& ids)
{
    m_book = cb;
    m_target = target;
    // Picture k of the show (1 … n) is m_ids[k].
    const qint32 n = qint32(ids.size());
    // ids counts from 0 and is moved up by one here; place 0 and the two past n hold id 0.
    m_ids = QList<qint32>(qsizetype(n) + 3, 0);
    for (qint32 i = 0; i < n; ++i)
        m_ids[i + 1] = ids[i];
    m_imageCount = n;
    // 0 marks the ring as not filled, which makes item() load it from the new source at its next
    // call.
    m_currImageIndex = 0;
    m_fileMode = false;
    newShow();
}

// Unlike the ids of setCbook, files already counts from 1, and its place 0 is not read. A list of
// 3 entries with n = 3 fills places 1 and 2 and leaves an empty path at 3, while the show still
// counts 3 pictures.
void cKenBurnsList::setCFiles(ucCanvasModel* target, const QStringList& files, qint32 n)
{
    m_target = target;
    m_files = QStringList(qsizetype(std::max(0, n)) + 3);
    for (qint32 i = 1; i <= n && i < files.size(); ++i)
        m_files[i] = files[i];
    m_imageCount = std::max(0, n);
    m_currImageIndex = 0;
    m_fileMode = true;
    newShow();
}

// Forgetting the letter makes the next strip tick lay the strip out afresh, and item() may report
// one missing position again.
void cKenBurnsList::newShow()
{
    m_stripLaidFor.clear();
    m_itemErrorShown = false;
}

// The answer tells only whether the main surface was made; a background that does not decode still
// answers true. A background from an image or a file is stretched over the surface, one from bytes
// is not, and a single byte counts as none.
bool cKenBurnsList::InitMainSurface(qint32 width, qint32 height, bool, const PictureSource& backFile)
{
    m_backStretch = false;
    m_mainSrf = cCairoSurface::create(width, height);
    if (!m_mainSrf) {
        report(QStringLiteral("InitMainSurface error: "), QStringLiteral("无法建立 %1x%2 的画面").arg(width).arg(height));
        return false;
    }
    if (backFile.isImage()) {
        m_backStretch = true;
        m_backSrf = cCairoSurface::fromImage(std::get<QImage>(backFile.value));
    } else if (backFile.isString()) {
        m_backStretch = true;
        m_backSrf = cCairoSurface::fromFile(std::get<QString>(backFile.value));
    } else if (backFile.isBytes() && std::get<QByteArray>(backFile.value).size() > 1) {
        m_backSrf = cCairoSurface::fromBytes(std::get<QByteArray>(backFile.value));
    }
    m_alpha[2] = 0.4;
    return true;
}

bool cKenBurnsList::InitMainSurface(qint32 width, qint32 height, bool toWindow, const SurfacePtr& back)
{
    if (!InitMainSurface(width, height, toWindow, PictureSource()))
        return false;
    if (back) {
        m_backStretch = true;
        m_backSrf = back;
    }
    return true;
}

void cKenBurnsList::setBackContent()
{
    if (!m_mainSrf)
        return;
    ContextPtr cc = m_mainSrf->createContext();
    if (!cc) {
        report(QStringLiteral("setBackContent error: "), QStringLiteral("无法绘图"));
        return;
    }
    const double W = m_mainSrf->width(), H = m_mainSrf->height();
    if (m_backSrf && m_backStretch) {
        cc->drawSurface(m_backSrf, 0, 0, W, H, 1, 1.0);
    } else if (m_backSrf) {
        PatternPtr p = m_backSrf->createPattern(1);
        cairo_pattern_set_filter(p->pattern(), CAIRO_FILTER_BEST);
        cc->rectangle(0, 0, W, H);
        cc->fill(false, p);
    }
    if (m_backAlpha > 0) {
        // The gradient lies over the background picture and runs almost straight down. On 1920 x
        // 1080 the top right corner is only 19200 / 1166500, about 1.6 percent, of the way to the
        // end colour.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 10, H);
        setColour(g, 0, m_startColor, m_backAlpha);
        setColour(g, 1, m_endColor, m_backAlpha);
        cairo_set_source(cc->cr(), g);
        cairo_paint(cc->cr());
        cairo_pattern_destroy(g);
    }
}

void cKenBurnsList::RenderCurrentState()
{
    if (m_imageCount == 0 || !m_mainSrf)
        return;
    const qint32 W = m_mainSrf->width(), H = m_mainSrf->height();
    // The pictures a Ken Burns mode paints, bottom first, with their alphas.
    std::vector<std::pair<cKenBurnsImage*, double>> kb;
    const auto add = [&](int pos) {
        if (cKenBurnsImage* im = item(pos))
            kb.emplace_back(im, m_alpha[size_t(pos)]);
    };
    // What is added later covers what is below it: modes 0 and 4 lay position 2 over 1, mode 1
    // lays 1 over 2, and mode 3 shows position 2 alone. A strip mode adds nothing here and is
    // painted further down.
    switch (m_showMode) {
        case 0:
        case 4:
            add(1);
            add(2);
            break;
        case 1:
            add(2);
            add(1);
            break;
        case 2:
            add(1);
            add(2);
            add(3);
            break;
        case 3:
            add(2);
            break;
        default:
            break;
    }
    // The Ken Burns pictures are painted in row bands on the pool's threads, each band from surfaces of its own
    // over the pictures' pixels (cairo's image sources count their users, which threads must not share); so is
    // the clearing when no background is drawn under them.
    const bool strips = m_showMode == 5 || m_showMode == 6;
    // One picture whose rows cannot be had this way sends the whole frame to the path that paints
    // picture after picture; a picture without a surface does not, since it draws nothing.
    const bool inBands = !strips && std::all_of(kb.begin(), kb.end(), [](const auto& p) {
        const SurfacePtr s = p.first->srface();
        return !s || coffrel::surfaceRows(s, 0, s->height()) != nullptr;
    });
    const bool back = m_backSrf || m_backAlpha > 0;
    // A background has to be complete before any band starts, so here the surface is cleared as a
    // whole and the background drawn on this thread.
    if (!inBands || back) {
        ContextPtr cc = m_mainSrf->createContext();
        if (!cc) {
            report(QStringLiteral("RenderCurrentState error: "), QStringLiteral("无法绘图"));
            return;
        }
        cc->setOperator(0);
        cc->paint(1.0);
        cc->setOperator(2);
        // Lets go of this context before setBackContent opens its own on the same surface.
        cc.reset();
        setBackContent();
    }
    if (inBands) {
        // The destination is written here, before the bands start, because paintTo runs on several
        // threads at once and must change nothing in the picture.
        for (const auto& [im, a] : kb)
            im->setDestination(W, H);
        const bool painted = coffrel::paintInFixedRowBands(
            m_mainSrf,
            [&](cCairoContext& cc, int, int) {
                // With a background the surface was cleared above; a clear here would wipe that
                // background out of the band.
                if (!back) {
                    cc.setOperator(0);
                    cc.paint(1.0);
                    cc.setOperator(2);
                }
                // Each band takes all of a picture's rows, not just its own 40: pan and zoom can
                // bring any row of the picture into any band.
                for (const auto& [im, a] : kb)
                    if (const SurfacePtr s = im->srface())
                        im->paintTo(cc, W, H, a, coffrel::surfaceRows(s, 0, s->height()));
            },
            kBandRows);
        if (!painted) {
            report(QStringLiteral("RenderCurrentState error: "), QStringLiteral("无法绘图"));
            return;
        }
    } else if (!strips) {
        for (const auto& [im, a] : kb)
            im->RenderMeTo(m_mainSrf->createContext(), W, H, a);
    } else {
        for (int p = 1; p <= 3; ++p)
            if (cKenBurnsImage* im = item(p))
                im->RenderMeTo13(m_showMode == 5 ? kX : kY, m_mainSrf->createContext(), W, H,
                                 m_showMode == 5 ? 1.0 : m_alpha[size_t(p)]);
    }
    // The caption box: 100 pixels left of the centre to 80 right of it, 30 to 10 above the bottom.
    ContextPtr cc = m_mainSrf->createContext();
    // The pictures are already painted, so a frame without this context only lacks its caption.
    if (!cc)
        return;
    cc->save();
    cc->translate(W / 2.0, H - 50.0);
    cc->roundedRect(-100, 20, 180, 20, 6);
    // m_alpha[2] can pass 1, hence the clamp: at 1.2 the box gets 0.36 and the text 0.6. The text
    // is the caption of position 2, taken from m_col directly, so a short ring leaves the box
    // empty without a report.
    cc->setSourceColor(0xFF0000, std::clamp(m_alpha[2] * 0.3, 0.0, 1.0));
    cc->fill();
    cc->selectFont(QStringLiteral("宋体"), 12, 255, true);
    if (cKenBurnsImage* im = m_col.size() >= 2 ? m_col[1].get() : nullptr)
        cc->drawText(-100, 20, 180, 20, im->Caption, false, 2, std::clamp(m_alpha[2] * 0.5, 0.0, 1.0));
    cc->restore();
}

void cKenBurnsList::refresh(bool)
{
    if (!m_target || !m_mainSrf)
        return;
    ContextPtr cc = m_target->spareContext();
    if (!cc)
        return;
    const int w = m_target->canvasWidth(), h = m_target->canvasHeight();
    cc->save();
    cc->setOperator(1);
    // At equal sizes the pixels are copied one to one, which spares the scaling that the other
    // branch does on every refresh.
    if (w == m_mainSrf->width() && h == m_mainSrf->height()) {
        cc->setSourceSurface(m_mainSrf, 0, 0);
        cc->paint(1.0);
    } else {
        cc->drawSurface(m_mainSrf, 0, 0, w, h, 4, 1.0);
    }
    cc->restore();
    m_target->redraw(false);
}

// The list owns the picture. The pointer given back holds until goNextItem drops it from the front
// or removeAllImage empties the ring.
cKenBurnsImage* cKenBurnsList::AddImage(const PictureSource& Filename, const QString& KeyCaption, double AnimSeconds,
                                        double xPerc1, double yPerc1, double ZoomPerc1, double xPerc2, double yPerc2,
                                        double ZoomPerc2)
{
    auto im = std::make_unique<cKenBurnsImage>();
    // Without a main surface the size is 0 x 0: a Ken Burns picture is then decoded without a fit
    // box, and a strip picture gets zoom 0 and so no width.
    const int W = m_mainSrf ? m_mainSrf->width() : 0, H = m_mainSrf ? m_mainSrf->height() : 0;
    if (m_showMode == 5 || m_showMode == 6)
        im->Init13(W, H, Filename, KeyCaption, AnimSeconds, xPerc1, yPerc1, ZoomPerc1, xPerc2, yPerc2, ZoomPerc2);
    else
        im->init(Filename, KeyCaption, AnimSeconds, xPerc1, yPerc1, ZoomPerc1, xPerc2, yPerc2, ZoomPerc2, W, H);
    if (!im->srface()) {
        // A picture that does not decode (or has no content) keeps its place in the ring for one motion's time
        // and draws nothing, so the ring stays whole and the show goes on past it.
        report(QStringLiteral("AddImage error: "), QStringLiteral("不是图片：") + KeyCaption);
        im->Caption = KeyCaption;
        im->AnimSeconds = AnimSeconds;
    }
    m_col.push_back(std::move(im));
    return m_col.back().get();
}

void cKenBurnsList::removeAllImage()
{
    m_col.clear();
    newShow();
}

// Appends picture idx (1 to m_imageCount) to the ring with motion ki (0 to 5). An index or a
// motion outside its range appends nothing and leaves the ring a position short; fillRing and
// goNextItem keep ki in range with i % 6, so picture 7 gets motion 1. The answer is 0 in each
// case.
qint32 cKenBurnsList::setImage(qint32 idx, qint32 ki)
{
    if (idx < 1 || idx > m_imageCount) {
        report(QStringLiteral("setImage error: "), QStringLiteral("下标越界 %1").arg(idx));
        return 0;
    }
    QString caption;
    QByteArray bytes;
    if (m_fileMode) {
        const QString f = m_files.value(idx);
        caption = QFileInfo(f).completeBaseName();
        if (!coffrel::fileops::readPictureFile(f, bytes))
            bytes.clear();
    } else {
        if (m_book) {
            caption = m_book->BTByID(m_ids.value(idx));
            m_book->getNR(m_ids.value(idx), bytes);
        }
    }
    // Content that is empty or cannot be read still takes its position (AddImage makes it a picture that draws
    // nothing for one motion's time): a ring short of a position would fail every tick of the modes that use it.
    switch (ki) {
        case 0:
            AddImage(bytes, caption, m_animSec, 0.7, 0.4, 2.0, 0.4, 0.4, r() + 0.6);
            break;
        case 1: {
            // C++ leaves open in which order arguments are evaluated; drawing into locals first
            // fixes which random number becomes which value.
            const double a = r(), b = r(), c = r() + 1.0, d = r(), e = r(), f = r() + 0.6;
            AddImage(bytes, caption, m_animSec, a, b, c, d, e, f);
            break;
        }
        case 2:
            AddImage(bytes, caption, m_animSec, 0.4, 0.6, 3.0, 0.5, 0.8, r() + 0.6);
            break;
        case 3: {
            const double a = r(), b = r(), c = r() + 1.5, d = r(), e = r(), f = r() + 0.6;
            AddImage(bytes, caption, m_animSec, a, b, c, d, e, f);
            break;
        }
        case 4:
            AddImage(bytes, caption, m_animSec, 0.2, 0.6, 1.7, 0.8, 0.2, r() + 0.6);
            break;
        case 5: {
            const double a = r(), b = r(), c = r() + 2.0, d = r(), e = r(), f = r() + 0.6;
            AddImage(bytes, caption, m_animSec, a, b, c, d, e, f);
            break;
        }
        default:
            break;
    }
    return 0;
}

// The duration is handed to pictures as they are added, so those already in the ring keep theirs.
// It stays between 0.1 and 10: 9.8 goes to 10, not 10.2.
void cKenBurnsList::manimSec_add()
{
    m_animSec += 0.4;
    if (m_animSec > 10)
        m_animSec = 10;
}

// The floor of 0.1 keeps the duration above 0: 0.3 goes to 0.1.
void cKenBurnsList::manimSec_dec()
{
    m_animSec -= 0.4;
    if (m_animSec < 0.1)
        m_animSec = 0.1;
}

// In sequential order a show of 5 starts as 5, 1, 2, so picture 1 stands at position 2, and the
// index stays at 2, the last one loaded. One picture gives 1, 1, 1 and two give 2, 1, 2.
void cKenBurnsList::fillRing()
{
    const qint32 n = m_imageCount;
    if (!m_ranit) {
        setImage(n, 5);
        setImage(1, 1);
        setImage(n == 1 ? 1 : 2, 2);
        m_currImageIndex = n == 1 ? 1 : 2;
    } else {
        // Three positions whatever n is: with one or two pictures a picture comes twice, as in sequential order.
        for (qint32 j = 0; j < 3; ++j) {
            const qint32 i = randomIndex(n);
            setImage(i, i % 6);
        }
        // In random order the index says nothing of what was loaded; it only has to differ from 0,
        // or item() would fill the ring again.
        m_currImageIndex = 1;
    }
}

// Positions count from 1. The first call of a show decodes three pictures, so it takes far longer
// than later ones. The answer can be null, and callers check for it.
cKenBurnsImage* cKenBurnsList::item(qint32 idx)
{
    if (m_imageCount <= 0)
        return nullptr;
    if (m_currImageIndex == 0)
        fillRing();
    if (idx >= 1 && idx <= qint32(m_col.size()))
        return m_col[size_t(idx - 1)].get();
    // Said and logged once a show: a host asks for positions every frame.
    if (!m_itemErrorShown) {
        m_itemErrorShown = true;
        report(QStringLiteral("Item error: "), QStringLiteral("没有第 %1 项").arg(idx));
        writeLog(QStringLiteral("mCurrImageIndex=%1, mCol.Count=%2, idx=%3")
                     .arg(m_currImageIndex)
                     .arg(m_col.size())
                     .arg(idx));
    }
    return nullptr;
}

void cKenBurnsList::goNextItem()
{
    if (m_col.empty()) {
        report(QStringLiteral("goNextItem error: "), QStringLiteral("没有图片"));
        return;
    }
    // One picture leaves at the front and one joins at the back, which keeps the ring at three and
    // moves the others one position down.
    m_col.pop_front();
    if (m_ranit)
        m_currImageIndex = randomIndex(m_imageCount);
    else
        m_currImageIndex = m_currImageIndex >= m_imageCount ? 1 : m_currImageIndex + 1;
    setImage(m_currImageIndex, m_currImageIndex % 6);
    // Sent once the ring is whole again, so a receiver may ask for its positions. It names the
    // picture just loaded at position 3, which reaches position 2 only with the following switch.
    if (m_fileMode)
        emit currFile(m_files.value(m_currImageIndex));
    else
        emit currBid(m_ids.value(m_currImageIndex));
}

// 3 is the ring position of the picture just loaded; 0 means a show without pictures.
qint32 cKenBurnsList::NextImageIndex()
{
    if (m_imageCount == 0)
        return 0;
    goNextItem();
    return 3;
}

// Lays the ring end to end, back from the far edge: position 1 ends at that edge, 2 ends where 1
// begins, 3 where 2 begins. The steps then push the row towards the far edge. With equal steps,
// position 2 ends at or just past the edge when 1 has left, so laying out again after a switch
// shifts the row by less than a step.
void cKenBurnsList::layStrip(const QString& letter)
{
    if (!m_mainSrf)
        return;
    const bool across = letter == kX;
    double edge = across ? m_mainSrf->width() : m_mainSrf->height();
    for (int p = 1; p <= 3; ++p) {
        cKenBurnsImage* im = item(p);
        if (!im)
            continue;
        // On a surface 800 wide, pictures 800, 400 and 800 wide land at 0, -400 and -1200. A
        // picture without a surface has width 0 and takes no room.
        edge -= across ? im->zmWidth() : im->zmHeight();
        im->setAnimation13(letter, across ? edge : 0, across ? 0 : edge);
        m_alpha[size_t(p)] = 1;
    }
    m_stripLaidFor = letter;
}

void cKenBurnsList::SwitchToNextImage()
{
    // Called only to fill the ring, since goNextItem refuses an empty one. A fresh sequential show
    // of 5 goes from 5, 1, 2 to 1, 2, 3 in this call.
    item(2);
    if (m_showMode >= 0 && m_showMode <= 4) {
        m_alpha[3] = m_alpha[2];
        m_alpha[2] = m_alpha[1];
    }
    goNextItem();
    cKenBurnsImage* p1 = m_col.size() >= 1 ? m_col[0].get() : nullptr;
    cKenBurnsImage* p2 = m_col.size() >= 2 ? m_col[1].get() : nullptr;
    cKenBurnsImage* p3 = m_col.size() >= 3 ? m_col[2].get() : nullptr;
    // ResetAnimation2 sets only the time back and ResetAnimation also the position. As a step
    // works out the position from the time alone, both restart the motion at the next tick; they
    // differ just in a frame painted before it.
    switch (m_showMode) {
        case 0:
            if (p1)
                p1->ResetAnimation2();
            if (p2)
                p2->ResetAnimation();
            m_alpha[1] = 1.2;
            m_alpha[2] = 1.2;
            break;
        case 1:
            if (p1)
                p1->ResetAnimation2();
            if (p2)
                p2->ResetAnimation();
            m_alpha[2] = 1.001;
            break;
        case 2:
            if (p1)
                p1->ResetAnimation2();
            if (p2)
                p2->ResetAnimation2();
            if (p3)
                p3->ResetAnimation();
            // Together with the shift above, this leaves alphas 1 and 2 as they were and starts
            // position 3 invisible: 0.9, 0.5, 0.2 becomes 0.9, 0.5, 0.
            m_alpha[1] = m_alpha[2];
            m_alpha[2] = m_alpha[3];
            m_alpha[3] = 0;
            break;
        case 3:
            // At 0.015 a tick the alpha passes 1 after 47 ticks and then stays.
            m_alpha[2] = 0.3;
            if (p2)
                p2->ResetAnimation2();
            break;
        case 4:
            // Both positions now share one surface but keep their own motions, so the fade of this
            // mode is between two movements of the same picture.
            if (p1 && p2)
                p1->setSrface(p2->srface());
            if (p1)
                p1->ResetAnimation2();
            if (p2)
                p2->ResetAnimation();
            // 2.0 keeps position 1 opaque below (see the turning of the alphas in TimerTrigger),
            // while position 2 climbs from 0 to past 1 in about 67 ticks.
            m_alpha[1] = 2.0;
            m_alpha[2] = 0;
            break;
        case 5:
            layStrip(kX);
            break;
        case 6:
            layStrip(kY);
            break;
        default:
            break;
    }
}

// False means that the motion on show is over, or that a ring position is missing; a caller cannot
// tell the two apart.
bool cKenBurnsList::TimerTrigger(double Delta)
{
    if (m_showMode == 5 || m_showMode == 6) {
        const QString letter = m_showMode == 5 ? kX : kY;
        // The strip is laid out once at the start of a show (and when the mode turns to the other strip), not on
        // every tick that finds the first picture current: with one picture that would switch on every tick.
        if (m_stripLaidFor != letter)
            SwitchToNextImage();
        cKenBurnsImage* p[4] = {nullptr, item(1), item(2), item(3)};
        if (!p[1] || !p[2] || !p[3])
            return false;
        for (int k = 1; k <= 3; ++k)
            p[k]->NextAnimationStep13(Delta, letter);
        // Position 3 may have the larger step and run into 2, so it is set back to touch it. With
        // position 2 at -400 and a position 3 of width 800 at -1190, the right edge -390 lies past
        // -400 and 3 goes to -1200.
        if (letter == kX) {
            if (p[3]->xCenter1() + p[3]->zmWidth() > p[2]->xCenter1())
                p[3]->setXCenter1(p[2]->xCenter1() - p[3]->zmWidth());
        } else if (p[3]->yCenter1() + p[3]->zmHeight() > p[2]->yCenter1()) {
            p[3]->setYCenter1(p[2]->yCenter1() - p[3]->zmHeight());
        }
        return !p[1]->AnimationFinished13(letter);
    }
    m_alphaStep = 0.015;
    if (m_showMode == 3) {
        if (m_alpha[2] < 1)
            m_alpha[2] += m_alphaStep;
    } else {
        // A step of 0 has not been set yet. Later ones keep their sign, also across a switch, so
        // an alpha goes on in the direction it had.
        for (int k = 3; k >= 1; --k)
            if (m_alphaDelta[size_t(k)] == 0)
                m_alphaDelta[size_t(k)] = m_alphaStep;
        // An alpha turns round once it leaves 0 to 1: 1.005 goes back to 0.99 and on down. One set
        // far outside turns at every tick and stays there: 1.2 swings between 1.2 and 1.185, or
        // 1.2 and 1.215, and so remains opaque.
        for (int k = 3; k >= 1; --k) {
            if (m_alpha[size_t(k)] > 1 || m_alpha[size_t(k)] < 0)
                m_alphaDelta[size_t(k)] = -m_alphaDelta[size_t(k)];
            m_alpha[size_t(k)] += m_alphaDelta[size_t(k)];
        }
    }
    // Mode 3 paints position 2 alone, so position 1 is not stepped there.
    if (m_showMode != 3) {
        cKenBurnsImage* p1 = item(1);
        if (!p1)
            return false;
        p1->NextAnimationStep(Delta);
    }
    cKenBurnsImage* p2 = item(2);
    if (!p2)
        return false;
    p2->NextAnimationStep(Delta);
    if (m_showMode == 2) {
        cKenBurnsImage* p3 = item(3);
        if (!p3)
            return false;
        p3->NextAnimationStep(Delta);
    }
    // Position 2 alone decides the end, once its time is past twice its AnimSeconds plus 0.05:
    // after 8.05 for a duration of 4.
    return !p2->AnimationFinished();
}
