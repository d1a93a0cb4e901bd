// The decoration layer, the popup text layer, and a composed picture carrying all three layers.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include "ComposerFixture.h"
#include "TestClock.h"
#include "common/AppGlobals.h"
#include "common/TextCodec.h"
#include "composer/CImageTextBox.h"
#include "composer/PictureLayerSet.h"
#include "composer/cDecoratorPic.h"
#include "composer/cPopupsrf.h"
#include "drawing/ColorPack.h"
#include "drawing/ControlPoints.h"

using namespace composertest;

namespace {
// A picture file of w x h in one colour.
QString pictureFile(const QString& dir, const QString& name, int w, int h, QColor c)
{
    // The suffix in the name picks the file format, because QImage::save goes by the extension
    // when no format is given. The check is an EXPECT because gtest's ASSERT macros do not compile
    // in a function that returns a value.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    const QString f = dir + name;
    EXPECT_TRUE(img.save(f));
    return f;
}

// The fixture gives a test one decoration layer on a 400 x 300 canvas and one green picture on
// disk. Members are destroyed in reverse order, so the layer goes before the canvas whose control
// points it uses.
struct Layer : ::testing::Test {
    ucCanvasModel canvas;
    cDecoratorPic deco;
    QString dir;
    QString pic;  // 100 x 60, green
    void SetUp() override
    {
        // The canvas gets its size first, then the layer is told the same size. The prefix "t"
        // begins the keys of decorations added here, so the first one is "t_1", and some tests
        // below count on that spelling.
        canvas.resize(400, 300);
        deco.init(canvas.controlPoints(), 400, 300, QStringLiteral("t"), nullptr);
        dir = coffrel::test::freshDir(QStringLiteral("deco"));
        pic = pictureFile(dir, QStringLiteral("g.png"), 100, 60, Qt::green);
    }
    // Writes the layer to memory as it stands at the moment of the call, so two calls around a
    // change give the bytes before and after it.
    QByteArray block()
    {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        EXPECT_TRUE(deco.SaveFile(b));
        return b.data();
    }
    QStringList order() const
    {
        QStringList o;
        for (const auto& d : deco.decorations())
            o << d.src.section(QLatin1Char('/'), -1);
        return o;
    }
};
}  // namespace

TEST_F(Layer, AddRatiosPlacesAndFailures)
{
    // The pairs are the ratio asked for and the ratio kept: 5 and 0.5 stay, while 0, -1 and 5.5
    // become 1. The add still succeeds with a ratio out of range. The first element names
    // std::pair so that the braces after it can be deduced.
    for (auto [in, kept] : {std::pair{5.0f, 5.0f}, {0.0f, 1.0f}, {-1.0f, 1.0f}, {5.5f, 1.0f}, {0.5f, 0.5f}}) {
        ASSERT_TRUE(deco.add(pic, QString(), 200, 100, in, 0));
        EXPECT_FLOAT_EQ(deco.decorations().back().ratio, kept) << in;
    }
    ASSERT_TRUE(deco.add(pic, QString(), 0, 0, 1, 0));
    const auto& d = deco.decorations().back();
    // A place of 0, 0 is not taken literally: the centre lands at half the picture's size. At
    // ratio 1 the 100 x 60 picture gives (50, 30), which puts its top left corner at the canvas
    // corner.
    EXPECT_EQ(QPointF(d.x, d.y), QPointF(50, 30));
    EXPECT_EQ(d.gs, QStringLiteral("png"));
    // The loop above added five decorations, so this one has number 6. Another add before this
    // line would change the expected key.
    EXPECT_EQ(d.Key, QStringLiteral("t_6"));
    EXPECT_EQ(canvas.controlPoints()->item(d.Key)->tag(), QStringLiteral("decorator;") + pic + QStringLiteral(";png"));
    EXPECT_EQ(deco.CurrPicFile(), pic);

    QStringList msgs;
    QObject::connect(&deco, &cDecoratorPic::showMsg, [&](const QString& m) { msgs << m; });
    const QString text = dir + QStringLiteral("a.txt");
    // The temporary QFile creates an empty file and closes it at once. The file therefore exists
    // but holds no picture, which is a different failure from a missing path.
    QFile(text).open(QIODevice::WriteOnly);
    FakeSkinLibrary skin([](qint32, QByteArray&, QString&) { return false; });
    // Two ways to fail: a file that cannot be read as a picture, and a source made of digits,
    // which is looked up in the skin library, whose reader answers false. The message ends with
    // the source, and takeLast empties the list for the next round.
    for (const QString& bad : {text, QStringLiteral("77")}) {
        EXPECT_FALSE(deco.add(bad, QString(), 10, 10, 1, 0));
        EXPECT_EQ(msgs.takeLast(), QStringLiteral("add:图片创建失败：") + bad);
    }
    // Five from the loop and the one at 0, 0. The two refused sources left no record.
    EXPECT_EQ(deco.count(), 6);
}

