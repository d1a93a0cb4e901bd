// The picture-state block: its bytes, round trips, the load checks, refused blocks that leave the state alone,
// files written beside and renamed, and copies of the object.
#include <QFile>
#include <QFileInfo>

#include "ComposerFixture.h"
#include "common/TextCodec.h"
#include "composer/PictureParams.h"
#include "composer/RecordIO.h"
#include "drawing/PictureSource.h"

using namespace composertest;

namespace {
// Checks how the picture engine's state is turned into a little-endian byte block and read back.
// The lower tests work on the bare picture record through recordOf and a parse position; the
// others drive a whole engine, whose block is that record followed by two frame layers, the
// decorations and the text boxes. Most engine tests save from one Rig and load into another, then
// compare parameters or bytes. Loading has three entrances with different rules: an open device is
// read from its current position and may hold more data behind the block, loadBlock wants the
// block and nothing else, and a named file starts with four marking bytes.
QByteArray recordOf(const PictureParams& p)
{
    return coffrel::pictureParamsToBytes(p);
}

// A block with the record's float at `offset` replaced.
template <typename T>
QByteArray patched(QByteArray block, int offset, T v)
{
    // The write covers sizeof(T) bytes, so T must be the stored type: a double put on a float
    // field would also overwrite the four bytes after it. The block came in by value, so the
    // caller's array keeps its content.
    qToLittleEndian(v, block.data() + offset);
    return block;
}

struct Messages {
    QStringList texts;
    explicit Messages(cImageResizer& r)
    {
        // The lambda holds this object's address and the connection has no receiver to end it, so
        // the object must stay where it was built, and the resizer must not emit once it is gone.
        // Declaring it after the Rig and using it in place keeps to that.
        QObject::connect(&r, &cImageResizer::showMsg, [this](const QString& m) { texts << m; });
    }
};
}  // namespace

TEST(ComposerStateBlock, RecordLayout)
{
    PictureParams p;
    const QByteArray b = recordOf(p);
    EXPECT_EQ(b.size(), coffrel::pictureParamsBaseSize);
    coffrel::RecordReader r(b);
    EXPECT_EQ(r.get<qint16>(), 1);   // pullMode at 0
    EXPECT_EQ(r.get<qint16>(), -1);  // stretch at 2
    // The record is packed: 60 is no multiple of 8 and 74 none of 4. The fields are therefore read
    // byte-wise from the char pointer instead of through a cast to double or int, which could be
    // misaligned.
    EXPECT_EQ(qFromLittleEndian<double>(b.constData() + 8), 1.0);    // pictureAlpha
    EXPECT_EQ(qFromLittleEndian<double>(b.constData() + 60), 1.0);   // zoomRatio
    EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 74), -1);    // maskPicOP
    // A variant is stored as a 16-bit type tag, here 8 for a string, followed by its value. For a
    // string that is a 16-bit byte count at 84 and then the text, so the empty default still takes
    // four bytes.
    EXPECT_EQ(qFromLittleEndian<qint16>(b.constData() + 82), 8);     // combinedBackPic: a string
    EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 84), 0);

    // Each text adds its code-page-936 bytes.
    p.srcFname = QStringLiteral("图片/a.jpg");
    p.combinedBackPic = QStringLiteral("b.png");
    p.font.name = QStringLiteral("微软雅黑");
    // 560 already holds the counts of the empty texts, so only the characters add to it. Here that
    // is 10 for the source name (two Chinese characters of 2 bytes and 6 ASCII ones), 5 for
    // "b.png" and 8 for the font name, 583 in total.
    EXPECT_EQ(recordOf(p).size(), 560 + coffrel::gbLength(p.srcFname) + 5 + 8);
    qsizetype pos = 0;
    PictureParams back;
    const QByteArray bytes = recordOf(p);
    ASSERT_TRUE(coffrel::pictureParamsFromBytes(bytes, pos, back));
    // The parser moves pos past what it consumed, which is how a following part of the block is
    // found.
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(back, p);
}

