#pragma once
// The frame-curve editor "相框曲线设计": a tool strip ("增点", "减点", "返回结果", "取消") over a canvas on which the
// curve's control points are dragged (SplineEditor). splineStr holds the text given, the designed curve after
// "返回结果", "" after "取消"; the close box leaves the text given.
#include <QDialog>
#include <memory>

#include "composition/SplineEditor.h"

class ucCanvas;
class QToolBar;

namespace coffrel::composition {

class FormSpline : public QDialog {
    Q_OBJECT
public:
    explicit FormSpline(QWidget* parent = nullptr);
    ~FormSpline() override;

    void setSplineStr(const QString& s);
    QString splineStr() const { return m_splineStr; }
    SplineEditor& editor() { return *m_editor; }
    void returnResult();
    void cancel();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    QToolBar* m_tools;
    ucCanvas* m_canvas;
    std::unique_ptr<SplineEditor> m_editor;
    QString m_splineStr;
};

}  // namespace coffrel::composition
