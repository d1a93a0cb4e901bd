// The picture menu-command processor: every key of every family against recording fakes (what it writes, in
// order), the cancels and the prompt readings as tables, the live picks, and each key once against the real
// canvas and composition objects.
#include <gtest/gtest.h>

#include <QColor>
#include <QRegularExpression>
#include <tuple>

#include "MenuTargetFakes.h"
#include "common/Dialogs.h"
#include "ui/ViewSettings.h"

using namespace coffrel;
using namespace coffrel::pictures;
using coffrel::test::FakeCanvas;
using coffrel::test::FakePicture;
using coffrel::test::FakeTextBox;
using coffrel::test::FakeThumbnails;
using coffrel::test::FakeWallpapers;

namespace {

// Each value picks one CpubMenuProcess method in FakeWindow::run, and its integer value is the
// slot in the perFamily counters of the first test, so the order here must match the order of the
// expected sizes there. The loops that try a key in each family list the values by hand and need a
// new one added too.
enum class Family { Background, Text, Frame, Picture, Decoration };

// A dialog answer: a prompt's text, a colour (its red value), a font, a message-box button.
QVariant text(const char* t) { return QString::fromUtf8(t); }
// Green and blue stay 0, and the expected logs show just the red value: colour(1) then colour(2)
// appears as "[1,*,2]", which also proves that the first colour asked for becomes the first in the
// list.
QVariant colour(int red) { return QColor(red, 0, 0); }
// An invalid QVariant is a dismissed dialog. It differs from text(""), a confirmed empty input:
// for 修改现行文字 the empty text writes "setText() reSetSrf", while a cancel writes nothing.
QVariant cancel() { return QVariant(); }

// One menu command with what the user answers and what must come of it. The last three fields have
// defaults that mean "no picker", so a row that only asks dialogs, or nothing, ends after its
// expected log.
struct Row {
    Family family;
    const char* key;
    // Queued in this order, so they must stand in the order in which the command opens its
    // dialogs, one for each dialog. runRow fails a row that leaves an answer over.
    QVariantList answers;
    // The log expected, entries separated by blanks; "*" stands for any text (random colours).
    const char* expected;
    // With -1 the first test expects the variable to stay at the 0 that runRow puts there. 文字艺术化
    // keeps -1 although it opens the wallpaper picker, because the text-box method takes no mode
    // variable.
    qint32 mode = -1;          // the pick mode left in the caller's variable
    // Must not be null: runRow reads its first character to see whether the row makes a choice.
    const char* thumb = "";    // the thumbnail window's final choice
    // 0 marks a row without a wallpaper choice. The cancel test relies on that to tell which rows
    // open this picker.
    qint32 wallpaper = 0;      // the wallpaper picker's final choice
};

const QString pic = QStringLiteral("/p/a.png");

// clang-format off
const std::vector<Row>& rows()
{
    // Built on the first call and then shared, so the QFont and QVariant values are made while a
    // test runs and not during static initialization. A gradient of two chosen colours is written
    // "[1,*,2]", the middle one being random, and the random gradients are all stars.
    static const std::vector<Row> r = {
        // canvas background and border
        {Family::Background, "黑色背景", {}, "setBackFill(4,0) redraw(0)"},
        {Family::Background, "彩色背景", {colour(1)}, "setBackFill(4,1) redraw(0)"},
        {Family::Background, "暂变色背景", {colour(1), colour(2)}, "setBackFill(12,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色圆背景", {colour(1), colour(2)}, "setBackFill(13,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色斜纹背景", {colour(1), colour(2)}, "setBackFill(14,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色条块背景", {colour(1), colour(2)}, "setBackFill(15,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色背景随机", {}, "setBackFill(12,[*,*,*]) redraw(0)"},
        {Family::Background, "暂变色圆背景随机", {}, "setBackFill(19,[*,*,*]) redraw(0)"},
        {Family::Background, "暂变色斜纹背景随机", {}, "setBackFill(20,[*,*,*]) redraw(0)"},
        {Family::Background, "暂变色条块背景随机", {}, "setBackFill(16,[*,*,*]) redraw(0)"},
        {Family::Background, "背景图块", {}, "setBackFill(5,42) redraw(0)", 13, "", 42},
        {Family::Background, "背景图块随机", {}, "setBackFill(18,-) rebuildBackFill paintBack redraw(0)"},
        {Family::Background, "背景图片", {}, "setBackFill(6,/p/a.png) redraw(0)", 3, "/p/a.png"},
        {Family::Background, "背景图片随机", {}, "setBackFill(21,-) rebuildBackFill paintBack redraw(0)"},
        {Family::Background, "背景透明度", {text("0.7")}, "setBackAlpha(0.7) paintBack redraw(0)"},
        {Family::Background, "背景图片自动调整", {}, "setBackAutoFit(1) applyBackSettings(1)"},
        {Family::Background, "背景边框宽度", {text("12")}, "setBorderWidth(12) applyBackSettings(0)"},
        {Family::Background, "背景边框彩色", {colour(1)}, "setBorderFill(4,1) redraw(0)"},
        {Family::Background, "暂变色边框", {colour(1), colour(2)}, "setBorderFill(12,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色斜纹边框", {colour(1), colour(2)}, "setBorderFill(14,[1,*,2]) redraw(0)"},
        {Family::Background, "暂变色边框随机", {}, "setBorderFill(17,[*,*,*]) redraw(0)"},
        {Family::Background, "暂变色斜纹边框随机", {}, "setBorderFill(20,[*,*,*]) redraw(0)"},
        {Family::Background, "背景边框图块", {}, "setBorderFill(5,42) redraw(0)", 125, "", 42},
        {Family::Background, "背景边框图块随机", {}, "setBorderFill(18,-) rebuildBorderFill paintBack redraw(0)"},
        {Family::Background, "背景边框图片", {}, "setBorderFill(6,/p/a.png) redraw(0)", 3133, "/p/a.png"},
        {Family::Background, "背景边框图片随机", {}, "setBorderFill(21,-) rebuildBorderFill paintBack redraw(0)"},
        // text box
        {Family::Text, "修改现行文字", {text("new")}, "setText(new) reSetSrf"},
        {Family::Text, "文字字体", {QFont(QStringLiteral("Noto Sans"), 20)}, "setFont(Noto Sans) reSetSrf"},
        {Family::Text, "文字颜色", {colour(1)}, "setForeColor(1) reSetSrf"},
        {Family::Text, "文字底色", {colour(1)}, "setBackColor(1) reSetSrf"},
        {Family::Text, "文字边框颜色", {colour(1)}, "setBorderColor(1) reSetSrf"},
        {Family::Text, "文字边框宽度", {text("7")}, "setBorderWidth(7) reSetSrf"},
        {Family::Text, "底色透明度", {text("0.5")}, "setAlpha(0.5) reSetSrf"},
        {Family::Text, "文字是否竖排", {}, "setVertical(1) reSetSrf"},
        {Family::Text, "文字是否居中", {}, "setLefted(1) reSetSrf"},
        {Family::Text, "是否随图滚动", {}, "setRotated(1)"},
        {Family::Text, "文字框倾斜角度", {text("90")}, "setAngleDraw(1.57)"},
        {Family::Text, "文字放大缩小", {text("1.5")}, "setRatio(1.5)"},
        {Family::Text, "文字行间距", {text("9")}, "setColSkip(9) reSetSrf"},
        {Family::Text, "文字列间距", {text("9")}, "setRowSkip(9) reSetSrf"},
        {Family::Text, "文字加阴影", {colour(1)}, "setTextShadow(1) setTextShadowColor(1) reSetSrf"},
        {Family::Text, "文字艺术化", {}, "artDraw(42)", -1, "", 42},
        // frame
        {Family::Frame, "相框是否固定", {}, "setFixSize(1)"},
        {Family::Frame, "无相框", {}, "b.setStyle(3)"},
        {Family::Frame, "相框是否加阴影", {colour(1)}, "b.setShadowColor(1) b.setShadowIt(1)"},
        {Family::Frame, "相框透明度", {text("0.5")}, "b.setAlpha(0.5)"},
        {Family::Frame, "相框宽度", {text("30")}, "b.setBorderWidth(30)"},
        {Family::Frame, "相框颜色", {colour(1)}, "b.setPicSrc(1) b.setStyle(4)"},
        {Family::Frame, "彩色线性相框", {colour(1)}, "b.setPicSrc(1) b.setStyle(9)"},
        {Family::Frame, "彩色圆线相框", {colour(1)}, "b.setPicSrc(1) b.setStyle(10)"},
        {Family::Frame, "彩色随机相框", {}, "b.setStyle(22)"},
        {Family::Frame, "相框图片", {}, "b.setPicSrc(/p/a.png) b.setStyle(6)", 4, "/p/a.png"},
        {Family::Frame, "相框图块", {}, "b.setPicSrc(42) b.setStyle(5)", 12, "", 42},
        {Family::Frame, "图块随机相框", {}, "b.setStyle(18)"},
        {Family::Frame, "图片随机相框", {}, "b.setStyle(21)"},
        {Family::Frame, "暂变色相框", {colour(1), colour(2)}, "b.setPicSrc([1,*,2]) b.setStyle(12)"},
        {Family::Frame, "暂变色斜纹相框", {colour(1), colour(2)}, "b.setPicSrc([1,*,2]) b.setStyle(14)"},
        {Family::Frame, "暂变色条相框", {colour(1), colour(2)}, "b.setPicSrc([1,*,2]) b.setStyle(15)"},
        {Family::Frame, "暂变色随机相框", {}, "b.setStyle(17)"},
        {Family::Frame, "暂变色斜纹随机相框", {}, "b.setStyle(20)"},
        {Family::Frame, "暂变色条随机相框", {}, "b.setStyle(16)"},
        {Family::Frame, "曲线相框_圆", {}, "b.setCurveMode(0) b.setStyle(11)"},
        {Family::Frame, "曲线相框_椭圆", {}, "b.setCurveMode(1) b.setStyle(11)"},
        {Family::Frame, "曲线相框_样条", {}, "b.setCurveMode(2) b.setStyle(11)"},
        {Family::Frame, "曲线相框_五角星", {}, "b.setCurveMode(3) b.setStyle(11)"},
        {Family::Frame, "曲线相框_多边形1", {}, "b.setCurveMode(4) b.setStyle(11)"},
        {Family::Frame, "曲线相框_多边形2", {}, "b.setCurveMode(5) b.setStyle(11)"},
        {Family::Frame, "曲线相框_多边形3", {}, "b.setCurveMode(6) b.setStyle(11)"},
        {Family::Frame, "曲线相框_多边形4", {}, "b.setCurveMode(7) b.setStyle(11)"},
        {Family::Frame, "曲线相框_多边形5", {}, "b.setCurveMode(8) b.setStyle(11)"},
        {Family::Frame, "曲线填充彩色", {}, "b.setBorderFillType(1)"},
        {Family::Frame, "曲线填充图块", {}, "b.setBorderFillType(0)"},
        {Family::Frame, "曲线填充暂变色", {}, "b.setBorderFillType(2)"},
        {Family::Frame, "曲线填充其他", {}, "b.setBorderFillType(2)"},
        {Family::Frame, "样条曲线设计", {}, "b.editSpline refresh(0)"},
        {Family::Frame, "无相框背景", {}, "k.setStyle(3)"},
        {Family::Frame, "相框背景透明度", {text("0.5")}, "k.setAlpha(0.5)"},
        {Family::Frame, "相框背景彩色", {colour(1)}, "k.setPicSrc(1) k.setStyle(4)"},
        {Family::Frame, "相框背景图片", {}, "k.setPicSrc(/p/a.png) k.setStyle(6)", 43, "/p/a.png"},
        {Family::Frame, "相框背景图块", {}, "k.setPicSrc(42) k.setStyle(5)", 33, "", 42},
        {Family::Frame, "相框背景暂变色", {colour(1), colour(2)}, "k.setPicSrc([1,*,2]) k.setStyle(12)"},
        {Family::Frame, "相框背景暂变色条纹", {colour(1), colour(2)}, "k.setPicSrc([1,*,2]) k.setStyle(14)"},
        {Family::Frame, "相框暂变色圆背景", {colour(1), colour(2)}, "k.setPicSrc([1,*,2]) k.setStyle(13)"},
        {Family::Frame, "相框背景暂变色条块", {colour(1), colour(2)}, "k.setPicSrc([1,*,2]) k.setStyle(15)"},
        {Family::Frame, "相框背景暂变色随机", {}, "k.setStyle(17)"},
        {Family::Frame, "相框背景暂变色条纹随机", {}, "k.setStyle(20)"},
        {Family::Frame, "相框暂变色圆背景随机", {}, "k.setStyle(19)"},
        {Family::Frame, "相框背景暂变色条块随机", {}, "k.setStyle(16)"},
        // the picture itself
        {Family::Picture, "图片透明度", {text("0.8")}, "setPictureAlpha(0.8) refresh(0)"},
        {Family::Picture, "图片背景透明度", {text("0.5")}, "setBorderBackAlpha(0.5) refresh(0)"},
        {Family::Picture, "图片与背景融合", {text("0.3")}, "setPicBorderHideOut(0.3) refresh(0)"},
        {Family::Picture, "叠加图片", {}, "setCombinedPicOP(999) setCombinedBackPic(/p/a.png) refresh(0)", 5, "/p/a.png"},
        {Family::Picture, "叠加图片xor", {}, "setCombinedPicOP(11) setCombinedBackPic(/p/a.png) refresh(0)", 61, "/p/a.png"},
        {Family::Picture, "叠加图块", {}, "setCombinedBackPic(42) setCombinedPicOP(999) refresh(0)", 14, "", 42},
        {Family::Picture, "取消叠加", {}, "setCombinedBackPic() setCombinedPicOP(-1) refresh(0)"},
        {Family::Picture, "图片控制点大小", {text("30")}, "setCpRadius(30) resetCPparam refresh(1)"},
        {Family::Picture, "图片控制点颜色", {colour(1)}, "setCpColor(1) resetCPparam refresh(1)"},
        {Family::Picture, "图片控制点透明度", {text("0.5")}, "setCpAlpha(0.5) resetCPparam refresh(1)"},
        // decorations (the picture's layer)
        {Family::Decoration, "是否显示装饰图", {}, "setDecorationsShown(1)"},
        {Family::Decoration, "删除所有装饰图片", {vbYes}, "removeDecorations"},
        {Family::Decoration, "添加图片装饰", {}, "addDecoration(/p/a.png,png)", 6, "/p/a.png"},
        {Family::Decoration, "添加图块装饰", {}, "addDecoration(42,)", 11, "", 42},
        {Family::Decoration, "所选装饰至顶层", {}, "d.toTop"},
        {Family::Decoration, "所选装饰至底层", {}, "d.toBottom"},
        {Family::Decoration, "所选装饰至上一层", {}, "d.toFront"},
        {Family::Decoration, "所选装饰至下一层", {}, "d.toBack"},
        {Family::Decoration, "装饰物重定位", {}, "d.resetPosition"},
        {Family::Decoration, "删除所选装饰", {}, "d.removeAt(10,20)"},
        {Family::Decoration, "装饰物与图片换层", {}, "setDecoratorLayerSwapped(1)"},
        {Family::Decoration, "装饰物滚动与否", {}, "d.setTurnsWithPicture(1)"},
        {Family::Decoration, "装饰物倾斜角度", {text("90")}, "d.setCurrAngle(1.57) drawDecorations"},
        {Family::Decoration, "装饰物透明度", {text("0.5")}, "d.setAlpha(0.5)"},
        {Family::Decoration, "装饰物显示比率", {text("2")}, "d.setCurrRatio(2) drawDecorations"},
        {Family::Decoration, "装饰物控制点大小", {text("30")}, "d.setCpRadius(30) d.resetCPparam drawDecorations"},
        {Family::Decoration, "装饰物控制点颜色", {colour(1)}, "d.setCpColor(1) d.resetCPparam drawDecorations"},
        {Family::Decoration, "装饰物控制点透明度", {text("0.5")}, "d.setCpAlpha(0.5) d.resetCPparam drawDecorations"},
    };
    return r;
}
// clang-format on

bool matches(const QString& pattern, const QString& actual)
{
    // Escaping has to come first. It makes brackets, dots and parentheses literal and turns each
    // "*" into "\*", which the next step looks for; done the other way round, the inserted
    // character class would itself be escaped.
    QString rx = QRegularExpression::escape(pattern);
    // The class stops at a comma or a closing bracket, so one star covers one list element.
    // "[1,*,2]" accepts "[1,87,2]" but not "[1,87,5,2]", which keeps the number of colours under
    // test.
    rx.replace(QStringLiteral("\\*"), QStringLiteral("[^,\\]]*"));
    // The anchors make the pattern cover the whole log, so a call too many before or after the
    // expected ones fails the row as surely as a missing one.
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$')).match(actual).hasMatch();
}

// The processor over the fakes, with the pickers provided.
struct FakeWindow {
    // The canvas, the picture and the text box all write here, so calls on different objects stand
    // in one sequence and their order can be checked. It must stay declared before them: they are
    // handed a reference to it when they are built, and it has to outlive them.
    QStringList log;
    FakeCanvas canvas{log};
    FakePicture picture{log};
    FakeTextBox box{log};
    CpubMenuProcess p;
    // These two pointers only observe. The registry owns the pickers from provide() on, and they
    // are gone once the destructor withdraws them.
    FakeThumbnails* thumbs;
    FakeWallpapers* wallpapers;
    // Passed by reference to the families that open pickers, which leave their pick mode in it. A
    // direct run() does not reset it, so it carries over from one command to the next; runRow sets
    // it to 0 first.
    qint32 mode = 0;
    // What the processor hands to the window instead of applying it: file paths from showFileID
    // and ids from IDseleced, the ids as decimal text, in one list.
    QStringList passedOn;
    QList<int> updates;

