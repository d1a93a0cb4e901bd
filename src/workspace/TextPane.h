#pragma once
// The main window's text pane: its keys, its mouse buttons, its menu "rt1popmenu" (reading modes, font and
// background, annotation mode, editing), the background of the reading modes and the reading of its text in
// the book and image windows.
//
// It holds no widgets: the rich text box is a TextBox and the window around it a TextPaneHost
// (workspace/widgets/TextPaneBinding.h answers both for the real window). A save into the library goes only to
// the entry whose own text the pane shows (LibraryPane::entryOnShow), never to whatever node is selected.
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class cCairoControl;
class cPopupMenu6;

namespace coffrel::workspace {

class LibraryPane;
class MainWindowMenus;

// The rich text box as the pane's commands see it.
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    virtual int selStart() const = 0;
    virtual void setSelection(int start, int length) = 0;
    virtual void replaceSelection(const QString& text) = 0;
    virtual bool isReadOnly() const = 0;
    virtual bool isVisible() const = 0;
    // Place inside the viewer container.
    virtual QRect geometry() const = 0;
    virtual void setGeometry(const QRect& r) = 0;
    // The box lets the painted background show through it.
    virtual void setTransparent(bool on) = 0;
    virtual void repaint() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void find() = 0;
    virtual void chooseFont() = 0;
    // The colour dialog; true when a colour was chosen (it is then the box's back colour).
    virtual bool chooseBackColor() = 0;
    virtual void scrollPage(bool up) = 0;
    virtual void scrollLine(bool up) = 0;
    // The dictionary answer for the word at the point (box pixels), by the annotation mode.
    virtual void explainAt(int x, int y) = 0;
    // Writes the text as a plain text file; false when it could not.
    virtual bool saveAsFile(const QString& path) = 0;
};

// What the pane needs of the window around it.
class TextPaneHost {
public:
    virtual ~TextPaneHost() = default;
    // The viewer container's inner size.
    virtual QSize containerSize() const = 0;
    // The container's background painter (cc_rt1); nullptr before the window made it.
    virtual cCairoControl* backPainter() const = 0;
    virtual void refreshContainer() = 0;
    // Opens the page-turning text book on the text; `done` gets the position reached when it closes.
    virtual void openTextBook(const QString& text, const QString& title, qint32 position,
                              std::function<void(qint32 position)> done) = 0;
    // The text-on-picture window on the text; false when the program has none.
    virtual bool openTextPicture(const QString& text, const QString& title, qint32 position,
                                 std::function<void(qint32 position)> done)
    {
        return false;
    }
    // The window's name in the log.
    virtual QString windowName() const { return QStringLiteral("FormTamsel私密保险库"); }
};

class TextPane {
public:
    TextPane(LibraryPane& library, MainWindowMenus& menus, TextBox& box, TextPaneHost& host);

    // What a key down came to.
    enum class KeyResult {
        NotConsumed,  // no node selected: the box handles the key as usual
        Consumed,     // a command ran, or the key is one the box must not act on
        Typing,       // character input: the box takes it
    };
    // A key down in the pane (VB key code; shift bits 1 Shift, 2 Ctrl, 4 Alt); `typing` says the key also
    // brings a character. In an editable box the letter commands need Ctrl or Alt, so letters are typed.
    KeyResult keyDown(int keyCode, int shift, bool typing);
    // A mouse button released over the box at box pixels (1 left, 2 right).
    void mouseUp(int button, int shift, int x, int y);

    // The menu's dispatcher (the set "rt1popmenu"): the picked key and its item index.
    void menuCommand(const QString& setName, const QString& key, int index);
    // Builds "rt1popmenu" with editing allowed.
    static bool buildMenu(cPopupMenu6* menu);

    // Paints the container's background for the background mode of record 1 and places the box.
    void rt1RedrawBack();
    // Where the box goes for the background mode now (the user reading model keeps margins).
    QRect textBoxPlace() const;
    // The text in the text-on-picture window; an empty text takes the selected text entry.
    void readTextInImageMode(const QString& text);
    void showTextBookMode();
    // The pane's text into the entry on show; false when it is not saved.
    bool saveToEntry();
    void saveToFile();

private:
    void runMenuKey(const QString& key);
    void msg(const QString& text);
    void applyTransparency();

    LibraryPane& m_library;
    MainWindowMenus& m_menus;
    TextBox& m_box;
    TextPaneHost& m_host;
};

}  // namespace coffrel::workspace
