/*
 * Holds the state a two-page book shares with its composition engine and canvas, and moves it to
 * and from files. The size returned by layPages feeds makePageSurface, while the rectangles it
 * leaves in m_pageRect serve the drawing helpers and the turn-zone tests. loadBookmarkPicture has
 * to run before makeBookmarkPoint, which adds no point without a picture. Points moved by the user
 * are written back into m_p by signal handlers, so saving finds them there. Loading parses the
 * parameters and the picture state before it applies either.
 */
#include "viewers/BookBase.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

#include "common/clsFilePath.h"
#include "composer/RecordIO.h"
#include "drawing/PictureSource.h"

namespace coffrel::books {

namespace {
const QString kBookmarkKey = QStringLiteral("bookmarkCP");
}  // namespace

QSize& defaultScreenSize()
{
    // Returned by reference, so a caller can change it; the change shows at the next
    // resetMPMToZero.
    static QSize s(1600, 1000);
    return s;
}

BookBase::BookBase(bool pictureBook, qint32 pointColour, double pointAlpha, QObject* parent)
    : QObject(parent), m_engine(std::make_unique<cImageResizer>()), m_pictureBook(pictureBook),
      m_pointColour(pointColour), m_pointAlpha(pointAlpha)
{
    connect(m_engine.get(), &cImageResizer::showMsg, this, &BookBase::MSG);
    // The composition's points moved by the user are kept in the parameters.
    connect(m_engine.get(), &cImageResizer::positionJusted, this, [this](qint32 pid) {
        // The parameters keep five composition points, 0 to 4; other ids must not reach the
        // arrays.
        if (pid < 0 || pid > 4)
            return;
        if (cControlPoint* p = m_engine->ctlPoint(pid)) {
            m_p.cpX[pid] = float(p->x());
            m_p.cpY[pid] = float(p->y());
        }
    });
}

BookBase::~BookBase()
{
    // The canvas can outlive the book, so the bookmark's point is taken off it. m_canvas is a
    // QPointer and reads as null once the canvas is gone.
    if (m_canvas && m_canvas->controlPoints())
        m_canvas->controlPoints()->remove(kBookmarkKey);
}

void BookBase::resetMPMToZero()
{
    resetBookParams(m_p, m_pictureBook, defaultScreenSize());
    paramsLoaded();
}

QSizeF BookBase::layPages(double W, double H)
{
    // Margins are fractions: the canvas margins of W and H, pageMarginX of half the book's width,
    // pageMarginY of its height. With W = 1000, H = 800, canvas margins 0.1 and page margins 0.05,
    // the book is 800 x 640 and the pages are 360 x 576 at x = 20 and x = 420, y = 32, counted
    // from the book's own corner.
    const double bw = (1 - 2 * m_p.canvasMarginX) * W, bh = (1 - 2 * m_p.canvasMarginY) * H;
    const double half = bw / 2;
    const double py = bh * m_p.pageMarginY, pw = half * (1 - 2 * m_p.pageMarginX), ph = bh * (1 - 2 * m_p.pageMarginY);
    m_pageRect[0] = QRectF(half * m_p.pageMarginX, py, pw, ph);
    m_pageRect[1] = QRectF(half * (1 + m_p.pageMarginX), py, pw, ph);
    return {bw, bh};
}

QString BookBase::makePageSurface(const QSizeF& book, qint32 plainColour)
{
    // Halves to even, as the rest of the program rounds.
    const int sw = int(std::nearbyint(book.width())), sh = int(std::nearbyint(book.height()));
    // A side of 0.5 rounds to 0 and is refused here, before a surface is created.
    if (sw < 1 || sh < 1)
        return QStringLiteral("书本尺寸为零");
    m_pageSurface = cCairoSurface::create(sw, sh);
    if (!m_pageSurface)
        return QStringLiteral("不能建立页面");
    m_pageCtx = m_pageSurface->createContext();
    const QString style = m_p.bookStyleSrc.toString();
    m_bookPic.reset();
    if (!style.isEmpty() && files().fileExist(style))
        m_bookPic = modCairo::loadPictureSurface(PictureSource(style));
    // Reached for an empty style, a file that is not there and a picture that fails to load.
    if (!m_bookPic)
        m_bookPic = modCairo::newColorSurface(plainColour, 1, sw, sh);
    return QString();
}

void BookBase::loadBookmarkPicture()
{
    const QVariant& bm = m_p.bookMark;
    if (bm.typeId() == QMetaType::QString) {
        m_bookmarkPic = bm.toString().isEmpty() ? nullptr : modCairo::loadPictureSurface(PictureSource(bm.toString()));
        return;
    }
    // What is not a string is passed on as a number, and an unset value as 0.
    m_bookmarkPic = modCairo::loadPictureSurface(PictureSource(qint32(bm.isValid() ? bm.toInt() : 0)));
}

void BookBase::makeBookmarkPoint()
{
    if (!m_canvas || !m_canvas->controlPoints())
        return;
    cControlPoints* cps = m_canvas->controlPoints();
    // The key is fixed, so the point of an earlier call is removed before a new one is added.
    if (cps->item(kBookmarkKey))
        cps->remove(kBookmarkKey);
    m_bookmarkCP = nullptr;
    if (!m_bookmarkPic)
        return;
    cControlPoint* p =
        cps->add(kBookmarkKey, m_p.bookMarkPosX, m_p.bookMarkPosY, m_pointColour, 20, m_pointAlpha, true);
    if (!p)
        return;
    p->setTag(QStringLiteral("mcc"));
    m_bookmarkCP = p;
    // Keeps the parameters in step while the point is dragged; x and y are references, but are
    // left unchanged here.
    connect(p, &cControlPoint::PositionChanging, this, [this](double& x, double& y) {
        m_p.bookMarkPosX = float(x);
        m_p.bookMarkPosY = float(y);
    });
}

void BookBase::drawPageRules(const ContextPtr& k, double alpha)
{
    if (m_p.borderWidth != 0)
        return;
    const QRectF& l = m_pageRect[0];
    k->setLineWidth(2);
    k->setStrokeSettings(1, 1, 1);
    k->setSourceColor(0xC1C1BB, alpha, 0.6);
    // Both pages share y and height, so the left one gives the line's place for both: y = 32 and
    // height 576 put it at 621.
    for (const QRectF& r : m_pageRect)
        k->segment(r.x(), l.height() + l.y() + 13, r.x() + r.width(), l.height() + l.y() + 13);
    k->stroke();
}

void BookBase::drawPageBorders(const ContextPtr& k)
{
    if (m_p.borderWidth == 0)
        return;
    const double bw = m_p.borderWidth;
    k->setLineWidth(bw);
    k->setSourceColor(m_p.borderColor, 0.8, 1);
    for (const QRectF& r : m_pageRect) {
        // The path lies one border width outside the page. A stroke is centred on its path, so a
        // width of 4 covers 2 to 6 units outside and leaves the page itself clear.
        k->roundedRect(r.x() - bw, r.y() - bw, r.width() + 2 * bw, r.height() + 2 * bw, 10, 15);
        k->stroke();
    }
}

bool BookBase::inTurnZone(float xx, float yy, int page) const
{
    if (!m_ready)
        return false;
    double u = xx, v = yy;
    m_engine->DeviceToUserPoint(u, v);
    // The left page's outer half lies left of the book's centre.
    if (page == 0)
        u = -u;
    const QRectF& r = m_pageRect[page];
    // The origin is the book's centre. For a page of 360 x 576 the zone runs from 180 to 360
    // outwards and from -192 to 192 vertically, edges excluded.
    return r.width() / 2 < u && u < r.width() && -r.height() / 3 < v && v < r.height() / 3;
}

bool BookBase::pointInLLeft(float xx, float yy) const
{
    return inTurnZone(xx, yy, 0);
}

bool BookBase::pointInRRight(float xx, float yy) const
{
    return inTurnZone(xx, yy, 1);
}

// ---- parameter files ----------------------------------------------------------------------------------------

bool BookBase::writeTo(QIODevice& file)
{
    // Runs before the record is built, so that what a subclass puts into m_p here is saved too.
    // The record goes first and the engine's state second, the order stageLoad expects.
    beforeParamsSaved();
    const QByteArray rec = bookParamsToBytes(m_p, m_pictureBook);
    if (file.write(rec) != rec.size()) {
        emit MSG(QStringLiteral("保存参数出错：") + file.errorString());
        return false;
    }
    return m_engine->SaveFile(file);
}

bool BookBase::SaveFile(QIODevice& file)
{
    return writeTo(file);
}

bool BookBase::SaveFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        emit MSG(QStringLiteral("保存参数出错：") + f.errorString());
        return false;
    }
    char magic[4];
    // The magic differs by kind of book, so loadFile can turn away a file of the other kind.
    qToLittleEndian<quint32>(m_pictureBook ? pictureBookMagic : textBookMagic, magic);
    f.write(magic, 4);
    const bool ok = writeTo(f);
    f.close();
    return ok;
}