    FakeWindow()
    {
        auto t = std::make_unique<FakeThumbnails>();
        auto w = std::make_unique<FakeWallpapers>();
        // The raw pointers have to be taken before the moves below, which leave both unique_ptrs
        // empty.
        thumbs = t.get();
        wallpapers = w.get();
        provide<ThumbnailPicker>(std::move(t));
        provide<WallpaperPicker>(std::move(w));
        p.init(&canvas, &picture);
        // The true returned here travels back to the picker as the answer to its report. That is
        // how a test can tell a report passed on to the window (true) from one the processor
        // applied itself (false).
        p.showFileID = [this](const QString& f) {
            passedOn << f;
            return true;
        };
        p.IDseleced = [this](qint32 id) { passedOn << QString::number(id); };
        p.wandUpdate = [this](int what) { updates << what; };
        // Queued answers and the record of what was asked are static in Dialogs, so leftovers of
        // an earlier test would otherwise answer this one's prompts.
        Dialogs::clearAnswers();
        Dialogs::clearAsked();
    }
    // The pickers are registered outside this object, so they must be withdrawn here or a later
    // test would find the fakes of a window that no longer exists.
    ~FakeWindow()
    {
        withdraw<ThumbnailPicker>();
        withdraw<WallpaperPicker>();
        Dialogs::clearAnswers();
    }
    // Returns whether the family took the key, which is not whether anything changed: a cancelled
    // or ignored answer still gives true. It clears neither the log nor the mode, so several calls
    // can add up in one log.
    bool run(Family f, const QString& key)
    {
        switch (f) {
            case Family::Background:
                return p.windowBackground(mode, key, 1);
            case Family::Text:
                return p.textBox(&box, key, 1);
            case Family::Frame:
                return p.frame(&picture, mode, key, 1);
            case Family::Picture:
                return p.picture(&picture, mode, key);
            case Family::Decoration:
                // The last two numbers are the point the command works at; they come back in the
                // expected "d.removeAt(10,20)" of 删除所选装饰.
                return p.decoration(&picture, mode, key, 1, 10, 20);
        }
        // Every enumerator returns inside the switch, so this only gives the function a result for
        // a value outside the enumeration.
        return false;
    }
    // Runs a row with its answers (or each answer replaced by a cancel); the log.
    QString runRow(const Row& r, bool cancelled = false)
    {
        // The log and the mode start fresh so that both belong to this row alone. The state of the
        // fake canvas, picture and text box is not reset here, and one window runs many rows, so a
        // row should not count on untouched objects.
        log.clear();
        mode = 0;
        // An int answer is a message-box button, so its refusal is vbNo; every other kind of
        // dialog is refused with the invalid QVariant. For 删除所有装饰图片 the queued vbYes becomes vbNo,
        // while a colour becomes a plain cancel.
        for (const QVariant& a : r.answers)
            Dialogs::queueAnswer(cancelled ? (a.typeId() == QMetaType::Int ? QVariant(vbNo) : cancel()) : a);
        // An empty path is the thumbnail window closed without a choice.
        thumbs->final = cancelled ? QString() : QString::fromUtf8(r.thumb);
        // No choice has to be an empty optional here, because 0 is an id like any other to the
        // picker. Rows without a wallpaper pass 0, which matters only if the command opens the
        // picker at all.
        wallpapers->final = cancelled ? std::optional<qint32>() : std::optional<qint32>(r.wallpaper);
        // Decorations are added as the picker reports them, so there the choice is reported first.
        const bool live = r.family == Family::Decoration && !cancelled;
        // Outside the decoration family no report is made, so the expected log holds just the
        // effect of the final choice. A decoration row reports the same path that is its final
        // choice and still expects a single addDecoration.
        thumbs->reports = live && *r.thumb ? QStringList{thumbs->final} : QStringList();
        wallpapers->reports = live && r.wallpaper ? QList<qint32>{r.wallpaper} : QList<qint32>();
        // Holds for cancelled runs too: a command whose dialog is dismissed is still taken by its
        // family.
        EXPECT_TRUE(run(r.family, QString::fromUtf8(r.key))) << r.key;
        if (!cancelled)  // a cancel ends the command before its later dialogs
            EXPECT_EQ(Dialogs::pendingAnswers(), 0) << r.key << ": every answer was asked for";
        // A cancelled gradient queues two refusals and uses up one. Left in the queue, the second
        // would answer the first dialog of the next row.
        Dialogs::clearAnswers();
        return log.join(QLatin1Char(' '));
    }
};

}  // namespace

