/*
 * Drives the real program from a test: a fixture installs the parts, starts the program, and hands
 * the test a shown main window to use through mouse events, scripted menus and queued dialog
 * answers. A test calls `run`, and inside its callback wraps the work in `step` calls; the window
 * is asked to close when the callback returns. The step list is the shared state: its length
 * numbers the pictures, and `TearDown` turns it into the time table. The other helpers find and
 * click tree items, wait while events run, and read libraries, files and colours back for
 * checking.
 */
#include "Journey.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "LibraryFixture.h"
#include "ScriptedMenu.h"
#include "TestSupport.h"
#include "app/widgets/AppMain.h"
#include "app/widgets/MainWindow.h"
#include "archives/widgets/Install.h"
#include "batch/widgets/Install.h"
#include "common/Dialogs.h"
#include "composition/widgets/Install.h"
#include "gl3d/widgets/Install.h"
#include "library/ctreebook.h"
#include "library/widgets/QtTreeControls.h"
#include "librarytools/LibraryCopyPanes.h"
#include "librarytools/widgets/FormLibraryCopy.h"
#include "librarytools/widgets/Install.h"
#include "pictures/widgets/Install.h"
#include "ui/widgets/Cstatusbar.h"
#include "workspace/MainMenus.h"
#include "workspace/widgets/Install.h"
#include "workspace/widgets/LibraryTreeBinding.h"
#include "workspace/widgets/LibraryWorkspace.h"

namespace coffrel::test {

void Journey::SetUp()
{
    // The installs of src/main.cpp, in its order (each is once per process).
    workspace::install();
    librarytools::install();
    pictures::install();
    archives::install();
    batch::install();
    composition::install();
    gl3d::install();
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name without its suite's names the picture folder and the folders made by
    // `folder`.
    m_journey = QString::fromLatin1(info->name());
    m_shots = QStringLiteral(COFFREL_JOURNEY_SHOTS "/") + m_journey + QLatin1Char('/');
    // Emptied first, so pictures of an earlier run with other or more steps don't mix with the new
    // ones.
    QDir(m_shots).removeRecursively();
    QDir().mkpath(m_shots);
    m_wall.start();
}

void Journey::TearDown()
{
    // The answer queue is not part of the fixture, so answers no question used up are dropped
    // here.
    Dialogs::clearAnswers();
    const qint64 wall = m_wall.elapsed();
    QFile out(m_shots + QStringLiteral("steps.txt"));
    const bool write = out.open(QIODevice::WriteOnly | QIODevice::Text);
    const Step* slowest = nullptr;
    QString table;
    for (const Step& s : m_steps) {
        table += QStringLiteral("%1 ms  %2\n").arg(s.ms, 7).arg(s.name);
        // Strictly greater, so the first of equally slow steps is the one reported.
        if (!slowest || s.ms > slowest->ms)
            slowest = &s;
    }
    table += QStringLiteral("wall %1 ms; slowest step %2 (%3 ms)\n")
                 .arg(wall)
                 .arg(slowest ? slowest->name : QStringLiteral("-"))
                 .arg(slowest ? slowest->ms : 0);
    // The table is printed below even when the file could not be opened.
    if (write)
        out.write(table.toUtf8());
    std::printf("%s: %s", m_journey.toUtf8().constData(), table.toUtf8().constData());
    std::fflush(stdout);
}

int Journey::run(const std::function<void(FormTamsel私密保险库&)>& use, const QStringList& arguments)
{
    ModUI::RunOptions o;
    // The answers come from the test's queue; a question nobody queued an answer for is cancelled.
    o.keepDialogBackend = true;
    QElapsedTimer started;
    started.start();
    o.onShown = [&](FormTamsel私密保险库& w) {
        waitFor([&] { return w.firstActivationDone(); }, 10000);
        // The program's start, from its first step to the main window shown and active.
        m_steps.append({QStringLiteral("program-start"), started.elapsed()});
        // The step is already in the list, so the first run's start is number 01; a later `run` in
        // the same test goes on counting.
        shoot(QStringLiteral("%1-program-start").arg(m_steps.size(), 2, 10, QLatin1Char('0')));
        use(w);
        w.requestClose();
    };
    return ModUI::Main(*qApp, arguments, o);
}

// An ASSERT inside `act` leaves only `act`, not the test body, so the check for a fatal failure is
// what stops the following steps. A skipped step gets neither a time nor a picture.
void Journey::step(const QString& name, const std::function<void()>& act)
{
    if (HasFatalFailure())
        return;
    QElapsedTimer t;
    t.start();
    act();
    // Read before the photograph, so that taking and saving it does not count as the step's time.
    const qint64 ms = t.elapsed();
    m_steps.append({name, ms});
    // Numbered after the append, while `shootNow` adds one because its step is not listed yet:
    // inside the third step both give 03. A `note` made inside `act` is listed before its step and
    // takes a number of its own.
    shoot(QStringLiteral("%1-%2").arg(m_steps.size(), 2, 10, QLatin1Char('0')).arg(name));
}

void Journey::shoot(const QString& name)
{
    // Handling one round of events can post more, such as a layout that leads to a repaint, hence
    // several rounds before the picture.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QPixmap shot;
    // Window 0 is the whole screen, so menus and dialogs over the main window are in the picture.
    // Elsewhere, or when that grab gives nothing, one widget is drawn instead: the modal one, else
    // the active one, else the visible main window.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen())
        shot = QGuiApplication::primaryScreen()->grabWindow(0);
    if (shot.isNull()) {
        QWidget* top = QApplication::activeModalWidget();
        if (!top)
            top = QApplication::activeWindow();
        if (!top)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && dynamic_cast<FormTamsel私密保险库*>(w))
                    top = w;
        if (top)
            shot = top->grab();
    }
    if (!shot.isNull())
        shot.save(m_shots + name + QStringLiteral(".png"));
}

