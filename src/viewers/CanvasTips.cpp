#include "viewers/CanvasTips.h"

#include <QFileInfo>

#include "app/SystemSettings.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "drawing/ucCanvasModel.h"

namespace coffrel {

namespace {
// Seconds a popup box stays before the clock takes it away.
constexpr double popupLife = 16;
const QString saveFailed = QStringLiteral("保存文件出错！");
}  // namespace

CanvasTips::CanvasTips(QObject* parent) : QObject(parent)
{
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &CanvasTips::tick);
    // The next tips appear where the user dragged the last one.
    connect(&m_popups, &cPopupsrf::positionChanged, this, [this](const QString&, double& x, double& y) {
        m_x = x;
        m_y = y;
    });
    connect(&m_popups, &cPopupsrf::showMsg, this, [](const QString& text) { Dialogs::msgBox(text); });
}

CanvasTips::~CanvasTips() = default;

void CanvasTips::bind(ucCanvasModel* canvas)
{
    m_canvas = canvas;
    m_popups.init(canvas);
}

void CanvasTips::show(const QString& text)
{
    m_last = text;
    emit shown(text);
    if (!m_canvas || !m_canvas->visible())
        return;
    double x = m_x, y = m_y;
    if (x == 0 && y == 0) {
        x = m_canvas->canvasWidth() / 2.0;
        y = m_canvas->canvasHeight() - 20.0;
    }
    m_popups.removeAll();
    m_popups.addtextsrf(text, x, y, 0, 12, false, QStringLiteral("提示信息"));
    m_popups.draw();
    m_canvas->redraw(true);
}

void CanvasTips::tick()
{
    if (!m_canvas || !m_canvas->visible())
        return;
    const int seconds = appClock().now().time().second();
    if (seconds % 10 == 0 && systemSettings().showPopupSrf != 0 && tipText) {
        const QString tip = tipText();
        if (!tip.isEmpty())
            show(tip);
    }
    // Then, in the same tick, a box shown long enough goes.
    if (m_popups.currentBoxAge() >= popupLife) {
        m_popups.removeAll();
        m_popups.refresh(false);
    }
}

void CanvasTips::remove(const QString& key)
{
    m_popups.remove(key);
    m_popups.refresh(true);
}

void CanvasTips::clear()
{
    m_popups.removeAll();
}

namespace {
bool saveCanvas(ucCanvasModel& canvas, const QString& type, const QString& file, CanvasTips* tips)
{
    // The layers as they are now, composed once more before they are written.
    canvas.redraw(false);
    if (canvas.saveAs(type, file))
        return true;
    if (tips)
        tips->show(saveFailed);
    return false;
}
}  // namespace

bool exportCanvas(ucCanvasModel& canvas, const QString& type, CanvasTips* tips)
{
    QString file = Dialogs::saveFileName(QStringLiteral("请选择一个") + type + QStringLiteral("文件"), QString(),
                                         type + QStringLiteral(" (*.") + type + QLatin1Char(')'));
    if (file.isEmpty())
        return true;
    // A name typed without its extension gets the type's.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + type;
    return saveCanvas(canvas, type, file, tips);
}

bool saveCanvasAs(ucCanvasModel& canvas, CanvasTips* tips)
{
    const QString file =
        Dialogs::saveFileName(QStringLiteral("请选择新一个图片文件(jpg,png)"), QString(), QStringLiteral("jpg, png (*.jpg *.png)"));
    if (file.isEmpty())
        return true;
    return saveCanvas(canvas, QFileInfo(file).suffix().toLower(), file, tips);
}

}  // namespace coffrel
