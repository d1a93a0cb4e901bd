// The decoration layer: its decorations, their pictures and control points, drawing, order and block.
#include "composer/cDecoratorPic.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>

#include "common/ClsGSType.h"
#include "composer/FileUtility.h"
#include "composer/RecordIO.h"
#include "drawing/ControlPoints.h"
#include "drawing/PictureSource.h"

namespace {
// A decoration block is small; a count that would need more than this is no block of ours.
constexpr qint64 kMaxBlockBytes = qint64(64) * 1024 * 1024;

// The code keeps a layer of small pictures in three places tied together by one key: the records
// in drawing order, the loaded surfaces, and the control points on the canvas. init must supply
// the points object before anything can be added. Adding loads the picture, makes the point and
// only then stores the record, while a dragged point reports back and updates its record. Saving
// writes one block of bytes; loading parses a block completely first and changes the layer only
// when the returned function is run.
bool readsAsNumber(const QString& s, double& v)
{
    bool ok = false;
    v = s.trimmed().toDouble(&ok);
    return ok && std::isfinite(v);
}

bool isPictureFile(const QString& s)
{
    return coffrel::fileKinds().isPictureFile(s);
}
}  // namespace

cDecoratorPic::cDecoratorPic(QObject* parent) : QObject(parent)
{
    resetMPMToZero();
}

cDecoratorPic::~cDecoratorPic()
{
    // The points pointer is a QPointer, so it reads null here if the canvas destroyed its points
    // first, and only pictures and records are left to clear.
    removeAllData();
    m_serial = 0;
}

void cDecoratorPic::resetMPMToZero()
{
    // These values shape points made from now on; points already on the canvas keep their look
    // until resetCPparam. takeBlock falls back to the same alpha and radius.
    m_cpRadius = 20;
    m_cpColor = 65280;
    m_cpAlpha = 0.3;
}

// An empty key gives -1, since addAs never stores one; the methods that work on the selection
// therefore do nothing until something is selected.
int cDecoratorPic::indexOf(const QString& key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Key == key)
            return int(i);
    return -1;
}

SurfacePtr cDecoratorPic::picture(const QString& key) const
{
    for (const auto& [k, s] : m_pictures)
        if (k == key)
            return s;
    return nullptr;
}

void cDecoratorPic::dropPicture(const QString& key)
{
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
        if (it->first == key) {
            // Erasing invalidates the iterator, so the loop must end here. Later pictures move
            // down one place, which changes the index srf expects for them.
            m_pictures.erase(it);
            return;
        }
}

bool cDecoratorPic::srfExist(const QString& key) const
{
    return picture(key) != nullptr;
}

SurfacePtr cDecoratorPic::srf(int kidx) const
{
    // The index follows the order of loading, which can differ from the drawing order once toFront
    // or toBottom has moved a record.
    return kidx >= 0 && size_t(kidx) < m_pictures.size() ? m_pictures[size_t(kidx)].second : nullptr;
}

QString cDecoratorPic::myKey()
{
    // The counter is not set back when the layer is emptied, so a removed decoration's key is not
    // handed out again. With the default prefix the first key is "cdokey_1".
    ++m_serial;
    return m_prefix + QLatin1Char('_') + QString::number(m_serial);
}

void cDecoratorPic::init(cControlPoints* points, int pw, int ph, const QString& preKey, const ContextPtr& cc)
{
    m_pw = pw;
    m_ph = ph;
    if (cc)
        m_cc = cc;
    // Later calls may change the canvas size and context, but while a points object is attached it
    // and the prefix stay, so the signal is not connected twice.
    if (m_points || !points)
        return;
    m_points = points;
    connect(points, &cControlPoints::ControlPointPositionChanging, this, &cDecoratorPic::onPointChanging);
    if (!preKey.isEmpty())
        m_prefix = preKey;
}

// ---------------------------------------------------------------------------------------------------------------
// Adding and removing