TEST(ComposerStateBlock, VariantTagsRoundTrip)
{
    for (const QVariant& v : {QVariant(), QVariant::fromValue<qint16>(7), QVariant::fromValue<qint32>(123456),
                              QVariant::fromValue<float>(1.5f), QVariant::fromValue<double>(2.25),
                              QVariant(QStringLiteral("文件.png")), QVariant(true)}) {
        PictureParams p;
        p.combinedBackPic = v;
        const QByteArray b = recordOf(p);
        qsizetype pos = 0;
        PictureParams back;
        ASSERT_TRUE(coffrel::pictureParamsFromBytes(b, pos, back));
        // Comparing the re-encoded bytes checks tag and value together; a qint16 that came back as
        // a qint32 of the same number would show up here.
        EXPECT_EQ(recordOf(back), b) << v.typeName();
    }
    // An unknown tag makes the record unreadable.
    QByteArray b = recordOf(PictureParams());
    qToLittleEndian<qint16>(99, b.data() + 82);
    qsizetype pos = 0;
    PictureParams back;
    EXPECT_FALSE(coffrel::pictureParamsFromBytes(b, pos, back));
    // A failed parse leaves the position at the start of the record, so the caller can still tell
    // where it began.
    EXPECT_EQ(pos, 0);
}

// The values set here differ from the defaults but stay inside the ranges the loader accepts. A
// zoom ratio of 9, for instance, would come back as 1 and the final byte comparison would fail.
TEST(ComposerStateBlock, RoundTripByteForByte)
{
    Rig a;
    a.engine.setPullMode(2);
    a.engine.setStretch(false);
    a.engine.setPicBorderHideOut(0.25f);
    a.engine.setPictureAlpha(0.8);
    a.engine.setZoomRatio(1.5);
    a.engine.setFixSize(true);
    a.engine.setMaskPicOP(0x123456);
    a.engine.setCombinedPicOP(999);
    a.engine.setCombinedBackPic(QStringLiteral("合并.jpg"));
    a.engine.setSrcFname(QStringLiteral("1234"));
    a.engine.setCPRedius(12);
    a.engine.setBookMarkActiveInPic(2);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSizeF(12.5);
    f.setBold(true);
    a.engine.setFont(f);
    a.engine.absPositionTo(3, 77, 88);
    const QByteArray block = a.savedBlock();

    Rig b;
    ASSERT_TRUE(b.engine.loadBlock(block));
    EXPECT_EQ(b.engine.pullMode(), 2);
    EXPECT_FALSE(b.engine.stretch());
    EXPECT_EQ(b.engine.pictureAlpha(), 0.8);
    EXPECT_EQ(b.engine.zoomRatio(), 1.5);
    EXPECT_TRUE(b.engine.fixSize());
    EXPECT_EQ(b.engine.combinedBackPic().toString(), QStringLiteral("合并.jpg"));
    EXPECT_EQ(b.engine.srcFname(), QStringLiteral("1234"));  // an entry id: not re-rooted
    EXPECT_FALSE(b.engine.isLoaded());                       // and nothing loaded from it
    EXPECT_EQ(b.engine.mcpPosX(3), 77);                      // the points go to their stored places
    EXPECT_EQ(b.engine.font().family(), QStringLiteral("微软雅黑"));
    EXPECT_EQ(b.engine.font().pointSizeF(), 12.5);
    EXPECT_TRUE(b.engine.font().bold());
    // Saving again and comparing whole blocks also covers the fields without an assertion of their
    // own, such as the control point radius, the hidden border and the active bookmark.
    EXPECT_EQ(b.savedBlock(), block);
}

TEST(ComposerStateBlock, BlocksFollowEachOtherInOneFile)
{
    Rig a;
    auto* box = new FakeTextBox(41);
    // The engine takes ownership; the raw pointer is kept to change and read the box's value and
    // is valid while the engine holds that box.
    a.engine.setTextBox(10, std::unique_ptr<PictureTextBox>(box));
    a.engine.setDecorations(std::make_unique<FakeDecorations>());
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    ASSERT_TRUE(a.engine.SaveFile(file));
    const qint64 first = file.pos();
    a.engine.setZoomRatio(3);
    box->value = 42;
    ASSERT_TRUE(a.engine.SaveFile(file));
    file.write("TAIL");
    // Record (its font name "微软雅黑" 8 bytes), the two frame layers (their default spline text), decorations,
    // the text box: nothing more.
    const int layer = coffrel::frameLayerBaseSize + CExtPicSrf::defaultSpline.size();
    EXPECT_EQ(first, 560 + 8 + 2 * layer + 4 + 8);

    Rig b;
    auto* loaded = new FakeTextBox;
    b.engine.setTextBox(10, std::unique_ptr<PictureTextBox>(loaded));
    b.engine.setDecorations(std::make_unique<FakeDecorations>());
    file.seek(0);
    ASSERT_TRUE(b.engine.loadFile(file));
    // Loading from a device stops exactly at the end of its own block, so the second load starts
    // at the second block and the four bytes of "TAIL" remain unread.
    EXPECT_EQ(file.pos(), first);
    EXPECT_EQ(b.engine.zoomRatio(), 1);
    EXPECT_EQ(loaded->value, 41);
    ASSERT_TRUE(b.engine.loadFile(file));
    EXPECT_EQ(b.engine.zoomRatio(), 3);
    EXPECT_EQ(loaded->value, 42);
    EXPECT_EQ(file.read(4), QByteArray("TAIL"));
}

