// The picture menu-command processor the program provides, once for every key against the real objects it
// drives: a canvas, a composition object with a picture, a text box and two decorations. Each key must change
// the picture or its state.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/Dialogs.h"
#include "common/Provided.h"
#include "composer/CImageTextBox.h"
#include "composer/PictureLayerSet.h"
#include "composer/cDecoratorPic.h"
#include "composer/cImageResizer.h"
#include "drawing/DrawingHooks.h"
#include "drawing/DrawingWindows.h"
#include "drawing/ucCanvasModel.h"
#include "pictures/CpubMenuProcess.h"
#include "pictures/WindowMenuProcessor.h"
#include "ui/SkinLibrary.h"
#include "ui/UiWindows.h"
#include "ui/widgets/FormInputBox.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"
#include "viewers/ViewerWindows.h"

using namespace coffrel;

namespace {

// Encodes a w by h PNG in memory, filled with c except for a slightly see-through white block in
// the top left corner. The block makes the picture uneven, so moving, turning or scaling it alters
// pixels that a flat colour would leave alike.
QByteArray pngBytes(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    // Integer division sets the block's size: a 60 by 40 picture gets x below 20 and y below 13.
    for (int y = 0; y < h / 3; ++y)
        for (int x = 0; x < w / 3; ++x)
            img.setPixel(x, y, qRgba(255, 255, 255, 200));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension from which QImage could choose
    // one.
    img.save(&buf, "PNG");
    return b;
}

// A skin store with fixed answers: an id above 0 yields the same small green PNG, while 0 or a
// negative id yields empty bytes and an empty format.
class Skins : public SkinPictureStore {
public:
    qint32 pictureCount() override { return 2; }
    // A fixed id keeps the random commands repeatable as far as they draw their id from here. It
    // is also the id the tile picker returns in the key test.
    qint32 randomPictureId(const QString&) override { return 42; }
    QByteArray pictureBytes(qint32 id) override { return id > 0 ? pngBytes(32, 32, QColor(0, 160, 40)) : QByteArray(); }
    QString pictureFormat(qint32 id) override { return id > 0 ? QStringLiteral("png") : QString(); }
};

// Stands in for the file picker without opening a window. A path in final is reported through
// onPick and then returned; an empty final skips the callback and returns an empty path, as if
// nothing had been chosen.
struct Thumbs : ThumbnailPicker {
    QString final;
    QString pickFile(const QString&, const QString&, const std::function<bool(const QString&)>& onPick) override
    {
        if (!final.isEmpty())
            onPick(final);
        return final;
    }
    qint32 pickEntry(ctreebook*, qint32, qint32, const std::function<bool(qint32)>&) override { return 0; }
};
// Stands in for the tile picker and records the id it was opened on. With final at 0 the callback
// is skipped, yet the returned optional still holds a value, namely 0, and is not empty.
struct Wallpapers : WallpaperPicker {
    qint32 final = 0;
    qint32 start = -1;  // the id the picker was opened on
    std::optional<qint32> pick(qint32 startId, const std::function<void(qint32)>& onPick) override
    {
        start = startId;
        if (final)
            onPick(final);
        return final;
    }
};
// Ignores the curve it is given and returns the same four corner points each time, so the curve
// design command gets a result without a window.
struct Curves : CurveEditor {
    QString edit(const QString&) override { return QStringLiteral("0,0;100,0;100,100;0,100"); }
};

// A picture window as the program builds one, its processor from the pictures folder.
struct RealWindow {
    // Members are destroyed in reverse order, so the folder with the picture file outlasts the
    // canvas and the engine, and the engine goes before the canvas it was given a pointer to.
    QTemporaryDir dir;
    QString picture;
    ucCanvasModel canvas;
    cImageResizer engine;
    std::unique_ptr<PictureMenuProcessor> processor;
    // Borrowed pointers: the constructor moves the owning ones into provide(). The tests use these
    // to set what a picker returns and to read what it was asked.
    Thumbs* thumbs;
    Wallpapers* wallpapers;
    qint32 mode = 0;

