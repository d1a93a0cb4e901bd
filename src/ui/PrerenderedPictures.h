#pragma once
// Built-in pictures rendered ahead: the pictures the start-up shows are the same pixels at every start for the
// same drawing code, Qt and fonts, so the build draws them once (tool coffrel_prerender) into files that are
// shipped with the program, "<id>.argb" in "share/coffrel/prerendered/" beside the program's folder or below
// it. A file holds its key (what the picture depends on), its size and its premultiplied ARGB32 rows as they
// are in memory (native byte order: the files are made for the machine they are built on). A file that is
// missing, damaged or made for another key is not used: the picture is drawn as before.
#include <QByteArray>
#include <QImage>
#include <QStringList>

namespace coffrel {
// What the drawn picture of `id` depends on: the drawing code, Qt's version and, for a picture with text, the
// application's font and the state of the installed fonts (fontconfig's configuration files and font folders).
// Empty without a QGuiApplication (no picture with text can be drawn then).
QByteArray prerenderedKey(qint32 id);
// fontconfig's view of the installed fonts the keys of pictures and texts with text name: its configuration files
// and font folders with their times, read once per process (some 0.5 ms of file look-ups; the start-up's font
// thread reads it ahead of the splash). Any thread, once fontconfig's configuration is loaded.
const QByteArray& installedFontsState();
// Font rules the program adds to fontconfig's configuration in memory (the drawing layer's font aliases): they
// change what the application's font resolves to, so the keys of pictures with text name them from then on.
void addPrerenderedFontRules(const QByteArray& rules);
// Writes the picture as the file of `id` in `folder` (made when missing) with its key; false on a failure.
bool writePrerendered(const QString& folder, qint32 id, const QImage& img, const QByteArray& key);
// The picture of the file of `id` in `folder` when it is whole and made for `key`; null otherwise.
QImage readPrerendered(const QString& folder, qint32 id, const QByteArray& key);
// The folders looked in, in order: "share/coffrel/prerendered/" below the program's folder (a build) and the
// shared data folder's "prerendered/" (an installed program).
QStringList prerenderedFolders();
// Replaces the folders looked in (tests); an empty list puts back the default ones.
void setPrerenderedFolders(const QStringList& folders);
// The picture of `id` from the first folder that holds a current file for it; null when none does.
QImage loadPrerendered(qint32 id);

// Other things drawn ahead (the splash window's texts): the file `name` holds its key and the bytes of what was
// drawn, in the same folders.
// The key of a text the build draws: `what` names the text and how it is drawn (font, size, place, the
// libraries that draw it); the state of the installed fonts and the program's font rules are added to it.
QByteArray prerenderedTextKey(const QByteArray& what);
bool writePrerenderedData(const QString& folder, const QString& name, const QByteArray& payload,
                          const QByteArray& key);
// The bytes of the file `name` in `folder` when it is whole and made for `key`; null otherwise.
QByteArray readPrerenderedData(const QString& folder, const QString& name, const QByteArray& key);
// The bytes from the first folder that holds a current file `name`; null when none does.
QByteArray loadPrerenderedData(const QString& name, const QByteArray& key);
}  // namespace coffrel
