/*
 * Connects the main window's toolbar, buttons and title box with its popup menus. A click becomes
 * a command key; runCommand() works out where the menu should open, in coordinates of the client
 * area, and passes both to m_menus. Presses on a drop-down arrow and the Insert key in the title
 * box come in through eventFilter() instead. In turn m_menus is built on this object, which
 * supplies pane origins, the twips scale, the window's tag, messages and new popup menus.
 */
#include "workspace/widgets/MainMenuBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "common/ShiftState.h"
#include "common/widgets/FormPositionQt.h"
#include "ui/cPopupMenu6.h"
#include "ui/widgets/QtPopupMenu.h"

namespace coffrel::workspace {

namespace {
const char* const buttonKeyProperty = "coffrelButtonKey";

// Gives the widget's top left corner in the coordinates of within. mapTo() needs a real ancestor,
// so a widget outside within gives its position in its own parent, and a null widget gives (0, 0).
QPoint originIn(QWidget* w, QWidget* within)
{
    if (!w)
        return {};
    return within && within->isAncestorOf(w) ? w->mapTo(within, QPoint(0, 0)) : w->pos();
}

}  // namespace

MainMenuBinding::MainMenuBinding(const Controls& controls, bool dispatchButtons, QObject* parent)
    : QObject(parent), m_c(controls), m_dispatchButtons(dispatchButtons), m_menus(*this)
{
    // With dispatchButtons off, clicks are left to the owner, who calls runCommand(). The event
    // filters for the arrows and the title box are installed either way.
    if (m_dispatchButtons) {
        if (m_c.toolbar)
            connect(m_c.toolbar, &QToolBar::actionTriggered, this, [this](QAction* a) { runCommand(a->objectName()); });
        if (m_c.searchButton)
            connect(m_c.searchButton, &QAbstractButton::clicked, this,
                    [this] { runCommand(QStringLiteral("ComSearch")); });
        if (m_c.toolsButton)
            connect(m_c.toolsButton, &QAbstractButton::clicked, this,
                    [this] { runCommand(QStringLiteral("Command8")); });
    }
    if (m_c.titleBox)
        m_c.titleBox->installEventFilter(this);
}

MainMenuBinding::~MainMenuBinding()
{
    // The toolbar owns these buttons and may delete them first; the QPointer is then null and the
    // button is skipped.
    for (const QPointer<QWidget>& b : m_dropDownButtons)
        if (b)
            b->removeEventFilter(this);
    if (m_c.titleBox)
        m_c.titleBox->removeEventFilter(this);
}

void MainMenuBinding::addToolbarButtons()
{
    if (!m_c.toolbar)
        return;
    for (const ToolbarButton& b : MainWindowMenus::toolbarButtons()) {
        QAction* a = m_c.toolbar->addAction(b.tip);
        // The object name carries the command key: the triggered signal sends it to runCommand(),
        // and toolbarMenuPoint() finds the button by it.
        a->setObjectName(b.key);
        a->setToolTip(b.tip);
        if (!b.dropDown)
            continue;
        // The arrow opens the button's menu; the menu itself is the popup-menu object's, so the action's own
        // menu stays empty and the press on the arrow is taken here.
        a->setMenu(new QMenu(m_c.toolbar));
        if (auto* tb = qobject_cast<QToolButton*>(m_c.toolbar->widgetForAction(a))) {
            tb->setPopupMode(QToolButton::MenuButtonPopup);
            // The key is kept on the button as well, since the event filter sees the button and
            // not its action.
            tb->setProperty(buttonKeyProperty, b.key);
            tb->installEventFilter(this);
            m_dropDownButtons.append(tb);
        }
    }
}

// Takes x from the button and y from the lower edge of its bar, so menus line up under the bar
// whatever the button's height. A button at x 120 in a bar at y 30 and 40 high gives (120, 70).
QPoint MainMenuBinding::belowButton(QWidget* button, QWidget* bar) const
{
    const QPoint b = originIn(button, m_c.client);
    const QPoint t = originIn(bar, m_c.client);
    return {b.x(), t.y() + (bar ? bar->height() : 0)};
}

// The key must match exactly. An unknown key leaves the button null, which gives x 0 under the
// bar.
QPoint MainMenuBinding::toolbarMenuPoint(const QString& key) const
{
    QWidget* button = nullptr;
    if (m_c.toolbar)
        for (QAction* a : m_c.toolbar->actions())
            if (a->objectName() == key)
                button = m_c.toolbar->widgetForAction(a);
    return belowButton(button, m_c.toolbar);
}

// Returns false for a key it doesn't know, so the caller can try elsewhere. ComSearch and Command8
// must match in case; toolbar keys need not.
bool MainMenuBinding::runCommand(const QString& key)
{
    if (key == QLatin1String("ComSearch")) {
        const QPoint p = belowButton(m_c.searchButton, m_c.topBar);
        m_menus.searchButtonClick(p.x(), p.y());
        return true;
    }
    if (key == QLatin1String("Command8")) {
        const QPoint p = belowButton(m_c.toolsButton, m_c.topBar);
        m_menus.toolsButtonClick(p.x(), p.y());
        return true;
    }
    for (const ToolbarButton& b : MainWindowMenus::toolbarButtons()) {
        if (b.key.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // The point is looked up with the list's own spelling, because toolbarMenuPoint() compares
        // case.
        const QPoint p = toolbarMenuPoint(b.key);
        m_menus.toolbarButtonClick(key, p.x(), p.y());
        return true;
    }
    // Reached when no toolbar button has this key, so there is no button to place a menu under and
    // the point is (0, 0).
    if (key.compare(QLatin1String("star"), Qt::CaseInsensitive) == 0) {
        m_menus.toolbarButtonClick(key, 0, 0);
        return true;
    }
    return false;
}

bool MainMenuBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_c.titleBox && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Insert)
            m_menus.titleKeyDown(45, coffrel::shiftState(k->modifiers()));
        return false;  // the box still sees every key
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* tb = qobject_cast<QToolButton*>(watched);
        const auto* m = static_cast<QMouseEvent*>(event);
        if (tb && m->button() == Qt::LeftButton) {
            const int arrow = tb->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tb);
            // The arrow takes up the right end of the button, as wide as the style says. With a
            // button 40 wide and an arrow of 12, a press from x 28 on opens the menu; one further
            // left goes on to the button as a normal click.
            if (m->position().x() >= tb->width() - arrow) {
                const QString key = tb->property(buttonKeyProperty).toString();
                const QPoint p = belowButton(tb, m_c.toolbar);
                m_menus.toolbarButtonDropDown(key, p.x(), p.y());
                // Swallowing the press keeps Qt from opening the action's own empty menu.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// The canvas is measured from the viewer container and the file list from the file area; other
// panes are measured from the client area. Without a pane lookup the origin is (0, 0).
QPoint MainMenuBinding::paneOrigin(MenuPane pane) const
{
    const auto widget = [&](MenuPane p) { return m_c.pane ? m_c.pane(p) : nullptr; };
    switch (pane) {
        case MenuPane::Canvas:
            return originIn(widget(pane), widget(MenuPane::ViewerContainer));
        case MenuPane::FileList:
            return originIn(widget(pane), widget(MenuPane::FileArea));
        default:
            return originIn(widget(pane), m_c.client);
    }
}

double MainMenuBinding::twipsPerPixelX() const
{
    return screenTwipsFor(m_c.client).twipsPerPixelX;
}

double MainMenuBinding::twipsPerPixelY() const
{
    return screenTwipsFor(m_c.client).twipsPerPixelY;
}

// The tag is kept as a property of the top-level window. Without a client widget setTag() does
// nothing and tag() is empty.
QWidget* MainMenuBinding::tagWindow() const
{
    return m_c.client ? m_c.client->window() : nullptr;
}

void MainMenuBinding::setTag(const QString& tag)
{
    if (QWidget* w = tagWindow())
        w->setProperty("Tag", tag);
}

QString MainMenuBinding::tag() const
{
    QWidget* w = tagWindow();
    return w ? w->property("Tag").toString() : QString();
}

void MainMenuBinding::showMsg(const QString& text, int panel)
{
    if (m_c.showMsg)
        m_c.showMsg(text, panel);
}

std::unique_ptr<cPopupMenu6> MainMenuBinding::createPopupMenu()
{
    return newPopupMenu(m_c.client);
}

}  // namespace coffrel::workspace
