#pragma once
// Viewer switching on the real main window: the viewer host's controls by name, the full-window viewer and
// the classic reader opened modally, the desktop's program and wallpaper, and the Office copies handed to the
// desktop followed for their saves.
#include <QFileSystemWatcher>
#include <QObject>
#include <memory>

#include "workspace/ViewerSwitch.h"

class CMediaShow;
class FormTamsel私密保险库;

namespace coffrel::workspace {

class ViewerDeskBinding : public QObject, public ViewerDesk {
    Q_OBJECT
public:
    ViewerDeskBinding(FormTamsel私密保险库& window, LibraryPane& pane);
    ~ViewerDeskBinding() override;

    ViewerSwitch& viewers() { return *m_switch; }

    bool hasViewer(const QString& name) const override;
    void showViewer(const QString& name) override;
    void raiseContainer() override;
    void activateOffice() override;
    bool canShowKind(const QString& gs) const override;
    bool canvasVisible() const override;
    void focusCanvas() override;
    QStringList handedOffCopies() const override;
    int textSelStart() const override;
    void openMediaWindow(const QString& path, const QString& gs) override;
    void openClassicReader(ctreebook* book, qint32 id, qint32 selstart,
                           std::function<void(qint32 id, qint32 selstart)> done) override;
    bool openWithDesktop(const QString& path) override;
    bool setDesktopWallpaper(const QString& picture, QString& why) override;
    void watchFile(const QString& path, bool on) override;

private:
    CMediaShow* media() const;
    FormTamsel私密保险库& m_window;
    QFileSystemWatcher m_watcher;
    std::unique_ptr<ViewerSwitch> m_switch;
};

}  // namespace coffrel::workspace
