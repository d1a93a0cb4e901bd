#pragma once
// The thumbnail window FormThunmb: the pictures of one library category (with its sub-categories) or of one
// disk folder as thumbnails, to browse and pick one. Shown modally; the caller reads selectID (library) or
// selectFile (folder) after it closes, and may act at once on each double click (onBookPicked, onFilePicked),
// while the window stays open until the user closes it.
//
// The tool strip: "刷新" lays the grid out again for the slider's size (20 to 200, kept as the thumbnail size
// setting), "目录" (folder mode only) lists another folder, the text box names the picture clicked. The grid is
// the thumbnail grid's (pictures/ThumbnailGrid.h) with the window's options: keys keep their case, the entry
// shown first is not marked, the tool tip adds the picture's size. A resize does not lay the grid out again.
#include <QDialog>
#include <QVariant>
#include <functional>

#include "pictures/ThumbnailGrid.h"

class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QWidget;
class ctreebook;
class ucCanvas;

namespace coffrel::pictures {

class FormThunmb : public QDialog {
    Q_OBJECT
public:
    explicit FormThunmb(QWidget* parent = nullptr);
    ~FormThunmb() override;

    void setTitle(const QString& t) { m_title = t; }
    void setNRID(qint32 id) { m_nrid = id; }
    // A number: a category id (library mode); a text: a folder path (folder mode).
    void setInitID(const QVariant& v) { m_initID = v; }
    void setPicLib(ctreebook* book) { m_book = book; }
    qint32 selectID() const { return m_selectID; }
    QString selectFile() const { return m_selectFile; }

    std::function<void(qint32 id)> onBookPicked;
    std::function<void(const QString& file)> onFilePicked;

    void DrawThumb() { m_grid.DrawThumb(nullptr); }
    // "刷新" and "目录" (tests call them; the buttons do the same).
    void refresh();
    void chooseFolder();
    CthumbCairo& grid() { return m_grid; }
    ucCanvas* canvas() const { return m_canvas; }
    QSlider* slider() const { return m_slider; }
    QScrollBar* pageBar() const { return m_bar; }
    QPushButton* folderButton() const { return m_pathButton; }
    QLineEdit* nameBox() const { return m_text; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    void load();
    void placeControls();
    void goToFirstEntry();
    void message(const QString& text);

    CthumbCairo m_grid;
    QString m_title;
    qint32 m_nrid = 0;
    QVariant m_initID;
    ctreebook* m_book = nullptr;
    qint32 m_selectID = 0;
    QString m_selectFile;
    bool m_loaded = false;
    bool m_activated = false;
    bool m_saved = false;

    QWidget* m_strip;
    QPushButton* m_refresh;
    QPushButton* m_pathButton;
    QSlider* m_slider;
    QLineEdit* m_text;
    ucCanvas* m_canvas;
    QScrollBar* m_bar;
};

}  // namespace coffrel::pictures