// Runs the whole table over one window, in table order, and checks for each row the calls made,
// their order and the mode left behind. Patterns are needed in place of plain equality because
// random colours differ from run to run.
TEST(PictureMenuProcess, EveryKeyOfEveryFamilyWritesItsChangeInOrder)
{
    FakeWindow w;
    int perFamily[5] = {};
    for (const Row& r : rows()) {
        const QString got = w.runRow(r);
        EXPECT_TRUE(matches(QString::fromUtf8(r.expected), got)) << r.key << ": " << got.toStdString();
        // A row's -1 is translated into the 0 that runRow stored, so a command without a mode is
        // also checked for leaving the variable alone.
        EXPECT_EQ(w.mode, r.mode == -1 ? 0 : r.mode) << r.key << ": the pick mode in the caller's variable";
        ++perFamily[int(r.family)];
    }
    // The families' sizes: 26 background, 16 text-box, 46 frame, 10 picture, 18 decoration keys.
    EXPECT_EQ((std::vector<int>(perFamily, perFamily + 5)), (std::vector<int>{26, 16, 46, 10, 18}));
}

// Offers each key to the four families it does not belong to. They have to refuse it before
// opening a dialog or writing anything: no answers are queued, and since run() never clears the
// log, the one check after the loops covers all the calls.
TEST(PictureMenuProcess, AKeyIsTheOneFamilysOwnAndAnUnknownKeyReachesTheWindow)
{
    FakeWindow w;
    for (const Row& r : rows())
        for (Family f : {Family::Background, Family::Text, Family::Frame, Family::Picture, Family::Decoration}) {
            if (f != r.family)
                EXPECT_FALSE(w.run(f, QString::fromUtf8(r.key))) << r.key << " in family " << int(f);
        }
    // Besides an unknown name, these are known keys with a trailing blank or an extra letter, so a
    // comparison that trims its input or only looks at the beginning would be caught.
    for (const char* k : {"未知命令", "黑色背景 ", "无相框背景x"})
        for (Family f : {Family::Background, Family::Text, Family::Frame, Family::Picture, Family::Decoration})
            EXPECT_FALSE(w.run(f, QString::fromUtf8(k))) << k;
    EXPECT_TRUE(w.log.isEmpty());
    // The exception to the refusals above: the picture family takes the empty key, returns true
    // and writes nothing.
    EXPECT_TRUE(w.p.picture(&w.picture, w.mode, QString())) << "the empty key stops at the picture family";
    EXPECT_TRUE(w.log.isEmpty());
}

