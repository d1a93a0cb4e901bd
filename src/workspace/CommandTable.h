#pragma once
// The main window's commands by name. Toolbar buttons, menu items and keys reach a command through its name,
// so they all run the same code. A command that cannot run (nothing does it in this program run) fails as
// every operation fails: the text "<title>: 无法执行" goes to the log and the status line.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace coffrel::workspace {

class CommandTable {
public:
    using Action = std::function<void()>;
    using Reporter = std::function<void(const QString& text)>;

    // A command the window offers, with the words the status line names it by.
    void declare(const QString& name, const QString& title);
    // What the command does from now on (declares it too, titled by its name, when it was not).
    void provide(const QString& name, Action run);
    bool has(const QString& name) const { return m_commands.contains(name); }
    bool isProvided(const QString& name) const;
    QString title(const QString& name) const;
    QStringList names() const { return m_commands.keys(); }

    // Runs the command, or fails it (cannotRun) when nothing does it; false for a name never declared.
    bool run(const QString& name);
    // Where the failure texts go (the window's status line).
    void setReporter(Reporter reporter) { m_report = std::move(reporter); }
    void report(const QString& text) const;

    // The failure of a command, menu or window the window cannot run: logged, then reported here.
    void cannotRun(const QString& title) const;
    // The same failure for a pane that reports through its own status line: logged, and its text answered.
    static QString failCommand(const QString& title);
    // Its text.
    static QString cannotRunText(const QString& title);

private:
    struct Command {
        QString title;
        Action run;
    };
    QHash<QString, Command> m_commands;
    Reporter m_report;
};

}  // namespace coffrel::workspace
