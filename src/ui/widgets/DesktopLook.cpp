/*
 * Connects the program's commands and Qt's own texts to the desktop. useDesktopIcons prepares Qt's
 * theme search and has to run before commandIcon can find icons that lie only in the added folders
 * or the installed theme. commandIcon takes candidate names from a fixed table through
 * themeIconNames and returns the first one the theme can supply. Separately, loadQtTranslations
 * asks qtTranslationLocale which Chinese catalogue fits the locale and installs it at most once in
 * a row.
 */
#include "ui/widgets/DesktopLook.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

namespace coffrel {

namespace {
// Commands by key, with the freedesktop icon names that fit them, best first. The toolbar's button keys and
// the keys of the menu items that run the same commands share their icons.
const QHash<QString, QStringList>& iconTable()
{
    // Filled once by the lambda on the first call and only read afterwards, so returning a
    // reference is fine.
    static const QHash<QString, QStringList> table = [] {
        // One row serves several keys: "up|去上级目录" becomes two entries that both hold "go-up". A
        // key repeated in a later row would replace the earlier names, because insert overwrites.
        struct Row {
            const char* keys;  // keys separated by "|"
            const char* names;
        };
        const Row rows[] = {
            // The toolbar.
            {"open|open2|打开书库|打开文件", "document-open"},
            {"create|create2|建立新书库|新建文件", "document-new"},
            {"path", "folder"},
            {"viewfile|viewfile2|阅读常规目录下文件|阅读选定目录下文件", "folder-open"},
            {"up|去上级目录", "go-up"},
            {"down|去下一目录", "go-down"},
            {"fview|全屏全窗浏览|全屏浏览", "view-fullscreen"},
            {"search", "edit-find|system-search"},
            {"dblist|选择保密库打开|书库列表与选择", "document-open-recent"},
            {"toolmenu|系统工具", "applications-utilities"},
            {"encode", "document-encrypt|changes-prevent"},
            {"decode|选定影视类文档还原", "document-decrypt|changes-allow"},
            {"config|设置参数", "preferences-system"},
            {"help|使用手册", "help-contents"},
            {"home|home2|产品网站", "go-home"},
            {"about|关于本程序", "help-about"},
            {"quit|退出|退出pic", "application-exit"},
            {"star|加为自选", "emblem-favorite|starred"},
            {"net", "network-workgroup"},
            // Menu commands with a standard action of their own.
            {"刷新当前书类|刷新当前目录|刷新|刷新2", "view-refresh"},
            {"删除选定书类或主题|删除选定目录|删除选中的文件|标签删除选定", "edit-delete"},
            {"粘贴library", "edit-paste"},
            {"复制", "edit-copy"},
            {"全选|标签全选", "edit-select-all"},
            {"放大", "zoom-in"},
            {"缩小", "zoom-out"},
            {"循环播放main", "media-playback-start"},
            {"停止播放main", "media-playback-stop"},
            {"保存布局配置", "document-save"},
            {"picSaveas|jpg文件|png文件|svg文件", "document-save-as"},
            {"加入书签", "bookmark-new"},
            {"查看文件信息", "document-properties"},
            {"升序", "view-sort-ascending"},
            {"降序", "view-sort-descending"},
        };
        QHash<QString, QStringList> t;
        for (const Row& r : rows) {
            // Icon names are plain ASCII, while the keys below hold Chinese text and must be
            // decoded as UTF-8. The order of the names is kept, as it is the order of preference.
            const QStringList names = QString::fromLatin1(r.names).split(QLatin1Char('|'));
            for (const QString& key : QString::fromUtf8(r.keys).split(QLatin1Char('|')))
                t.insert(key, names);
        }
        return t;
    }();
    return table;
}

// "hicolor" is the base theme that icon themes fall back on, so a desktop naming only that has
// chosen no theme.
bool desktopNamesNoTheme(const QString& theme)
{
    return theme.isEmpty() || theme == QLatin1String("hicolor");
}
}  // namespace

void useDesktopIcons()
{
    // Platforms without a desktop theme (offscreen, minimal) search only Qt's resources.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataIcons =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString& p : dataIcons) {
        const QString clean = QDir::cleanPath(p);
        // cleanPath strips a trailing slash, but Qt's list may hold the same folder with one, so
        // both spellings are compared. New folders go to the end and the existing ones keep
        // precedence.
        if (!paths.contains(clean) && !paths.contains(clean + QLatin1Char('/')))
            paths.append(clean);
    }
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    const QString installed = QString::fromLatin1(installedIconTheme);
    // A theme chosen by the desktop is never replaced. The installed one then becomes the
    // fallback, and only if no other fallback is named.
    if (desktopNamesNoTheme(QIcon::themeName()))
        QIcon::setThemeName(installed);
    else if (desktopNamesNoTheme(QIcon::fallbackThemeName()))
        QIcon::setFallbackThemeName(installed);
}

QStringList themeIconNames(const QString& commandKey)
{
    // An unknown key gives an empty list, which makes commandIcon return a null icon.
    return iconTable().value(commandKey);
}

QIcon commandIcon(const QString& commandKey)
{
    // Each name is tested first, so a missing icon leads to the next candidate: "search" tries
    // edit-find, then system-search.
    for (const QString& name : themeIconNames(commandKey))
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return {};
}

QString qtTranslationLocale(const QLocale& system)
{
    const QLocale::Language lang = system.language();
    if (lang == QLocale::C || lang == QLocale::AnyLanguage)
        return QStringLiteral("zh_CN");
    if (lang != QLocale::Chinese)
        return {};
    // Either sign is enough: traditional script in any territory, or one of the three territories
    // whatever the script. Chinese in simplified script for Singapore gives "zh_CN".
    const bool traditional = system.script() == QLocale::TraditionalChineseScript ||
                             system.territory() == QLocale::Taiwan || system.territory() == QLocale::HongKong ||
                             system.territory() == QLocale::Macao;
    return traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

QString loadQtTranslations(const QLocale& system)
{
    // Remembers the last catalogue installed, so a repeated call does not stack a second
    // translator. A failed load leaves it unchanged, and the next call tries again.
    static QString loaded;
    const QString name = qtTranslationLocale(system);
    // The translator needs the application object as its parent and as the place to install it.
    if (name.isEmpty() || !QCoreApplication::instance())
        return {};
    if (loaded == name)
        return loaded;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_<locale>" gathers the catalogues of Qt's modules ("qtbase", "qtmultimedia", ...).
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qt_") + name, folder) && !t->load(QStringLiteral("qtbase_") + name, folder)) {
        // Otherwise the unused object would stay a child of the application until exit.
        delete t;
        return {};
    }
    // Qt does not take ownership here; the parent set above keeps the translator alive as long as
    // the application.
    QCoreApplication::installTranslator(t);
    loaded = name;
    return loaded;
}

}  // namespace coffrel