bool cDecoratorPic::loadDecorationPicture(const QString& key, const QString& src, QString& gs)
{
    if (!m_points)
        return false;
    // The old picture goes before the new one is read, so a key has at most one surface, and after
    // a failed load it has none.
    dropPicture(key);
    QString f = gs.trimmed().toLower();
    SurfacePtr s;
    double v = 0;
    if (readsAsNumber(src, v)) {
        const double r = std::nearbyint(v);
        // The range is checked on the double, before the cast. "12.5" becomes 12, halves going to
        // even, and a number outside qint32 becomes -1.
        const qint32 id = r >= -2147483648.0 && r <= 2147483647.0 ? qint32(r) : -1;
        QByteArray bytes;
        QString format;
        qint32 read = id;  // the layer keeps the id asked for, 0 (a random entry) included
        if (modCairo::readSkinRecord(read, bytes, format)) {
            // The format given by the caller wins; the record's own is used only when none was
            // given.
            if (f.isEmpty())
                f = format.toLower();
            QString ext = f;
            s = modCairo::pictureToSurface(PictureSource(bytes), ext, false);
            if (s)
                m_currPicWid = id;
        }
    } else if (isPictureFile(src)) {
        if (f.isEmpty())
            f = QFileInfo(src).suffix().toLower();
        QString ext;
        s = modCairo::pictureToSurface(PictureSource(src), ext, false);
        // The key colour is made transparent only when jpng was asked for and the loader left
        // another format in ext; otherwise the surface stays as loaded.
        if (s && f == QLatin1String("jpng") && ext != f)
            s = modCairo::keyColorToTransparent(s, modCairo::jpngKeyColor, 0, 0, modCairo::jpngTolerance);
        if (s)
            m_currPicFile = src;
    }
    // A source that is neither a number nor a picture file also ends here. gs is left as passed
    // in, because the normalised format is handed back only on success.
    if (!s)
        return false;
    m_pictures.emplace_back(key, s);
    gs = f;
    return true;
}

bool cDecoratorPic::add(const QString& pic, const QString& gsIn, double x, double y, float ratio, double angle)
{
    // The empty wanted key makes addAs generate one.
    return addAs(QString(), pic, gsIn, x, y, ratio, angle);
}

bool cDecoratorPic::addAs(const QString& wanted, const QString& pic, const QString& gsIn, double x, double y,
                          float ratio, double angle)
{
    if (!m_points)
        return false;
    if (count() >= coffrel::maxShownParts) {
        emit showMsg(QStringLiteral("一个窗口最多显示 %1 个装饰图片，不能再增加。").arg(coffrel::maxShownParts));
        return false;
    }
    // A ratio outside the range is replaced by 1, not clamped: 6 gives 1, and so do 0 and NaN,
    // which fails both comparisons.
    const float r = ratio > 0 && ratio <= 5 ? ratio : 1.0f;
    QString key;
    // The key must be free among the points, the records and the pictures, because all three are
    // looked up by it.
    if (!wanted.isEmpty() && !m_points->exists(wanted) && indexOf(wanted) < 0 && !srfExist(wanted)) {
        key = wanted;
        // A key of this layer's own form keeps the serial past it, so later keys never meet it.
        const QString own = m_prefix + QLatin1Char('_');
        bool isNumber = false;
        const qint32 n = key.startsWith(own) ? key.mid(own.size()).toInt(&isNumber) : 0;
        // With the serial at 3, taking back "cdokey_7" raises it to 7, and the next generated key
        // is "cdokey_8".
        if (isNumber && n > m_serial)
            m_serial = n;
    } else {
        key = myKey();
    }
    QString gs = gsIn;
    if (!loadDecorationPicture(key, pic, gs)) {
        emit showMsg(QStringLiteral("add:图片创建失败：") + pic);
        return false;
    }
    const SurfacePtr s = picture(key);
    // A coordinate of exactly 0 means no place was given. A picture 200 wide then gets x = 100,
    // which puts its left edge at 0 when it is drawn unscaled.
    if (x == 0)
        x = s->width() / 2.0;
    if (y == 0)
        y = s->height() / 2.0;
    // The picture loader may run outside code (the skin library): the canvas's points may be gone since.
    cControlPoint* p = m_points ? m_points->add(key, x, y, m_cpColor, m_cpRadius, m_cpAlpha, true) : nullptr;
    if (!p || !m_points->exists(key)) {
        // Without its point the decoration could be neither seen nor removed: its picture goes too.
        dropPicture(key);
        emit showMsg(QStringLiteral("add:控制点创建失败：") + pic);
        return false;
    }
    p->setTag(QStringLiteral("decorator;") + pic + QLatin1Char(';') + gs);
    Decoration d;
    d.Key = key;
    // The position is read back from the point, so record and point start out equal.
    d.x = p->x();
    d.y = p->y();
    d.tag = p->tag();
    d.src = pic;
    d.gs = gs;
    d.ratio = r;
    d.angle = angle;
    // The end of the list is drawn last, so a new decoration lies on top.
    m_items.push_back(std::move(d));
    return true;
}