TEST(PictureMenuProcess, CancelInAnyDialogChangesNothing)
{
    // Every key that asks: its prompts, colour and font dialogs cancelled, its confirmation answered no, its
    // picker closed without a choice.
    FakeWindow w;
    for (const Row& r : rows()) {
        // Commands that ask nothing, such as 黑色背景, write at once and have nothing to cancel. All
        // three conditions are needed: 文字艺术化 has no answers and no mode, and only its wallpaper 42
        // shows that it opens a picker.
        if (r.answers.isEmpty() && r.mode == -1 && r.wallpaper == 0)
            continue;
        const QString got = w.runRow(r, true);
        // The shadow switch turns on before its colour is asked, as it should.
        const QString expected = QString::fromUtf8(r.key) == QStringLiteral("文字加阴影") ? QStringLiteral("setTextShadow(1)")
                                                                                          : QString();
        EXPECT_EQ(got, expected) << r.key;
    }
    // The two that used to change: the text box kept its text, the blend its value.
    EXPECT_EQ(w.box.text(), QStringLiteral("old"));
    // A value other than 0 is needed here. A confirmed empty input sets the blend to 0, so only a
    // start like 0.25 can show that a cancel is not read as an empty number.
    w.picture.picBorderHideOut_ = 0.25;
    Dialogs::queueAnswer(cancel());
    w.run(Family::Picture, QStringLiteral("图片与背景融合"));
    EXPECT_DOUBLE_EQ(w.picture.picBorderHideOut(), 0.25);
}

