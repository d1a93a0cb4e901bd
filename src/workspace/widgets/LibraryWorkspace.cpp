#include "workspace/widgets/LibraryWorkspace.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include "app/widgets/MainWindow.h"
#include "library/ctreebook.h"
#include "ui/MenuLook.h"
#include "ui/ModPubShare2.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel::workspace {

namespace {
// The top bar's "滤色": the filter colours of the background tiles (they come with the picture pane).
const QString filterColoursCommand = QStringLiteral("chooseFilterColours");
}  // namespace

LibraryWorkspace::LibraryWorkspace(FormTamsel私密保险库& window) : m_window(window)
{
    MainMenuBinding::Controls c;
    c.client = window.client;
    c.toolbar = window.Toolbar1;
    c.topBar = window.Picture2;
    c.searchButton = window.ComSearch;
    c.toolsButton = window.Command8;
    c.titleBox = window.Text1;
    FormTamsel私密保险库* w = &window;
    c.pane = [w](MenuPane p) -> QWidget* {
        switch (p) {
            case MenuPane::ViewerContainer:
                return w->Picture3;
            case MenuPane::Canvas:
                return w->Picture1;
            case MenuPane::LibraryTree:
                return w->tvw1;
            case MenuPane::FileArea:
                return w->picPathArea;
            case MenuPane::FileList:
                return w->ListView1;
        }
        return nullptr;
    };
    c.showMsg = [w](const QString& text, int panel) { w->showMsg(text, panel); };
    // The window hands its toolbar and button clicks to runCommand.
    m_binding = std::make_unique<MainMenuBinding>(c, false);
    m_binding->addToolbarButtons();

    CommandTable& commands = m_binding->menus().commands();
    commands.provide(command::showManual, [w] { w->showManual(); });
    commands.provide(command::showAbout, [w] { w->showAbout(); });
    commands.provide(command::showSettingsDialog, [w] { w->showSettingsDialog(); });
    commands.provide(command::showWebSite, [w] { w->showWebSite(); });
    // A quit only raises the close flag: the window's clock unloads it at its next tick.
    commands.provide(command::requestClose, [w] { w->closeRequested = true; });
    commands.declare(filterColoursCommand, QStringLiteral("滤色"));
    QObject::connect(&m_binding->menus(), &MainWindowMenus::authorMenuVisibleChanged, m_binding.get(),
                     [w](bool on) { w->authorMenuVisible = on; });
}

LibraryWorkspace::~LibraryWorkspace() = default;

void LibraryWorkspace::buildMenus()
{
    m_binding->menus().buildMenus();
}

void LibraryWorkspace::releaseMenus()
{
    m_binding->menus().releaseMenus();
}

bool LibraryWorkspace::setPopupMenuStyle()
{
    return Modmenus::setPopupMenuStyle(m_binding->menus().spopMenu());
}

bool LibraryWorkspace::runCommand(const QString& key)
{
    // The top bar's "机密库" and "文件框" run the toolbar's commands of the same name.
    if (key == QLatin1String("Command1"))
        return m_binding->menus().commands().run(command::openLibrary);
    if (key == QLatin1String("Command2"))
        return m_binding->menus().commands().run(command::showFileSystemPane);
    if (key == QLatin1String("Command5"))
        return m_binding->menus().commands().run(filterColoursCommand);
    return m_binding->runCommand(key);
}

QString LibraryWorkspace::getCurrFullBT() const
{
    const QTreeWidgetItem* node = m_window.tvw1 ? m_window.tvw1->currentItem() : nullptr;
    const qint32 id = node ? qint32(coffrel::leadingNumber(node->data(0, coffrel::nodeKeyRole).toString())) : 0;
    if (id == 0 || !m_window.cbook())
        return {};
    return m_window.cbook()->getPPathName(id, true);
}

void installLibraryWorkspace()
{
    setMainWorkspaceFactory([](FormTamsel私密保险库& window) { return std::make_unique<LibraryWorkspace>(window); });
}

}  // namespace coffrel::workspace
