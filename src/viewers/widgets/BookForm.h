#pragma once
// What the two book windows ("高级文本阅读") share as widgets: a borderless maximised window whose canvas shows
// the book, the wheel, the keys in the program's key codes, the popup menu at the click point, staying on top,
// the oval shape, the tip source and the modal life cycle. Everything else is the controller's.
#include <QWidget>
#include <memory>

#include "viewers/BookWindows.h"

class ucCanvas;
class Cscrollinfo;

class BookForm : public QWidget {
    Q_OBJECT
public:
    ~BookForm() override;

    // Shows the window modally until it closes.
    void exec();
    ucCanvas* canvas() const { return m_canvas; }

signals:
    void closed();

protected:
    explicit BookForm(QWidget* parent);
    // Wires the controller to the canvas and the window (called by the windows once they made it); the form
    // loads, resizes and unloads it.
    void attach(coffrel::books::BookWindow* ctl);

    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

    ucCanvas* m_canvas;
    coffrel::books::BookWindow* m_base = nullptr;
    std::unique_ptr<Cscrollinfo> m_tips;
    bool m_loaded = false, m_unloaded = false;
    // The picture book is first shown by the resize that follows its load.
    bool m_resizeAfterLoad = true;

private:
    void applyShape(bool ellipse);
    bool m_ellipse = false;
};