TEST_F(Layer, AddWithoutItsControlPointLeavesNothingBehind)
{
    // The skin library's reader runs outside code; here it takes the canvas's points away meanwhile.
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        halves(40, 40).save(&b, "PNG");
    }
    // A bare pointer on purpose: the reader below deletes the object in the middle of add, so the
    // test must neither use nor delete it afterwards.
    auto* points = new cControlPoints;
    cDecoratorPic layer;
    layer.init(points, 400, 300, QString(), nullptr);
    FakeSkinLibrary skin([&](qint32, QByteArray& bytes, QString& fmt) {
        bytes = png;
        fmt = QStringLiteral("png");
        // By now the layer has asked for the entry but has no control point for it yet. The
        // picture is still delivered whole, so the add gets past the picture and fails at the
        // point, as the message below shows.
        delete points;
        return true;
    });
    QStringList msgs;
    QObject::connect(&layer, &cDecoratorPic::showMsg, [&](const QString& m) { msgs << m; });
    EXPECT_FALSE(layer.add(QStringLiteral("12"), QString(), 10, 10, 1, 0));
    EXPECT_EQ(msgs.takeLast(), QStringLiteral("add:控制点创建失败：12"));
    // The picture had already been read when the point failed, so add has to drop it again.
    // Neither a record nor a surface may stay, and srf gives null for an index with nothing behind
    // it.
    EXPECT_EQ(layer.count(), 0);
    EXPECT_EQ(layer.srf(0), nullptr);
}

TEST_F(Layer, SkinLibraryPicturesTakeTheirFormat)
{
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        halves(60, 60).save(&b, "PNG");
    }
    // The reader is in place as long as this object lives, since its destructor clears the hook.
    // It has to stay in scope until the add has run.
    FakeSkinLibrary skin([&](qint32 id, QByteArray& bytes, QString& fmt) {
        if (id != 12)
            return false;
        bytes = png;
        fmt = QStringLiteral("png");
        return true;
    });
    ASSERT_TRUE(deco.add(QStringLiteral("12"), QString(), 100, 100, 1, 0));
    // The format passed to add was empty, so "png" can come only from the reader. A source from
    // the library is reported by CurrPicWid, where a picture file is reported by CurrPicFile.
    EXPECT_EQ(deco.decorations().back().gs, QStringLiteral("png"));
    EXPECT_EQ(deco.CurrPicWid(), QStringLiteral("12"));
}

TEST_F(Layer, HitSquaresAndOrder)
{
    ASSERT_TRUE(deco.add(pic, QString(), 100, 100, 1, 0));
    ASSERT_TRUE(deco.add(pic, QString(), 110, 100, 1, 0));
    const QString a = deco.decorations()[0].Key, b = deco.decorations()[1].Key;
    // The hit area is a square around the centre with a half side of 2 x 20 = 40, edges excluded.
    // It does not follow the picture's size: y = 139.9 hits although the picture reaches only 30
    // below its centre. Decoration a covers x from 60 to 140 and b from 70 to 150, so 60.1 hits a
    // alone and 149.9 hits b alone.
    struct {
        double x, y;
        const char* hit;  // "a", "b" or ""
    } clicks[] = {
        {105, 100, "b"},      // inside both: the one drawn on top
        {100 - 39.9, 100, "a"},
        {100 - 40, 100, ""},  // exactly 2 x CPRedius from a's x: outside
        {150, 100, "" },      // 2 x CPRedius right of b
        {149.9, 139.9, "b"},
        {110, 60, ""},
    };
    for (const auto& c : clicks) {
        cControlPoint* p = deco.cpByMousePos(c.x, c.y);
        const QString want = QString::fromLatin1(c.hit) == QLatin1String("a") ? a
                             : QString::fromLatin1(c.hit) == QLatin1String("b") ? b
                                                                                 : QString();
        // A miss returns null, which is turned into an empty key here so that hits and misses go
        // through one comparison.
        EXPECT_EQ(p ? p->key() : QString(), want) << c.x << "," << c.y;
    }
    // The moves act on the selected key, so b is selected before it is sent to the bottom. Then a
    // lies on top at (105, 100), and removing by position takes a and its control point and leaves
    // b.
    deco.setCurrSelectedKey(b);
    deco.toBottom();
    EXPECT_EQ(deco.cpByMousePos(105, 100)->key(), a);
    deco.removeCPbyMousePos(105, 100);
    EXPECT_EQ(deco.count(), 1);
    EXPECT_FALSE(canvas.controlPoints()->exists(a));
}

