#pragma once
// The content viewer host CMediaShow as the main window's viewer host: the text pane, the picture canvas,
// PDF, media, web and office viewers in one container over the main window's content area.
#include <memory>

#include "app/widgets/MainWindowParts.h"

class CMediaShow;

namespace coffrel {
class ViewerControl;
class ViewerFactory;
}  // namespace coffrel

namespace coffrel::workspace {

class MediaShowHost : public MainViewerHost {
public:
    // Without a factory the real viewers (viewers/widgets/QtViewers.h) are made.
    explicit MediaShowHost(ViewerFactory* factory = nullptr);
    ~MediaShowHost() override;

    CMediaShow& media() { return *m_show; }

    void setDocEditable(bool editable) override;
    bool initCls(QWidget* host, const QString& layoutFile) override;
    void setConfigFile(const QString& layoutFile) override;
    QWidget* getControl(const QString& name) const override;
    void setCtlOff(QWidget* current) override;
    QWidget* currentControl() const override;
    void visiable(bool show) override;
    void SetRect(int left, int top, int width, int height) override;
    void showfile(const QString& pathOrAddress, const QString& kind, const QString& path) override;

private:
    ViewerControl* controlOf(QWidget* w) const;
    std::unique_ptr<CMediaShow> m_show;
};

// Makes the main window show its content through CMediaShow (the program's start, before the window opens).
void installMediaShowHost();

}  // namespace coffrel::workspace