// decorationLayer is given the decoration layer in place of the picture. The test reuses the
// table's decoration rows and derives this entry's log from theirs, so a new decoration row is
// tested here as well.
TEST(PictureMenuProcess, TheSecondDecorationEntryWorksOnItsLayerAndRedrawsNothing)
{
    FakeWindow w;
    for (const Row& r : rows()) {
        if (r.family != Family::Decoration)
            continue;
        const QString key = QString::fromUtf8(r.key);
        w.log.clear();
        for (const QVariant& a : r.answers)
            Dialogs::queueAnswer(a);
        // Prepared by hand because runRow always goes through the picture's own decoration entry.
        // As there, the choice is reported first and then returned as the final one.
        w.thumbs->final = QString::fromUtf8(r.thumb);
        w.thumbs->reports = *r.thumb ? QStringList{w.thumbs->final} : QStringList();
        w.wallpapers->final = r.wallpaper;
        w.wallpapers->reports = r.wallpaper ? QList<qint32>{r.wallpaper} : QList<qint32>();
        const bool taken = w.p.decorationLayer(&w.picture.decorations_, w.mode, key, 1, 10, 20);
        // Showing or hiding the decorations is a setting of the picture, not of the layer, so this
        // entry refuses the key and there is no log to compare.
        if (key == QStringLiteral("是否显示装饰图")) {
            EXPECT_FALSE(taken);
            continue;
        }
        EXPECT_TRUE(taken) << r.key;
        // The blank in front is removed with the word, so the remaining text still equals the
        // joined log: "d.setCurrAngle(1.57) drawDecorations" becomes "d.setCurrAngle(1.57)".
        QString expected = QString::fromUtf8(r.expected).remove(QStringLiteral(" drawDecorations"));
        // After the same vbYes, the layer clears itself, where the other entry calls
        // removeDecorations on the picture.
        if (key == QStringLiteral("删除所有装饰图片"))
            expected = QStringLiteral("d.removeAll");
        EXPECT_EQ(w.log.join(QLatin1Char(' ')), expected) << r.key;
    }
}

