#pragma once
// What the two book windows do, apart from being widgets: the text book window's book on its canvas, its keys,
// clicks and wheel, its layout file, its popup menu and every command of its own, and its PDF export. The
// widget (widgets/FormBookStyleText) forwards its events here and shows the canvas.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "drawing/ucCanvasModel.h"
#include "ui/cPopupMenu6.h"
#include "viewers/BookLayoutFile.h"
#include "viewers/cCairoBookStyleText.h"

namespace coffrel::books {

// The menu builders of the book windows: the book's own submenu, then the canvas commands. The set name, or
// "" when the component failed.
QString buildTextBookMenu(cPopupMenu6* menu, const QString& setName);
QString buildPictureBookMenu(cPopupMenu6* menu, const QString& setName);

// The layout file a window uses: the stored path under "布局配置目录", else the default name there.
QString layoutFileFor(const QString& stored, const QString& defaultName);

class TextBookWindow : public QObject {
    Q_OBJECT
public:
    explicit TextBookWindow(ucCanvasModel* canvas, QObject* parent = nullptr);
    ~TextBookWindow() override;

    // What the opener sets before the window loads, and reads after it closed.
    void setBuffer(const QString& text) { m_buffer = text; }
    QString buffer() const { return m_buffer; }
    void setBookTitle(const QString& t)
    {
        m_title = t;
        m_layout.title = t;
    }
    void setPosition(qint32 pos)
    {
        m_openAt = pos;
        m_layout.position = pos;
    }
    qint32 position() const { return m_layout.position; }

    // Load: the layout file (or the defaults), the book laid out at the opening position, the menu.
    void load();
    // The canvas got a new size.
    void resized();
    // Unload: the reading position kept, the layout file written.
    void unload();

    // Input, as the canvas reports it.
    void mouseDownAt(int button, int shift, double x, double y);
    void keyPressed(int keyCode, int shift);
    void wheel(int delta);

    // Runs the command of a menu key (the window's own and the zoom and drag commands).
    void runCommand(const QString& key);
    void menuClicked(int itemNumber);

    bool writeLayout(const QString& path);
    bool readLayout(const QString& path);
    void exportPdf();

    cCairoBookStyleText& book() { return m_book; }
    ucCanvasModel* canvas() const { return m_canvas; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    QString menuName() const { return m_menuName; }
    QString layoutFile() const { return m_layoutFile; }
    const BookLayoutRecord& layout() const { return m_layout; }
    // The popup message last shown ("" when none).
    QString lastMessage() const { return m_message; }
    void showPopupMessage(const QString& text);

    // How the window shows a menu at a canvas point, and closes (set by the widget).
    std::function<void(double x, double y)> showMenuAt;
    std::function<void()> closeWindow;
    // Lets pending events run (between PDF pages).
    std::function<void()> processEvents;

signals:
    void messageShown(const QString& text);

private:
    bool askNumber(const QString& prompt, double current, double& out, bool leading);
    void zoom(int step);

    QPointer<ucCanvasModel> m_canvas;
    cCairoBookStyleText m_book;
    BookLayoutRecord m_layout;
    QString m_title;
    QString m_buffer;
    qint32 m_openAt = 0;
    std::unique_ptr<cPopupMenu6> m_menu;
    QString m_menuName = QStringLiteral("textbookstylemenu");
    QString m_layoutFile;
    QString m_message;
    double m_lastClickX = 0, m_lastClickY = 0;
};

}  // namespace coffrel::books
