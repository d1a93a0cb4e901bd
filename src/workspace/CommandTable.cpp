#include "workspace/CommandTable.h"

namespace coffrel::workspace {

void CommandTable::declare(const QString& name, const QString& title)
{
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
    if (it == m_commands.constEnd())
        return false;
    if (it->run) {
        const Action action = it->run;  // the command may change the table
        action();
    } else {
        report(notYetText(it->title));
    }
    return true;
}

void CommandTable::report(const QString& text) const
{
    if (m_report)
        m_report(text);
}

QString CommandTable::notYetText(const QString& title)
{
    return title + QStringLiteral("：此功能尚未提供。");
}

}  // namespace coffrel::workspace