// Shows that an answer can be read loosely or strictly, and that a value out of range is either
// ignored or clamped, depending on the command. For the text border width 50.5 rounds to the even
// 50 and is taken, while 51 is ignored; for the frame width 99999999 is clamped to 1000. A
// confirmed empty input is no cancel: it empties the text and sets the blend to 0, but leaves the
// text border width as it was.
TEST(PictureMenuProcess, PromptAnswersAreReadAsTheCommandsSay)
{
    struct Case {
        Family family;
        const char* key;
        const char* answer;
        const char* expected;  // the log; empty: ignored
    };
    // clang-format off
    const Case cases[] = {
        // leading numbers rounded half to even, then the range
        {Family::Text, "文字边框宽度", "50.5", "setBorderWidth(50) reSetSrf"},
        {Family::Text, "文字边框宽度", "49.5", "setBorderWidth(50) reSetSrf"},
        {Family::Text, "文字边框宽度", "48.5x", "setBorderWidth(48) reSetSrf"},
        {Family::Text, "文字边框宽度", "51", ""},
        {Family::Text, "文字边框宽度", "-1", ""},
        {Family::Text, "文字边框宽度", "", ""},
        {Family::Text, "文字行间距", "30", "setColSkip(30) reSetSrf"},
        {Family::Text, "文字行间距", "31", ""},
        {Family::Text, "底色透明度", "abc", "setAlpha(0) reSetSrf"},
        {Family::Text, "底色透明度", "1.5", ""},
        // strict readings
        {Family::Text, "文字框倾斜角度", "90", "setAngleDraw(1.57)"},
        {Family::Text, "文字框倾斜角度", "90度", ""},
        {Family::Text, "文字放大缩小", " 2 ", "setRatio(2)"},
        {Family::Text, "修改现行文字", "", "setText() reSetSrf"},
        {Family::Frame, "相框宽度", "abc", ""},
        {Family::Background, "背景边框宽度", "x", ""},
        // ranges that ignore
        {Family::Picture, "图片与背景融合", "0.6", ""},
        {Family::Picture, "图片与背景融合", "", "setPicBorderHideOut(0) refresh(0)"},
        {Family::Picture, "图片控制点大小", "4", ""},
        {Family::Picture, "图片控制点大小", "101", ""},
        {Family::Picture, "图片控制点大小", "5", "setCpRadius(5) resetCPparam refresh(1)"},
        {Family::Picture, "图片控制点大小", "100", "setCpRadius(100) resetCPparam refresh(1)"},
        {Family::Picture, "图片控制点透明度", "0.05", ""},
        {Family::Picture, "图片控制点透明度", "0.1", "setCpAlpha(0.1) resetCPparam refresh(1)"},
        {Family::Picture, "图片控制点透明度", "1", "setCpAlpha(1) resetCPparam refresh(1)"},
        {Family::Decoration, "装饰物显示比率", "3", "d.setCurrRatio(3) drawDecorations"},
        {Family::Decoration, "装饰物显示比率", "3.01", ""},
        {Family::Decoration, "装饰物显示比率", "0.09", ""},
        {Family::Decoration, "装饰物显示比率", "1x", ""},
        {Family::Decoration, "装饰物控制点大小", "4.9", ""},
        {Family::Decoration, "装饰物控制点大小", "100.1", ""},
        {Family::Decoration, "装饰物控制点大小", "100", "d.setCpRadius(100) d.resetCPparam drawDecorations"},
        {Family::Decoration, "装饰物控制点透明度", "0.09", ""},
        {Family::Decoration, "装饰物控制点透明度", "1", "d.setCpAlpha(1) d.resetCPparam drawDecorations"},
        {Family::Decoration, "装饰物倾斜角度", "90度", ""},
        {Family::Decoration, "装饰物倾斜角度", "-45", "d.setCurrAngle(-0.785) drawDecorations"},
        // opacities and widths clamped to their ranges
        {Family::Background, "背景透明度", "5", "setBackAlpha(1) paintBack redraw(0)"},
        {Family::Background, "背景透明度", "x", "setBackAlpha(0.1) paintBack redraw(0)"},
        {Family::Background, "背景边框宽度", "1e9", "setBorderWidth(1000) applyBackSettings(0)"},
        {Family::Background, "背景边框宽度", "-5", "setBorderWidth(0) applyBackSettings(0)"},
        {Family::Frame, "相框宽度", "99999999", "b.setBorderWidth(1000)"},
        {Family::Frame, "相框透明度", "7", "b.setAlpha(1)"},
        {Family::Frame, "相框背景透明度", "-2", "k.setAlpha(0)"},
        {Family::Picture, "图片透明度", "0.1", "setPictureAlpha(0.4) refresh(0)"},
        {Family::Picture, "图片背景透明度", "3", "setBorderBackAlpha(1) refresh(0)"},
        {Family::Decoration, "装饰物透明度", "2", "d.setAlpha(1)"},
    };
    // clang-format on
    FakeWindow w;
    for (const Case& c : cases) {
        w.log.clear();
        Dialogs::queueAnswer(QString::fromUtf8(c.answer));
        // An answer that is ignored still counts as the command taken, so the result is true for
        // every case and only the log tells the difference.
        EXPECT_TRUE(w.run(c.family, QString::fromUtf8(c.key)));
        EXPECT_EQ(w.log.join(QLatin1Char(' ')), QString::fromUtf8(c.expected)) << c.key << " <- " << c.answer;
    }
    // A tilt stored as radians is offered again in degrees, the text box's and the decoration's alike.
    w.box.angleDraw_ = radiansOf(90);
    // The stored value is what radiansOf gives, about -0.523. The prompt has to offer exactly
    // "-30", so the way back to degrees must not show a tail of decimals.
    w.picture.decorations_.currAngle_ = radiansOf(-30);
    for (const auto& [family, key, shown] :
         {std::tuple{Family::Text, "文字框倾斜角度", "90"}, std::tuple{Family::Decoration, "装饰物倾斜角度", "-30"}}) {
        // Clears the record before each command, so that the first entry read below is this
        // command's prompt and not the one before it.
        Dialogs::clearAsked();
        Dialogs::queueAnswer(cancel());
        w.run(family, QString::fromUtf8(key));
        // ASSERT, not EXPECT: the lines below read the first entry, which does not exist if no
        // prompt was opened.
        ASSERT_EQ(Dialogs::asked().size(), 1) << key;
        EXPECT_EQ(Dialogs::asked()[0].defaultText, QString::fromUtf8(shown)) << key;
        EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("输入")) << key;
    }
}

