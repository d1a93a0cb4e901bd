#pragma once
// Per-window memory kept across runs: the skin picture of a window, of its text pane and of its picture box,
// and its splitter position, stored with the window's position in the window's own settings section.
#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

class cInifile;

// Keyed by the window's name, without regard to case (as the classic collections were).
using KeyedCollection = QHash<QString, QVariant>;
extern KeyedCollection picWPID, rtWPID, formWPID, splitLeft;

// Empties the four collections (start-up).
void clearWindowMemory();

bool collectionHas(const KeyedCollection& c, const QString& key);
// Replaces what is stored under the key.
void collectionPut(KeyedCollection& c, const QString& key, const QVariant& item);

qint32 getFormWPID(const QString& windowName);
qint32 getRtWPID(const QString& windowName);
qint32 getPicWPID(const QString& windowName);
// The splitter position; 200 when none is stored, or it is 0 or not a number.
qint32 getSplitLeft(const QString& windowName);
void setSplitLeft(const QString& windowName, qint32 value);

namespace coffrel {
// Saves (save set) or loads the four remembered values of the window in `section` of `ini`. The window's
// position is saved and loaded beside them by the widget layer (formSettings).
void formMemorySettings(cInifile& ini, const QString& section, const QString& windowName, bool save);

// Asks the user for a skin picture, starting on `startId`: the chosen id, nullopt when cancelled. The
// wallpaper window answers through the WallpaperPicker (ui/UiWindows.h); without it the request goes to Dialogs (custom
// kind "wallpaper", the start id as initial value, an int answer).
std::optional<qint32> pickWallPaper(qint32 startId);
}  // namespace coffrel

// The wallpaper window on `id`: the id chosen, 0 when cancelled or on failure.
qint32 chooseWallPaper(qint32 id);
// Lets the user pick the window's (text pane's, picture box's) remembered picture. A cancel keeps the
// remembered id; the result is the id now remembered.
qint32 chooseRememberedWallPaper(KeyedCollection& c, const QString& windowName);
