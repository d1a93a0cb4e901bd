// The layout data object: its block (sizes, round trip, fixed fields cut at character boundaries, refused blocks)
// and its settings-file section (the load rules, decoration entries).
#include <QBuffer>
#include <QFile>

#include "ComposerFixture.h"
#include "common/TextCodec.h"
#include "common/LogFile.h"
#include "common/cInifile.h"
#include "composer/CimgResizerData.h"
#include "composer/RecordIO.h"
#include "ui/ModPubShare2.h"
#include "ui/ViewSettings.h"

using namespace composertest;

namespace {
// Checks the layout object by saving it to an in-memory block or a settings-file section, loading
// it back and comparing the fields. The block also carries one record of the global viewSettings
// array, so saving reads that slot at the moment of the call and a successful load overwrites it.
// Tests that depend on the slot therefore set it themselves first. Section tests go through the
// shared settings-file pointer, which has to be registered before load or save is called.
constexpr int kBid = 3;

QByteArray blockOf(const CimgResizerData& d, int bid = kBid)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(d.SaveFile(b, bid));
    return b.data();
}

// The bytes go in before open, because QBuffer ignores setData while it is open.
bool loadFrom(CimgResizerData& d, const QByteArray& bytes, int bid = kBid)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return d.loadFile(b, bid);
}

CimgResizerData withItems()
{
    CimgResizerData d;
    d.setPicBorderMColor(245);
    d.setBorderFile(QStringLiteral("7"));
    d.setBorderBakSrc(QStringLiteral("12"));
    d.setBorderSPlineStr(CimgResizerData::defaultSpline);
    d.setPicAlpha(0.75);
    d.setFrame2Left(33);
    d.setMcpPosX(2, 123.5);
    d.setMcpPosY(4, 77);
    d.setAllBmData(2, {QStringLiteral("5"), QStringLiteral("6")}, {QStringLiteral("jpg"), QStringLiteral("jpng")},
                   {1.5, 2.5}, {3.5, 4.5}, {0.5f, 1.25f}, {0.1, 0.2});
    return d;
}

// A settings file of its own for the section tests.
struct IniRig {
    QString path = coffrel::test::freshDir(QStringLiteral("ini")) + QStringLiteral("t.ini");
    cInifile ini{path};
    IniRig() { coffrel::setIniForShare(&ini); }
    ~IniRig() { coffrel::setIniForShare(nullptr); }
    void put(const QString& key, const QString& v) { ini.write(QStringLiteral("图片"), key, v); }
    void clear()
    {
        // DeleteSection takes no name and works on the section selected just before it.
        ini.setSection(QStringLiteral("图片"));
        ini.DeleteSection();
    }
};
}  // namespace

TEST(ComposerLayoutData, BlockSizes)
{
    viewSettings[kBid] = ViewSettings();
    viewSettings[kBid].name = QStringLiteral("图片窗口");
    // Measured after the name is set, since the serialized record includes it.
    const int viewBytes = int(coffrel::viewSettingsToBytes(viewSettings[kBid]).size());
    CimgResizerData d;
    EXPECT_EQ(blockOf(d).size(), 4 + 111 + 40 + viewBytes);
    EXPECT_TRUE(blockOf(d).startsWith(QByteArray("\xCD\xAB\x01\xEF", 4)));
    const CimgResizerData full = withItems();
    // The three texts of the record: the spline in GB bytes, then one byte for border file "7" and
    // two for background "12".
    const int texts = int(coffrel::gbLength(CimgResizerData::defaultSpline)) + 1 + 2;
    // Each decoration takes 298 bytes: 260 for the file name, 10 for the kind and 28 for x, y,
    // ratio and angle (8 + 8 + 4 + 8).
    EXPECT_EQ(blockOf(full).size(), 4 + 111 + texts + 40 + 298 * 2 + viewBytes);
    // The temporary buffer lives until the end of the full expression, so the reference stays
    // valid during the call.
    EXPECT_FALSE(d.SaveFile(*std::make_unique<QBuffer>().get(), kBid));  // not open
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    // The slot count is one past the last valid index. The refusal has to come before the first
    // write, which the size of 0 confirms.
    EXPECT_FALSE(d.SaveFile(b, viewSettingsSlots));  // no such record
    EXPECT_EQ(b.size(), 0);
}

