#pragma once
// The multi-picture window without its widget ("多图浏览"): several framed pictures (CpictureSrf items) of one
// library category or one disk folder on one canvas, filled page by page in list order or at random, with text
// boxes and decoration pictures over them; the composition kept in the window's layout file (CanvasLayout.h),
// read at load and written at unload. FormPicMulti (composition/widgets) hosts it on a ucCanvas; the tests drive
// it on a canvas model directly.
//
// A page is as many consecutive list entries as there are items; the walk never wraps and the last page is
// shifted back to end on the last picture (4 items, 10 pictures: pages start 1, 5, 7).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "common/Fail.h"
#include "composer/CImageTextBox.h"
#include "composer/CpictureSrf.h"
#include "composer/cDecoratorPic.h"
#include "composition/CanvasLayout.h"

class ctreebook;
class ucCanvasModel;
class cControlPoint;
class cImageResizer;

namespace coffrel::pictures {
class CpubMenuProcess;
}

namespace coffrel::composition {

class PicMultiWindow : public QObject, public coffrel::FailReporter {
    Q_OBJECT
public:
    // The window's view-settings record (background and filter).
    static constexpr qint32 viewRecord = 24;

    explicit PicMultiWindow(ucCanvasModel& canvas, QObject* parent = nullptr);
    ~PicMultiWindow() override;

    // ---- the opener's values (firstPicFile before srcPicPath, which lists the pictures)
    void setBook(ctreebook* book) { m_book = book; }
    void setFirstPicFile(const QString& f) { m_firstPicFile = f; }
    void setSrcPicPath(const QString& source);
    void setBookTitle(const QString& t) { m_record.title = t; }
    // The first picture of the page shown last (an entry id as text or a file path), empty before a page.
    QString firstPicFile() const { return m_shownPicFile; }

    // ---- life cycle: load (layout or one default item), first activation (the start page), resize, unload
    // (the layout written to layoutFile, the default file when there is none).
    void load();
    void activate();
    void resized();
    void unload();
    bool loaded() const { return m_loaded; }

    // ---- picture list and pages
    void buildPicList(const QString& source);
    // 1-based index of the entry equal to the text (case ignored), 0 when none.
    int findInPicList(const QString& text) const;
    // pid 0 first, 1 next, 2 by radd, 999 last, -1 previous; any other pid does nothing. In random mode every
    // page command draws a new random page.
    void goBookPage(int pid, int radd);
    void showPage();
    void fillPage(int start);
    int picIndex() const { return m_picIndex; }
    int picCount() const { return int(m_list.size()); }
    const QStringList& pictureList() const { return m_list; }
    bool randomMode() const { return m_randomMode; }

    // ---- items, text boxes, decorations
    int itemCount() const { return int(m_items.size()); }
    CpictureSrf* item(int i) const { return i >= 0 && i < itemCount() ? m_items[size_t(i)].get() : nullptr; }
    CpictureSrf* currentItem() const { return m_current; }
    void addPicItem(const PictureSource& source);
    void removePicItem(const QString& key);
    void removeLastPicItem();
    void zoomPicItems(int step);
    void itemToTop();
    void itemToBottom();
    int textBoxCount() const { return int(m_boxes.size()); }
    CImageTextBox* textBox(int i) const { return i >= 0 && i < textBoxCount() ? m_boxes[size_t(i)].get() : nullptr; }
    CImageTextBox* currentTextBox() const { return m_currentBox; }
    void addTextBox(const QString& text);
    void removeTextBox(const QString& key);
    void textBoxToTop();
    void textBoxToBottom();
    cDecoratorPic& decorations() { return m_decorations; }
    // A control point chosen (its tag names the owner: "mcc", "imagetext", "decorator") and a delete request
    // on one (asked first).
    void selectPart(cControlPoint* cp);
    void deletePart(cControlPoint* cp);

    // ---- redraws
    void redrawPicItems(bool flag);
    void redrawTextBoxes(bool flag);
    void redrawDecorations(bool flag);
    // The shared picture commands on the current item, text box and the window's decoration layer; true when
    // one of them took the key.
    bool runPictureCommands(const QString& key);
    void redrawAll(bool flag);
    // The canvas's background and filter from the view-settings record.
    void applyBackground();

    // ---- layout file
    bool saveLayoutFile(const QString& path);
    // With clear the items and boxes read replace the window's, else they are added. A missing, foreign or
    // damaged file changes nothing (a foreign one shows "非正确配置文件。").
    bool loadLayoutFile(const QString& path, bool clear);
    QString layoutFile() const { return m_layoutFile; }
    CanvasWindowRecord& record() { return m_record; }

    // ---- commands
    // A menu key: the processor's window-background family, then the window's own, then the colour operations.
    bool menuCommand(const QString& key);
    // A Windows key code with the shift bits.
    void keyCommand(int keyCode, int shift);
    void mouseDown(int button, int shift, double x, double y);
    void wheel(int delta) { goBookPage(delta < 0 ? 1 : -1, 0); }

    ucCanvasModel& canvas() { return m_canvas; }

    // What the widget does for the window.
    std::function<void()> closeWindow;
    std::function<void(double x, double y)> showMenuAt;
    std::function<void(int percent)> scaleWindow;

signals:
    void showMsg(const QString& msg);

protected:
    void reportFailure(const QString& text) override { emit showMsg(text); }

private:
    std::unique_ptr<CpictureSrf> newItem();
    void bindItem(CpictureSrf* item);
    void makeCurrent(CpictureSrf* item);
    void fillPicItem(const QString& name, int i);
    void openFilterDialog();
    void browseThumbnails();
    bool showListEntry(const QString& entry);
    void exportCanvas(const QString& kind);
    void saveCanvasAs();
    void chooseLayoutToLoad();
    void chooseLayoutToSave();
    void moreItems();

    ucCanvasModel& m_canvas;
    std::vector<std::unique_ptr<CpictureSrf>> m_items;
    // The current item; it stays when the last item is removed, no longer drawn.
    std::unique_ptr<CpictureSrf> m_orphan;
    CpictureSrf* m_current = nullptr;
    std::vector<std::unique_ptr<CImageTextBox>> m_boxes;
    CImageTextBox* m_currentBox = nullptr;
    cDecoratorPic m_decorations;
    std::unique_ptr<coffrel::pictures::CpubMenuProcess> m_processor;
    CanvasWindowRecord m_record;
    ctreebook* m_book = nullptr;
    QString m_srcPicPath, m_firstPicFile, m_shownPicFile, m_layoutFile;
    QStringList m_list;
    int m_picIndex = 1;
    bool m_randomMode = false;
    bool m_loaded = false, m_activated = false;
    qint32 m_selectMode = 0;
    double m_lastMouseX = 0, m_lastMouseY = 0;
};

}  // namespace coffrel::composition
