/*
 * Keeps a hash from command name to title and action, and turns the running of a name into either
 * a call or a reported failure. declare and provide fill the two halves of an entry independently,
 * in either order, so an entry may hold a title and no action; run then sends the title through
 * cannotRun, which logs the failure and passes its text to the reporter.
 */
#include "workspace/CommandTable.h"

#include "common/Fail.h"

namespace coffrel::workspace {

namespace {
QString cannotRunWhy()
{
    return QStringLiteral("无法执行");
}
}  // namespace

void CommandTable::declare(const QString& name, const QString& title)
{
    // The subscript creates a missing entry and leaves an existing action alone, so declaring
    // after providing only changes the title.
    m_commands[name].title = title;
}

void CommandTable::provide(const QString& name, Action run)
{
    Command& c = m_commands[name];
    if (c.title.isEmpty())
        c.title = name;
    c.run = std::move(run);
}

bool CommandTable::isProvided(const QString& name) const
{
    const auto it = m_commands.constFind(name);
    return it != m_commands.constEnd() && bool(it->run);
}

QString CommandTable::title(const QString& name) const
{
    return m_commands.value(name).title;
}

bool CommandTable::run(const QString& name)
{
    const auto it = m_commands.constFind(name);
    // An unknown name is false and silent, while a declared command without an action is reported
    // and still counts as handled.
    if (it == m_commands.constEnd())
        return false;
    if (it->run) {
        const Action action = it->run;  // the command may change the table
        action();
    } else {
        cannotRun(it->title);
    }
    return true;
}

void CommandTable::report(const QString& text) const
{
    if (m_report)
        m_report(text);
}

void CommandTable::cannotRun(const QString& title) const
{
    report(failCommand(title));
}

QString CommandTable::failCommand(const QString& title)
{
    return logFailure(title, cannotRunWhy());
}

QString CommandTable::cannotRunText(const QString& title)
{
    return failureText(title, cannotRunWhy());
}

}  // namespace coffrel::workspace