TEST(ComposerStateBlock, LoadChecks)
{
    struct Case {
        const char* what;
        int offset;  // into the record
        bool isDouble;
        double stored, want;
    };
    // CPRedius, CPAlpha follow the three empty texts and the font record: offsets from the end.
    const int cpRedius = 560 - 390 - 2 - 4 - 4 - 4, cpAlpha = 560 - 390 - 2 - 4;
    // Each range is probed on its limits and outside them: a value on the limit is kept, one
    // outside becomes the default. NaN needs care because every ordered comparison with it is
    // false, so a check of the form "below the minimum or above the maximum" would let it through.
    const Case cases[] = {
        {"CPAlpha 0.05", cpAlpha, false, 0.05, 0.35},
        {"CPAlpha 1", cpAlpha, false, 1.0, 1.0},
        {"CPAlpha 0.1", cpAlpha, false, 0.1, 0.1},
        {"CPAlpha NaN", cpAlpha, false, NAN, 0.35},
        {"CPRedius 3.9", cpRedius, false, 3.9, 10},
        {"CPRedius 100", cpRedius, false, 100, 100},
        {"CPRedius 4", cpRedius, false, 4, 4},
        {"zoomRatio 9", 60, true, 9, 1},
        {"zoomRatio 0.1", 60, true, 0.1, 0.1},
        {"zoomRatio 8", 60, true, 8, 8},
        {"zoomRatio NaN", 60, true, NAN, 1},
        {"zoomRatio inf", 60, true, INFINITY, 1},
        {"pictureAlpha 0.05", 8, true, 0.05, 1},
        {"pictureAlpha NaN", 8, true, NAN, 1},
        {"pictureAlpha 0.2", 8, true, 0.2, 0.2},
    };
    const QByteArray base = recordOf(PictureParams());
    // The two frame layers' records follow the picture record.
    const QByteArray layers = coffrel::frameLayerParamsToBytes(FrameLayerParams()).repeated(2);
    for (const Case& c : cases) {
        const QByteArray rec = c.isDouble ? patched<double>(base, c.offset, c.stored)
                                          : patched<float>(base, c.offset, float(c.stored));
        Rig rig;
        ASSERT_TRUE(rig.engine.loadBlock(rec + layers)) << c.what;
        const PictureParams& p = rig.engine.params();
        double got = 0;
        if (c.offset == 60)
            got = p.zoomRatio;
        else if (c.offset == 8)
            got = p.pictureAlpha;
        else if (c.offset == cpAlpha)
            got = p.CPAlpha;
        else
            got = p.CPRedius;
        // Compared as floats because CPAlpha and CPRedius are stored in four bytes: 0.35 read back
        // from a float is not equal to the double 0.35.
        EXPECT_FLOAT_EQ(float(got), float(c.want)) << c.what;
    }
    // A point that is no number goes to its default place.
    Rig rig(400, 300);
    // The points start at 20 with two floats each, so point 1 begins at 28. Five points fill the
    // 40 bytes up to zoomRatio at 60.
    ASSERT_TRUE(rig.engine.loadBlock(patched<float>(base, 20 + 8, NAN) + layers));  // corner 1's x
    EXPECT_FLOAT_EQ(rig.engine.params().points[1].x, 320);
    EXPECT_TRUE(rig.engine.picVisible());
}

