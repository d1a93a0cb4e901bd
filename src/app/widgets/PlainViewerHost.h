#pragma once
// The content viewer host the main window uses until the viewers arrive: the rich-text pane "rt1" over its
// back-picture box "Picture3", and the picture canvas "picture1". It shows no files.
#include <QPointer>
#include <QRect>

#include "app/widgets/MainWindowParts.h"

class QTextEdit;
class ucCanvas;

namespace coffrel {
class PlainViewerHost : public MainViewerHost {
public:
    PlainViewerHost() = default;
    ~PlainViewerHost() override;

    void setDocEditable(bool editable) override { m_docEditable = editable; }
    bool initCls(QWidget* host, const QString& layoutFile) override;
    void setConfigFile(const QString& layoutFile) override { m_layoutFile = layoutFile; }
    QWidget* getControl(const QString& name) const override;
    void setCtlOff(QWidget* current) override;
    QWidget* currentControl() const override { return m_current; }
    void visiable(bool show) override;
    void SetRect(int left, int top, int width, int height) override;
    void showfile(const QString& pathOrAddress, const QString& kind, const QString& path) override;

    QString configFile() const { return m_layoutFile; }
    bool docEditable() const { return m_docEditable; }

private:
    void place();
    QPointer<QWidget> m_host, m_back, m_current;
    QPointer<QTextEdit> m_text;
    QPointer<ucCanvas> m_canvas;
    QString m_layoutFile;
    QRect m_rect;
    bool m_docEditable = false, m_visible = false;
};
}  // namespace coffrel
