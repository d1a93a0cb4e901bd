#pragma once
// A user's journey through the whole program. Each journey is one test and one process with its own program
// folder (the test main's COFFREL_HOME); it starts the program as src/main.cpp starts it (every folder's
// install in building order, then ModUI::Main with the splash and the real main window) and uses it once the
// window shows: Qt's test events on the real widgets, the dialog service's test hook for the answers a person
// would type. Quitting is the window's own close; a later `run` starts the program again on the same folder.
//
// Each step is timed and photographed: COFFREL_JOURNEY_SHOTS/<journey>/<nn>-<step>.png, and the step times
// in steps.txt beside them (the slowest step is printed when the journey ends). A step a user waits for
// without a progress bar should stay under 200 ms; every step's time is printed so a person can see which.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class FormTamsel私密保险库;
class QColor;
class QImage;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace coffrel::workspace {
class LibraryWorkspace;
}

namespace coffrel::test {

class Journey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:

    // One program run: the program's start with these arguments; `use` runs once the main window is shown, and
    // the window is closed as a user closes it afterwards. The run's exit code.
    int run(const std::function<void(FormTamsel私密保险库& window)>& use, const QStringList& arguments = {});

    // A step of the journey: `act` timed, then the screen photographed under the step's name. Steps after a
    // fatal failure are skipped.
    void step(const QString& name, const std::function<void()>& act);
    // A part of a step measured on its own (what the user waits for inside it), listed with the steps.
    void note(const QString& name, qint64 ms) { m_steps.append({name, ms}); }
    // The time of the last step, in milliseconds.
    qint64 lastStepMs() const { return m_steps.isEmpty() ? 0 : m_steps.last().ms; }

    // What the main window shows.
    static workspace::LibraryWorkspace& workspaceOf(FormTamsel私密保险库& w);
    static QString status(FormTamsel私密保险库& w, int panel = 1);
    // The library tree's item with the given key ("<id>id"), null when not in the tree.
    static QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& key);
    // The library tree's item titled `title` below the item `under` (null: anywhere), null when not there.
    static QTreeWidgetItem* treeItemTitled(QTreeWidget* tree, const QString& title, QTreeWidgetItem* under = nullptr);
    // A left click on a tree item, as the mouse gives it (the item scrolled into view first).
    static void clickItem(QTreeWidget* tree, QTreeWidgetItem* item);
    // Right-clicks the library tree's item and picks `key` from the menu that shows.
    static void treeMenu(FormTamsel私密保险库& w, QTreeWidgetItem* item, const QString& key);
    // The two-library window from the tree menu on `item`: the library file `other` opened in its second pane,
    // the first pane's node `sourceKey` copied under the second's `targetKey`. The second pane's status text
    // (empty when the window never showed); the window is photographed as "two-library-window".
    QString copyInTwoLibraryWindow(FormTamsel私密保险库& w, QTreeWidgetItem* item, const QString& other,
                                   const QString& sourceKey, const QString& targetKey);
    // A click on the toolbar button of the action named `key`.
    static bool clickToolbar(FormTamsel私密保险库& w, const QString& key);
    // A file manager's drop of these files on a point of the library tree's viewport; true when taken.
    static bool dropFiles(FormTamsel私密保险库& w, const QPoint& at, const QStringList& files);

    // Runs `act` on the first visible top-level window of type W once it shows (a modal window's own loop
    // runs meanwhile); fails the test when none shows within the wait.
    template <class W>
    static void whenShown(std::function<void(W*)> act)
    {
        auto* poll = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* w = dynamic_cast<W*>(top); w && w->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    act(w);
                    return;
                }
            if (++*tries > 600) {
                poll->stop();
                poll->deleteLater();
                ADD_FAILURE() << "the window never showed";
            }
        });
        poll->start(50);
    }

    // The share of a picture's pixels (every second row and column) within `tolerance` of `c` (the sum of the
    // three channels' differences): what a person sees of a colour on a canvas.
    static double colourShare(const QImage& picture, const QColor& c, int tolerance = 60);
    // What a widget shows now.
    static QImage seen(QWidget* widget);

    // Every entry of a library file below the root, "<category path>/<title>.<format>" with its bytes; a locked
    // library opens with `password`.
    static QMap<QString, QByteArray> libraryEntries(const QString& file, const QString& password = QString());

    // A screenshot now, in the middle of a step (a window that shows only inside it).
    void shootNow(const QString& name) { shoot(QStringLiteral("%1-%2").arg(m_steps.size() + 1, 2, 10, QLatin1Char('0')).arg(name)); }

    // A folder of this journey's own, made fresh.
    QString folder(const QString& name) const;
    static void writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    // Lets events run until `done` or the wait passes.
    static bool waitFor(const std::function<bool()>& done, int ms = 20000);

private:
    void shoot(const QString& name);
    struct Step {
        QString name;
        qint64 ms;
    };
    QString m_journey, m_shots;
    QList<Step> m_steps;
    QElapsedTimer m_wall;
};

}  // namespace coffrel::test