TEST_F(Layer, DrawingOrderMoves)
{
    QStringList names;
    for (const char* n : {"A", "B", "C", "D", "E"}) {
        const QString f = pictureFile(dir, QString::fromLatin1(n) + QStringLiteral(".png"), 20, 20, Qt::red);
        ASSERT_TRUE(deco.add(f, QString(), 100, 100, 1, 0));
        names << QString::fromLatin1(n) + QStringLiteral(".png");
    }
    // Each row names a move, the index of the selected decoration, the expected order from bottom
    // to top, and whether a refresh is expected. From ABCDE, toTop on index 1 carries B to the
    // end, ACDEB, while toFront on the same index passes one neighbour, ACBDE. Moves that are
    // already at their limit change nothing and ask for no refresh.
    struct {
        void (cDecoratorPic::*move)();
        int index;
        const char* after;
        bool raised;
    } moves[] = {
        {&cDecoratorPic::toTop, 1, "ACDEB", true},    {&cDecoratorPic::toBottom, 3, "DABCE", true},
        {&cDecoratorPic::toFront, 1, "ACBDE", true},  {&cDecoratorPic::toBack, 1, "BACDE", true},
        {&cDecoratorPic::toFront, 4, "ABCDE", false}, {&cDecoratorPic::toTop, 4, "ABCDE", false},
        {&cDecoratorPic::toBack, 0, "ABCDE", false},  {&cDecoratorPic::toBottom, 0, "ABCDE", false},
        {&cDecoratorPic::toTop, -1, "ABCDE", false},
    };
    for (const auto& m : moves) {
        // A new layer for each row, so every move starts from ABCDE and not from the result of the
        // row before.
        cDecoratorPic layer;
        ucCanvasModel c;
        c.resize(200, 200);
        layer.init(c.controlPoints(), 200, 200, QString(), nullptr);
        for (const QString& n : names)
            layer.add(dir + n, QString(), 100, 100, 1, 0);
        // Index -1 selects a key that no decoration has, and the move must then do nothing.
        layer.setCurrSelectedKey(m.index >= 0 ? layer.decorations()[size_t(m.index)].Key : QStringLiteral("none"));
        int refresh = 0;
        // Connected after the pictures were added, so the counter sees only what the move itself
        // raises.
        QObject::connect(&layer, &cDecoratorPic::needRefresh, [&] { ++refresh; });
        (layer.*m.move)();
        QString got;
        for (const auto& d : layer.decorations())
            got += d.src.section(QLatin1Char('/'), -1).left(1);
        EXPECT_EQ(got, QString::fromLatin1(m.after)) << m.index;
        EXPECT_EQ(refresh, m.raised ? 1 : 0);
    }
}

TEST_F(Layer, ResetPositionPullsIntoTheCanvas)
{
    // Columns are the place asked for and the place expected. The centre is kept 50 from the sides
    // and also 50 from top and bottom, although half the picture's height is only 30: 290 becomes
    // 300 - 50 = 250, and 500 becomes 400 - 50 = 350. A place already inside stays.
    struct {
        double x, y, ex, ey;
    } cases[] = {{10, 290, 50, 250}, {500, 20, 350, 50}, {200, 150, 200, 150}, {-5, -5, 50, 50}};
    for (const auto& c : cases)
        ASSERT_TRUE(deco.add(pic, QString(), c.x, c.y, 1, 0));
    int refresh = 0;
    QObject::connect(&deco, &cDecoratorPic::needRefresh, [&] { ++refresh; });
    deco.resetPosition();
    // One refresh for the whole layer, not one for each decoration that moved.
    EXPECT_EQ(refresh, 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& d = deco.decorations()[i];
        EXPECT_EQ(QPointF(d.x, d.y), QPointF(cases[i].ex, cases[i].ey)) << i;
        // The position is held twice, in the record and in the control point. If only one were
        // moved, the picture and the place where it can be grabbed would part.
        cControlPoint* p = canvas.controlPoints()->item(d.Key);
        EXPECT_EQ(QPointF(p->x(), p->y()), QPointF(cases[i].ex, cases[i].ey));
    }
}

TEST_F(Layer, DragMovesTheRecordAndSelects)
{
    ASSERT_TRUE(deco.add(pic, QString(), 100, 100, 1, 0));
    int moving = 0;
    QObject::connect(&deco, &cDecoratorPic::cpPositionChanging, [&] { ++moving; });
    // The press is exactly on the point, so there is no grab offset and the release position is
    // the decoration's new centre.
    canvas.mousePress(1, 0, 100, 100);
    canvas.mouseMove(1, 0, 150, 120);
    canvas.mouseRelease(1, 0, 150, 120);
    const auto& d = deco.decorations()[0];
    EXPECT_EQ(QPointF(d.x, d.y), QPointF(150, 120));
    EXPECT_EQ(deco.currSelectedKey(), d.Key);
    // A lower bound, because the number of signals during one drag is not fixed here.
    EXPECT_GE(moving, 1);
}

