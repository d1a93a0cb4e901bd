#pragma once
// The main window's commands by name. Toolbar buttons, menu items and keys reach a command through its name,
// so they all run the same code; a command whose window or pane is not there yet says so in the status line
// instead of doing nothing, until the code that brings it provides it.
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

    // Runs the command, or reports that it is not there yet; false for a name never declared.
    bool run(const QString& name);
    // Where the "not there yet" texts go (the window's status line).
    void setReporter(Reporter reporter) { m_report = std::move(reporter); }
    void report(const QString& text) const;

    // The status text of a command that is not there yet.
    static QString notYetText(const QString& title);

private:
    struct Command {
        QString title;
        Action run;
    };
    QHash<QString, Command> m_commands;
    Reporter m_report;
};

}  // namespace coffrel::workspace
