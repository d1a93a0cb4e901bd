#pragma once
// What the two book windows do, apart from being widgets: the book on its canvas, its keys, clicks and wheel,
// its layout file, its popup menu and every command of its own, the text book's PDF export. The widgets
// (widgets/FormBookStyleText, widgets/FormBookStylePicture) forward their events here and show the canvas.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "composer/cPopupsrf.h"
#include "viewers/CanvasTips.h"
#include "drawing/ucCanvasModel.h"
#include "ui/cPopupMenu6.h"
#include "viewers/BookLayoutFile.h"
#include "viewers/ViewerWindows.h"
#include "viewers/cCairoBookStylePicture.h"
#include "viewers/cCairoBookStyleText.h"

class ctreebook;

namespace coffrel::books {

// The menu builders of the book windows: the book's own submenu, then the canvas commands. The set name, or
// "" when the component failed.
QString buildTextBookMenu(cPopupMenu6* menu, const QString& setName);
QString buildPictureBookMenu(cPopupMenu6* menu, const QString& setName);

// The layout file a window uses: the stored path under "布局配置目录", else the default name there.
QString layoutFileFor(const QString& stored, const QString& defaultName);

// What both book windows share: the popup menu and the commands common to them, the popup messages on the
// canvas's popup layer, the tip clock, the layout file, and the keys, clicks and wheel that turn the pages.
// Each window gives its book's paging and its own commands.
class BookWindow : public QObject {
    Q_OBJECT
public:
    ~BookWindow() override;

    // The title the opener gives the book, before the window loads.
    void setBookTitle(const QString& t)
    {
        m_title = t;
        m_layout.title = t;
    }

    // The window's life: loaded once shown, laid out anew for each new canvas size, unloaded on closing.
    virtual void load() = 0;
    virtual void resized() = 0;
    virtual void unload() = 0;

    // Input, as the canvas reports it.
    void mouseDownAt(int button, int shift, double x, double y);
    void keyPressed(int keyCode, int shift);
    void wheel(int delta);

    // Runs the command of a menu key: the picture commands first, then the window's own.
    void runCommand(const QString& key);
    void menuClicked(int itemNumber);
    // The check mark of the item with that key in the window's set.
    bool isMenuItemChecked(const QString& key);

    bool writeLayout(const QString& path);
    bool readLayout(const QString& path);

    ucCanvasModel* canvas() const { return m_canvas; }
    cPopupMenu6* menu() const { return m_menu.get(); }
    QString menuName() const { return m_menuName; }
    QString layoutFile() const { return m_layoutFile; }
    const BookLayoutRecord& layout() const { return m_layout; }
    cPopupsrf& popups() { return m_tips.popups(); }
    coffrel::CanvasTips& tips() { return m_tips; }
    qint32 selectMode() const { return m_selectMode; }
    // The popup message last shown ("" when none).
    QString lastMessage() const { return m_message; }
    void showPopupMessage(const QString& text);
    // One tick of the tip clock (every second while the window is open).
    void tipTick();
    // A control point was picked / asked to go: the text box, decoration or popup box it belongs to.
    void pointSelected(cControlPoint* cp);
    void pointDeleteRequested(cControlPoint* cp);

    // How the window shows a menu at a canvas point, closes, stays on top and takes its shape (set by the
    // widget).
    std::function<void(double x, double y)> showMenuAt;
    std::function<void()> closeWindow;
    std::function<void(bool onTop)> setOnTop;
    std::function<void(bool ellipse)> setEllipseShape;
    // A random tip text (the widget's tip source).
    std::function<QString()> tipText;
    // Lets pending events run (between PDF pages).
    std::function<void()> processEvents;

signals:
    void messageShown(const QString& text);

protected:
    BookWindow(LayoutKind kind, ucCanvasModel* canvas, QObject* parent);

    // Load steps shared by both windows, in their order: the composition's owner and canvas, the menu, the
    // layout file (the defaults when it cannot be read).
    void loadCommon(cImageResizer* picture, const QString& layoutDefaultName);
    // The picture-menu processor bound to the canvas and the composition object.
    void bindProcessor();
    // Writes the layout file, naming the default one when none exists yet.
    void unloadCommon(const QString& layoutDefaultName);
    // The popup layer bound to the canvas and its events.
    void bindPopups();

    // The window's book, as far as both kinds of book are one.
    virtual BookBase& bookBase() = 0;
    cImageResizer* picture() { return bookBase().imgSizer(); }
    bool pointInLeft(double x, double y) { return bookBase().pointInLLeft(float(x), float(y)); }
    bool pointInRight(double x, double y) { return bookBase().pointInRRight(float(x), float(y)); }
    virtual void previousPage() = 0;
    virtual void nextPage() = 0;
    virtual void homePage() = 0;
    virtual void endPage() = 0;
    virtual void redrawPage() = 0;
    void resetBook() { bookBase().resetMPMToZero(); }
    bool saveBook(QIODevice& d) { return bookBase().SaveFile(d); }
    coffrel::StagedRead stageBook(QIODevice& d) { return bookBase().stageLoad(d); }
    // Re-initialises the book on the canvas after a layout file was loaded.
    virtual void reinitBook() = 0;
    virtual void setBookPicture(const QString& file) = 0;
    virtual void setBookmarkPicture(const QString& file) = 0;
    // The window's own keys that differ between the windows; true when taken.
    virtual bool runOwnCommand(const QString& key) = 0;
    // The book's scale setter differs between the books (the text book sizes its bookmark by it).
    virtual void setBookmarkScaleValue(double v) = 0;