coffrel::StagedRead BookBase::stageLoad(QIODevice& file)
{
    const qint64 start = file.pos();
    const QByteArray data = coffrel::peekRest(file, 16 * 1024 * 1024);
    qsizetype pos = 0;
    // Parsing starts from a copy of the current parameters; m_p stays untouched until the returned
    // function runs.
    BookParams p = m_p;
    if (!bookParamsFromBytes(data, pos, p, m_pictureBook)) {
        emit MSG(QStringLiteral("装载参数出错：参数记录不完整"));
        return {};
    }
    // The picture state after the record is read into scratch state too: a block refused in either part
    // changes nothing (the engine says why its part was refused).
    coffrel::StagedRead state = file.seek(start + pos) ? m_engine->stageLoad(file) : coffrel::StagedRead();
    if (!state) {
        file.seek(start);
        return {};
    }
    checkBookParams(p, m_pictureBook);
    clsFilePath* fp = &files();
    if (p.bookStyleSrc.isValid())
        p.bookStyleSrc = fp->justToAppPath(p.bookStyleSrc.toString(), QStringLiteral("bookmodels/"));
    // A bookmark may also be a number, which must not be turned into a path.
    if (p.bookMark.typeId() == QMetaType::QString)
        p.bookMark = fp->justToAppPath(p.bookMark.toString(), QStringLiteral("bookmarkPics/"));
    // The closure holds this, so the book must outlive it. The engine's state is applied first:
    // points it might report meanwhile are overwritten by the record's, and paramsLoaded then sees
    // both parts new.
    return [this, p = std::move(p), state = std::move(state)] {
        state();
        m_p = p;
        paramsLoaded();
    };
}

bool BookBase::loadFile(QIODevice& file)
{
    return coffrel::applyStaged(stageLoad(file));
}

bool BookBase::loadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        emit MSG(QStringLiteral("装载参数出错：") + f.errorString());
        return false;
    }
    // Reading the magic leaves the device at byte 4, where the parameter record begins.
    const QByteArray magic = f.read(4);
    const quint32 want = m_pictureBook ? pictureBookMagic : textBookMagic;
    if (magic.size() != 4 || qFromLittleEndian<quint32>(magic.constData()) != want) {
        emit MSG(QStringLiteral("文件格式不正确。"));
        return false;
    }
    return loadFile(static_cast<QIODevice&>(f));
}

clsFilePath& BookBase::files()
{
    // coffrel::filePath() must give an object by the time a style is looked up or parameters are
    // loaded.
    return *coffrel::filePath();
}

}  // namespace coffrel::books