TEST_F(Layer, DataExchangeAndSecondInit)
{
    DecorationItems items;
    // The number of decorations is the return value. The size of items cannot be used for it, as
    // the next line shows, and that is why addByAllData below is given the count separately.
    EXPECT_EQ(deco.getAllData(items), 0);
    EXPECT_EQ(items.count(), 1);  // the one spare element
    EXPECT_TRUE(deco.picsX().isEmpty());
    deco.add(pic, QString(), 30, 40, 2, 0.5);
    deco.add(pic, QString(), 60, 70, 1, 0);
    ASSERT_EQ(deco.getAllData(items), 2);
    cDecoratorPic other;
    ucCanvasModel c;
    c.resize(400, 300);
    other.init(c.controlPoints(), 400, 300, QStringLiteral("first"), nullptr);
    // A second init must not replace the first: the keys made afterwards still begin with
    // "first_".
    other.init(c.controlPoints(), 500, 500, QStringLiteral("second"), nullptr);
    other.addByAllData(2, items);
    ASSERT_EQ(other.count(), 2);
    EXPECT_EQ(other.picsX(), (QVector<double>{30, 60}));
    EXPECT_EQ(other.decorations()[0].angle, 0.5);
    EXPECT_TRUE(other.decorations()[0].Key.startsWith(QStringLiteral("first_")));
    // removeAll takes the control points off the canvas but keeps the records, so the count stays
    // 2. addAllOn then makes the points again from those records.
    other.removeAll();
    EXPECT_EQ(other.count(), 2);
    EXPECT_EQ(c.controlPoints()->count(), 0);
    other.addAllOn();
    EXPECT_EQ(c.controlPoints()->count(), 2);
}

TEST_F(Layer, BlockBytesRoundTripAndLoadChecks)
{
    // With nothing added yet, the header's text is empty, which leaves the fixed header and a four
    // byte count of zero.
    EXPECT_EQ(block().size(), cDecoratorPic::headerBaseSize + 4);
    deco.add(pic, QString(), 30, 40, 2, 0.5);
    deco.add(pic, QStringLiteral("png"), 60, 70, 1, 0);
    deco.add(pic, QString(), 90, 100, 0.5, 1.0);
    const QByteArray b = block();
    // Texts are stored in GB encoding, so lengths are taken from the encoded bytes. QString's
    // length would be wrong for a folder name with Chinese characters.
    const qsizetype fileBytes = coffrel::toGB(pic).size();
    // Header, count, then three records with their four texts (source, format, key "t_n", tag).
    const qsizetype tag = QByteArray("decorator;").size() + fileBytes + 4;
    // For a path of 20 bytes the tag takes 10 + 20 + 4 = 34, a record takes its fixed part plus 20
    // + 3 + 3 + 34 = 60, and the header takes its fixed part plus 20. The keys are three bytes
    // long only up to "t_9".
    EXPECT_EQ(b.size(), cDecoratorPic::headerBaseSize + fileBytes + 4 +
                            3 * (cDecoratorPic::recordBaseSize + fileBytes + 3 + 3 + tag));
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData()), 65280);

    ucCanvasModel c2;
    c2.resize(400, 300);
    cDecoratorPic other;
    other.init(c2.controlPoints(), 400, 300, QStringLiteral("o"), nullptr);
    QBuffer in;
    // The extra bytes stand for whatever follows the block in a larger file. Reading them back
    // afterwards shows that the load stopped exactly at the block's end.
    in.setData(b + "NEXT");
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(other.loadFile(in));
    EXPECT_EQ(in.read(4), QByteArray("NEXT"));
    ASSERT_EQ(other.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& x = other.decorations()[size_t(i)];
        const auto& y = deco.decorations()[size_t(i)];
        EXPECT_EQ(std::tie(x.src, x.gs, x.x, x.y, x.ratio, x.angle), std::tie(y.src, y.gs, y.x, y.y, y.ratio, y.angle));
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    other.SaveFile(out);
    // The saved keys are among these bytes, so a layer with the prefix "o" must write back the
    // "t_n" keys it read.
    EXPECT_EQ(out.data(), b);

    // The header's checks: CPAlpha 0-0.8, CPRedius 10-80.
    struct {
        // Columns are the alpha and radius written, then those expected after the load. A value
        // out of range falls back by itself, alpha to 0.3 and radius to 20, and the block is still
        // accepted. The limits belong to the range: 0, 0.8, 10 and 80 are kept.
        double a, r, ea, er;
    } checks[] = {{0.9, 9.5, 0.3, 20}, {0.8, 80, 0.8, 80}, {0, 80.5, 0, 20}, {-0.1, 10, 0.3, 10}};
    for (const auto& k : checks) {
        QByteArray h = block().left(cDecoratorPic::headerBaseSize + fileBytes);
        // The header starts with a four byte number, so alpha is at byte 4 and the radius, after
        // eight bytes of double, at byte 12.
        qToLittleEndian<double>(k.a, h.data() + 4);
        qToLittleEndian<double>(k.r, h.data() + 12);
        // A count of zero ends the block right after the header. Loading it also empties the
        // layer, which held three decorations.
        QByteArray zero(4, '\0');
        QBuffer bb;
        bb.setData(h + zero);
        bb.open(QIODevice::ReadOnly);
        ASSERT_TRUE(other.loadFile(bb));
        EXPECT_EQ(other.CPAlpha(), k.ea);
        EXPECT_EQ(other.CPRedius(), k.er);
        EXPECT_EQ(other.count(), 0);
    }
}