    bool askNumber(const QString& prompt, double current, double& out, bool leading);
    void zoom(int step);
    bool runCommonCommand(const QString& key);
    bool runProcessor(const QString& key);
    QString pickModelPicture(const QString& title, const QString& folder);
    void editFilter();
    void flipMenuItem(const QString& key, const std::function<void(bool)>& apply);

    LayoutKind m_kind;
    QPointer<ucCanvasModel> m_canvas;
    BookLayoutRecord m_layout;
    QString m_title;
    std::unique_ptr<cPopupMenu6> m_menu;
    QString m_menuName;
    QString m_layoutFile;
    QString m_message;
    coffrel::CanvasTips m_tips;
    std::unique_ptr<coffrel::PictureMenuProcessor> m_processor;
    qint32 m_selectMode = 0;
    double m_lastClickX = 0, m_lastClickY = 0;
};

class TextBookWindow : public BookWindow {
    Q_OBJECT
public:
    explicit TextBookWindow(ucCanvasModel* canvas, QObject* parent = nullptr);
    ~TextBookWindow() override;

    // What the opener sets before the window loads, and reads after it closed.
    void setBuffer(const QString& text) { m_buffer = text; }
    QString buffer() const { return m_buffer; }
    void setPosition(qint32 pos)
    {
        m_openAt = pos;
        m_layout.position = pos;
    }
    qint32 position() const { return m_layout.position; }

    // Load: the layout file (or the defaults), the book laid out at the opening position, the menu.
    void load() override;
    // The canvas got a new size.
    void resized() override;
    // Unload: the reading position kept, the layout file written.
    void unload() override;
    void exportPdf();

    cCairoBookStyleText& book() { return m_book; }

protected:
    BookBase& bookBase() override { return m_book; }
    void previousPage() override { m_book.goProviousPage(); }
    void nextPage() override { m_book.goNextPage(); }
    void homePage() override { m_book.gotoFirstPage(); }
    void endPage() override { m_book.gotoEndPage(); }
    void redrawPage() override { m_book.updateCurrPage(); }
    void reinitBook() override;
    void setBookPicture(const QString& file) override;
    void setBookmarkPicture(const QString& file) override;
    bool runOwnCommand(const QString& key) override;
    void setBookmarkScaleValue(double v) override { m_book.setBookmarkScale(v); }

private:
    cCairoBookStyleText m_book;
    QString m_buffer;
    qint32 m_openAt = 0;
};

class PictureBookWindow : public BookWindow {
    Q_OBJECT
public:
    explicit PictureBookWindow(ucCanvasModel* canvas, QObject* parent = nullptr);
    ~PictureBookWindow() override;

    // What the opener sets before the window loads, and reads after it closed. A library source (cbook,
    // nrPid, nrPosition) or a folder source (nrPath, nrPositionF): the one set last counts.
    void setNrPath(const QString& path)
    {
        m_path = path;
        m_byPath = true;
    }
    void setCbook(ctreebook* cb)
    {
        m_cb = cb;
        m_byPath = false;
    }
    void setNrPid(qint32 id) { m_pid = id; }
    void setNrPosition(qint32 id) { m_position = id; }
    // The entry the book was opened at, as the opener set it; at least 1.
    qint32 nrPosition() const { return m_position > 0 ? m_position : 1; }
    // The picture the folder book was opened at, as set.
    void setNrPositionF(const QString& f) { m_positionF = f; }
    QString nrPositionF() const { return m_positionF; }
    // The book picture; kept until the window loads when it comes before.
    void setBackModelFile(const QString& file);

    void load() override;
    // The canvas got a new size: the book is laid out anew on its source, at its picture.
    void resized() override;
    void unload() override;

    cCairoBookStylePicture& book() { return m_book; }

protected:
    BookBase& bookBase() override { return m_book; }
    void previousPage() override;
    void nextPage() override;
    void homePage() override;
    void endPage() override;
    void redrawPage() override { m_book.updateCurrPage(); }
    void reinitBook() override { resized(); }
    void setBookPicture(const QString& file) override;
    void setBookmarkPicture(const QString& file) override;
    bool runOwnCommand(const QString& key) override;
    void setBookmarkScaleValue(double v) override { m_book.setBookmarkScale(v); }

private:
    cCairoBookStylePicture m_book;
    ctreebook* m_cb = nullptr;
    qint32 m_pid = 0;
    qint32 m_position = 0;
    QString m_path, m_positionF;
    QString m_backModel;
    bool m_byPath = false;
    bool m_loaded = false;
};

}  // namespace coffrel::books
