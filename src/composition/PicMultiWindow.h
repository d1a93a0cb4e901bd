#pragma once
// The multi-picture window without its widget ("多图浏览"), a canvas window (CanvasWindow.h): several framed
// pictures (CpictureSrf items) of one library category or one disk folder on one canvas, filled page by page in
// list order or at random, with text boxes and decoration pictures over them; the composition kept in the
// window's layout file (CanvasLayout.h), read at load and written at unload. FormPicMulti (composition/widgets)
// hosts it on a ucCanvas; the tests drive it on a canvas model directly.
#include <QString>
#include <memory>
#include <vector>

#include "composer/CpictureSrf.h"
#include "composition/CanvasWindow.h"

namespace coffrel::composition {

class PicMultiWindow : public CanvasWindow {
    Q_OBJECT
public:
    // The window's view-settings record (background and filter).
    static constexpr qint32 viewRecord = 24;

    explicit PicMultiWindow(ucCanvasModel& canvas, QObject* parent = nullptr);
    ~PicMultiWindow() override;

    // ---- life cycle: load (layout or one default item), first activation (the start page), resize, unload
    // (the layout written to layoutFile, the default file when there is none).
    void load();
    void activate() override;
    void resized() override;
    void unload() override;

    // ---- pages: the items filled from the list (in random mode each from a new random entry)
    void showPage() override;
    void fillPage(int start);
    int pageSize() const override { return itemCount(); }

    // ---- items
    int itemCount() const { return int(m_items.size()); }
    CpictureSrf* item(int i) const { return i >= 0 && i < itemCount() ? m_items[size_t(i)].get() : nullptr; }
    CpictureSrf* currentItem() const { return m_current; }
    // A copy of the current item (or a new one) showing the source in the middle of the canvas; nothing (said)
    // when the window holds as many items as it shows (canvasLayoutMaxCount).
    void addPicItem(const PictureSource& source);
    void removePicItem(const QString& key);
    void removeLastPicItem();
    void zoomPicItems(int step);
    void itemToTop();
    void itemToBottom();

    // ---- redraws
    void redrawPicItems(bool flag);
    void redrawAll(bool flag) override;

    // ---- layout file
    bool saveLayoutFile(const QString& path) override;
    bool loadLayoutFile(const QString& path, bool clear) override;

    // ---- commands: the shared picture commands, the frame's keys, the window's own, the colour operations
    bool menuCommand(const QString& key) override;
    void keyCommand(int keyCode, int shift) override;
    void refreshRequested() override { redrawPicItems(true); }

protected:
    void redrawItems(bool flag) override { redrawPicItems(flag); }
    void layoutLoaded() override;
    void zoom(int step) override { zoomPicItems(step); }
    std::unique_ptr<coffrel::pictures::MenuPicture> menuPicture() override;
    void selectItem(const QString& key) override;
    bool deletesItems() const override { return true; }
    void deleteItem(const QString& key) override { removePicItem(key); }

private:
    // Every ready picture drawn on the canvas's main layer in turn.
    void drawItemsOnPage();
    std::unique_ptr<CpictureSrf> newItem();
    void bindItem(CpictureSrf* item);
    void fillPicItem(const QString& name, int i);
    void moreItems();

    std::vector<std::unique_ptr<CpictureSrf>> m_items;
    // The current item; it stays when the last item is removed, no longer drawn.
    std::unique_ptr<CpictureSrf> m_orphan;
    CpictureSrf* m_current = nullptr;
};

}  // namespace coffrel::composition