// The leading reading takes the number the text begins with and gives 0 when there is none; the
// strict one accepts only a text that is a number as a whole. Blanks inside are skipped by the
// leading reading, so "1 2" gives 12, while the strict one rejects it.
TEST(PictureMenuProcess, NumbersAreReadAsLeadingOrStrictNumbers)
{
    struct Case {
        const char* text;
        double leading;
        bool strict;
    };
    for (const Case& c : {Case{"50.5", 50.5, true}, Case{" 0.5x", 0.5, false}, Case{"abc", 0, false},
                          Case{"", 0, false}, Case{"-1", -1, true}, Case{"1 2", 12, false}, Case{".5", 0.5, true},
                          Case{"1e3", 1000, true}}) {
        EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.leading) << c.text;
        double v = 0;
        EXPECT_EQ(strictNumber(QString::fromUtf8(c.text), v), c.strict) << c.text;
    }
    // The conversion uses 3.14 for pi: 90 * 3.14 / 180 = 1.57. With the full value the result
    // would be about 1.5708, far outside this tolerance, and every expected angle in the tables,
    // such as -0.785 for -45 degrees, depends on it.
    EXPECT_NEAR(radiansOf(90), 1.57, 1e-12);
    EXPECT_NEAR(degreesOf(1.57), 90, 1e-12);
}

