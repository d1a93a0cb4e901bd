// The canvas menus' colour-operation and scene keys on the real picture objects (the composition object and
// the framed picture), as the picture pane and the book windows run them: each key is taken and the shown
// picture's pixels change.
#include <QColor>
#include <QSet>

#include "ComposerFixture.h"
#include "PictureCommandFixture.h"
#include "common/Dialogs.h"
#include "composer/CpictureSrf.h"
#include "drawing/CodeTables.h"
#include "ui/CanvasMenus.h"

using namespace composertest;
using coffrel::Dialogs;

namespace {

// A picture with many colours: red across, green down, blue from both.
QImage varied(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / (w - 1), y * 255 / (h - 1), (x * 7 + y * 13) % 256));
    return img;
}

QImage imageOf(const SurfacePtr& s)
{
    if (!s)
        return {};
    s->flush();
    return s->image().copy();
}

// The keys of the canvas menus' colour-operation submenus, and of the scene submenu.
QStringList keysOf(std::initializer_list<Modmenus::MenuRows> tables)
{
    QStringList out;
    for (Modmenus::MenuRows rows : tables)
        for (const Modmenus::MenuRow& r : rows)
            if (r.key && *r.key)
                out.append(QString::fromUtf8(r.key));
    return out;
}

QStringList colourKeys()
{
    return keysOf({Modmenus::colorOpMenuRows(), Modmenus::classicColorMenu1Rows(), Modmenus::classicColorMenu2Rows(),
                   Modmenus::otherColorMenuRows()});
}

int codeOf(const QString& key)
{
    for (const auto& [k, code] : coffrel::test::colourOpCodes)
        if (key == QString::fromUtf8(k))
            return code;
    return -1;
}

// The prompts a colour key may open: a colour, or the percentage.
void answerPrompt(const QString& key)
{
    Dialogs::clearAnswers();
    Dialogs::queueAnswer(key == QStringLiteral("图片颜色百分比") ? QVariant(QStringLiteral("50"))
                                                                : QVariant(QColor(200, 40, 90)));
}

class PictureKeys : public ::testing::Test {
protected:
    void TearDown() override { Dialogs::clearAnswers(); }
};

TEST_F(PictureKeys, ColourKeysChangeTheCompositionObjectsPicture)
{
    const QStringList keys = colourKeys();
    ASSERT_GT(keys.size(), 100);
    QStringList unchanged;
    for (const QString& key : keys) {
        const int code = codeOf(key);
        if (code < 0)
            continue;  // a submenu's own item
        Rig rig(240, 180);
        rig.showUpright(surfaceOf(varied(120, 90)));
        ASSERT_TRUE(rig.engine.picSurface());
        const QImage before = imageOf(rig.engine.picSurface());
        answerPrompt(key);
        EXPECT_TRUE(modCairo::applyColorOpCommand(&rig.engine, key)) << key.toStdString();
        EXPECT_EQ(rig.engine.useMaskPicOP(), code) << key.toStdString();
        if (code != 0 && imageOf(rig.engine.picSurface()) == before)
            unchanged.append(key);
    }
    // Only the cancel leaves the plain picture as it is.
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PictureKeys, ColourKeysChangeTheFramedPictureAndTheCancelBringsItBack)
{
    QStringList unchanged;
    for (const QString& key : colourKeys()) {
        const int code = codeOf(key);
        if (code < 0)
            continue;
        ucCanvasModel canvas;
        canvas.resize(240, 180);
        CpictureSrf pic;
        pic.setCanvas(&canvas);
        pic.init2(&canvas, surfaceOf(varied(120, 90)), false);
        ASSERT_TRUE(pic.picReady());
        const QImage plain = imageOf(pic.picSurface());
        answerPrompt(key);
        EXPECT_TRUE(modCairo::applyColorOpCommand(&pic, key)) << key.toStdString();
        EXPECT_EQ(pic.useMaskPicOP(), code) << key.toStdString();
        if (code != 0 && imageOf(pic.picSurface()) == plain)
            unchanged.append(key);
        if (code != 0) {
            EXPECT_TRUE(modCairo::applyColorOpCommand(&pic, QStringLiteral("取消颜色操作")));
            EXPECT_EQ(imageOf(pic.picSurface()), plain) << key.toStdString();
        }
    }
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(QLatin1Char(' ')).toStdString();
}

TEST_F(PictureKeys, SceneKeysSetTheCompositionObjectsScene)
{
    const QStringList keys = keysOf({Modmenus::sceneMenuRows()});
    ASSERT_GT(keys.size(), 20);
    for (const QString& key : keys) {
        Rig rig(240, 180);
        rig.showUpright(surfaceOf(varied(120, 90)));
        const auto state = [&] {
            QStringList values;
            for (const char* name : {"bookMarkActiveStyle", "bookMarkPicActiveStyle", "bookMarkActiveInPic",
                                     "randomPicActive", "bookMarkActiveDefaultColor", "bookMarkActiveMultiPicsPath"})
                values.append(rig.engine.property(name).toString());
            return values;
        };
        // Set apart from every value a key sets, so that each key shows its write.
        rig.engine.setProperty("bookMarkActiveStyle", qint32(-5));
        rig.engine.setProperty("bookMarkPicActiveStyle", qint32(-5));
        rig.engine.setProperty("bookMarkActiveInPic", QVariant::fromValue<qint16>(-5));
        const QStringList before = state();
        Dialogs::clearAnswers();
        Dialogs::queueAnswer(key == QStringLiteral("场景类型_枫树落叶") ? QVariant(QStringLiteral("/leaves"))
                                                                      : QVariant(QColor(1, 2, 3)));
        const bool taken = modCairo::applySceneCommand(&rig.engine, key);
        if (!taken) {
            // A submenu's own item: no table knows it.
            EXPECT_EQ(state(), before) << key.toStdString();
            continue;
        }
        EXPECT_NE(state(), before) << key.toStdString();
    }
    // The framed picture has no scenes: a scene key is refused and leaves it as it was.
    ucCanvasModel canvas;
    canvas.resize(240, 180);
    CpictureSrf pic;
    pic.setCanvas(&canvas);
    EXPECT_FALSE(modCairo::applySceneCommand(&pic, QStringLiteral("场景类型_下雨")));
}

}  // namespace
