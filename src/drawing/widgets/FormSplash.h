#pragma once
// The splash and progress window shown while the program starts and shuts down: borderless, on top of
// every window, not in the task bar. Everything is painted on its canvas (ucCanvas1): the background of the
// screen part "启动窗口" (view-settings record 18), a border band cut from a random skin picture (a plain line
// without one), the built-in pictures 220 and 221 in two corners, the application title as art text filled
// from a skin picture, a message in changing colours and a running clock, repainted ten times a second.
// Any key or a double click closes it.
#include <QTimer>
#include <QWidget>
#include <memory>

class cSurfaceProcess;
class ucCanvas;
class ucCanvasModel;

class FormLoad : public QWidget {
    Q_OBJECT
public:
    explicit FormLoad(QWidget* parent = nullptr);
    ~FormLoad() override;
    // The single shared instance start-up and shut-down use (created on first use).
    static FormLoad* defaultInstance();
    // Closes the shared instance and frees it, its canvas's pictures and its window's backing store with it
    // (some 2.3 MB the main window would otherwise carry from its first paint on); the next defaultInstance()
    // makes a fresh one. Freed once its own frame is done when called from inside one.
    static void release();

    void setMessage(const QString& m) { m_message = m; }
    QString message() const { return m_message; }

    // The window's load step: pixel engine, clock, timer, the canvas's background, placement; shows the window.
    void Form_Load();
    // One timer step: renew the clock text, paint, let pending events run.
    void Timer1_Timer();
    // Paints one frame on the canvas and shows it; stops at the first failing step.
    void paintStep();
    QString clockText() const { return m_clock; }
    // The canvas's composed picture (a copy).
    QImage frame() const;
    ucCanvasModel* canvas() const;
    bool timerActive() const { return m_timer.isActive(); }
    // The skin-picture ids the title is filled from.
    static const int titleFillIds[12];

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    // A fresh number of the program's random source, in [0, 1).
    static double rnd();
    // Skin-picture bytes for an id (-999: any), as the canvas's own request answers them.
    QByteArray pictureData(int id);

    ucCanvas* ucCanvas1;
    std::unique_ptr<cSurfaceProcess> m_process;
    QString m_message;
    QString m_clock;
    QTimer m_timer;
    bool m_inTick = false;
};