    // The order matters: the picture file, skin store, record hook and pickers are in place before
    // the canvas and engine are set up, and the processor is made last, once there is a text box
    // and a selected decoration to work on.
    RealWindow()
    {
        picture = dir.filePath(QStringLiteral("a.png"));
        QFile f(picture);
        f.open(QIODevice::WriteOnly);
        f.write(pngBytes(60, 40, QColor(200, 30, 30)));
        // Closing writes out buffered bytes, so the complete PNG is on disk before the engine is
        // handed its path.
        f.close();
        setSkinLibrary(std::make_unique<Skins>());
        drawingHooks().readSkinRecord = [](qint32 id) -> std::optional<SkinRecord> {
            SkinRecord r;
            // Id 0 is answered with record 42 and any other id with its own number, so a lookup
            // through this hook always finds a record.
            r.id = id == 0 ? 42 : id;
            r.bytes = pngBytes(32, 32, QColor(0, 160, 40));
            r.format = QStringLiteral("png");
            return r;
        };
        auto t = std::make_unique<Thumbs>();
        auto w = std::make_unique<Wallpapers>();
        // Taken before the moves below, after which t and w are null.
        thumbs = t.get();
        wallpapers = w.get();
        provide<ThumbnailPicker>(std::move(t));
        provide<WallpaperPicker>(std::move(w));
        provide<CurveEditor>(std::make_unique<Curves>());

        canvas.providers().pictureData = [](int) { return pngBytes(32, 32, QColor(0, 160, 40)); };
        canvas.providers().pictureFile = [this](int) { return picture; };
        canvas.resize(400, 300);
        engine.setCanvas(&canvas);
        installPictureLayers(engine);
        engine.resetMPMToZero();
        // Plain styles, so that a redraw alone shows the same picture again.
        engine.border()->setPicSrc(FrameSource(qint32(0x305070)));
        engine.border()->setStyle(4);
        engine.borderBack()->setPicSrc(FrameSource(qint32(0x203040)));
        engine.borderBack()->setStyle(4);
        canvas.setBackBorderWidth(20);
        canvas.setBackFillKind(4);
        canvas.setBackFillSource(qint32(0x101010));
        canvas.applyBackSettings(false);
        engine.init(&canvas, PictureSource(picture), QString());
        engine.refresh(false);
        // The text and position are set before the surface is rebuilt, and box 1 then becomes the
        // current one. box() and state() rely on that current box being there.
        auto* box = dynamic_cast<CImageTextBox*>(engine.textBox(1));
        box->setText(QStringLiteral("文字"));
        box->setCurrPosX(100);
        box->setCurrPosY(100);
        box->reSetSrf();
        engine.setCurrImageTextBoxID(1);
        // Two decorations at different places give the layer-order commands something to swap. The
        // first one in the list starts out selected.
        engine.setBMs(picture, QStringLiteral("png"), 120, 90);
        engine.setBMs(picture, QStringLiteral("png"), 250, 200);
        decorations()->setCurrSelectedKey(decorations()->decorations().front().Key);

        processor = pictures::makeWindowMenuProcessor();
        cImageResizer* e = &engine;
        processor->init(&canvas, e);
        // Answers are kept outside this object, so any left by an earlier window would otherwise
        // be handed to this one's prompts.
        Dialogs::clearAnswers();
    }
    // The pickers, the hook and the skin library are shared by the whole program and must not leak
    // into the next window. The processor goes first, while they are still there; the engine and
    // canvas are destroyed after this body, when the skin library is already gone.
    ~RealWindow()
    {
        processor.reset();
        withdraw<ThumbnailPicker>();
        withdraw<WallpaperPicker>();
        withdraw<CurveEditor>();
        drawingHooks().readSkinRecord = nullptr;
        setSkinLibrary(nullptr);
        Dialogs::clearAnswers();
    }
    // What the back layer shows.
    QByteArray backPixels() const
    {
        // Reduces the back layer to an MD5 of its pixels, so two moments can be compared without
        // keeping images. No surface gives an empty array, which differs from any hash.
        SurfacePtr srf = canvas.backSurface();
        if (!srf)
            return {};
        // Drawing still pending on the surface has to reach the image before its bytes are read.
        srf->flush();
        const QImage img = srf->image();
        return QCryptographicHash::hash(QByteArrayView(img.constBits(), img.sizeInBytes()), QCryptographicHash::Md5);
    }
    // The engine keeps ownership. The cast gives null if the engine's decoration layer is of
    // another type, and callers here use the result directly.
    cDecoratorPic* decorations() const { return dynamic_cast<cDecoratorPic*>(engine.decoratePics()); }
    CImageTextBox* box() const { return dynamic_cast<CImageTextBox*>(engine.currImageTextBox()); }

