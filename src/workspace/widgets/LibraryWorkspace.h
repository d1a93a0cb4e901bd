#pragma once
// The library workspace in the main window: what the window asks of its workspace (MainWorkspace). For now
// its menus, toolbar and command dispatch; the panes' contents join it as they come.
#include <memory>

#include "app/widgets/MainWindowParts.h"
#include "workspace/widgets/MainMenuBinding.h"

class FormTamsel私密保险库;

namespace coffrel::workspace {

class LibraryWorkspace : public MainWorkspace {
public:
    // Adds the toolbar's buttons to the window (before the window gives them their pictures).
    explicit LibraryWorkspace(FormTamsel私密保险库& window);
    ~LibraryWorkspace() override;

    void buildMenus() override;
    void releaseMenus() override;
    bool setPopupMenuStyle() override;
    bool runCommand(const QString& key) override;

    MainWindowMenus& menus() { return m_binding->menus(); }
    // The titles from the root down to the library tree's selected node, the node included ("" with none).
    QString getCurrFullBT() const;

private:
    FormTamsel私密保险库& m_window;
    std::unique_ptr<MainMenuBinding> m_binding;
};

// Makes the main window open with this workspace (the program's start, before the window is created).
void installLibraryWorkspace();

}  // namespace coffrel::workspace