// Follows reports made while a picker is still open, as opposed to the choice it returns when
// closed. Each block sets the reports and the final choice anew and clears the lists it is going
// to check, since all blocks share one window.
TEST(PictureMenuProcess, APickerAppliesEachReportAtOnceByThePendingMode)
{
    FakeWindow w;
    // Closing the picture picker without a choice leaves the last picture it reported.
    w.thumbs->reports = {QStringLiteral("/p/1.png"), QStringLiteral("/p/2.png")};
    w.thumbs->final.clear();
    w.log.clear();
    w.p.windowBackground(w.mode, QStringLiteral("背景图片"), 1);
    EXPECT_EQ(w.log.join(QLatin1Char(' ')),
              QStringLiteral("setBackFill(6,/p/1.png) redraw(0) setBackFill(6,/p/2.png) redraw(0)"));
    EXPECT_EQ(w.thumbs->answers, (QList<bool>{false, false})) << "applied reports are not marked handled";
    EXPECT_TRUE(w.passedOn.isEmpty());

    // Each picture reported adds one decoration; the final choice is not added again.
    w.log.clear();
    w.thumbs->answers.clear();
    w.thumbs->reports = {QStringLiteral("/p/1.png"), QStringLiteral("/p/2.jpg"), QStringLiteral("/p/3.png")};
    // The same path as the last report, so adding on the final choice as well would show up as a
    // fourth addDecoration.
    w.thumbs->final = QStringLiteral("/p/3.png");
    w.p.decoration(&w.picture, w.mode, QStringLiteral("添加图片装饰"), 1, 0, 0);
    EXPECT_EQ(w.log.join(QLatin1Char(' ')), QStringLiteral("addDecoration(/p/1.png,png) addDecoration(/p/2.jpg,jpg) "
                                                           "addDecoration(/p/3.png,png)"));
    // One update for each decoration added. The list is never cleared in this test, so it also
    // shows that the two background pictures applied before caused no update.
    EXPECT_EQ(w.updates, (QList<int>{2, 2, 2}));

    // The exclusive-or overlay applies only the final choice; every report goes on to the window.
    w.log.clear();
    w.thumbs->answers.clear();
    w.thumbs->reports = {QStringLiteral("/p/1.png")};
    // Different from the reported path on purpose: the log must name only this one, and passedOn
    // only the other.
    w.thumbs->final = QStringLiteral("/p/2.png");
    w.p.picture(&w.picture, w.mode, QStringLiteral("叠加图片xor"));
    EXPECT_EQ(w.passedOn, QStringList{QStringLiteral("/p/1.png")});
    EXPECT_EQ(w.thumbs->answers, QList<bool>{true}) << "the window's answer goes back to the picker";
    EXPECT_EQ(w.log.join(QLatin1Char(' ')), QStringLiteral("setCombinedPicOP(11) setCombinedBackPic(/p/2.png) refresh(0)"));

    // A border tile of id 0 is swallowed; ids reported with no mode (the art text's picker) go on.
    w.log.clear();
    w.passedOn.clear();
    // Id 0 must turn up neither in the log nor in passedOn, while 9 is applied as usual, so the 0
    // is dropped and not handed on to the window.
    w.wallpapers->reports = {0, 9};
    w.wallpapers->final = std::nullopt;
    w.p.windowBackground(w.mode, QStringLiteral("背景边框图块"), 1);
    EXPECT_EQ(w.log.join(QLatin1Char(' ')), QStringLiteral("setBorderFill(5,9) redraw(0)"));
    EXPECT_TRUE(w.passedOn.isEmpty());
    w.log.clear();
    w.p.windowBackground(w.mode, QStringLiteral("黑色背景"), 1);  // as a window's menu command starts
    w.log.clear();
    w.wallpapers->reports = {5, 6};
    // The final choice is still empty from the block above, so artDraw is not called and the log
    // stays empty; only the two reports leave a trace.
    w.p.textBox(&w.box, QStringLiteral("文字艺术化"), 1);
    EXPECT_EQ(w.passedOn, (QStringList{QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_TRUE(w.log.isEmpty());

    // Without a picture object the picture modes apply nothing and pass the report on.
    w.passedOn.clear();
    // Takes away only the picture the processor holds itself. The frame command below still gets
    // one as its argument, so this shows that reports are applied through the held object.
    w.p.setPicture(nullptr);
    w.wallpapers->reports = {7};
    w.p.frame(&w.picture, w.mode, QStringLiteral("相框图块"), 1);
    EXPECT_EQ(w.passedOn, QStringList{QStringLiteral("7")});
    EXPECT_EQ(w.log.join(QLatin1Char(' ')), QString());
}

TEST(PictureMenuProcess, PickersStartWhereTheCommandsSay)
{
    FakeWindow w;
    // A tile on a curve frame keeps the curve and fills it with tiles.
    w.picture.border_.style_ = 11;
    // Style 11 is the one the 曲线相框 commands set. In the table the same key ends with
    // "b.setStyle(5)"; here it must set the fill type instead, since a new style would replace the
    // curve.
    w.wallpapers->final = 5;
    w.log.clear();
    w.p.frame(&w.picture, w.mode, QStringLiteral("相框图块"), 1);
    EXPECT_EQ(w.log.join(QLatin1Char(' ')), QStringLiteral("b.setPicSrc(5) b.setBorderFillType(0)"));
    EXPECT_EQ(w.wallpapers->startedAt, 3) << "the frame's own tile";

    // An overlay that is a file path (its leading number 0) starts the tile picker at the frame background's tile.
    w.picture.combinedBackPic_ = QStringLiteral("C:/x.png");
    w.picture.back_.picWid_ = 17;
    // From here on the pickers close without a choice, so the overlay and the tiles prepared by
    // the test stay as set and only the starting point is looked at.
    w.wallpapers->final = std::nullopt;
    w.p.picture(&w.picture, w.mode, QStringLiteral("叠加图块"));
    EXPECT_EQ(w.wallpapers->startedAt, 17);
    // An overlay that is a tile id starts the picture picker in the background pictures' folder.
    w.picture.combinedBackPic_ = QStringLiteral("12");
    // "12" is a tile id and has no folder to start in, so the picker falls back to the folder of
    // background pictures. Only the end of the path is compared, which leaves the root directory
    // open.
    w.p.picture(&w.picture, w.mode, QStringLiteral("叠加图片"));
    EXPECT_TRUE(w.thumbs->folder.endsWith(QStringLiteral("背景图片"))) << w.thumbs->folder.toStdString();
    EXPECT_EQ(w.thumbs->title, QStringLiteral("请选择一个图片作为图片的背景叠加图片"));
    // A decoration tile starts at the view-settings record's wallpaper while the layer has none.
    viewSettings[4].wallpaperId = 33;
    // The 4 selects the viewSettings record that supplies the starting wallpaper, which is why the
    // test fills exactly that entry.
    w.p.decoration(&w.picture, w.mode, QStringLiteral("添加图块装饰"), 4, 0, 0);
    EXPECT_EQ(w.wallpapers->startedAt, 33);
    // viewSettings is shared by all tests, so the entry is put back for those that run later.
    viewSettings[4].wallpaperId = 0;
}

namespace {
// Records each run as "folder|code" and sends one message, so a test can check both what the
// processor asked for and that the converter's message reaches the user.
struct FakeConverter : PictureBatchConverter {
    QStringList calls;
    qint32 run(const QString& folder, qint32 code, const std::function<void(const QString&)>& showMsg) override
    {
        calls << QStringLiteral("%1|%2").arg(folder).arg(code);
        showMsg(QStringLiteral("共处理 3 个文件。"));
        return 3;
    }
};
}  // namespace

// Uses a bare processor: init is never called, so the batch commands must work without a canvas or
// a picture.
TEST(PictureMenuProcess, BatchKeysRunTheConverterWithTheirCodes)
{
    CpubMenuProcess p;
    QStringList messages;
    p.showMsg = [&](const QString& t) { messages << t; };
    // The key is taken even though nothing can be converted; the user gets a message instead of an
    // unknown command.
    EXPECT_TRUE(p.batch(QStringLiteral("resetPNGfile"), QStringLiteral("/f")));
    EXPECT_EQ(messages.size(), 1) << "without a converter the user is told";

    auto c = std::make_unique<FakeConverter>();
    FakeConverter* conv = c.get();
    provide<PictureBatchConverter>(std::move(c));
    // Drops the message about the absent converter, so the list compared below holds only what the
    // nine runs sent.
    messages.clear();
    // The position in this array is the expected code: resetPNGfile runs with 0 and 剪除图片上端水印条 with
    // 8. Reordering the entries changes what the test demands.
    const char* keys[] = {"resetPNGfile", "resetJPGfile", "jps转换到png", "png转换到jps", "jpg转换到png",
                          "png转换到jpng", "jpg转换到jpng", "剪除图片下端水印条", "剪除图片上端水印条"};
    for (const char* k : keys)
        EXPECT_TRUE(p.batch(QString::fromUtf8(k), QStringLiteral("/f"))) << k;
    // Stops the test if a run is missing, because the loop below indexes all nine entries.
    ASSERT_EQ(conv->calls.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(conv->calls[i], QStringLiteral("/f|%1").arg(i)) << keys[i];
    // Exactly one message for each run, unchanged: the processor passes the converter's text on
    // and adds none of its own.
    EXPECT_EQ(messages, QStringList(9, QStringLiteral("共处理 3 个文件。")));
    // Keys are compared exactly, so other letter case or a trailing blank is refused, and the
    // count below shows that neither reached the converter.
    EXPECT_FALSE(p.batch(QStringLiteral("resetpngfile"), QStringLiteral("/f")));
    EXPECT_FALSE(p.batch(QStringLiteral("resetPNGfile "), QStringLiteral("/f")));
    EXPECT_EQ(conv->calls.size(), 9);
    // No FakeWindow cleans up here, and its destructor withdraws only the two pickers, so the
    // converter has to be taken out by hand. conv must not be used after this.
    withdraw<PictureBatchConverter>();
}