    // Everything the commands can change: the canvas's and the composition's blocks (layers, text boxes,
    // decorations included), the text surface, what the canvas shows and the settings no block holds.
    QByteArray state()
    {
        QByteArray s;
        canvas.saveBlock(s);
        // The engine writes into its own array, so the canvas block already in s survives whether
        // saveBlock appends or replaces.
        QByteArray e;
        engine.saveBlock(e);
        s += e;
        // Adds 16 bytes per surface and nothing for a missing one, so a surface that appears or
        // vanishes also changes the state.
        const auto hash = [&](const SurfacePtr& srf) {
            if (!srf)
                return;
            srf->flush();
            const QImage img = srf->image();
            s += QCryptographicHash::hash(QByteArrayView(img.constBits(), img.sizeInBytes()), QCryptographicHash::Md5);
        };
        hash(box()->srf());
        hash(canvas.composedSurface());
        hash(canvas.backSurface());
        cDecoratorPic* d = decorations();
        // These values are only joined for comparing two states for equality; nothing reads them
        // back.
        s += QByteArray::number(d->malpha()) + QByteArray::number(d->mRotatePic()) +
             QByteArray::number(d->count()) + QByteArray::number(canvas.decoratorLayerSwapped()) +
             QByteArray::number(engine.bookmarkVisable()) + QByteArray::number(engine.fixSize());
        return s;
    }
};

// Wraps the answer as text even when it is a number, the way it would be typed into an input box,
// so the command has to convert it itself.
QVariant answerOf(const char* t) { return QString::fromUtf8(t); }

// One command with the input it needs. For example, a two-colour gradient key queues red and then
// blue, while a key with pickTile set makes the tile picker return 42.
struct Key {
    int family;  // 0 background, 1 text, 2 frame, 3 picture, 4 decoration
    const char* key;
    // Queued in this order. The list must be exactly as long as the number of prompts the command
    // shows, because the test requires that no answer is left over.
    QVariantList answers;
    bool pickFile = false;
    bool pickTile = false;
};

}  // namespace