workspace::LibraryWorkspace& Journey::workspaceOf(FormTamsel私密保险库& w)
{
    auto* ws = dynamic_cast<workspace::LibraryWorkspace*>(w.workspace());
    if (!ws)
        throw std::runtime_error("the main window has no library workspace");
    return *ws;
}

QString Journey::status(FormTamsel私密保险库& w, int panel)
{
    QLabel* l = w.statusBar() ? w.statusBar()->panel(panel) : nullptr;
    return l ? l->text() : QString();
}

// Searches breadth first: children join the end of the queue, so a match nearer the top wins over
// a deeper one.
QTreeWidgetItem* Journey::treeItem(QTreeWidget* tree, const QString& key)
{
    QList<QTreeWidgetItem*> todo;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        todo.append(tree->topLevelItem(i));
    while (!todo.isEmpty()) {
        QTreeWidgetItem* it = todo.takeFirst();
        if (QtTreeView::keyOf(it) == key)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            todo.append(it->child(i));
    }
    return nullptr;
}

// With `under` given the search starts at its children, so `under` itself is never the result and
// `tree` is not consulted.
QTreeWidgetItem* Journey::treeItemTitled(QTreeWidget* tree, const QString& title, QTreeWidgetItem* under)
{
    QList<QTreeWidgetItem*> todo;
    if (under)
        for (int i = 0; i < under->childCount(); ++i)
            todo.append(under->child(i));
    else
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            todo.append(tree->topLevelItem(i));
    while (!todo.isEmpty()) {
        QTreeWidgetItem* it = todo.takeFirst();
        if (it->text(0) == title)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            todo.append(it->child(i));
    }
    return nullptr;
}

// The ASSERTs return from this helper only; the caller's next line still runs.
void Journey::clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    tree->scrollToItem(item);
    QCoreApplication::processEvents();
    const QRect r = tree->visualItemRect(item);
    ASSERT_TRUE(r.isValid()) << item->text(0).toStdString();
    // The item's rectangle starts right of the branch arrow, so 8 pixels in hits the item and does
    // not fold it, however wide the item is.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    QCoreApplication::processEvents();
}

void Journey::treeMenu(FormTamsel私密保险库& w, QTreeWidgetItem* item, const QString& key)
{
    clickItem(w.tvw1, item);
    // Scripted before the right click, because that click is what opens the menu.
    ScriptedPresenter* menu = scriptMenu(*workspaceOf(w).menus().spopMenu(), {key});
    const QRect r = w.tvw1->visualItemRect(item);
    QTest::mouseClick(w.tvw1->viewport(), Qt::RightButton, {}, QPoint(r.left() + 8, r.center().y()));
    ASSERT_TRUE(waitFor([&] { return menu->shown.size() == 1; }, 5000));
}

