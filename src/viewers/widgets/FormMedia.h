#pragma once
// The full-window viewer "全窗口浏览": one file shown maximised through a viewer host of its own, with a
// one-panel status bar at the bottom. The caller sets showFileName and showFileGS and shows it modally; Esc or
// Shift/Ctrl/Alt+Q closes it, and closing releases the viewer (media stop, temporary copies go).
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/widgets/MSubclass.h"

class CMediaShow;
class Cstatusbar;
class cCairoContext;
class QTextEdit;

namespace coffrel {
class ViewerFactory;
class ViewerControl;
}  // namespace coffrel

class FormMedia : public QWidget, public ISubclass {
    Q_OBJECT
public:
    // mainWindow gives the icon (may be null); without a factory the real viewers are made.
    explicit FormMedia(QWidget* mainWindow = nullptr, coffrel::ViewerFactory* factory = nullptr);
    ~FormMedia() override;

    void setShowFileName(const QString& f) { m_showFileName = f; }
    void setShowFileGS(const QString& gs) { m_showFileGS = gs.toLower(); }
    QString showFileName() const { return m_showFileName; }
    // Shows the window maximised and modal over the program; it deletes itself when closed.
    void showModal();

    // Wheel turns over the text pane: one line down for wz < 0, up for wz > 0.
    void mousewhellrt(int wz, int wk);

    CMediaShow* cmedia() const { return m_cmedia.get(); }
    QWidget* statusBox() const { return m_picStatus; }
    Cstatusbar* statusBar() const { return m_status.get(); }
    // The result of showing the file at the first activation.
    bool shownOk() const { return m_shownOk; }

    // Window-message client: the text pane's wheel.
    qint32 MsgResponse() override { return 1; }
    void setMsgResponse(qint32) override {}
    qint64 WindowProc(QWidget* hWnd, int iMsg, qint64 wParam, qint64 lParam) override;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void load();
    void firstActivate();
    void layoutViewer();
    void unload();
    bool isCloseKey(int virtualKey, int shift) const;
    void cmedia_showMsg(qintptr hWnd, const QString& sMsg, qint32 pid);
    void cmedia_keyDown(qintptr hWnd, qint32 KeyCode, qint32 Shift);
    void picture1_drawRequest(cCairoContext* cc);

    QPointer<QWidget> m_mainWindow;
    coffrel::ViewerFactory* m_factory;
    std::unique_ptr<CMediaShow> m_cmedia;
    std::unique_ptr<Cstatusbar> m_status;
    QWidget* m_picStatus = nullptr;
    coffrel::ViewerControl* m_picture1 = nullptr;
    coffrel::ViewerControl* m_picture3 = nullptr;
    QPointer<QTextEdit> m_rt1;
    QString m_showFileName, m_showFileGS;
    bool m_activated = false;
    bool m_unloaded = false;
    bool m_shownOk = false;
};
