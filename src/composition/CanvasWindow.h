#pragma once
// The frame the multi-picture and 3D windows are built on, without a widget: a canvas whose layers carry the
// window's picture items, its text boxes (drawn in collection order, the current one last added or chosen), its
// decoration layer and its popup tips; the picture list of a library category or a disk folder, walked page by
// page; the shared picture commands (pictures/CpubMenuProcess.h) offered every menu key first, then the keys both
// windows share, then the window's own; the thumbnail window, the filter dialog and the layout files
// (CanvasLayout.h) chosen from the menu; the canvas's picture requests answered from the skin library.
//
// A page is as many consecutive list entries as the window has picture items (pageSize); the walk never wraps
// and the last page is shifted back to end on the last picture (4 items, 10 pictures: pages start 1, 5, 7). In
// random mode every page command draws a new random page.
//
// The window's messages go out as showMsg and pop up as tips on the canvas (viewers/CanvasTips.h); the tip clock
// runs from load to unload. A derived window says how its items are drawn, filled and kept in the layout file.
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/SystemSettings.h"
#include "common/Fail.h"
#include "composer/CImageTextBox.h"
#include "composer/cDecoratorPic.h"
#include "composition/CanvasLayout.h"
#include "viewers/CanvasTips.h"

class ctreebook;
class ucCanvasModel;
class cControlPoint;

namespace coffrel::pictures {
class CpubMenuProcess;
class MenuPicture;
}  // namespace coffrel::pictures

namespace coffrel::composition {

class CanvasWindow : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    // What sets one window apart from the other in the frame's share.
    struct Kind {
        qint32 viewRecord;     // its view-settings record (background and filter)
        LayoutFile layout;     // the setting naming its last layout file
        QString defaultLayout; // the file written at closing when there is none, in "布局配置目录"
        bool noBackOtherwise;  // a record fill kind the window does not paint leaves no fill
    };

    CanvasWindow(ucCanvasModel& canvas, const Kind& kind, QObject* parent = nullptr);
    ~CanvasWindow() override;

    // ---- the opener's values (firstPicFile before srcPicPath, which lists the pictures)
    void setBook(ctreebook* book) { m_book = book; }
    void setFirstPicFile(const QString& f) { m_firstPicFile = f; }
    void setSrcPicPath(const QString& source);
    void setBookTitle(const QString& t) { m_record.title = t; }
    // The first picture of the page shown last (an entry id as text or a file path), empty before a page.
    QString firstPicFile() const { return m_shownPicFile; }

    // The life cycle the derived window fills in: loading is its own; the first activation shows the start
    // page, a resize draws everything again at the new size, unloading writes the layout and releases all.
    virtual void activate() = 0;
    virtual void resized() = 0;
    virtual void unload() = 0;
    bool loaded() const { return m_loaded; }

    // ---- picture list and pages
    // Library mode: the picture entries below the category (its id as text), at any depth; folder mode: the
    // folder's own picture files. A source that cannot be listed gives an empty list.
    void buildPicList(const QString& source);
    // 1-based index of the entry equal to the text (case ignored), 0 when none.
    int findInPicList(const QString& text) const;
    // pid 0 first, 1 next, 2 by radd, 999 last, -1 previous; any other pid does nothing.
    void goBookPage(int pid, int radd);
    virtual void showPage() = 0;
    // Pictures a page.
    virtual int pageSize() const = 0;
    int picIndex() const { return m_picIndex; }
    int picCount() const { return int(m_list.size()); }
    const QStringList& pictureList() const { return m_list; }
    void setPictureList(const QStringList& list) { m_list = list; }
    bool randomMode() const { return m_randomMode; }
    // The wheel turned towards the user (a negative delta) shows the next page, else the previous one.
    void wheel(int delta) { goBookPage(delta < 0 ? 1 : -1, 0); }

    // ---- text boxes
    int textBoxCount() const { return int(m_boxes.size()); }
    CImageTextBox* textBox(int i) const { return i >= 0 && i < textBoxCount() ? m_boxes[size_t(i)].get() : nullptr; }
    CImageTextBox* currentTextBox() const { return m_currentBox; }
    // A copy of the current box (all its settings), or a new one, in the middle of the canvas; nothing for an
    // empty text, nor (said) when the window holds as many boxes as it shows (canvasLayoutMaxCount).
    void addTextBox(const QString& text);
    // The box that took the removed current box's place (the last, when it was last) becomes current.
    void removeTextBox(const QString& key);
    void textBoxToTop();
    void textBoxToBottom();
    void redrawTextBoxes(bool flag);

    // ---- decorations
    cDecoratorPic& decorations() { return m_decorations; }
    bool showDecorations() const { return m_record.showDecorations != 0; }
    // A decoration picture (a file, or a skin-library id as text, of format gs) added 60 pixels in from the
    // right edge at a random height and drawn on its layer (the canvas is not refreshed); an empty name removes
    // every decoration.
    void decoratorPic(const QString& name, const QString& gs);
    // The decoration layer drawn anew (while decorations are shown); without flag the scene layer is cleared too.
    void redrawDecorations(bool flag);

    // ---- parts chosen on the canvas: a control point's tag names its owner ("mcc" a picture item, "imagetext",
    // "decorator", "popup"). A delete asks first, except for a popup.
    void selectPart(cControlPoint* cp);
    void deletePart(cControlPoint* cp);

    // ---- tips
    coffrel::CanvasTips& tips() { return m_tips; }
    void showTip(const QString& text) { emit showMsg(text); }
    // The right-click point the decoration commands work at.
    double lastMouseX() const { return m_lastMouseX; }
    double lastMouseY() const { return m_lastMouseY; }