QString Journey::copyInTwoLibraryWindow(FormTamsel私密保险库& w, QTreeWidgetItem* item, const QString& other,
                                        const QString& sourceKey, const QString& targetKey)
{
    QString copied;
    // The poll is set up before the menu is picked: if the window runs its own loop, `treeMenu`
    // does not return until it closes, and only the timer can work in it.
    whenShown<Form书库对拷>([&](Form书库对拷* copy) {
        librarytools::LibraryCopyPanes& panes = copy->panes();
        EXPECT_TRUE(panes.openLibraryInPane(other, 2));
        panes.tree(1).setSelectedKey(sourceKey);
        panes.tree(2).setSelectedKey(targetKey);
        copy->setCurrentPane(2);
        copy->runMenu(QStringLiteral("menu复制选定对象"));
        copied = copy->panelText(2);
        dynamic_cast<QtTreeView&>(panes.tree(2)).widget()->expandAll();
        shootNow(QStringLiteral("two-library-window"));
        copy->reject();
    });
    treeMenu(w, item, QStringLiteral("书库对拷"));
    waitFor([&] { return !copied.isEmpty(); });
    return copied;
}

bool Journey::clickToolbar(FormTamsel私密保险库& w, const QString& key)
{
    if (!w.Toolbar1)
        return false;
    for (QAction* a : w.Toolbar1->actions())
        if (a->objectName() == key) {
            if (QWidget* b = w.Toolbar1->widgetForAction(a); b && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return true;
            }
            // A true result means the action was found, not that it did anything; triggering a
            // disabled action has no effect.
            a->trigger();  // in the toolbar's overflow
            return true;
        }
    return false;
}

bool Journey::dropFiles(FormTamsel私密保险库& w, const QPoint& at, const QStringList& files)
{
    // A file manager's drop carries a text/uri-list. Qt delivers a system drop to the widget through its
    // window; an event sent from here does not pass that way, so the drop goes to the handler the tree's drop
    // event calls.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const bool copied = workspaceOf(w).treeBinding().dropAt(at, &data) == workspace::DropEffect::Copy;
    QCoreApplication::processEvents();
    return copied;
}

QMap<QString, QByteArray> Journey::libraryEntries(const QString& file, const QString& password)
{
    QMap<QString, QByteArray> out;
    ctreebook book;
    // Queued before the opening, which is when the question for the password comes up.
    if (!password.isEmpty())
        Dialogs::queueAnswer(password);
    if (!book.openDB(file))
        return out;
    QList<qint32> ids;
    book.getAllNRSubID2(1, ids);
    for (qint32 id : ids) {
        QString path = book.BTByID(id) + QLatin1Char('.') + book.gsByid(id);
        // Puts each parent's title in front until the root, id 1, whose title is left out: entry
        // "b" of format "txt" in a top category "a" becomes "b.txt", then "a/b.txt".
        for (qint32 p = book.pidByID(id); p > 1; p = book.pidByID(p))
            path = book.BTByID(p) + QLatin1Char('/') + path;
        // Entries with the same path share one key and the last one read stays, so the map can be
        // smaller than the library.
        out.insert(path, TestLibrary::readFrom(book, id));
    }
    book.closeDB();
    return out;
}

double Journey::colourShare(const QImage& picture, const QColor& c, int tolerance)
{
    qint64 near = 0, all = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2, ++all) {
            const QColor p = picture.pixelColor(x, y);
            const int off = std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue());
            // The limit itself is outside: with tolerance 60, differences of 20, 20 and 19 count,
            // 20, 20 and 20 do not.
            near += off < tolerance;
        }
    // An empty picture gives 0, which is also what a null widget passed through `seen` leads to.
    return all ? double(near) / double(all) : 0;
}

QImage Journey::seen(QWidget* widget)
{
    return widget ? widget->grab().toImage() : QImage();
}

// Makes the folder anew on each call, so keep the returned path instead of asking again for a
// folder already filled.
QString Journey::folder(const QString& name) const
{
    return freshDir(m_journey + QLatin1Char('-') + name);
}

void Journey::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray Journey::readFile(const QString& path)
{
    QFile f(path);
    // The marker keeps a file that can't be opened from comparing equal to an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Journey::waitFor(const std::function<bool()>& done, int ms)
{
    // The limit goes through `waitMs` first. A condition that is never true turns the call into a
    // plain pause with events running.
    return waitUntil(done, coffrel::test::waitMs(ms));
}

}  // namespace coffrel::test