// Takes the state before a command, runs it, redraws and compares. To add a key, put it in the
// table with its family and answers and raise the expected count for that family below.
TEST(PictureMenuProcessReal, EveryKeyChangesThePictureOrItsState)
{
    const QVariant red = QColor(250, 10, 10), blue = QColor(10, 10, 250);
    const QVariantList two{red, blue};
    // clang-format off
    const std::vector<Key> keys = {
        {0, "黑色背景", {}}, {0, "彩色背景", {red}}, {0, "暂变色背景", two}, {0, "暂变色圆背景", two},
        {0, "暂变色斜纹背景", two}, {0, "暂变色条块背景", two}, {0, "暂变色背景随机", {}}, {0, "暂变色圆背景随机", {}},
        {0, "暂变色斜纹背景随机", {}}, {0, "暂变色条块背景随机", {}}, {0, "背景图块", {}, false, true},
        {0, "背景图块随机", {}}, {0, "背景图片", {}, true}, {0, "背景图片随机", {}}, {0, "背景透明度", {answerOf("0.5")}},
        {0, "背景图片自动调整", {}}, {0, "背景边框宽度", {answerOf("35")}}, {0, "背景边框彩色", {red}},
        {0, "暂变色边框", two}, {0, "暂变色斜纹边框", two}, {0, "暂变色边框随机", {}}, {0, "暂变色斜纹边框随机", {}},
        {0, "背景边框图块", {}, false, true}, {0, "背景边框图块随机", {}}, {0, "背景边框图片", {}, true},
        {0, "背景边框图片随机", {}},
        {1, "修改现行文字", {answerOf("新的文字")}}, {1, "文字字体", {QFont(QStringLiteral("Noto Sans"), 30)}},
        {1, "文字颜色", {red}}, {1, "文字底色", {red}}, {1, "文字边框颜色", {red}}, {1, "文字边框宽度", {answerOf("9")}},
        {1, "底色透明度", {answerOf("0.8")}}, {1, "文字是否竖排", {}}, {1, "文字是否居中", {}}, {1, "是否随图滚动", {}},
        {1, "文字框倾斜角度", {answerOf("30")}}, {1, "文字放大缩小", {answerOf("2")}}, {1, "文字行间距", {answerOf("12")}},
        {1, "文字列间距", {answerOf("12")}}, {1, "文字加阴影", {red}}, {1, "文字艺术化", {}, false, true},
        {2, "相框是否固定", {}}, {2, "无相框", {}}, {2, "相框是否加阴影", {red}}, {2, "相框透明度", {answerOf("0.5")}},
        {2, "相框宽度", {answerOf("40")}}, {2, "相框颜色", {red}}, {2, "彩色线性相框", {red}}, {2, "彩色圆线相框", {red}},
        {2, "彩色随机相框", {}}, {2, "相框图片", {}, true}, {2, "相框图块", {}, false, true}, {2, "图块随机相框", {}},
        {2, "图片随机相框", {}}, {2, "暂变色相框", two}, {2, "暂变色斜纹相框", two}, {2, "暂变色条相框", two},
        {2, "暂变色随机相框", {}}, {2, "暂变色斜纹随机相框", {}}, {2, "暂变色条随机相框", {}},
        {2, "曲线相框_圆", {}}, {2, "曲线相框_椭圆", {}}, {2, "曲线相框_样条", {}}, {2, "曲线相框_五角星", {}},
        {2, "曲线相框_多边形1", {}}, {2, "曲线相框_多边形2", {}}, {2, "曲线相框_多边形3", {}}, {2, "曲线相框_多边形4", {}},
        {2, "曲线相框_多边形5", {}}, {2, "曲线填充彩色", {}}, {2, "曲线填充图块", {}}, {2, "曲线填充暂变色", {}},
        {2, "曲线填充其他", {}}, {2, "样条曲线设计", {}}, {2, "无相框背景", {}}, {2, "相框背景透明度", {answerOf("0.5")}},
        {2, "相框背景彩色", {red}}, {2, "相框背景图片", {}, true}, {2, "相框背景图块", {}, false, true},
        {2, "相框背景暂变色", two}, {2, "相框背景暂变色条纹", two}, {2, "相框暂变色圆背景", two},
        {2, "相框背景暂变色条块", two}, {2, "相框背景暂变色随机", {}}, {2, "相框背景暂变色条纹随机", {}},
        {2, "相框暂变色圆背景随机", {}}, {2, "相框背景暂变色条块随机", {}},
        {3, "图片透明度", {answerOf("0.7")}}, {3, "图片背景透明度", {answerOf("0.5")}}, {3, "图片与背景融合", {answerOf("0.3")}},
        {3, "叠加图片", {}, true}, {3, "叠加图片xor", {}, true}, {3, "叠加图块", {}, false, true}, {3, "取消叠加", {}},
        {3, "图片控制点大小", {answerOf("40")}}, {3, "图片控制点颜色", {red}}, {3, "图片控制点透明度", {answerOf("0.9")}},
        {4, "是否显示装饰图", {}}, {4, "添加图片装饰", {}, true}, {4, "添加图块装饰", {}, false, true},
        {4, "所选装饰至顶层", {}}, {4, "所选装饰至底层", {}}, {4, "所选装饰至上一层", {}}, {4, "所选装饰至下一层", {}},
        {4, "装饰物重定位", {}}, {4, "删除所选装饰", {}}, {4, "装饰物与图片换层", {}}, {4, "装饰物滚动与否", {}},
        {4, "装饰物倾斜角度", {answerOf("45")}}, {4, "装饰物透明度", {answerOf("0.5")}}, {4, "装饰物显示比率", {answerOf("2")}},
        {4, "装饰物控制点大小", {answerOf("30")}}, {4, "装饰物控制点颜色", {red}}, {4, "装饰物控制点透明度", {answerOf("0.8")}},
        {4, "删除所有装饰图片", {vbYes}},
    };
    // clang-format on
    ASSERT_EQ(keys.size(), size_t(26 + 16 + 46 + 10 + 18));
    // Each key gets a new window, since changes would otherwise pile up: after the decorations
    // were deleted, for instance, later decoration keys would have nothing to act on.
    for (const Key& k : keys) {
        RealWindow w;
        // Some keys show their change only on a state the fixture does not start in.
        const QString key = QString::fromUtf8(k.key);
        // The fill type starts at 1 for 曲线填充图块 and at 0 for the other fill keys, so each begins
        // from a known type.
        if (key.startsWith(QStringLiteral("曲线填充")) || key == QStringLiteral("曲线填充彩色"))
            w.engine.border()->setBorderFillType(key == QStringLiteral("曲线填充图块") ? 1 : 0);
        // Cancelling an overlay shows only if there is one, so it is set up first. The comma keeps
        // both calls under the one condition.
        if (key == QStringLiteral("取消叠加"))
            w.engine.setCombinedBackPic(w.picture), w.engine.setCombinedPicOP(999);
        // The decoration selected by the fixture is first in the list and cannot go lower, so the
        // downward moves start from the last one.
        if (key == QStringLiteral("所选装饰至底层") || key == QStringLiteral("所选装饰至下一层"))
            w.decorations()->setCurrSelectedKey(w.decorations()->decorations().back().Key);
        w.thumbs->final = k.pickFile ? w.picture : QString();
        w.wallpapers->final = k.pickTile ? 42 : 0;
        for (const QVariant& a : k.answers)
            Dialogs::queueAnswer(a);
        // Draws the preparations above first; otherwise their effect would first appear in the
        // later redraw and be taken for the command's.
        w.engine.refresh(false);
        const QByteArray before = w.state();
        const QByteArray backBefore = w.backPixels();
        w.engine.refresh(false);
        // Shows that the redraw after the command cannot be what makes the states differ. A
        // failure here ends the whole test, while the EXPECT checks below let the remaining keys
        // run.
        ASSERT_EQ(w.state(), before) << k.key << ": a redraw alone changes nothing";
        cImageResizer* e = &w.engine;
        // Stays false for a family number the switch does not know, so a mistyped table row fails
        // instead of passing unnoticed.
        bool taken = false;
        switch (k.family) {
            case 0: taken = w.processor->windowBackground(w.mode, key, 7); break;
            case 1: taken = w.processor->textBox(e, key, 7); break;
            case 2: taken = w.processor->frame(e, w.mode, key, 7); break;
            case 3: taken = w.processor->picture(e, w.mode, key); break;
            case 4: taken = w.processor->decoration(e, w.mode, key, 7, 120, 90); break;
        }
        EXPECT_TRUE(taken) << k.key;
        // A leftover answer means the command asked fewer questions than the table says, so its
        // input was not used as intended.
        EXPECT_EQ(Dialogs::pendingAnswers(), 0) << k.key;
        w.engine.refresh(false);  // what the window does after a key was taken
        EXPECT_NE(w.state(), before) << k.key << " changed nothing";
        // A background command shows its change on the back layer (the fit switch has nothing to fit here).
        if (k.family == 0 && key != QStringLiteral("背景图片自动调整"))
            EXPECT_NE(w.backPixels(), backBefore) << k.key << " shows no change of the background";
    }
}

