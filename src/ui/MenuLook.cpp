/*
 * Gives menus a common look and edits menu sets that are already stored. setPopupMenuStyle pushes
 * font, colours and back picture into a menu, and menuStyleSheet turns a finished look into Qt
 * style sheet text. The set operations share the menu's working set: useSet brings the named one
 * in, the change is made on it, and storeMenuSet saves it only after the change succeeded. The
 * named set stays the working one afterwards, so a caller that needs another must switch back
 * itself.
 */
#include "ui/MenuLook.h"

#include <QColor>

#include "common/clsFilePath.h"
#include "ui/BackPicture.h"
#include "ui/ModPublic.h"
#include "ui/UiHooks.h"
#include "ui/ViewSettings.h"
#include "ui/cPopupMenu6.h"

namespace Modmenus {

// With red in the low byte this is pure blue, #0000ff.
qint32 menuHighlightColor = 0xFF0000;

namespace {
// Record 9 of the view-settings table serves menus and menu bars.
constexpr int menuRecord = 9;

// Makes the named set the working menu when it is not; false when the component failed.
bool useSet(cPopupMenu6* menu, const QString& setName)
{
    // The restore runs only when the names differ; a set that is already working is edited as it
    // stands.
    return menu->menuSetName() == setName || menu->restoreMenuSet(setName);
}

QString fileTitle(const QString& path)
{
    return coffrel::filePath()->getFileTitleName(path, false);
}

QString css(qint32 colour)
{
    return coffrel::colorFromOle(colour).name();
}

// Halfway between two colours: the text of disabled items.
QString mix(qint32 a, qint32 b)
{
    // Each channel is averaged on its own with integer division, so black and white give 127 and
    // "#7f7f7f".
    const QColor x = coffrel::colorFromOle(a), y = coffrel::colorFromOle(b);
    return QColor((x.red() + y.red()) / 2, (x.green() + y.green()) / 2, (x.blue() + y.blue()) / 2).name();
}
}  // namespace

FontRecord menuFontSetting()
{
    const auto& source = coffrel::uiHooks().menuFont;
    // Without a hook a default record is returned, so callers need no check of their own.
    return source ? source() : FontRecord{};
}

bool setPopupMenuStyle(cPopupMenu6* menu)
{
    // Reset before the null check, so the colour is set even when the call returns false.
    menuHighlightColor = 0xFF0000;
    if (!menu)
        return false;
    menu->clearMenuBackPicture();
    menu->setLookStyle(1);
    const FontRecord setting = menuFontSetting();
    // The fallback family and size go in first, because recToFont then lays the user's setting
    // over them.
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSizeF(11);
    recToFont(setting, font);
    menu->setMenuFont(font);
    menu->setMenuBackColor(menuBackColor);
    menu->setMenuTextColor(setting.colour);
    menu->setLookSwitchA(true);
    const ViewSettings& rec = viewSettings[menuRecord];
    if (rec.useWallpaper) {
        // Red is the low byte here too: 0x336666 is #666633, and the accent of the other branch,
        // 0x3380EE, is the orange #ee8033.
        menu->setAccentColor(0x336666);
        menu->setSecondAccentColor(0x00FF00);
        menu->setMenuBackPicture(getWallPaperPicture(rec.wallpaperId, 350, 500, menuRecord));
    } else {
        menu->setAccentColor(0x3380EE);
        menu->setSecondAccentColor(0x00FF00);
        menu->clearMenuBackPicture();
    }
    menu->setLookSwitchB(true);
    menu->setLookSwitchC(false);
    menu->setLookSwitchD(true);
    menu->setLookSwitchE(false);
    return true;
}

QString historyKey(int position)
{
    // The 2 is a minimum width, not a limit: position 7 gives "hispath_07" and position 100 gives
    // "hispath_100".
    return QStringLiteral("hispath_") + QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

bool addHistoryItems(cPopupMenu6* menu, int submenuIndex, const QStringList& history, bool columnBreaks,
                     bool titlesOnly)
{
    if (!menu)
        return false;
    // The old items go before the first new one is added, so a failure part way leaves the submenu
    // with only the entries added so far.
    menu->clearSubItems(submenuIndex);
    for (int i = 1; i <= history.size(); ++i) {
        QString caption = titlesOnly ? fileTitle(history[i - 1]) : history[i - 1];
        // The leading bar marks the new column. At i = 16, 15 % 15 is 0 and a column starts; i = 1
        // would also give 0, so it is excluded to keep the first entry free of a bar.
        if (columnBreaks && i > 1 && (i - 1) % 15 == 0)
            caption.prepend(QLatin1Char('|'));
        if (menu->addItem(caption, QString(), i, submenuIndex, -1, false, true, historyKey(i)) <= 0)
            return false;
    }
    return true;
}

bool fillHistoryMenu(cPopupMenu6* menu, const QString& setName, const QString& submenuKey, const QStringList& history,
                     bool columnBreaks, bool titlesOnly)
{
    if (!menu || !useSet(menu, setName))
        return false;
    // Clearing by key also yields the submenu's index, with 0 when no item has the key. That case
    // still counts as success.
    const int index = menu->clearSubItems(submenuKey);
    if (index != 0) {
        // On failure the stored set keeps its former items, since storeMenuSet is not reached;
        // only the working set holds the partial refill.
        if (!addHistoryItems(menu, index, history, columnBreaks, titlesOnly))
            return false;
        menu->storeMenuSet(setName);
    }
    return true;
}

void setMenuItemChecked(cPopupMenu6* menu, const QString& setName, const QString& key, bool checked)
{
    // The conditions run left to right: the set must be working before the key is looked up, and
    // it is stored only when the change reports success.
    if (menu && useSet(menu, setName) && menu->setItemChecked(menu->indexOfKey(key), checked))
        menu->storeMenuSet(setName);
}

void setMenuItemEnabled(cPopupMenu6* menu, const QString& setName, const QString& key, bool enabled)
{
    if (menu && useSet(menu, setName) && menu->setItemEnabled(menu->indexOfKey(key), enabled))
        menu->storeMenuSet(setName);
}

bool setMenuItemVisible(cPopupMenu6* menu, const QString& setName, const QString& key, bool visible)
{
    // The name is compared again after useSet, so a restore that reports success without making
    // this set the working one cannot lead to a change in another set.
    if (!menu || !useSet(menu, setName) || menu->menuSetName() != setName)
        return false;
    const int index = menu->indexOfKey(key);
    if (index <= 0 || !menu->setItemVisible(index, visible))
        return false;
    menu->storeMenuSet(setName);
    return true;
}

QString menuStyleSheet(const PopupMenuLook& look)
{
    const auto on = [&](int i) { return look.switches[size_t(i)]; };
    // A negative colour means "not set" and takes a default: white back, black text, the blue
    // #0078d7 as accent. The mark colour falls back to the accent chosen just before, so the order
    // of these lines matters.
    const qint32 back = look.backColor >= 0 ? look.backColor : 0xFFFFFF;
    const qint32 text = look.textColor >= 0 ? look.textColor : 0;
    const qint32 accent = look.accentColor >= 0 ? look.accentColor : 0xD77800;
    const qint32 mark = look.secondAccentColor >= 0 ? look.secondAccentColor : accent;
    // Text on the highlight: black or white, whichever reads better on the accent colour.
    const QColor a = coffrel::colorFromOle(accent);
    // Lightness is the mean of the largest and smallest channel. The orange #ee8033 has about 144
    // and gets black text; #0078d7 has about 107 and gets white.
    const QString onAccent = a.lightness() > 140 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");

    QString font = QStringLiteral("font-family: \"%1\"; ").arg(look.font.family());
    // A font sized in pixels reports a point size of -1, and then no size is written.
    if (look.font.pointSizeF() > 0)
        font += QStringLiteral("font-size: %1pt; ").arg(look.font.pointSizeF());
    if (look.font.bold())
        font += QStringLiteral("font-weight: bold; ");
    if (look.font.italic())
        font += QStringLiteral("font-style: italic; ");
    // Only one decoration is written, and underline wins when both are set.
    if (look.font.underline() || look.font.strikeOut())
        font += QStringLiteral("text-decoration: %1; ")
                    .arg(look.font.underline() ? QStringLiteral("underline") : QStringLiteral("line-through"));

    QString s;
    // The menu's text colour goes into its palette, not here: a colour in the sheet would override the
    // colours of single items.
    s += QStringLiteral("QMenu { background-color: %1; %2").arg(css(back), font);
    s += on(3) ? QStringLiteral("border: 1px solid %1; ").arg(coffrel::colorFromOle(back).darker(160).name())
               : QStringLiteral("border: none; ");
    s += QStringLiteral("padding: 3px; }\n");

    const int vpad = on(2) ? 6 : 3;
    // The transparent left border holds the 3 pixels that the selected rule colours, so the text
    // does not shift when an item is highlighted.
    s += QStringLiteral(
             "QMenu::item { padding: %1px 28px %1px 24px; background: transparent; "
             "border-left: 3px solid transparent; border-radius: %2px; }\n")
             .arg(vpad)
             .arg(on(4) ? 0 : 3);
    const QString highlight = on(0) ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                                          .arg(a.lighter(125).name(), a.name())
                                    : a.name();
    s += QStringLiteral("QMenu::item:selected { background: %1; color: %2; border-left: 3px solid %3; }\n")
             .arg(highlight, onAccent, css(mark));
    // This has to follow the selected rule: both weigh the same and the later one wins, so a
    // disabled item under the cursor keeps its dimmed text.
    s += QStringLiteral("QMenu::item:disabled { color: %1; }\n").arg(mix(text, back));
    s += QStringLiteral("QMenu::separator { height: 1px; margin: 4px 8px; background: %1; }\n")
             .arg(coffrel::colorFromOle(back).darker(130).name());
    s += QStringLiteral("QMenu::indicator { width: 14px; height: 14px; left: 5px; }\n");
    // Titled separators and the column panels of long submenus.
    s += QStringLiteral("QLabel#menuSectionTitle { color: %1; %2padding: 4px 8px 2px 8px; }\n")
             .arg(css(accent), on(1) ? QStringLiteral("font-weight: bold; ") : QString());
    s += QStringLiteral("QWidget#menuColumns { background: transparent; }\n");
    // Each single arg() fills the lowest number left, so radius and padding must come in this
    // order. The font goes in last, where a percent sign in a family name cannot be taken for a
    // place marker.
    s += QStringLiteral(
             "QPushButton#menuCell { border: none; border-left: 3px solid transparent; "
             "border-radius: %1px; padding: %2px 24px %2px 21px; text-align: left; "
             "color: %3; background: transparent; %4}\n")
             .arg(on(4) ? 0 : 3)
             .arg(vpad)
             .arg(css(text), font);
    // Keyboard focus is drawn like the mouse highlight, so column cells look like selected menu
    // items either way.
    s += QStringLiteral(
             "QPushButton#menuCell:hover, QPushButton#menuCell:focus { background: %1; color: %2; "
             "border-left: 3px solid %3; }\n")
             .arg(highlight, onAccent, css(mark));
    s += QStringLiteral("QPushButton#menuCell:disabled { color: %1; }\n").arg(mix(text, back));
    s += QStringLiteral("QPushButton#menuCell::menu-indicator { image: none; width: 0px; }\n");
    return s;
}

}  // namespace Modmenus