void cDecoratorPic::remove(const QString& key)
{
    if (m_points && m_points->exists(key)) {
        m_points->remove(key);
        dropPicture(key);
    }
    // The record goes even when the canvas no longer holds a point for it.
    const int i = indexOf(key);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

void cDecoratorPic::removeAll()
{
    for (const Decoration& d : m_items)
        if (m_points && m_points->exists(d.Key)) {
            m_points->remove(d.Key);
            dropPicture(d.Key);
        }
}

void cDecoratorPic::removeAllData()
{
    // This must run before the list is cleared, as it finds the points and pictures to remove
    // through the records.
    removeAll();
    m_items.clear();
}

void cDecoratorPic::addAllOn()
{
    removeAll();
    if (!m_points)
        return;
    for (Decoration& d : m_items) {
        // A record whose picture cannot be loaded stays in the list without a point, and draw
        // passes over it.
        if (!loadDecorationPicture(d.Key, d.src, d.gs))
            continue;
        m_points->remove(d.Key);
        if (cControlPoint* p = m_points->add(d.Key, d.x, d.y, m_cpColor, m_cpRadius, m_cpAlpha, true))
            p->setTag(d.tag);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing, hit test, order, positions

void cDecoratorPic::draw(const ContextPtr& cc, double angle, bool fRotate, double a)
{
    // Context and angle are remembered so that refresh can repeat the drawing.
    m_cc = cc;
    m_lastAngle = angle;
    if (!m_points || !cc)
        return;
    // An opacity of 0 stands for the layer's own opacity, so it cannot be used to draw invisibly.
    const double alpha = a != 0 ? a : m_alpha;
    for (const Decoration& d : m_items) {
        // Saving and restoring around each decoration keeps its turn from adding to the next
        // one's.
        cc->save();
        // With fRotate the common angle replaces the decoration's own turn; the two are not added.
        cc->rotate(fRotate ? angle : d.angle);
        if (m_points->exists(d.Key)) {
            if (const SurfacePtr s = picture(d.Key)) {
                double w = s->width(), h = s->height();
                // An 80 x 60 picture with ratio 1.5 is drawn at 120 x 90, starting 60 left of and
                // 45 above its centre. A ratio of 0 leaves the size unscaled.
                if (d.ratio != 0) {
                    w *= d.ratio;
                    h *= d.ratio;
                }
                cc->drawSurface(s, d.x - w / 2, d.y - h / 2, w, h, 2, alpha, false);
            }
        }
        cc->restore();
    }
}

void cDecoratorPic::Draw2(const ContextPtr& cc, double angle, double a)
{
    draw(cc, angle, m_rotatePic, a);
}

void cDecoratorPic::refresh()
{
    // The angle of the last draw is used again, but the opacity is the layer's, whatever that draw
    // was given.
    if (m_cc)
        draw(m_cc, m_lastAngle, m_rotatePic, m_alpha);
}

cControlPoint* cDecoratorPic::cpByMousePos(double x, double y) const
{
    if (!m_points)
        return nullptr;
    cControlPoint* hit = nullptr;
    // A radius of 20 gives a reach of 40, so a point at x = 100 is hit for x between 60 and 140,
    // both excluded.
    const double r2 = 2 * m_cpRadius;
    for (const Decoration& d : m_items) {
        cControlPoint* p = m_points->item(d.Key);
        if (!p)
            continue;
        // The search goes on after a hit, because a later record lies above the earlier ones and
        // should win.
        if (p->x() - r2 < x && x < p->x() + r2 && p->y() - r2 < y && y < p->y() + r2)
            hit = p;
    }
    return hit;
}

void cDecoratorPic::removeCPbyMousePos(double x, double y)
{
    if (cControlPoint* p = cpByMousePos(x, y))
        remove(p->key());
}

double cDecoratorPic::getCurrAngle() const
{
    const int i = indexOf(m_selected);
    // 0 is returned both for an unturned decoration and when nothing is selected.
    return i >= 0 ? m_items[size_t(i)].angle : 0;
}

void cDecoratorPic::setCurrAngle(double a)
{
    const int i = indexOf(m_selected);
    // Only the record changes; unlike the order methods this emits no needRefresh, so the caller
    // has to redraw.
    if (i >= 0)
        m_items[size_t(i)].angle = a;
}

float cDecoratorPic::currRatio() const
{
    const int i = indexOf(m_selected);
    return i >= 0 ? m_items[size_t(i)].ratio : 0;
}

void cDecoratorPic::setCurrRatio(float r)
{
    const int i = indexOf(m_selected);
    // The value is stored without the range check of addAs. A ratio of 0 draws at the picture's
    // own size and comes back as 1 after saving and loading, which looks the same.
    if (i >= 0)
        m_items[size_t(i)].ratio = r;
}

void cDecoratorPic::toFront()
{
    const int i = indexOf(m_selected), n = count();
    if (i < 0 || i >= n - 1)
        return;
    // A higher index is drawn later, so one step forward is a swap with the next record: A
    // selected in A, B, C gives B, A, C.
    std::swap(m_items[size_t(i)], m_items[size_t(i + 1)]);
    emit needRefresh();
}

void cDecoratorPic::toBack()
{
    const int i = indexOf(m_selected);
    if (i <= 0)
        return;
    std::swap(m_items[size_t(i)], m_items[size_t(i - 1)]);
    emit needRefresh();
}

void cDecoratorPic::toTop()
{
    const int i = indexOf(m_selected), n = count();
    if (i < 0 || i >= n - 1)
        return;
    // The record is moved out before its place is erased and then appended, so the others keep
    // their order: A selected in A, B, C gives B, C, A.
    Decoration d = std::move(m_items[size_t(i)]);
    m_items.erase(m_items.begin() + i);
    m_items.push_back(std::move(d));
    emit needRefresh();
}

void cDecoratorPic::toBottom()
{
    const int i = indexOf(m_selected);
    if (i <= 0)
        return;
    // This mirrors toTop: C selected in A, B, C gives C, A, B.
    Decoration d = std::move(m_items[size_t(i)]);
    m_items.erase(m_items.begin() + i);
    m_items.insert(m_items.begin(), std::move(d));
    emit needRefresh();
}

void cDecoratorPic::onPointChanging(cControlPoint* p, double& x, double& y)
{
    if (!p)
        return;
    const int i = indexOf(p->key());
    // The canvas may hold points that belong to others; those have no record here and are ignored.
    if (i < 0)
        return;
    m_items[size_t(i)].x = x;
    m_items[size_t(i)].y = y;
    // Moving a point also selects its decoration, which the angle, ratio and order methods then
    // work on.
    m_selected = p->key();
    emit cpPositionChanging(p, x, y);
}

void cDecoratorPic::resetPosition()
{
    if (m_points) {
        for (Decoration& d : m_items) {
            cControlPoint* p = m_points->item(d.Key);
            if (!p || !srfExist(d.Key))
                continue;
            double px = p->x(), py = p->y();
            // The centre is kept 50 pixels inside the canvas. The upper limit is applied last and
            // wins on a canvas narrower than 100: with a width of 80, x = 10 becomes 50 and then
            // 30.
            if (px < 50)
                px = 50;
            if (py < 50)
                py = 50;
            if (px > m_pw - 50)
                px = m_pw - 50;
            if (py > m_ph - 50)
                py = m_ph - 50;
            // Point and record are set together, and only when the limits changed the value.
            if (px != p->x())
                p->setX(px), d.x = px;
            if (py != p->y())
                p->setY(py), d.y = py;
        }
    }
    emit needRefresh();
}

void cDecoratorPic::moveTo(const QString& key, double x, double y)
{
    // Only the point is moved here; the record follows in onPointChanging when the points object
    // signals the change.
    if (cControlPoint* p = m_points ? m_points->item(key) : nullptr)
        p->setPosition(x, y);
}

void cDecoratorPic::resetCPparam()
{
    if (!m_points)
        return;
    // The setters for colour, alpha and radius only store their values; this hands them to points
    // that already exist.
    for (const Decoration& d : m_items) {
        cControlPoint* p = m_points->item(d.Key);
        if (!p)
            return;
        p->setAlpha(m_cpAlpha);
        p->setColor(m_cpColor);
        p->setRadius(m_cpRadius);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Data exchange

qint32 cDecoratorPic::getAllData(DecorationItems& items)
{
    const qint32 n = count();
    // One spare element at the end, as the owners have always been given.
    items.resize(n + 1);
    for (qint32 i = 0; i < n; ++i) {
        const Decoration& d = m_items[size_t(i)];
        items.src[i] = d.src;
        items.gs[i] = d.gs;
        items.x[i] = d.x;
        items.y[i] = d.y;
        items.ratio[i] = d.ratio;
        items.angle[i] = d.angle;
    }
    // The count leaves out the spare element, so callers must use it and not the array length.
    // Keys and tags are not handed out.
    return n;
}

void cDecoratorPic::addByAllData(qint32 n, const DecorationItems& items)
{
    if (!m_points)
        return;
    // The layer is emptied only after the check for points, so without them it stays as it was.
    // The decorations added below get new keys.
    removeAllData();
    // Past what a window shows, add says so once and takes no more.
    for (qint32 i = 0; i < std::min(n, coffrel::maxShownParts + 1); ++i) {
        // The arrays may be shorter than n or differ in length; reading stops at the first index
        // that one of them lacks.
        if (i >= items.src.size() || i >= items.gs.size() || i >= items.x.size() || i >= items.y.size() ||
            i >= items.ratio.size() || i >= items.angle.size())
            break;
        // The result is not checked, so a picture that cannot be loaded is left out and the rest
        // still follow.
        add(items.src[i], items.gs[i], items.x[i], items.y[i], items.ratio[i], items.angle[i]);
    }
}

QVector<double> cDecoratorPic::picsX() const
{
    // The four lists are built in drawing order, so the same index means the same decoration in
    // each.
    QVector<double> v;
    for (const Decoration& d : m_items)
        v << d.x;
    return v;
}

QVector<double> cDecoratorPic::picsY() const
{
    QVector<double> v;
    for (const Decoration& d : m_items)
        v << d.y;
    return v;
}

QStringList cDecoratorPic::picsSrc() const
{
    QStringList v;
    for (const Decoration& d : m_items)
        v << d.src;
    return v;
}

QStringList cDecoratorPic::picsGS() const
{
    QStringList v;
    for (const Decoration& d : m_items)
        v << d.gs;
    return v;
}

// ---------------------------------------------------------------------------------------------------------------
// The block

QByteArray cDecoratorPic::blockBytes() const
{
    // The order and types written here must match the reads in stageLoad one for one, since the
    // block carries no field names or version.
    QByteArray o;
    coffrel::RecordWriter w(o);
    w.put<qint32>(m_cpColor);
    w.put<double>(m_cpAlpha);
    w.put<double>(m_cpRadius);
    w.putString(m_currPicFile);
    w.put<qint32>(m_currPicWid);
    for (const QByteArray& t : m_reservedTexts)
        w.putRawString(t);
    // The reserve is padded or cut to exactly 404 bytes, because the reader takes that many
    // whatever was stored.
    w.putBytes(m_reserved.leftJustified(404, '\0', true));
    w.put<qint32>(count());
    // The fixed fields take 8 + 8 + 4 + 8 + 201 = 229 bytes; recordBaseSize is 237, which leaves 8
    // for four empty texts.
    for (const Decoration& d : m_items) {
        w.put<double>(d.x);
        w.put<double>(d.y);
        w.putString(d.src);
        w.putString(d.gs);
        w.put<float>(d.ratio);
        w.putString(d.Key);
        w.putString(d.tag);
        w.put<double>(d.angle);
        w.putBytes(d.reserved.leftJustified(201, '\0', true));
    }
    return o;
}

bool cDecoratorPic::SaveFile(QIODevice& file)
{
    if (!file.isOpen() || !file.isWritable())
        return false;
    const QByteArray b = blockBytes();
    // The block is built in memory and written in one call, so a short write shows up as false,
    // though part of it may already be in the file.
    return file.write(b) == b.size();
}

// Holds what was read apart from the layer, so a block that breaks off halfway changes nothing.
struct cDecoratorPic::Block {
    qint32 cpColor = 0;
    double cpAlpha = 0, cpRadius = 0;
    QString picFile;
    qint32 picWid = 0;
    std::array<QByteArray, 11> texts;
    QByteArray reserved;
    std::vector<Decoration> items;
};

coffrel::StagedRead cDecoratorPic::stageLoad(QIODevice& file)
{
    // A sequential device is refused because the read needs to return to a position and seek past
    // the block.
    if (!file.isOpen() || !file.isReadable() || file.isSequential())
        return {};
    const qint64 start = file.pos();
    const QByteArray data = coffrel::peekRest(file, kMaxBlockBytes);
    coffrel::RecordReader r(data);
    auto b = std::make_shared<Block>();
    b->cpColor = r.get<qint32>();
    b->cpAlpha = r.get<double>();
    b->cpRadius = r.get<double>();
    b->picFile = r.getString();
    b->picWid = r.get<qint32>();
    for (QByteArray& t : b->texts)
        t = r.getRawString();
    b->reserved = r.getBytes(404);
    // The count is used only after the failure test below, which also covers the header reads
    // before it. The product is formed in 64 bits, as a large count times 237 would overflow 32.
    const qint32 n = r.get<qint32>();
    // Every record takes at least its fixed bytes: a count the rest cannot hold is refused before anything is
    // made for it.
    if (r.failed() || n < 0 || qint64(n) * recordBaseSize > r.left())
        return {};
    if (n > coffrel::maxShownParts) {
        emit showMsg(QStringLiteral("装饰图片有 %1 个，一个窗口最多显示 %2 个，未载入。").arg(n).arg(coffrel::maxShownParts));
        return {};
    }
    // Memory is reserved only now, when the count has passed both limits.
    b->items.reserve(size_t(n));
    for (qint32 i = 0; i < n; ++i) {
        Decoration d;
        d.x = r.get<double>();
        d.y = r.get<double>();
        d.src = r.getString();
        d.gs = r.getString();
        d.ratio = r.get<float>();
        d.Key = r.getString();
        d.tag = r.getString();
        d.angle = r.get<double>();
        d.reserved = r.getBytes(201);
        b->items.push_back(std::move(d));
    }
    // Failure is tested again for the records, whose texts may run past the end. The file then
    // moves to just behind the block, so whatever follows can be read next.
    if (r.failed() || !file.seek(start + r.pos()))
        return {};
    // The shared pointer keeps the block alive after this method returns; the layer itself must
    // still exist when the function is run.
    return [this, b] { takeBlock(*b); };
}

void cDecoratorPic::takeBlock(const Block& b)
{
    // Emptying comes first, so that stored keys used by the old decorations are free again for
    // addAs.
    removeAllData();
    m_cpColor = b.cpColor;
    // A value out of range, or NaN, gives the default and not the nearest limit: 0.9 becomes 0.3.
    m_cpAlpha = b.cpAlpha >= 0 && b.cpAlpha <= 0.8 ? b.cpAlpha : 0.3;
    m_cpRadius = b.cpRadius >= 10 && b.cpRadius <= 80 ? b.cpRadius : 20;
    m_currPicFile = b.picFile;
    m_currPicWid = b.picWid;
    m_reservedTexts = b.texts;
    m_reserved = b.reserved;
    // The header values are set before this loop because addAs makes its points with them. Without
    // a points object each addAs returns false, and the layer stays empty.
    for (const Decoration& d : b.items) {
        double v = 0;
        // A library id is kept as it is; anything else is taken as a path and passed through
        // justToAppPath.
        const QString source = readsAsNumber(d.src, v)
                                   ? d.src
                                   : coffrel::composerFiles().justToAppPath(d.src, QStringLiteral("bookmarkPics/"));
        // Positions that are no numbers would put the canvas's decoration layer out of use.
        const double x = std::isfinite(d.x) ? d.x : 0, y = std::isfinite(d.y) ? d.y : 0;
        // A position set to 0 above is then placed by addAs at half the picture's size, and addAs
        // checks the ratio as well, so of the numbers only the angle is left to test.
        const double angle = std::isfinite(d.angle) ? d.angle : 0;
        // The stored key is taken again when the canvas does not hold it, so a state saved and loaded is
        // written back as it was read.
        addAs(d.Key, source, d.gs, x, y, d.ratio, angle);
    }
}