TEST_F(Layer, CountsTheBytesCannotHoldAreRefused)
{
    deco.add(pic, QString(), 30, 40, 1, 0);
    const QByteArray head = block().left(cDecoratorPic::headerBaseSize + coffrel::toGB(pic).size());
    // One record follows the count. -1 is no count at all, 2 runs out of bytes after the first
    // record, and the largest value must be refused before it decides how much is read or
    // reserved.
    for (qint32 n : {-1, 2, 0x7fffffff}) {
        QByteArray b = head;
        char c[4];
        qToLittleEndian<qint32>(n, c);
        b.append(c, 4);
        // The block is taken afresh on each pass, so this also depends on the previous refusal
        // having left the layer unchanged.
        b.append(block().mid(head.size() + 4));  // the one record there is
        QBuffer in;
        in.setData(b);
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(deco.loadFile(in)) << n;
        // A refused block leaves the layer as it was: its one decoration and its point stay.
        EXPECT_EQ(deco.count(), 1);
        EXPECT_EQ(canvas.controlPoints()->count(), 1);
    }
}

// A block asks for as many decorations as its count says: up to what a window shows they are read, beyond it the
// block is refused with the reason and the layer stays as it was; a full layer takes no more, and says so.
TEST_F(Layer, HoldsAtMostWhatAWindowShows)
{
    deco.add(pic, QString(), 30, 40, 1, 0);
    const QByteArray one = block();
    const qsizetype head = cDecoratorPic::headerBaseSize + coffrel::toGB(pic).size();
    const QByteArray record = one.mid(head + 4);
    // Repeats the one record n times, so the block really holds as many bytes as its count asks
    // for. A refusal is then due to the limit and not to missing data.
    const auto withCount = [&](qint32 n) {
        QByteArray b = one.left(head);
        char c[4];
        qToLittleEndian<qint32>(n, c);
        b.append(c, 4);
        for (qint32 i = 0; i < n; ++i)
            b += record;
        return b;
    };
    QStringList messages;
    QObject::connect(&deco, &cDecoratorPic::showMsg, [&](const QString& m) { messages << m; });
    QBuffer over;
    over.setData(withCount(coffrel::maxShownParts + 1));
    over.open(QIODevice::ReadOnly);
    EXPECT_FALSE(deco.loadFile(over));
    // The texts spell out 256 and 257, so they have to be changed together with maxShownParts.
    EXPECT_EQ(messages, QStringList{QStringLiteral("装饰图片有 257 个，一个窗口最多显示 256 个，未载入。")});
    EXPECT_EQ(deco.count(), 1);

    QBuffer full;
    full.setData(withCount(coffrel::maxShownParts));
    full.open(QIODevice::ReadOnly);
    ASSERT_TRUE(deco.loadFile(full));
    EXPECT_EQ(deco.count(), coffrel::maxShownParts);
    messages.clear();
    EXPECT_FALSE(deco.add(pic, QString(), 50, 60, 1, 0));
    EXPECT_EQ(messages, QStringList{QStringLiteral("一个窗口最多显示 256 个装饰图片，不能再增加。")});
    EXPECT_EQ(deco.count(), coffrel::maxShownParts);
}

TEST_F(Layer, MovedPictureIsFoundInTheDecorationFolder)
{
    deco.add(pic, QString(), 30, 40, 1, 0);
    const QByteArray b = block();
    // The folder must exist first, because QFile::rename does not create it and also fails if the
    // target is already there. The file is renamed and not copied: with the old path still valid,
    // the load would have no reason to search.
    QDir().mkpath(appFolder + QStringLiteral("bookmarkPics"));
    const QString moved = appFolder + QStringLiteral("bookmarkPics/g.png");
    ASSERT_TRUE(QFile::rename(pic, moved));
    QBuffer in;
    in.setData(b);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(deco.loadFile(in));
    ASSERT_EQ(deco.count(), 1);
    // The record takes over the place where the file was found, so the next save stores the new
    // path.
    EXPECT_EQ(deco.decorations()[0].src, moved);
}

// ---------------------------------------------------------------------------------------------------------------
// Popups

