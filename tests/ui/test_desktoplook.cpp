/*
 * Checks the desktop look against real Qt objects: command keys become theme icons, those icons
 * reach toolbar buttons, and a locale decides which of Qt's own translations is loaded. The icon
 * test applies the theme before it looks for the theme's files, and skips if they are in no search
 * path. The translation test checks the plain locale mapping first, because that needs no files,
 * and only then loads one and asks Qt for translated words.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QSet>
#include <QToolBar>

#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/SkinBrushes.h"

namespace {

// Called after useDesktopIcons, so it looks through the search paths as that call left them. The
// index file is what makes a folder an icon theme.
bool installedThemeThere()
{
    for (const QString& p : QIcon::themeSearchPaths())
        if (QDir(p).exists(QString::fromLatin1(coffrel::installedIconTheme) + QStringLiteral("/index.theme")))
            return true;
    return false;
}

// How many unlike colours the icon's 16-pixel picture has: a drawn disc with a letter has few, a theme's
// full-colour icon many.
int colours(const QIcon& icon)
{
    // A null icon gives a null image of height 0, so the loops do not run and the count is 0. One
    // fixed format makes the pixel values comparable.
    const QImage img = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> seen;
    // Fully transparent pixels are left out, so the empty surround adds no colour. Alpha is part
    // of the value, so one colour at two opacities counts twice.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                seen.insert(img.pixel(x, y));
    return int(seen.size());
}

TEST(DesktopLook, ToolbarAndMenuCommandsTakeTheThemeIcons)
{
    coffrel::useDesktopIcons();
    if (!installedThemeThere())
        GTEST_SKIP() << "the installed icon theme is missing (scripts/install-deps)";
    // Without a desktop the installed theme is the theme; a second call changes nothing.
    const QString theme = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    coffrel::useDesktopIcons();
    EXPECT_EQ(QIcon::themeName(), theme);
    EXPECT_EQ(QIcon::themeSearchPaths(), paths);

    // Both command keys and Chinese captions have to lead to an icon.
    for (const char* key : {"open2", "create2", "path", "up", "down", "fview", "search", "dblist", "toolmenu",
                            "config", "help", "home", "about", "quit", "打开书库", "去上级目录", "退出"}) {
        const QIcon icon = coffrel::commandIcon(QString::fromUtf8(key));
        EXPECT_FALSE(icon.isNull()) << key;
        EXPECT_GT(colours(icon), 12) << key;
    }
    EXPECT_EQ(coffrel::themeIconNames(QStringLiteral("去上级目录")), coffrel::themeIconNames(QStringLiteral("up")));
    EXPECT_TRUE(coffrel::commandIcon(QStringLiteral("书本阅读模式")).isNull());  // no icon fits
    EXPECT_TRUE(coffrel::commandIcon(QString()).isNull());

    // The toolbar's buttons get them; a button whose command has no theme icon keeps the drawn picture.
    QToolBar bar;
    QAction* open = bar.addAction(QStringLiteral("打开保密库"));
    open->setObjectName(QStringLiteral("open2"));
    QAction* bambook = bar.addAction(QStringLiteral("书"));
    bambook->setObjectName(QStringLiteral("bambook"));
    ToolbarImageList images;
    initToolbarImages(&bar, images);
    EXPECT_EQ(images.size(), 24);
    // An icon taken from a theme carries its theme name and a drawn one has none, so the name
    // tells which kind a button got.
    EXPECT_EQ(open->icon().name(), QStringLiteral("document-open"));
    EXPECT_FALSE(bambook->icon().isNull());
    EXPECT_TRUE(bambook->icon().name().isEmpty());
}

TEST(DesktopLook, QtTranslationsUnlessTheSystemSpeaksAnotherLanguage)
{
    // An empty expectation means no translation. The locale "C" names no language and falls to
    // zh_CN, while zh_HK shares the file of zh_TW.
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"C", "zh_CN"},    {"zh_CN", "zh_CN"}, {"zh_SG", "zh_CN"}, {"zh_TW", "zh_TW"},
        {"zh_HK", "zh_TW"}, {"en_US", ""},      {"de_DE", ""},      {"ja_JP", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coffrel::qtTranslationLocale(QLocale(QString::fromLatin1(c.locale))),
                  QString::fromLatin1(c.expected))
            << c.locale;

    EXPECT_TRUE(coffrel::loadQtTranslations(QLocale(QStringLiteral("en_US"))).isEmpty());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's translations are missing (scripts/install-deps)";
    EXPECT_EQ(coffrel::loadQtTranslations(QLocale::c()), QStringLiteral("zh_CN"));
    // The file dialog's own words.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

}  // namespace