// Goes through CpubMenuProcess and a target made from the decoration layer instead of the window's
// processor, then checks that the engine's own layer changed.
TEST(PictureMenuProcessReal, TheSecondDecorationEntryChangesTheLayerItIsGiven)
{
    RealWindow w;
    pictures::CpubMenuProcess p;
    // Declared after the window, so it is destroyed before the layer it works on.
    const std::unique_ptr<pictures::MenuDecorations> layer = pictures::decorationsTarget(w.decorations());
    qint32 mode = 0;
    Dialogs::queueAnswer(QStringLiteral("2"));
    EXPECT_TRUE(p.decorationLayer(layer.get(), mode, QStringLiteral("装饰物显示比率"), 1, 0, 0));
    EXPECT_FLOAT_EQ(w.decorations()->currRatio(), 2.0f);
    Dialogs::queueAnswer(vbYes);
    EXPECT_TRUE(p.decorationLayer(layer.get(), mode, QStringLiteral("删除所有装饰图片"), 1, 0, 0));
    // Deleting empties the entries without shortening the list: count() stays at 2 while srf(0)
    // becomes null, so the count does not tell how many pictures are left.
    EXPECT_EQ(w.decorations()->count(), 2) << "the records stay";
    EXPECT_EQ(w.decorations()->srf(0), nullptr) << "the pictures go";
}