TEST(ComposerStateBlock, BrokenBlocksLeaveTheStateAsItWas)
{
    Rig rig;
    rig.engine.setZoomRatio(2.5);
    rig.engine.setSrcFname(QStringLiteral("old"));
    auto* box = new FakeTextBox(5);
    rig.engine.setTextBox(1, std::unique_ptr<PictureTextBox>(box));
    auto* deco = new FakeDecorations;
    rig.engine.setDecorations(std::unique_ptr<PictureDecorations>(deco));
    Messages msgs(rig.engine);
    // A copy of the parameters, taken after the setup, against which each refused load is
    // compared.
    const PictureParams before = rig.engine.params();

    Rig other;
    other.engine.setZoomRatio(4);
    other.engine.setSrcFname(QStringLiteral("a much longer name for the picture"));
    other.engine.setTextBox(1, std::make_unique<FakeTextBox>(9));
    other.engine.setDecorations(std::make_unique<FakeDecorations>());
    const QByteArray good = other.savedBlock();

    // Cut anywhere, the block is refused: in the middle of a number, of a text, of a layer.
    for (int cut : {0, 10, 61, 130, 560, int(good.size()) - 5, int(good.size()) - 1}) {
        QBuffer f;
        f.setData(good.left(cut));
        f.open(QIODevice::ReadOnly);
        EXPECT_FALSE(rig.engine.loadFile(f)) << cut;
        // The device is put back to where the load began, as with the parser's position.
        EXPECT_EQ(f.pos(), 0) << cut;
        EXPECT_EQ(rig.engine.params(), before) << cut;
        EXPECT_EQ(box->value, 5) << cut;
    }
    ASSERT_FALSE(msgs.texts.isEmpty());
    EXPECT_TRUE(msgs.texts.last().startsWith(QStringLiteral("loadFile出错：")));

    // A text count far beyond the bytes there are.
    QByteArray huge = good;
    // The count of combinedBackPic, after its tag at 82. It claims 65535 bytes, so it has to be
    // checked against what is left in the block before the text is read.
    qToLittleEndian<quint16>(0xFFFF, huge.data() + 82 + 2);
    EXPECT_FALSE(rig.engine.loadBlock(huge));
    EXPECT_EQ(rig.engine.params(), before);

    // Bytes after a whole block: refused too, and nothing of it taken.
    EXPECT_FALSE(rig.engine.loadBlock(good + QByteArray("xx")));
    EXPECT_EQ(rig.engine.params(), before);
    EXPECT_EQ(box->value, 5);

    // The decoration block cannot be read: the text boxes keep their content, the result is false.
    deco->failLoad = true;
    // The bytes are the same ones that load successfully below, so the refusal comes from the
    // decorations alone. The box must not have taken its 9 by then.
    EXPECT_FALSE(rig.engine.loadBlock(good));
    EXPECT_EQ(box->value, 5);
    EXPECT_EQ(rig.engine.params(), before);
    deco->failLoad = false;
    EXPECT_TRUE(rig.engine.loadBlock(good));
    EXPECT_EQ(box->value, 9);
    EXPECT_EQ(rig.engine.zoomRatio(), 4);
}