TEST(ComposerLayoutData, BlockRoundTrip)
{
    viewSettings[kBid] = ViewSettings();
    viewSettings[kBid].name = QStringLiteral("图片窗口");
    viewSettings[kBid].backColor = 0x112233;
    const CimgResizerData a = withItems();
    const QByteArray block = blockOf(a);
    // Cleared after the block is made, so the colour checked below can only come from the load.
    viewSettings[kBid].backColor = 0;

    CimgResizerData b;
    ASSERT_TRUE(loadFrom(b, block));
    EXPECT_EQ(b.record(), a.record());
    EXPECT_EQ(b.decorationItems(), a.decorationItems());  // skin-library ids stay ids
    EXPECT_EQ(b.mcpPosX(2), 123.5);
    EXPECT_EQ(viewSettings[kBid].backColor, 0x112233);  // the view record is replaced
    // Saving again also serializes the view record, so equal bytes show that both the object and
    // the slot were restored.
    EXPECT_EQ(blockOf(b), block);

    // Named files: written beside and renamed; a missing file is refused.
    const QString f = coffrel::test::freshDir(QStringLiteral("lay")) + QStringLiteral("l.cfg");
    ASSERT_TRUE(a.SaveFile(f, kBid));
    CimgResizerData c;
    ASSERT_TRUE(c.loadFile(f, kBid));
    EXPECT_EQ(c.record(), a.record());
    EXPECT_FALSE(c.loadFile(f + QStringLiteral(".none"), kBid));
}

TEST(ComposerLayoutData, FixedFieldsCutAtCharacterBoundaries)
{
    struct Case {
        QString name;
        QString readBack;
    };
    const QString han130 = QString(130, QChar(0x56FE));  // "图": two bytes each, 260 in all
    // In the third case "a" and 130 two-byte characters make 261 bytes. After 129 of them 259
    // bytes are used, and the next would need bytes 260 and 261, so it is dropped whole and one
    // byte is left for filling.
    const Case cases[] = {
        {han130, han130},                                                         // exactly 260 bytes: whole
        {han130 + QStringLiteral("x"), han130},                                   // 261: the last character goes
        {QStringLiteral("a") + han130, QStringLiteral("a") + han130.left(129)},  // a character is never split
        {QString(300, QLatin1Char('b')), QString(260, QLatin1Char('b'))},
        {QStringLiteral("短"), QStringLiteral("短")},                             // filled up with zero bytes
    };
    for (const Case& c : cases) {
        CimgResizerData d;
        // The kind text has seven two-byte characters, 14 bytes, and the 10-byte field keeps five.
        d.setAllBmData(1, {c.name}, {QStringLiteral("长类型名字很长")}, {0}, {0}, {1}, {0});
        const QByteArray block = blockOf(d);
        coffrel::RecordReader r(block, 4 + 111 + 40);  // magic, the record (all texts empty), the points
        // The reader moves on by the full field width, so the kind is read right after the 260
        // bytes of the name, however short the name is.
        EXPECT_EQ(r.getFixedText(CimgResizerData::fileFieldBytes), c.readBack);
        EXPECT_EQ(r.getFixedText(CimgResizerData::kindFieldBytes), QStringLiteral("长类型名字"));  // 10 bytes
    }
    // The two-byte character takes bytes 2 and 3: a limit of 2 falls inside it and leaves only
    // "a", a limit of 3 keeps it.
    EXPECT_EQ(coffrel::gbCut(QStringLiteral("a图b"), 2), QByteArray("a"));
    EXPECT_EQ(coffrel::gbCut(QStringLiteral("a图b"), 3), coffrel::toGB(QStringLiteral("a图")));
}

TEST(ComposerLayoutData, RefusedBlocksChangeNothing)
{
    const CimgResizerData good = withItems();
    const QByteArray block = blockOf(good);
    CimgResizerData d;
    d.setPicAlpha(0.5);
    const CimgResizerData::Record before = d.record();
    // Set after the block is built, so a load that got as far as storing the view record would
    // show here.
    viewSettings[kBid].name = QStringLiteral("kept");

    QByteArray otherMagic = block;
    otherMagic[0] = 'X';
    // A count far beyond the bytes there are: refused before any list is made.
    QByteArray hugeCount = block;
    // The decoration count is a 32-bit little-endian value at offset 6, after the 4 magic bytes
    // and a 2-byte field.
    qToLittleEndian<qint32>(0x7FFFFFFF, hugeCount.data() + 4 + 2);
    QByteArray oneTooMany = block;
    // The block holds two decorations, so a count of 3 asks for 298 bytes more than there are.
    qToLittleEndian<qint32>(3, oneTooMany.data() + 4 + 2);
    // The cut to 50 bytes ends inside the 111-byte record. The cut by one byte damages only the
    // view record at the end, so everything must be read before anything is stored.
    for (const QByteArray& bad : {otherMagic, hugeCount, oneTooMany, block.left(50), block.left(block.size() - 1)}) {
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_FALSE(d.loadFile(b, kBid));
        // A refused load puts the device back where it started.
        EXPECT_EQ(b.pos(), 0);
        EXPECT_EQ(d.record(), before);
        EXPECT_EQ(d.decorationItems().count(), 0);
        EXPECT_EQ(viewSettings[kBid].name, QStringLiteral("kept"));
    }
    // The block itself is good here; only the slot index is out of range.
    EXPECT_FALSE(loadFrom(d, block, -1));
}

