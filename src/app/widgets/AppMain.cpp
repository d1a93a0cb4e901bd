#include "app/widgets/AppMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/AppValues.h"
#include "app/CommandLine.h"
#include "app/AppWindows.h"
#include "app/CFileAssociate.h"
#include "app/StartUp.h"
#include "app/widgets/FileRegistration.h"
#include "app/widgets/Hooks.h"
#include "app/widgets/ProgramIcon.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/QuitSignals.h"
#include "common/AppGlobals.h"
#include "common/Dialogs.h"
#include "common/Fail.h"
#include "common/FileIcons.h"
#include "common/ProgramHeap.h"
#include "common/Provided.h"
#include "common/widgets/QtDialogBackend.h"
#include "drawing/cCairo.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/Cscrollinfo.h"
#include "ui/widgets/DesktopLook.h"
#include "ui/widgets/FormMsg.h"
#include "drawing/widgets/FormSplash.h"
#include "ui/widgets/FormTimedMsg.h"
#include "ui/widgets/ShareDialogBackend.h"
#include "ui/widgets/SkinBrushes.h"

namespace ModUI {
namespace {
// Qt's font database reads the installed fonts once, the first time a widget needs a font, and looks up the
// fonts that stand in for a family's missing characters once per family and script: a thread of its own does
// both for the main window's families (after the font aliases, which must be in fontconfig's configuration
// first) while the start-up's first steps and the splash run, and the main window's fonts find them ready (the
// database is locked while it is read). Joined before the application's objects go.
class FontDatabaseWarmUp {
public:
    FontDatabaseWarmUp()
        : m_thread([families = QStringList{uiFontName, QStringLiteral("Tahoma"), QGuiApplication::font().family()}] {
              coffrel::loadFontAliases();
              QFontDatabase::families();
              for (const QString& family : families) {
                  QFont f(family);
                  f.setPointSizeF(10.5);
                  QFontMetricsF(f).horizontalAdvance(QStringLiteral("中A"));
              }
          })
    {
    }
    ~FontDatabaseWarmUp() { m_thread.join(); }

private:
    std::thread m_thread;
};

// The desktop theme's icons of the toolbar's commands, looked up by a thread of its own while the start-up's
// first steps and the splash run. The first look-up that misses in the theme reads the index of every theme it
// inherits (hicolor's names some 650 folders), and Qt keeps each icon it found: the main window's toolbar takes
// them ready, some 33 million instructions (7 to 10 ms) less before its first paint. Qt's icon loader has no
// lock, so nothing else asks for a theme icon until the look-ups are done: the first window that may (the main
// window, the quick add window) is made after waitForLookUps(). Then the thread reads each icon's picture at the
// toolbar's size while the main window is made and loaded: Qt keeps the file's decoded picture in the icon, which
// the toolbar's first paint would otherwise read and decode (some 2.5 ms); that touches only these icons, and
// the thread is joined before the window is shown, and at the latest when it goes.
class IconThemeWarmUp {
public:
    IconThemeWarmUp()
        : m_thread([this, ratio = qApp->devicePixelRatio(), pictures = picturesOnAnyThread()] {
              QList<QIcon> icons;
              for (const ToolbarRow& r : toolbarTable())
                  icons.append(coffrel::commandIcon(QString::fromLatin1(r.key)));
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_lookedUp = true;
              }
              m_done.notify_all();
              if (pictures)
                  for (const QIcon& icon : icons)
                      icon.pixmap(QSize(toolbarIconSide, toolbarIconSide), ratio);
          })
    {
    }
    ~IconThemeWarmUp() { join(); }
    void waitForLookUps()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_lookedUp; });
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // The desktop platforms (and the one without a screen) make pictures on any thread; elsewhere the toolbar
    // reads its icons' pictures at its first paint.
    static bool picturesOnAnyThread()
    {
        const QString p = QGuiApplication::platformName();
        return p == QLatin1String("xcb") || p.startsWith(QLatin1String("wayland")) || p == QLatin1String("offscreen");
    }
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_lookedUp = false;
    std::thread m_thread;  // last: it starts once the members above exist
};

// What Qt loads once per process and the main window asks for in its first moments, loaded by a thread of its
// own meanwhile; the main thread finds it loaded (or waits for it, as it would have loaded it itself). The first
// picture Qt reads without being told its format has every image-format plugin asked whether it reads it, which
// loads the plugins and the libraries they link (SVG, JPEG, ...): the toolbar does it for its overflow button's
// icon (the list of readable formats asks every plugin; their objects belong to the main thread as when it loads
// them). The file list's type names come from the MIME database, read on its first use. The built-in icons of
// the main window's lists are read here too (common/FileIcons.h). Joined before the application's objects go.
class LoadedOnceWarmUp {
public:
    LoadedOnceWarmUp()
        : m_thread([] {
              QImageReader::supportedImageFormats();
              QMimeDatabase().mimeTypeForName(QStringLiteral("application/octet-stream")).comment();
              coffrel::prepareBuiltinIcons(coffrel::startupBuiltinIconKeys());
          })
    {
    }
    ~LoadedOnceWarmUp() { m_thread.join(); }

private:
    std::thread m_thread;
};
}  // namespace