TEST(PopupLayer, AddRemoveAndTheClockAfterRemoveAll)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    cPopupsrf layer;
    layer.init(&canvas);
    EXPECT_EQ(layer.currITBox(), nullptr);
    EXPECT_EQ(layer.currentBoxAge(), -1);
    const QString k = layer.addtextsrf(QStringLiteral("提示"), 120, 80, 0, 12, false, QString());
    ASSERT_FALSE(k.isEmpty());
    EXPECT_EQ(layer.currBoxKey(), k);
    CImageTextBox* b = layer.itBox(k);
    EXPECT_EQ(QPointF(b->currPosX(), b->currPosY()), QPointF(120, 80));
    cControlPoint* p = canvas.controlPoints()->item(k);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QPointF(p->x(), p->y()), QPointF(120, 80));
    EXPECT_EQ(p->tag(), QStringLiteral("popup;0"));
    EXPECT_EQ(b->borderWidth(), 6);
    EXPECT_GT(layer.width(k), 12);
    EXPECT_EQ(layer.width(QStringLiteral("nope")), 0);
    EXPECT_EQ(layer.itBox(QStringLiteral("nope")), nullptr);

    layer.addtextsrf(QStringLiteral("二"), 10, 10, 0, 12, false, QString());
    layer.addtextsrf(QStringLiteral("三"), 10, 10, 0, 12, false, QString());
    // Removing an unknown key is ignored, and the three boxes and their points stay. The last two
    // boxes share one place and still have a point each.
    layer.remove(QStringLiteral("nope"));
    EXPECT_EQ(layer.count(), 3);
    EXPECT_EQ(canvas.controlPoints()->count(), 3);
    const QString last = layer.currBoxKey();
    ASSERT_FALSE(last.isEmpty());
    layer.removeAll();
    EXPECT_EQ(layer.count(), 0);
    EXPECT_EQ(canvas.controlPoints()->count(), 0);
    // The current key is left as it was; the clock asks for the current box's age at every tick: there is
    // none, and asking is harmless.
    EXPECT_EQ(layer.currBoxKey(), last);
    EXPECT_EQ(layer.currITBox(), nullptr);
    EXPECT_EQ(layer.currentBoxAge(), -1);
}

TEST(PopupLayer, AgesByTheProgramClock)
{
    // The clock is replaced before the box is added, since the box's age counts from the program
    // time at its creation. Moving the clock 16 seconds on then gives an age of exactly 16 without
    // waiting.
    coffrel::test::FakeClock clock;
    ucCanvasModel canvas;
    canvas.resize(100, 100);
    cPopupsrf layer;
    layer.init(&canvas);
    layer.addtextsrf(QStringLiteral("x"), 50, 50, 0, 12, false, QString());
    clock.setNow(clock.now().addSecs(16));
    EXPECT_EQ(layer.currentBoxAge(), 16);
}

TEST(PopupLayer, DraggingMakesCurrentAndRedraws)
{
    ucCanvasModel canvas;
    canvas.resize(400, 300);
    cPopupsrf layer;
    layer.init(&canvas);
    const QString first = layer.addtextsrf(QStringLiteral("一"), 100, 100, 0, 12, false, QString());
    // Added second, so this box is the current one and the drag of the first has to change that.
    layer.addtextsrf(QStringLiteral("二"), 300, 200, 0, 12, false, QString());
    int moved = 0, shown = 0;
    QObject::connect(&layer, &cPopupsrf::positionChanged, [&] { ++moved; });
    QObject::connect(&canvas, &ucCanvasModel::repainted, [&] { ++shown; });
    canvas.controlPoints()->dragTo(canvas.controlPoints()->item(first), 150, 120);
    EXPECT_EQ(layer.currBoxKey(), first);
    ASSERT_EQ(moved, 1);
    EXPECT_GE(shown, 1);
    EXPECT_TRUE(canvas.pointsShown());
    EXPECT_EQ(layer.itBox(first)->currPosX(), 150);
    // The canvas has one set of control points for its layers, so the popup layer also hears of
    // points that are not its own. It must ignore them, and the count stays at 1.
    cControlPoint* other = canvas.controlPoints()->add(QStringLiteral("other"), 10, 10, 0, 5, 1, true);
    canvas.controlPoints()->dragTo(other, 20, 20);
    EXPECT_EQ(moved, 1);
}

// ---------------------------------------------------------------------------------------------------------------
// All three layers over one composed picture