// The same through the program's own input box, its "取消" button pressed: the text and the blend stay.
TEST(PictureMenuProcessReal, TheInputBoxsCancelButtonLeavesTheTextBoxAndTheBlend)
{
    RealWindow w;
    cImageResizer* e = &w.engine;
    // A value other than 0, so a cancelled prompt wrongly read as the number 0 would be noticed.
    w.engine.setPicBorderHideOut(0.25f);
    // Dialogs is given only a pointer to this local object, so it must be reset to null before the
    // test ends.
    coffrel::ShareDialogBackend backend;
    Dialogs::setBackend(&backend);
    int boxes = 0;
    // Called with each input box; it finds the button by its caption and clicks it, so the box is
    // dismissed without a user.
    backend.setInputBoxHook([&](FormInputBox* box) {
        ++boxes;
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("取消"))
                b->click();
    });
    EXPECT_TRUE(w.processor->textBox(e, QStringLiteral("修改现行文字"), 7));
    EXPECT_TRUE(w.processor->picture(e, w.mode, QStringLiteral("图片与背景融合")));
    Dialogs::setBackend(nullptr);
    // Without this count the checks below would also pass if no box had ever opened.
    EXPECT_EQ(boxes, 2);
    EXPECT_EQ(w.box()->text(), QStringLiteral("文字"));
    EXPECT_FLOAT_EQ(w.engine.picBorderHideOut(), 0.25f);
}

TEST(PictureMenuProcessReal, CancelledPromptsLeaveTheTextBoxAndTheBlend)
{
    RealWindow w;
    cImageResizer* e = &w.engine;
    w.engine.setPicBorderHideOut(0.25f);
    const QByteArray before = w.state();
    for (const char* key : {"修改现行文字", "文字边框宽度"}) {
        // An empty QVariant plays the part of a cancelled prompt. The command still returns true,
        // because the key was recognised even though nothing was changed.
        Dialogs::queueAnswer(QVariant());
        EXPECT_TRUE(w.processor->textBox(e, QString::fromUtf8(key), 7));
    }
    Dialogs::queueAnswer(QVariant());
    EXPECT_TRUE(w.processor->picture(e, w.mode, QStringLiteral("图片与背景融合")));
    EXPECT_EQ(w.box()->text(), QStringLiteral("文字"));
    EXPECT_FLOAT_EQ(w.engine.picBorderHideOut(), 0.25f);
    // Also covers the text border width, which has no check of its own above. It must stay ahead
    // of the frame width command, which does change the state.
    EXPECT_EQ(w.state(), before);
    // A huge width is clamped before any surface is made for it.
    Dialogs::queueAnswer(QStringLiteral("100000000"));
    EXPECT_TRUE(w.processor->frame(e, w.mode, QStringLiteral("相框宽度"), 7));
    // The key is taken and the width ends at the limit; too large a number is neither refused nor
    // ignored.
    EXPECT_EQ(w.engine.border()->borderWidth(), pictures::maxFrameWidth);
}

// The tile-frame picker opens on the frame's own wallpaper id; a frame that has none (no skin library answered
// when it was made) opens it on 12.
TEST(PictureMenuProcessReal, TheFrameTilePickerStartsAtTheFramesTileOrAtTwelve)
{
    for (const qint32 own : {7, 0}) {
        RealWindow w;
        cImageResizer* e = &w.engine;
        w.engine.border()->setPicWid(own);
        EXPECT_TRUE(w.processor->frame(e, w.mode, QStringLiteral("相框图块"), 7));
        // The picker returns 0 here, so only its opening id matters: 7 stays 7, and 0 becomes 12.
        // A start still at -1 would mean that the picker was never opened.
        EXPECT_EQ(w.wallpapers->start, own ? own : 12) << own;
    }
}