int Main(QApplication& app, const QStringList& arguments, const RunOptions& options)
{
    QApplication::setApplicationName(QStringLiteral("Coffrel"));
    // Every window of the program carries its icon, the one registered with the desktop.
    QApplication::setWindowIcon(coffrel::programIcon());
    // Qt's own dialogs in the program's language, and the desktop's icons (or the installed theme's).
    coffrel::loadQtTranslations();
    coffrel::useDesktopIcons();
    IconThemeWarmUp themeIcons;
    FontDatabaseWarmUp fontDatabase;
    // The program ends when its main window has unloaded, whatever other windows are still open.
    const bool quitOnLast = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    coffrel::QtDialogBackend dialogs;
    coffrel::FormMsgDialogBackend msgWindows(&dialogs);
    coffrel::ShareDialogBackend shared(&msgWindows);
    coffrel::DialogBackend* keepBackend = coffrel::Dialogs::backend();
    if (!options.keepDialogBackend)
        coffrel::Dialogs::setBackend(&shared);

    // A termination signal closes the main window through its unload; before the window exists it ends
    // the program right after the start-up.
    QPointer<FormTamsel私密保险库> window;
    coffrel::QuitSignals signals_([&](int) {
        if (window)
            window->requestClose();
        else
            QCoreApplication::quit();
    });

    int rc = 0;
    coffrel::installHooks();
    if (!coffrel::startUp(arguments)) {
        rc = 1;
    } else if (isQuickRoad(commandLine) && coffrel::provided<coffrel::QuickAddWindow>()) {
        themeIcons.join();
        rc = coffrel::provided<coffrel::QuickAddWindow>()->run(commandLine);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    } else if (isQuickRoad(commandLine)) {
        // The quick add and export window cannot open: the run fails, logged and said on the terminal.
        const QString text = coffrel::logFailure(QStringLiteral("coffrel: 选项 -%1").arg(commandLine.option),
                                                 QStringLiteral("快速添加与导出窗口无法打开，程序结束。"));
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        rc = 2;
    } else {
        // Started once the start-up's objects exist: beside their first steps it slowed them, and the splash
        // leaves it the time it needs before the main window asks.
        LoadedOnceWarmUp loadedOnce;
        Cscrollinfo::setKindWord(QStringLiteral("机密库"));
        FormLoad* splash = FormLoad::defaultInstance();
        // The splash has no frame and no place on the taskbar: nothing shows its icon, and on a display the icon
        // a window carries is handed to the X server at every size it has (some 350 KB, about 6 ms of the
        // start-up), so it carries the smallest.
        splash->setWindowIcon(QIcon(QPixmap::fromImage(coffrel::programIconImage(16))));
        splash->setMessage(QStringLiteral("正在载入数据.....请稍候！"));
        splash->Form_Load();
        coffrel::announceStep(QStringLiteral("splash"));
        themeIcons.waitForLookUps();
        auto* w = new FormTamsel私密保险库;
        coffrel::announceStep(QStringLiteral("main window"));
        window = w;
        w->setAfterUnload([] { QCoreApplication::quit(); });
        coffrel::QtDialogBackend::setParentWindow(w);
        // A signal that came meanwhile closes the window right after its load, through its unload.
        w->Form_Load();
        // The splash went with the load's end; what it and the load's passing objects held goes back to the
        // system before the window is first painted.
        coffrel::returnFreedHeapPages();
        themeIcons.join();
        if (window) {
            w->prepareWindowBack();
            w->show();
            // The first run puts the program and its library files on the user's desktop.
            ModUI::registerOnFirstRunOnceShown(w);
            if (options.onShown)
                QTimer::singleShot(0, w, [w, &options] { options.onShown(*w); });
            if (!window->unloaded())
                rc = app.exec();
        }
        if (window && window->loaded() && !window->unloaded())
            window->Form_Unload();
        coffrel::QtDialogBackend::setParentWindow(nullptr);
        // Windows of other parts still open close before the objects they use go away.
        QApplication::closeAllWindows();
        delete window.data();
        FormLoad::release();
        ModUI::finishFirstRunRegistration();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    coffrel::removeHooks();
    coffrel::shutDown();
    if (!options.keepDialogBackend)
        coffrel::Dialogs::setBackend(keepBackend);
    QApplication::setQuitOnLastWindowClosed(quitOnLast);
    return rc;
}

}  // namespace ModUI
