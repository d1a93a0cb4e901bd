#pragma once
// The page-turning text book window ("高级文本阅读"): a borderless maximised window whose canvas shows the
// book. Everything it does is its controller's (TextBookWindow); the window adds the canvas, the wheel, the
// keys in the program's key codes, the popup menu at the click point and the modal life cycle.
#include <QWidget>
#include <memory>

#include "viewers/BookWindows.h"

class ucCanvas;

class FormBookStyleText : public QWidget {
    Q_OBJECT
public:
    explicit FormBookStyleText(QWidget* parent = nullptr);
    ~FormBookStyleText() override;

    // The opening protocol: set these, exec(), read position().
    void setBuffer(const QString& text) { m_ctl->setBuffer(text); }
    QString buffer() const { return m_ctl->buffer(); }
    void setBookTitle(const QString& t) { m_ctl->setBookTitle(t); }
    void setPosition(qint32 pos) { m_ctl->setPosition(pos); }
    qint32 position() const { return m_ctl->position(); }

    // Shows the window modally until it closes.
    void exec();

    coffrel::books::TextBookWindow& controller() { return *m_ctl; }
    ucCanvas* canvas() const { return m_canvas; }

    // The program's key code of a Qt key (27 Esc, 37 Left, 33 Page Up, 107 keypad +, ...).
    static int vbKeyCode(int qtKey, Qt::KeyboardModifiers mods);

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    ucCanvas* m_canvas;
    std::unique_ptr<coffrel::books::TextBookWindow> m_ctl;
    bool m_loaded = false, m_unloaded = false;
};