TEST(ComposerStateBlock, NamedFiles)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("state"));
    Rig rig;
    Messages msgs(rig.engine);
    struct Case {
        const char* what;
        QByteArray content;
        bool exists;
    };
    const Case refused[] = {
        {"other magic", QByteArray("\xD9\xFE\xEE\x34", 4) + QByteArray(600, '\0'), true},
        {"empty", QByteArray(), true},
        {"three bytes", QByteArray("\xD9\xFE\xEE", 3), true},
        {"missing", QByteArray(), false},
    };
    for (const Case& c : refused) {
        const QString f = dir + QString::fromLatin1(c.what) + QStringLiteral(".dat");
        if (c.exists) {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.content);
        }
        msgs.texts.clear();
        EXPECT_FALSE(rig.engine.loadFile(f)) << c.what;
        ASSERT_EQ(msgs.texts.size(), 1) << c.what;
        // Here the message is the bare prefix with no reason behind it, for a missing file as well
        // as for wrong content.
        EXPECT_EQ(msgs.texts[0], QStringLiteral("loadFile出错：")) << c.what;
    }
    // A file far too large for a block is not read in.
    const QString big = dir + QStringLiteral("big.dat");
    {
        // The inner scope closes the file before the engine opens it, so the buffered bytes are on
        // disk by then.
        QFile out(big);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The mark is the right one, so the file is not turned away for that.
        out.write(QByteArray("\xD9\xFE\xEE\x33", 4));
        ASSERT_TRUE(out.resize(qint64(65) * 1024 * 1024));
    }
    EXPECT_FALSE(rig.engine.loadFile(big));

    // Saving replaces an existing longer file whole.
    const QString f = dir + QStringLiteral("pic.dat");
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(5000, 'x'));
    }
    ASSERT_TRUE(rig.engine.SaveFile(f));
    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray saved = in.readAll();
    EXPECT_TRUE(saved.startsWith(QByteArray("\xD9\xFE\xEE\x33", 4)));
    // Compared up to the end of the file: had the 5000 bytes been overwritten in place, the rest
    // of the x's would follow the block.
    EXPECT_EQ(saved.mid(4), rig.savedBlock());
    // Closed so that the file can be opened again below, and because Windows may refuse to replace
    // a file that is still open.
    in.close();
    Rig other;
    EXPECT_TRUE(other.engine.loadFile(f));

    // A part that cannot be written: reported, and the old file stays.
    auto* deco = new FakeDecorations;
    deco->failSave = true;
    rig.engine.setDecorations(std::unique_ptr<PictureDecorations>(deco));
    msgs.texts.clear();
    EXPECT_FALSE(rig.engine.SaveFile(f));
    ASSERT_EQ(msgs.texts.size(), 1);
    EXPECT_TRUE(msgs.texts[0].startsWith(QStringLiteral("saveFile出错：")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The engine's save fails in the decorations part, yet the file still holds the earlier save
    // byte for byte, which writing straight into it could not promise.
    EXPECT_EQ(in.readAll(), saved);
    EXPECT_FALSE(rig.engine.SaveFile(dir + QStringLiteral("no/such/folder/x.dat")));
}

TEST(ComposerStateBlock, ShownPictureNameIsRerootedAndShown)
{
    const QString pics = coffrel::test::freshDir(QStringLiteral("图片目录"));
    ASSERT_TRUE(halves(80, 60, Qt::green, Qt::green).save(pics + QStringLiteral("p.png")));
    Rig a;
    a.engine.init(&a.canvas, PictureSource(QStringLiteral("/old/place/p.png")), QString());  // not there
    a.engine.setSrcFname(QStringLiteral("/old/place/p.png"));
    const QByteArray block = a.savedBlock();

    Rig b;
    // Showing a picture first matters: an engine with none loaded takes over the name but loads
    // nothing, as the round trip test shows.
    b.engine.init2(surfaceOf(halves(100, 100)), false);
    ASSERT_TRUE(b.engine.loadBlock(block));
    // Only the file name of the stored path is kept and placed in the picture folder, so a block
    // saved under another folder still finds its picture.
    EXPECT_EQ(b.engine.srcFname(), pics + QStringLiteral("p.png"));
    // A picture was shown, so the one named now is shown instead.
    EXPECT_EQ(px(b.engine.picSurface(), 40, 30), 0xFF00FF00u);
}

// A copy shows the picture the original shows, also when that came from the skin library (srcFname then still
// names an earlier file picture).
TEST(ComposerStateBlock, CopyShowsTheSamePicture)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("clony"));
    ASSERT_TRUE(halves(80, 60, Qt::green, Qt::green).save(dir + QStringLiteral("file.png")));
    QByteArray libraryPicture;
    {
        QBuffer b(&libraryPicture);
        b.open(QIODevice::WriteOnly);
        halves(80, 60, Qt::blue, Qt::blue).save(&b, "PNG");
    }
    // The callback reports success for id 3 alone. It reads libraryPicture by reference, so that
    // array has to outlive the library's use.
    FakeSkinLibrary skin([&](qint32 id, QByteArray& bytes, QString& fmt) {
        bytes = libraryPicture;
        fmt = QStringLiteral("png");
        return id == 3;
    });
    Rig rig;
    rig.engine.init(&rig.canvas, PictureSource(dir + QStringLiteral("file.png")), QString());
    rig.engine.init(&rig.canvas, PictureSource(qint32(3)), QStringLiteral("png"));
    ASSERT_TRUE(rig.engine.isLoaded());
    // The library picture did not change the name. A copy that simply loaded srcFname again would
    // show the green file instead of the blue library picture, which the pixel check below tells
    // apart.
    EXPECT_EQ(rig.engine.srcFname(), dir + QStringLiteral("file.png"));
    rig.engine.setZoomRatio(2);

    // The copy uses the same canvas as the original but has its own key. Declared after the rig,
    // it is destroyed before the canvas it points to.
    std::unique_ptr<cImageResizer> copy = rig.engine.clony();
    ASSERT_TRUE(copy->isLoaded());
    EXPECT_EQ(copy->canvas(), &rig.canvas);
    EXPECT_NE(copy->myKey(), rig.engine.myKey());
    EXPECT_EQ(copy->zoomRatio(), 2);
    EXPECT_EQ(px(copy->picSurface(), 40, 30), 0xFF0000FFu);  // blue: the library picture
    EXPECT_EQ(copy->picHasAlpha(), rig.engine.picHasAlpha());
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(copy->mcpPosX(i), rig.engine.mcpPosX(i), 1e-3) << i;
        EXPECT_NEAR(copy->mcpPosY(i), rig.engine.mcpPosY(i), 1e-3) << i;
    }
}
