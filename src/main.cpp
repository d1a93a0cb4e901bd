#include <QApplication>

#include "app/widgets/AppMain.h"
#include "viewers/widgets/QtViewers.h"
#include "app/widgets/MainWindow.h"
#include "composer/cPopupsrf.h"
#include "drawing/widgets/ucCanvas.h"
#include "workspace/widgets/LibraryWorkspace.h"
#include "workspace/widgets/MediaShowHost.h"

namespace {
// The main window's popup texts: the composition engine's popup layer on its picture canvas.
class MainWindowPopups : public coffrel::MainPopupLayer {
public:
    void init(QWidget* canvas) override
    {
        ucCanvas* c = qobject_cast<ucCanvas*>(canvas);
        if (!c && canvas)
            c = canvas->findChild<ucCanvas*>();
        if (c)
            m_layer.init(c->model());
    }
    double currentBoxAge() const override { return m_layer.currentBoxAge(); }
    void removeAll() override { m_layer.removeAll(); }
    void refresh(bool withControlPoints) override { m_layer.refresh(withControlPoints); }

private:
    cPopupsrf m_layer;
};
}  // namespace

// The program's composition: the main window opens with the library workspace and the content viewers of
// the later subsystems.
int main(int argc, char** argv)
{
    coffrel::prepareViewerPlatform();
    QApplication app(argc, argv);
    coffrel::workspace::installLibraryWorkspace();
    coffrel::workspace::installMediaShowHost();
    coffrel::setMainPopupLayerFactory([] { return std::make_unique<MainWindowPopups>(); });
    return ModUI::Main(app, QCoreApplication::arguments().mid(1));
}