TEST(ComposedLayers, ShownOffscreenSavedAndReloadedByteForByte)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("composed"));
    const QString decoFile = pictureFile(dir, QStringLiteral("star.png"), 60, 60, QColor(255, 255, 0));
    Rig rig(640, 480);
    // The layers have to be installed before the first use of a text box or decoration, since the
    // engine returns null for them until then. The casts below rely on this call having put
    // CImageTextBox objects in.
    coffrel::installPictureLayers(rig.engine);
    rig.canvas.setBackFillKind(ucCanvasModel::FillColor);
    rig.canvas.setBackFillSource(0x202020);
    rig.canvas.applyBackSettings(false);
    // The 320 x 240 picture is fitted at scale 2 and fills the 640 x 480 canvas. Red ends and blue
    // begins at x = 320, which the pixel checks below use.
    rig.showUpright(surfaceOf(halves(320, 240, Qt::red, Qt::blue)));
    rig.engine.setBMs(decoFile, QString(), 560, 60);
    auto* box1 = static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(1));
    box1->setBackColor(coffrel::rgbColor(255, 255, 255));
    box1->setAlpha(1);
    box1->setCurrPosX(320);
    box1->setCurrPosY(400);
    box1->setText(QStringLiteral("一张图片\r\nA picture"));
    // The box is drawn anew after its last setting, and the width of the surface made here locates
    // the box's edge further down.
    box1->reSetSrf();
    auto* box2 = static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(2));
    box2->setCurrPosX(100);
    box2->setCurrPosY(420);
    box2->setShupai(true);
    box2->setText(QStringLiteral("竖排"));
    box2->setTitle(QStringLiteral("题"));
    box2->reSetSrf();
    cPopupsrf popups;
    popups.init(&rig.canvas);
    popups.addtextsrf(QStringLiteral("已载入"), 500, 440, 0, 12, false, QString());
    // The layers are drawn first and refresh puts them together. The composed surface is read only
    // after that.
    popups.draw();
    rig.engine.drawBookmark();
    rig.engine.refresh(false);
    const SurfacePtr shown = rig.canvas.composedSurface();
    // The decoration (yellow), the first box's background (white at its edge), the popup's (near white) and
    // the picture between them.
    const auto yellow = [](uint32_t p) { return red(p) > 220 && green(p) > 220 && blue(p) < 60; };
    // The decoration lies over the blue half. At opacity 0.9 red and green come to about 0.9 x 255
    // = 230 and blue to about 0.1 x 255 = 26, hence the thresholds 220 and 60.
    EXPECT_TRUE(yellow(px(shown, 560, 60)));  // at the layer's opacity 0.9
    // The box is centred on x = 320, so half its width to the left is its edge, and one pixel more
    // is just inside. That pixel lies over the red half, so a high blue value can come only from
    // the box's white background.
    const int edge = 320 - box1->srf()->width() / 2 + 1;
    EXPECT_GT(red(px(shown, edge, 400)), 240);
    EXPECT_GT(blue(px(shown, edge, 400)), 240);
    // Eight pixels in from the popup's left edge gets past its border of 6 to the background. The
    // picture is blue here, with no green, so the green value shows that the popup is there.
    EXPECT_GT(green(px(shown, 500 - int(popups.width(popups.currBoxKey()) / 2) + 8, 440)), 180);
    EXPECT_GT(red(px(shown, 250, 240)), 200);
    EXPECT_GT(blue(px(shown, 390, 240)), 200);
    ASSERT_EQ(shown->writeToPNG(dir + QStringLiteral("composed.png")), 0);

    const QByteArray saved = rig.savedBlock();
    Rig again(640, 480);
    coffrel::installPictureLayers(again.engine);
    ASSERT_TRUE(again.engine.loadBlock(saved));
    EXPECT_EQ(again.savedBlock(), saved);
    EXPECT_EQ(again.engine.bmCount(), 1);
    EXPECT_EQ(static_cast<CImageTextBox*>(again.engine.imageTextBoxN(2))->text(), QStringLiteral("竖排"));
    // The picture itself is handed over again after the load. The decorations and text boxes come
    // from the block.
    again.engine.init2(surfaceOf(halves(320, 240, Qt::red, Qt::blue)), false);
    again.engine.drawBookmark();
    again.engine.refresh(false);
    EXPECT_TRUE(yellow(px(again.canvas.composedSurface(), 560, 60)));
}

