#include "app/widgets/FileRegistration.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <future>

#include "app/CFileAssociate.h"
#include "app/StartUp.h"
#include "app/SystemSettings.h"
#include "app/widgets/MainWindow.h"
#include "ui/widgets/ModPubShareQt.h"

namespace coffrel {
namespace {
// The classic arguments: the shell extension and "New" template names are kept for the associator's record;
// the desktop has no such extension.
const QString kProgId = QStringLiteral("wirlchsExtMenu.wirlExt");
const QString kDll = QStringLiteral("wirlchsext.dll");
const QString kNewFile = QStringLiteral("wirlchsnew.dat");
constexpr qint16 kRegType = 1;

class DesktopFileAssociator : public FileAssociator {
public:
    DesktopFileAssociator()
    {
        // The first run registers on a worker thread of its own: its failures go to the log only, as they did
        // when it ran before the main window existed.
        m_a.showMsg = [](const QString& text) {
            if (mainWindow && QThread::currentThread() == QCoreApplication::instance()->thread())
                mainWindow->showMsg(text, 1);
        };
    }
    void init(const QString& progId, const QString& dll, const QString& newFile, qint16 regType) override
    {
        m_a.init(progId, dll, newFile, regType);
    }
    bool setAppRelated(const QString& ext, const QString& key) override { return m_a.setAppRelated(ext, key); }
    bool clearAppRegInfo(const QString& ext, const QString& key) override { return m_a.clearAppRegInfo(ext, key); }

private:
    CFileAssociate m_a;
};
}  // namespace

std::unique_ptr<FileAssociator> makeDesktopFileAssociator()
{
    return std::make_unique<DesktopFileAssociator>();
}
}  // namespace coffrel

namespace ModUI {

namespace {
// The first run's registration while it runs: the desktop's tools take long, the main window does not wait.
std::future<bool> g_firstRun;
// Asked for once the main window shows, not begun yet.
bool g_waitingForWindow = false;

// Begins the waiting registration on the turn of the event loop after the first paint of a window's widgets.
// Beside that paint its thread (icons written as PNG, some 50 million instructions) and the desktop's tools (the
// MIME and desktop databases rebuilt) took processor time from it on a busy machine. Watches the application's
// events only until then; goes with the window.
class AfterFirstPaint : public QObject {
public:
    explicit AfterFirstPaint(QWidget* window) : QObject(window), m_window(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == m_window) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (g_waitingForWindow)
                    registerOnFirstRun();
                deleteLater();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

bool registerNow()
{
    return registerFileType(coffrel::kProgId, coffrel::kDll, coffrel::kNewFile, coffrel::kRegType,
                            QString::fromLatin1(coffrel::vaultExtension),
                            QString::fromLatin1(coffrel::vaultFileTypeKey));
}
}  // namespace

// The menu's commands wait for the first run's registration: never two at once on the same files.
bool registerVaultFileType()
{
    finishFirstRunRegistration();
    return registerNow();
}

bool clearVaultFileType()
{
    finishFirstRunRegistration();
    return unregisterFileType(coffrel::kProgId, coffrel::kDll, coffrel::kNewFile, coffrel::kRegType,
                              QString::fromLatin1(coffrel::vaultExtension),
                              QString::fromLatin1(coffrel::vaultFileTypeKey));
}

void registerOnFirstRun()
{
    g_waitingForWindow = false;
    if (systemSettings().regShellEx != 0 || g_firstRun.valid())
        return;
    g_firstRun = std::async(std::launch::async, registerNow);
    coffrel::announceStep(QStringLiteral("registerVaultFileType"));
}

void registerOnFirstRunOnceShown(QObject* window)
{
    if (systemSettings().regShellEx != 0 || g_firstRun.valid() || g_waitingForWindow)
        return;
    g_waitingForWindow = true;
    // A window about to be painted first begins it once painted; one already on the screen (or none) on the
    // next turn of the event loop.
    auto* w = qobject_cast<QWidget*>(window);
    if (w && w->isVisible() && !(w->windowHandle() && w->windowHandle()->isExposed())) {
        new AfterFirstPaint(w);
        return;
    }
    QTimer::singleShot(0, window, [] {
        if (g_waitingForWindow)
            registerOnFirstRun();
    });
}

void finishFirstRunRegistration()
{
    if (g_waitingForWindow)
        registerOnFirstRun();
    if (!g_firstRun.valid())
        return;
    if (g_firstRun.get())
        systemSettings().regShellEx = 1;
}

}  // namespace ModUI