TEST(ComposerLayoutData, SixteenBitCodesAndPointIndexes)
{
    CimgResizerData d;
    EXPECT_TRUE(d.setPicPullMode(2));
    // Codes must fit -32768 to 32767. A setter given anything else returns false and keeps the old
    // value, here 2.
    EXPECT_FALSE(d.setPicPullMode(40000));
    EXPECT_EQ(d.picPullMode(), 2);
    EXPECT_FALSE(d.setBorderStyle(-40000));
    EXPECT_FALSE(d.setBorderCurveMode(32768));
    EXPECT_TRUE(d.setPicColorCommand(-32768));
    // Points are numbered 0 to 4, so 5 and -1 are the nearest indexes outside on either side.
    EXPECT_FALSE(d.setMcpPosX(5, 1));
    bool ok = true;
    d.mcpPosY(-1, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(d.picStretch(), 1);
}

TEST(ComposerLayoutData, DecorationTransfer)
{
    FakeDecorations deco;
    deco.items.src = {QStringLiteral("a.png")};
    deco.items.gs = {QStringLiteral("png")};
    deco.items.x = {10};
    deco.items.y = {20};
    deco.items.ratio = {0.5f};
    deco.items.angle = {1};
    CimgResizerData d;
    d.getAllBMData(&deco);
    EXPECT_EQ(d.bookMarkCount(), 1);
    EXPECT_EQ(d.decorationItems(), deco.items);
    FakeDecorations other;
    d.bmDataTo(&other);
    EXPECT_EQ(other.items, deco.items);
}

TEST(ComposerLayoutData, SectionLoadRules)
{
    IniRig rig;
    struct Case {
        QString key, value;
        std::function<double(const CimgResizerData&)> field;
        double want;
    };
    // Values below a limit are replaced by a fixed default, not clamped: colour 199 gives 240
    // while 200 stays, and alpha 0.39 gives 1.0 while 0.4 stays.
    const Case cases[] = {
        {QStringLiteral("picBorderMColor"), QStringLiteral("199"), [](auto& d) { return d.picBorderMColor(); }, 240},
        {QStringLiteral("picBorderMColor"), QStringLiteral("200"), [](auto& d) { return d.picBorderMColor(); }, 200},
        {QStringLiteral("图片边界宽度"), QStringLiteral("0"), [](auto& d) { return d.borderWidth(); }, 26},
        {QStringLiteral("图片边界宽度"), QStringLiteral("3.5"), [](auto& d) { return d.borderWidth(); }, 3.5},
        {QStringLiteral("frame2Left"), QString(), [](auto& d) { return d.frame2Left(); }, 20},
        {QStringLiteral("frame2Left"), QStringLiteral("44"), [](auto& d) { return d.frame2Left(); }, 44},
        {QStringLiteral("缩略图宽度"), QStringLiteral("9.9"), [](auto& d) { return d.mthumbWidth(); }, 80},
        {QStringLiteral("图片透明度"), QStringLiteral("0.39"), [](auto& d) { return d.picAlpha(); }, 1.0},
        {QStringLiteral("图片透明度"), QStringLiteral("0.4"), [](auto& d) { return d.picAlpha(); }, 0.4},
        {QStringLiteral("图片背景透明度"), QStringLiteral("0"), [](auto& d) { return d.picBakAlpha(); }, 1.0},
        {QStringLiteral("装饰图片透明度"), QStringLiteral("0"), [](auto& d) { return d.bookmarkAlpha(); }, 0.8},
        {QStringLiteral("拖动方式"), QStringLiteral("two"), [](auto& d) { return d.picPullMode(); }, 7},  // kept
    };
    for (const Case& c : cases) {
        // Without this, the key of the previous case would still be in the section.
        rig.clear();
        // A null value means the key is left out altogether, which tests the default for a missing
        // key.
        if (!c.value.isNull())
            rig.put(c.key, c.value);
        CimgResizerData d;
        // Set before the load so the last case can tell a kept value from a default: "two" is no
        // number, and 7 remains.
        d.setPicPullMode(7);
        ASSERT_TRUE(d.load(QStringLiteral("图片")));
        EXPECT_DOUBLE_EQ(c.field(d), c.want) << c.key.toStdString() << "=" << c.value.toStdString();
    }
    EXPECT_EQ(currentIniSection(), QStringLiteral("图片"));
    CimgResizerData d;
    ASSERT_TRUE(d.load(QString()));  // the section named before
    // The section now holds only the pull mode of the last case, so the spline comes from its
    // default.
    EXPECT_EQ(d.BorderSPlineStr(), CimgResizerData::defaultSpline);
}

TEST(ComposerLayoutData, SectionDecorationEntries)
{
    IniRig rig;
    rig.put(QStringLiteral("装饰图片数目"), QStringLiteral("4"));
    rig.put(QStringLiteral("装饰图片1"), QStringLiteral(" 11, jpg, 1.5, 2.25, 0.5, 3 "));
    rig.put(QStringLiteral("装饰图片2"), QString());
    rig.put(QStringLiteral("装饰图片3"), QStringLiteral("12,png,x,4,0.25,1"));
    rig.put(QStringLiteral("装饰图片4"), QStringLiteral("13,png,1,2,3"));  // five fields: skipped
    CimgResizerData d;
    ASSERT_TRUE(d.load(QStringLiteral("图片")));
    // Of the four announced entries, the empty one and the one with five fields are dropped. The
    // count follows the entries kept, not the number in the file.
    EXPECT_EQ(d.bookMarkCount(), 2);
    const DecorationItems& it = d.decorationItems();
    EXPECT_EQ(it.src, QStringList({QStringLiteral("11"), QStringLiteral("12")}));
    EXPECT_EQ(it.gs, QStringList({QStringLiteral("jpg"), QStringLiteral("png")}));
    EXPECT_EQ(it.x, QVector<double>({1.5, 0}));  // a field that does not convert reads 0
    EXPECT_EQ(it.y[1], 4);

    // Written back: x and y to two decimals, the ratio to three, the angle to two.
    d.setAllBmData(1, {QStringLiteral("11")}, {QStringLiteral("jpg")}, {1.005}, {-2.3449}, {0.12345f}, {3.14159});
    ASSERT_TRUE(d.save(QStringLiteral("图片2")));
    EXPECT_EQ(rig.ini.read(QStringLiteral("图片2"), QStringLiteral("装饰图片1")),
              QStringLiteral("11,jpg,1.00,-2.34,0.123,3.14"));
    CimgResizerData back;
    ASSERT_TRUE(back.load(QStringLiteral("图片2")));
    EXPECT_EQ(back.decorationItems().x, QVector<double>({1.0}));
    EXPECT_FLOAT_EQ(back.decorationItems().ratio[0], 0.123f);

    // A count below 1 leaves the lists as they were.
    rig.put(QStringLiteral("装饰图片数目"), QStringLiteral("0"));
    ASSERT_TRUE(back.load(QStringLiteral("图片")));
    // The count and the list length can differ after such a load: the count is 0 while the entry
    // loaded from the other section is still listed.
    EXPECT_EQ(back.bookMarkCount(), 0);
    EXPECT_EQ(back.decorationItems().count(), 1);
}

TEST(ComposerLayoutData, SectionRoundTripAndFailures)
{
    {
        IniRig rig;
        CimgResizerData a = withItems();
        a.setPicPullMode(2);
        a.setPicBorderHideOut(0.1f);
        a.setBorderWidth(12);
        ASSERT_TRUE(a.save(QStringLiteral("窗口")));
        // The float must be written with float precision; widened to double, 0.1f would print
        // extra digits.
        EXPECT_EQ(rig.ini.read(QStringLiteral("窗口"), QStringLiteral("图片与背景融合")), QStringLiteral("0.1"));
        EXPECT_EQ(rig.ini.read(QStringLiteral("窗口"), QStringLiteral("point2x")), QStringLiteral("123.5"));
        CimgResizerData b;
        ASSERT_TRUE(b.load(QStringLiteral("窗口")));
        EXPECT_EQ(b.picPullMode(), 2);
        EXPECT_EQ(b.borderWidth(), 12);
        EXPECT_EQ(b.frame2Left(), 33);
        EXPECT_EQ(b.mcpPosX(2), 123.5);
        EXPECT_EQ(b.bookMarkCount(), 2);
        EXPECT_EQ(b.decorationItems().src, a.decorationItems().src);
        EXPECT_EQ(b.picBorderMColor(), 245);
    }
    // Without a settings file: one log line, false.
    cInifile* keep = coffrel::iniForShare();
    // The rig above has left its scope and cleared the shared pointer, so load and save have no
    // file to work on.
    if (!keep) {
        CimgResizerData d;
        EXPECT_FALSE(d.save(QStringLiteral("x")));
        EXPECT_FALSE(d.load(QStringLiteral("x")));
        QFile log(coffrel::logFilePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("装载imgResizerData参数错误：")));
    }
}
