/*
 * Remembers three picture ids and a splitter position per window in four shared collections.
 * Values are stored as they come, text from the settings included, and are checked only when a
 * getter turns them into a number. The settings routine moves all four between the collections and
 * an ini section, while the picking functions ask the user for an id and can store the answer.
 */
#include "ui/WindowMemory.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "common/Provided.h"
#include "ui/UiWindows.h"

KeyedCollection picWPID, rtWPID, formWPID, splitLeft;

namespace {
// Storing and looking up both pass through here; a key inserted without it would not be found if
// it held capitals.
QString keyOf(const QString& k)
{
    return k.toLower();
}

// The item as a number; nullopt when there is none or it is not a number.
std::optional<qint32> number(const KeyedCollection& c, const QString& key)
{
    const auto it = c.constFind(keyOf(key));
    if (it == c.constEnd())
        return std::nullopt;
    bool ok = false;
    // Blank text leaves ok false, so it counts as no number rather than as 0.
    double d = it->toString().trimmed().isEmpty() ? 0 : QLocale::c().toDouble(it->toString().trimmed(), &ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    d = std::nearbyint(d);
    // Checked before the cast, since converting a double outside the target's range is undefined.
    if (d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(d);
}

}  // namespace

void clearWindowMemory()
{
    picWPID.clear();
    rtWPID.clear();
    formWPID.clear();
    splitLeft.clear();
}

bool collectionHas(const KeyedCollection& c, const QString& key)
{
    return c.contains(keyOf(key));
}
void collectionPut(KeyedCollection& c, const QString& key, const QVariant& item)
{
    c.insert(keyOf(key), item);
}

qint32 getFormWPID(const QString& n)
{
    return number(formWPID, n).value_or(0);
}
qint32 getRtWPID(const QString& n)
{
    return number(rtWPID, n).value_or(0);
}
qint32 getPicWPID(const QString& n)
{
    return number(picWPID, n).value_or(0);
}
qint32 getSplitLeft(const QString& n)
{
    const qint32 v = number(splitLeft, n).value_or(0);
    return v == 0 ? 200 : v;
}
void setSplitLeft(const QString& n, qint32 value)
{
    collectionPut(splitLeft, n, QString::number(value));
}

namespace coffrel {

void formMemorySettings(cInifile& ini, const QString& section, const QString& name, bool save)
{
    struct Item {
        const char* key;
        KeyedCollection* c;
        qint32 (*get)(const QString&);
    };
    const Item items[] = {{"formWPID", &formWPID, getFormWPID},
                          {"rtWPID", &rtWPID, getRtWPID},
                          {"picWPID", &picWPID, getPicWPID},
                          {"splitLeft", &splitLeft, getSplitLeft}};
    for (const Item& it : items) {
        const QString key = QString::fromLatin1(it.key);
        if (save) {
            // Saving goes through the getters, so a window with no stored splitter position writes
            // 200 and one with no picture writes 0. The first failed write ends the loop and
            // leaves the later keys as they were.
            if (!ini.write(section, key, QString::number(it.get(name))))
                return;
        } else {
            collectionPut(*it.c, name, ini.read(section, key));
        }
    }
}

std::optional<qint32> pickWallPaper(qint32 startId)
{
    if (WallpaperPicker* picker = provided<WallpaperPicker>())
        return picker->pick(startId, {});
    DialogRequest r;
    r.kind = DialogKind::Custom;
    r.customKind = QStringLiteral("wallpaper");
    r.title = QStringLiteral("选择墙纸");
    r.initial = startId;
    const QVariant a = Dialogs::request(r);
    bool ok = false;
    const int id = a.toInt(&ok);
    // An invalid answer or one that is no integer counts as a cancel, which keeps it apart from a
    // chosen id of 0.
    if (!a.isValid() || !ok)
        return std::nullopt;
    return qint32(id);
}

}  // namespace coffrel

qint32 chooseWallPaper(qint32 id)
{
    return coffrel::pickWallPaper(id).value_or(0);
}

qint32 chooseRememberedWallPaper(KeyedCollection& c, const QString& windowName)
{
    const qint32 old = number(c, windowName).value_or(0);
    const std::optional<qint32> chosen = coffrel::pickWallPaper(old);
    // Nothing is stored on a cancel, so a window without an entry still has none and gets 0.
    if (!chosen)
        return old;
    collectionPut(c, windowName, QString::number(*chosen));
    return *chosen;
}
