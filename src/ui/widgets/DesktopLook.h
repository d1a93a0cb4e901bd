#pragma once
// What the program takes from the desktop it runs on: the icons of the desktop's icon theme for the toolbar's
// buttons and the menus' commands, and Qt's own texts (file dialogs, context menus of text boxes) in the
// program's language.
//
// Icons: the desktop's theme where it names one; where it names none (no desktop, or only "hicolor"), the
// theme the program installs with its packages, `installedIconTheme`, whose icons are full colour at 16 pixels.
// A command no theme has an icon for keeps the picture its owner gave it.
#include <QIcon>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace coffrel {

// The theme installed beside the program (package adwaita-icon-theme: its legacy icons are full colour).
inline constexpr const char* installedIconTheme = "Adwaita";

// Makes the theme icons reachable: the icon folders of the system's data folders on Qt's search path, and the
// installed theme as the theme where the desktop sets none, else as the fallback for names the desktop's theme
// lacks. Called once before the first window; calling it again changes nothing.
void useDesktopIcons();

// The freedesktop icon names for a command, by its key (a toolbar button's key or a menu item's key), best
// first; empty for a command without a fitting icon.
QStringList themeIconNames(const QString& commandKey);
// The first of those names the theme has; a null icon when it has none of them.
QIcon commandIcon(const QString& commandKey);

// Qt's own translations for the program's language (Chinese) are loaded unless the system's locale names
// another language: a system without a language (C, POSIX) or in Chinese gets them. The translation's locale
// name ("zh_CN", "zh_TW"), empty when none is loaded.
QString qtTranslationLocale(const QLocale& system);
// Loads Qt's translations from Qt's translation folder into the application; the locale name loaded, empty when
// none was wanted or none was found.
QString loadQtTranslations(const QLocale& system = QLocale::system());

}  // namespace coffrel