    // ---- layout file
    virtual bool saveLayoutFile(const QString& path) = 0;
    // With clear the items and boxes read replace the window's, else they are added. A missing, foreign or
    // damaged file changes nothing (a foreign one shows "非正确配置文件。").
    virtual bool loadLayoutFile(const QString& path, bool clear) = 0;
    QString layoutFile() const { return m_layoutFile; }
    CanvasWindowRecord& record() { return m_record; }

    // ---- commands
    // A menu key; false when no command took it.
    virtual bool menuCommand(const QString& key) = 0;
    // A Windows key code with the shift bits (1 shift, 2 control, 4 alt).
    virtual void keyCommand(int keyCode, int shift) = 0;
    // Mouse on the canvas: a right button shows the menu at the point.
    virtual void mouseDown(int button, int shift, double x, double y);
    virtual void mouseMove(int, int, double, double) {}
    virtual void mouseUp(int, int, double, double) {}
    // The canvas wants its composition shown again (a point let go).
    virtual void refreshRequested() = 0;

    ucCanvasModel& canvas() { return m_canvas; }

    // What the widget does for the window.
    std::function<void()> closeWindow;
    std::function<void(double x, double y)> showMenuAt;
    std::function<void(int percent)> scaleWindow;

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

    // ---- what the derived window does for the frame
    // Every item drawn anew (flag: the canvas shows its points).
    virtual void redrawItems(bool flag) = 0;
    // Every layer drawn anew.
    virtual void redrawAll(bool flag) = 0;
    // The background rebuilt from the record and shown, after the filter dialog changed the record.
    virtual void backgroundChanged();
    // A window-background command ran.
    virtual void windowBackgroundChanged();
    // A layout chosen from the menu was read.
    virtual void layoutLoaded() = 0;
    virtual void zoom(int step) = 0;
    // The picture item the shared commands work on (null when none) and what follows a frame command.
    virtual std::unique_ptr<coffrel::pictures::MenuPicture> menuPicture() = 0;
    virtual void frameChanged() { redrawItems(false); }
    // A picture item's control point chosen or asked to go (the key before its "_").
    virtual void selectItem(const QString&) {}
    virtual bool deletesItems() const { return false; }
    virtual void deleteItem(const QString&) {}
    // The flag of the redraws after a part was deleted or the decoration layer asked for one.
    virtual bool redrawFlag() const { return true; }

    // ---- the frame's share of the life cycle
    // Loading: the layout file named in the settings, the decoration layer and the tips on the canvas.
    void loadFrame();
    // Unloading: the layout written (the default file when there is none) and named in the settings; the tips,
    // boxes, decorations and list released. False when the layout could not be written.
    bool unloadFrame();
    // The canvas's background from the window's view-settings record.
    void applyBackground();
    // Shows the page that holds the entry; false when it is not in the list.
    virtual bool showListEntry(const QString& entry);

    // The shared picture commands; true when one of them took the key.
    bool runPictureCommands(const QString& key);
    // The keys both windows have; true when one was taken.
    bool frameCommand(const QString& key);

    // The keys every canvas window has: Home, End, the arrows and the page keys walk the pages, W and E scale
    // the window. False for any other key.
    bool frameKey(int keyCode);
    // The text boxes on the text layer and, while they are shown, the decorations on theirs (the layers cleared
    // before).
    void drawBoxesAndDecorations();

    // Layout parts: the boxes, decorations, records and canvas into a save; the read ones taken over.
    void fillLayoutSave(CanvasLayoutSave& parts);
    bool readLayout(const QString& path, const std::function<bool(QIODevice&)>& readItem, CanvasLayoutRead& got);
    // readLayout with the file's picture items read into new items from `make`, kept aside in `read` (the
    // window's own items stay as they are until the caller takes them).
    template <class Make, class Item>
    bool readLayoutItems(const QString& path, Make make, std::vector<std::unique_ptr<Item>>& read,
                         CanvasLayoutRead& got)
    {
        return readLayout(
            path,
            [&make, &read](QIODevice& dev) {
                std::unique_ptr<Item> it = make();
                if (!it->loadFile(dev))
                    return false;
                read.push_back(std::move(it));
                return true;
            },
            got);
    }
    void takeLayoutRead(CanvasLayoutRead& got, bool clear);

    ucCanvasModel& m_canvas;
    const Kind m_kind;
    CanvasWindowRecord m_record;
    cDecoratorPic m_decorations;
    coffrel::CanvasTips m_tips;
    std::unique_ptr<coffrel::pictures::CpubMenuProcess> m_processor;
    std::vector<std::unique_ptr<CImageTextBox>> m_boxes;
    CImageTextBox* m_currentBox = nullptr;
    ctreebook* m_book = nullptr;
    QString m_srcPicPath, m_firstPicFile, m_shownPicFile, m_layoutFile;
    QStringList m_list;
    int m_picIndex = 1;
    bool m_randomMode = false;
    bool m_loaded = false, m_activated = false;
    qint32 m_selectMode = 0;
    double m_lastMouseX = 0, m_lastMouseY = 0;

private:
    void openFilterDialog();
    void browseThumbnails();
    void chooseLayoutToLoad();
    void chooseLayoutToSave();
};

// The folder of the layout files in the program folder, with its "/".
QString layoutFolder();

// Moves the element that holds `p` to the end of the drawing order (top) or to its start (bottom); false when no
// element holds it.
template <class T>
bool moveInDrawingOrder(std::vector<std::unique_ptr<T>>& order, const T* p, bool top)
{
    auto at = std::find_if(order.begin(), order.end(), [p](const auto& e) { return e.get() == p; });
    if (at == order.end())
        return false;
    auto moved = std::move(*at);
    order.erase(at);
    order.insert(top ? order.end() : order.begin(), std::move(moved));
    return true;
}

}  // namespace coffrel::composition
