#pragma once
// The main window's menus on its Qt controls: the toolbar's buttons (with their drop-down arrows), the top
// bar's "查找" and "工具" buttons, the title box's hidden-tools key and the window's Tag, all handed to
// MainWindowMenus. The popup menus are drawn with QMenu.
#include <QObject>
#include <QPointer>
#include <functional>

#include "workspace/MainMenus.h"

class QAbstractButton;
class QAction;
class QLineEdit;
class QToolBar;
class QWidget;

namespace coffrel::workspace {

class MainMenuBinding : public QObject, public MainMenuHost {
    Q_OBJECT
public:
    struct Controls {
        QWidget* client = nullptr;  // the window's client area: menu positions count from its corner
        QToolBar* toolbar = nullptr;
        QWidget* topBar = nullptr;  // Picture2, the bar under the toolbar
        QAbstractButton* searchButton = nullptr;
        QAbstractButton* toolsButton = nullptr;
        QLineEdit* titleBox = nullptr;
        // The panes menus open over (looked up when a menu opens: some come after the menus are built).
        std::function<QWidget*(MenuPane pane)> pane;
        // The window's status line (panel, text); panel 99 a message box.
        std::function<void(const QString& text, int panel)> showMsg;
    };

    // With dispatchButtons the binding runs the toolbar and top bar clicks itself; without it the window
    // hands them to runCommand.
    explicit MainMenuBinding(const Controls& controls, bool dispatchButtons = true, QObject* parent = nullptr);
    ~MainMenuBinding() override;

    MainWindowMenus& menus() { return m_menus; }
    // Adds the toolbar's buttons (each an action whose objectName is its key) and their drop-down arrows.
    void addToolbarButtons();
    // The window's command by key: a toolbar button key, or the top bar buttons' names "ComSearch" and
    // "Command8". False for any other key.
    bool runCommand(const QString& key);

    // MainMenuHost
    QPoint paneOrigin(MenuPane pane) const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    void setTag(const QString& tag) override;
    QString tag() const override;
    void showMsg(const QString& text, int panel) override;
    std::unique_ptr<cPopupMenu6> createPopupMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint belowButton(QWidget* button, QWidget* bar) const;
    QPoint toolbarMenuPoint(const QString& key) const;
    QWidget* tagWindow() const;

    Controls m_c;
    bool m_dispatchButtons;
    MainWindowMenus m_menus;
    QList<QPointer<QWidget>> m_dropDownButtons;
};

}  // namespace coffrel::workspace