// A block refused anywhere, also in its last text box, leaves every layer as it was, nothing read again: the
// decorations with their points (one whose picture file has gone since included), the ten boxes, the frame
// layers and the record.
TEST(ComposedLayers, ARefusedBlockLeavesEveryLayerAsItWas)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("refused"));
    const QString star = pictureFile(dir, QStringLiteral("star.png"), 60, 60, QColor(255, 255, 0));
    const QString moon = pictureFile(dir, QStringLiteral("moon.png"), 40, 40, QColor(200, 200, 255));
    const auto compose = [&](Rig& rig, const QString& deco, const QString& text) {
        coffrel::installPictureLayers(rig.engine);
        rig.showUpright(surfaceOf(halves(320, 240, Qt::red, Qt::blue)));
        rig.engine.setBMs(deco, QString(), 560, 60);
        auto* box = static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(1));
        box->setCurrPosX(320);
        box->setCurrPosY(400);
        box->setText(text);
        box->reSetSrf();
        rig.engine.drawBookmark();
        rig.engine.refresh(false);
    };
    Rig rig(640, 480);
    compose(rig, star, QStringLiteral("第一页"));
    // The decoration's picture file gone since it was added: the layer still shows it, and a read of its block
    // would drop it.
    ASSERT_TRUE(QFile::remove(star));
    // Taken after the file was deleted, so the comparisons below also show that the decoration is
    // kept without its file.
    const QByteArray before = rig.savedBlock();
    const int points = rig.canvas.controlPoints()->count();
    DecorationItems decorations;
    rig.engine.decoratePics()->getAllData(decorations);

    Rig other(640, 480);
    compose(other, moon, QStringLiteral("另一个版面的文字"));
    // Makes the other picture's record differ from this one's, as its decoration and text already
    // do. A part of a refused block that was applied all the same would then show in the
    // comparison.
    other.engine.setZoomRatio(3);
    const QByteArray good = other.savedBlock();
    QStringList messages;
    QObject::connect(&rig.engine, &cImageResizer::showMsg, [&](const QString& m) { messages << m; });
    // The last box's item cut short, or its text's count run past the end: the last of the twelve parts fails.
    QByteArray counted = good;
    const qsizetype lastBox = good.size() - 552;  // an empty box's item, its text's count at 46
    // The count is raised to 65535 while fewer than 552 bytes are left in the item, so the text
    // cannot be read. The parts before the last box are intact and have been read by then.
    qToLittleEndian<quint16>(0xFFFF, counted.data() + lastBox + 46);
    for (const QByteArray& damaged : {good.chopped(3), counted}) {
        messages.clear();
        EXPECT_FALSE(rig.engine.loadBlock(damaged));
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().contains(QStringLiteral("文本框10无法读取"))) << messages.last().toStdString();
        EXPECT_EQ(rig.savedBlock(), before);
        EXPECT_EQ(rig.canvas.controlPoints()->count(), points);
        DecorationItems now;
        rig.engine.decoratePics()->getAllData(now);
        EXPECT_EQ(now, decorations);
        EXPECT_EQ(static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(1))->text(), QStringLiteral("第一页"));
    }
    // The whole block is taken.
    ASSERT_TRUE(rig.engine.loadBlock(good));
    EXPECT_EQ(rig.savedBlock(), good);
}

// A copy of a composed picture carries every layer of the original, with its content.
TEST(ComposedLayers, ACopyCarriesTheDecorationsAndTheTextBoxes)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("copied"));
    const QString decoFile = pictureFile(dir, QStringLiteral("star.png"), 40, 40, QColor(255, 255, 0));
    Rig rig(640, 480);
    coffrel::installPictureLayers(rig.engine);
    rig.showUpright(surfaceOf(halves(320, 240, Qt::red, Qt::blue)));
    rig.engine.setBMs(decoFile, QString(), 560, 60);
    auto* box = static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(3));
    box->setCurrPosX(200);
    box->setCurrPosY(300);
    box->setText(QStringLiteral("第三个"));
    box->reSetSrf();
    ASSERT_EQ(rig.engine.bmCount(), 1);

    std::unique_ptr<cImageResizer> copy = rig.engine.clony();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bmCount(), 1);
    ASSERT_NE(copy->decoratePics(), nullptr);
    // The copy needs layers of its own: with a shared one, a change to either picture would show
    // in both. The contents are compared separately below.
    EXPECT_NE(copy->decoratePics(), rig.engine.decoratePics());
    DecorationItems mine, theirs;
    rig.engine.decoratePics()->getAllData(mine);
    copy->decoratePics()->getAllData(theirs);
    EXPECT_EQ(theirs, mine);
    // Goes through every box and not only the third, so an empty box must stay empty and text must
    // not land under another number.
    for (int n = 1; n <= cImageResizer::textBoxCount; ++n) {
        auto* b = static_cast<CImageTextBox*>(copy->imageTextBoxN(n));
        ASSERT_NE(b, nullptr) << n;
        EXPECT_NE(b, rig.engine.imageTextBoxN(n)) << n;
        EXPECT_EQ(b->text(), static_cast<CImageTextBox*>(rig.engine.imageTextBoxN(n))->text()) << n;
    }
    EXPECT_TRUE(static_cast<CImageTextBox*>(copy->imageTextBoxN(3))->ok());
    EXPECT_EQ(static_cast<CImageTextBox*>(copy->imageTextBoxN(3))->currPosX(), 200);

    // An object without layers gives a copy without them.
    Rig bare(320, 240);
    bare.showUpright(surfaceOf(halves(160, 120)));
    std::unique_ptr<cImageResizer> plain = bare.engine.clony();
    // Null, not an empty layer: callers have to check for it before using the layers of a copy.
    EXPECT_EQ(plain->decoratePics(), nullptr);
    EXPECT_EQ(plain->imageTextBoxN(1), nullptr);
}
