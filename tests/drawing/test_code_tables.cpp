/*
 * Checks how text command keys become property writes on a picture object, through one function
 * for scene keys and one for colour operation keys. The tests send a key to a FakePicture, then
 * compare the order of the recorded writes and the values now held. Commands that need a colour, a
 * folder or a number ask through Dialogs, which takes its reply from a queue, so a test must queue
 * the answer before it sends the key. With nothing queued the prompt counts as cancelled. The
 * return value tells whether the key was taken, so a cancelled prompt still gives true.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QVariant>

#include "PictureCommandFixture.h"
#include "common/Dialogs.h"
#include "drawing/CodeTables.h"

using coffrel::DialogKind;
using coffrel::Dialogs;
using coffrel::test::colourOpCodes;
using coffrel::test::FakePicture;

namespace {


// Dialogs is reached through static calls, so its queued answers and its record of prompts are
// shared by the tests and would leak from one to the next without this fixture.
class CodeTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::clearAnswers();
        Dialogs::clearAsked();
    }
    // Only the answers are dropped here; the record of prompts stays until the next SetUp clears
    // it.
    void TearDown() override { Dialogs::clearAnswers(); }
};

TEST_F(CodeTables, SceneKeysSetTheirPropertyAndValue)
{
    struct Row {
        const char* key;
        const char* prop;
        int value;
    } rows[] = {
        {"场景类型_无动态场景", "bookMarkActiveStyle", 0},
        {"场景类型_光芒万丈", "bookMarkActiveStyle", 9},
        {"场景类型_飘带", "bookMarkActiveStyle", 15},
        {"场景类型_图片静止", "bookMarkPicActiveStyle", 0},
        {"cairo_picActivePicShinkHV", "bookMarkPicActiveStyle", 32},
        {"场景类型_图片倾斜", "bookMarkPicActiveStyle", 38},
        {"场景类型_背景隐入隐出", "bookMarkPicActiveStyle", 40},
        {"场景类型_装饰隐入隐出", "bookMarkPicActiveStyle", 41},
        {"场景类型_全窗口内", "bookMarkActiveInPic", 0},
        {"场景类型_只在背景上", "bookMarkActiveInPic", 2},
    };
    // A new picture for each row keeps the list of writes down to what this one key caused.
    for (const Row& r : rows) {
        FakePicture p;
        EXPECT_TRUE(modCairo::applySceneCommand(&p, QString::fromUtf8(r.key))) << r.key;
        EXPECT_EQ(p.writes, QStringList{QString::fromLatin1(r.prop)}) << r.key;
        EXPECT_EQ(p.property(r.prop).toInt(), r.value) << r.key;
    }
    FakePicture p;
    ASSERT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_只在背景上")));
    // The value checks above go through toInt, which would hide a change of the stored type; this
    // one pins it to 16 bits.
    EXPECT_EQ(p.property("bookMarkActiveInPic").metaType(), QMetaType::fromType<qint16>());
}

TEST_F(CodeTables, SpecialSceneRows)
{
    // One picture serves the whole test because the toggle depends on the value left by the call
    // before.
    FakePicture p;
    // Random effects toggle back and forth.
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_随机图片特效")));
    EXPECT_TRUE(p.property("randomPicActive").toBool());
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_随机图片特效")));
    EXPECT_FALSE(p.property("randomPicActive").toBool());

    // Falling leaves: a cancelled folder picker changes nothing; a folder sets path then style.
    p.setProperty("bookMarkActiveMultiPicsPath", QDir::tempPath());
    // Forget what the preparation recorded, so that an empty list below speaks for the command
    // alone.
    p.writes.clear();
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_枫树落叶")));
    EXPECT_TRUE(p.writes.isEmpty());
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].kind, DialogKind::Folder);
    EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("请输入枫树叶片所在目录"));
    // Compared as QDir rather than as text, so a different spelling of the same directory, such as
    // a trailing slash, does not matter.
    EXPECT_EQ(QDir(Dialogs::asked()[0].dir), QDir(QDir::tempPath()));
    Dialogs::queueAnswer(QStringLiteral("/new/leaves"));
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_枫树落叶")));
    // List equality covers the order too: the path has to be written before the style.
    EXPECT_EQ(p.writes, (QStringList{"bookMarkActiveMultiPicsPath", "bookMarkActiveStyle"}));
    EXPECT_EQ(p.property("bookMarkActiveMultiPicsPath").toString(), QStringLiteral("/new/leaves"));
    EXPECT_EQ(p.property("bookMarkActiveStyle").toInt(), 11);

    // Default colour: kept in the dialog's own form, red in the low byte; cancel changes nothing.
    p.writes.clear();
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_缺省颜色")));
    EXPECT_TRUE(p.writes.isEmpty());
    Dialogs::queueAnswer(QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(modCairo::applySceneCommand(&p, QStringLiteral("场景类型_缺省颜色")));
    // Red 0x12 goes to the low byte, green 0x34 to the middle and blue 0x56 to the high one, which
    // gives 0x563412.
    EXPECT_EQ(p.property("bookMarkActiveDefaultColor").toInt(), 0x563412);
}

TEST_F(CodeTables, ColourOpCodes)
{
    // Every key of the picture menu sets its code last (a key with a colour or a percentage writes it first).
    QHash<QString, QStringList> writes;
    for (const auto& [key, code] : colourOpCodes) {
        FakePicture p;
        // An answer is queued for each key, whether it prompts or not. Clearing first removes one
        // that a key without a prompt left behind, which could otherwise reach the percentage
        // prompt as a colour.
        Dialogs::clearAnswers();
        Dialogs::queueAnswer(QString::fromUtf8(key) == QStringLiteral("图片颜色百分比") ? QVariant(QStringLiteral("50"))
                                                                                   : QVariant(QColor(1, 2, 3)));
        EXPECT_TRUE(modCairo::applyColorOpCommand(&p, QString::fromUtf8(key))) << key;
        // With no writes the index is -1, and value() then returns an empty string, so the check
        // fails instead of reading outside the list.
        EXPECT_EQ(p.writes.value(p.writes.size() - 1), QStringLiteral("useMaskPicOP")) << key;
        EXPECT_EQ(p.property("useMaskPicOP").toInt(), code) << key;
        writes.insert(QString::fromUtf8(key), p.writes);
    }
    // Keys without an argument write the code alone.
    for (const char* key : {"取消颜色操作", "图片红反色", "中十透明", "垂直翻转", "classical_颜色纠正", "picColorOP_Effect01",
                            "picColorOP_Effect07", "picColorOP_Effect12", "picColorOP_UnReal", "picColorOP_EmbossHR",
                            "picColorOP_Emboss", "picColorOP_KillComp", "picColorOP_Mozaic2"})
        EXPECT_EQ(writes.value(QString::fromUtf8(key)), QStringList{"useMaskPicOP"}) << key;
    // Range keys outside the twelve, and keys of neither table.
    for (const char* k :
         {"picColorOP_Effect13", "picColorOP_Effect00", "picColorop_Effect05", "场景类型_下雨 ", "", "取消颜色操作x"}) {
        // Near misses must be refused without a write: numbers just outside 01 to 12, a different
        // letter case, a trailing space or an extra letter.
        FakePicture p;
        EXPECT_FALSE(modCairo::applyColorOpCommand(&p, QString::fromUtf8(k))) << k;
        EXPECT_TRUE(p.writes.isEmpty()) << k;
    }
    // Each function takes only the keys of its own table, so a key of the other one is refused
    // like nonsense.
    FakePicture p;
    EXPECT_FALSE(modCairo::applySceneCommand(&p, QStringLiteral("图片红反色")));
    EXPECT_FALSE(modCairo::applyColorOpCommand(&p, QStringLiteral("场景类型_下雨")));
    EXPECT_FALSE(modCairo::applySceneCommand(&p, QStringLiteral("nonsense")));
    EXPECT_TRUE(p.writes.isEmpty());
}

TEST_F(CodeTables, ColourArgumentsWrittenBeforeTheCode)
{
    // Three different channel values, so that swapped channels show up in the mask.
    const QColor chosen(0x12, 0x34, 0x56);
    // The masks cover three layouts of the same colour: 0xFF123456 with full alpha, 0x00123456
    // with alpha zero, and 0x00563412 with red in the low byte.
    struct Row {
        const char* key;
        const char* title;  // nullptr: no prompt
        quint32 mask;
        int code;
    } rows[] = {
        {"单色为红色", nullptr, 0xFFFF0000u, 1},
        {"单色为蓝色", nullptr, 0xFF0000FFu, 1},
        {"图片屏蔽颜色", "请输入图片屏蔽颜色", 0xFF123456u, 1},
        {"图片全反色", "选取填块用颜色", 0x00123456u, 2},
        {"填块指定颜色透明", "选取填块用颜色", 0xFF123456u, 46},
        {"图片减少颜色", "请输入图片需要减少的颜色", 0x00123456u, 29},
        {"自创随机变换", "请选择随机变换所用颜色", 0x00563412u, 61},
    };
    for (const Row& r : rows) {
        FakePicture p;
        Dialogs::clearAsked();
        if (r.title) {
            // Cancelled first: nothing written, still taken.
            EXPECT_TRUE(modCairo::applyColorOpCommand(&p, QString::fromUtf8(r.key))) << r.key;
            EXPECT_TRUE(p.writes.isEmpty()) << r.key;
            // Queued only now, since the cancelled run above would have used it up.
            Dialogs::queueAnswer(chosen);
        }
        EXPECT_TRUE(modCairo::applyColorOpCommand(&p, QString::fromUtf8(r.key))) << r.key;
        EXPECT_EQ(p.writes, (QStringList{"maskPicOP", "useMaskPicOP"})) << r.key;
        // An opaque colour is negative as a signed int (0xFFFF0000 reads as -65536); the cast
        // brings back the bit pattern for the comparison.
        EXPECT_EQ(quint32(p.property("maskPicOP").toInt()), r.mask) << r.key;
        EXPECT_EQ(p.property("useMaskPicOP").toInt(), r.code) << r.key;
        if (r.title) {
            ASSERT_FALSE(Dialogs::asked().isEmpty());
            EXPECT_EQ(Dialogs::asked().back().title, QString::fromUtf8(r.title));
        }
    }
    // The inverse dialog shows white; the others the colour held (7 = red 7).
    FakePicture p;
    Dialogs::clearAsked();
    // No answer is queued, so this prompt is cancelled and the colour held is still 7 when the
    // next command shows it.
    modCairo::applyColorOpCommand(&p, QStringLiteral("图片全反色"));
    modCairo::applyColorOpCommand(&p, QStringLiteral("恐怖色"));
    ASSERT_EQ(Dialogs::asked().size(), 2);
    EXPECT_EQ(Dialogs::asked()[0].initial.value<QColor>(), QColor(255, 255, 255));
    EXPECT_EQ(Dialogs::asked()[1].initial.value<QColor>(), QColor(7, 0, 0));
}

TEST_F(CodeTables, PercentagePrompt)
{
    FakePicture p;
    // As a signed number this is -15720400, which is no percentage, so the prompt has to offer 80
    // instead of the value held.
    p.setProperty("maskPicOP", qint32(0xFF102030));  // an opaque colour: negative
    p.writes.clear();
    Dialogs::queueAnswer(QStringLiteral("35"));
    EXPECT_TRUE(modCairo::applyColorOpCommand(&p, QStringLiteral("图片颜色百分比")));
    ASSERT_EQ(Dialogs::asked().size(), 1);
    EXPECT_EQ(Dialogs::asked()[0].defaultText, QStringLiteral("80"));
    EXPECT_EQ(Dialogs::asked()[0].title, QStringLiteral("输入"));
    EXPECT_EQ(p.writes, (QStringList{"maskPicOP", "useMaskPicOP"}));
    EXPECT_EQ(p.property("maskPicOP").toDouble(), 35.0);
    EXPECT_EQ(p.property("useMaskPicOP").toInt(), 30);

    // In range: the value held is offered; an empty answer changes nothing.
    p.writes.clear();
    // Drops the first prompt, so that index 0 below is the new one.
    Dialogs::clearAsked();
    // An empty string is an answer that was given, unlike a cancelled prompt with nothing queued,
    // yet it must leave the picture alone as well.
    Dialogs::queueAnswer(QString());
    EXPECT_TRUE(modCairo::applyColorOpCommand(&p, QStringLiteral("图片颜色百分比")));
    EXPECT_EQ(Dialogs::asked()[0].defaultText, QStringLiteral("35"));
    EXPECT_TRUE(p.writes.isEmpty());
}

TEST_F(CodeTables, MissingPropertyFails)
{
    // A plain QObject has neither property, so known keys fail here for want of a target, not
    // because of their name.
    QObject bare;
    EXPECT_FALSE(modCairo::applySceneCommand(&bare, QStringLiteral("场景类型_下雨")));
    EXPECT_FALSE(modCairo::applyColorOpCommand(&bare, QStringLiteral("图片红反色")));
    EXPECT_FALSE(modCairo::applySceneCommand(nullptr, QStringLiteral("场景类型_下雨")));
    // maskPicOP present, useMaskPicOP missing: the argument written first keeps its value.
    QObject half;
    half.setProperty("maskPicOP", qint32(0));
    EXPECT_FALSE(modCairo::applyColorOpCommand(&half, QStringLiteral("单色为绿色")));
    EXPECT_EQ(quint32(half.property("maskPicOP").toInt()), 0xFF00FF00u);
    // QObject::setProperty would add an undeclared name as a dynamic property; an invalid value
    // shows that the command did not create it.
    EXPECT_FALSE(half.property("useMaskPicOP").isValid());
}

}  // namespace
