#pragma once
// The splash and progress window shown while the program starts and shuts down: borderless, on top of
// every window, not in the task bar; the application title filled with a skin picture, a message, a
// running clock and two pictures, repainted ten times a second. Any key or a double click closes it.
#include <QImage>
#include <QTimer>
#include <QWidget>

class FormLoad : public QWidget {
    Q_OBJECT
public:
    explicit FormLoad(QWidget* parent = nullptr);
    ~FormLoad() override;
    // The single shared instance start-up and shut-down use (created on first use).
    static FormLoad* defaultInstance();

    void setMessage(const QString& m) { m_message = m; }
    QString message() const { return m_message; }
    // The look of the screen part "启动窗口": a skin-picture border and back picture when set.
    void setUseWallpaper(bool on) { m_useWallpaper = on; }
    void setWallpaperId(int id) { m_wallpaperId = id; }
    // The two pictures in the top left and bottom right corners (loaded from the program's pictures
    // "splash-220.png" and "splash-221.jpg" when not set).
    void setPictures(const QImage& topLeft, const QImage& bottomRight);

    // The window's load step: clock, timer, placement; shows the window.
    void Form_Load();
    // One timer step: renew the clock text, paint, let pending events run.
    void Timer1_Timer();
    // Paints one frame into frame() and shows it.
    void paintStep();
    QString clockText() const { return m_clock; }
    QImage frame() const { return m_frame; }
    bool timerActive() const { return m_timer.isActive(); }
    // The skin-picture ids the title is filled from.
    static const int titleFillIds[12];

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    // A fresh number of the program's random source, in [0, 1).
    static double rnd();
    QString m_message;
    QString m_clock;
    bool m_useWallpaper = false;
    int m_wallpaperId = 0;
    QImage m_pic1, m_pic2, m_frame;
    QTimer m_timer;
    bool m_inTick = false;
};
