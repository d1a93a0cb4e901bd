#pragma once
// The text pane of the real main window: the rich text box rt1 as a TextBox, the window as a TextPaneHost,
// the box's keys and mouse buttons handed to the TextPane, the painter's RefreshContents to rt1RedrawBack,
// and the book window opened on the pane's text.
#include <QObject>
#include <QPointer>
#include <memory>

#include "workspace/TextPane.h"

class FormTamsel私密保险库;

namespace coffrel::workspace {

class LibraryPane;
class MainWindowMenus;

class TextPaneBinding : public QObject {
    Q_OBJECT
public:
    TextPaneBinding(FormTamsel私密保险库& window, LibraryPane& pane, MainWindowMenus& menus);
    ~TextPaneBinding() override;

    // Once the window has its viewers: the box's events and the painter's.
    void attach();
    TextPane& textPane() { return *m_textPane; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class Box;
    class Host;
    FormTamsel私密保险库& m_window;
    std::unique_ptr<Box> m_box;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<TextPane> m_textPane;
    // The box and its viewport while they exist (the window destroys them before this binding).
    QPointer<QObject> m_attachedTo;
    QPointer<QObject> m_viewport;
};

}  // namespace coffrel::workspace
