/*
 * Turns the program's arguments into one option letter and a flat list of items. The one-string
 * form wraps its text in a list, so both forms take the same path.
 */
#include "app/CommandLine.h"

CommandLine commandLine;

namespace {
void appendItems(CommandLine& cl, const QString& text)
{
    for (const QString& part : text.split(QStringLiteral("&&"))) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            cl.items.append(item);
    }
}
}  // namespace

namespace ModUI {

qint32 parseCommandLine(CommandLine& cl, const QString& line)
{
    return parseCommandLine(cl, QStringList{line});
}

qint32 parseCommandLine(CommandLine& cl, const QStringList& arguments)
{
    cl = CommandLine();
    bool first = true;
    for (const QString& arg : arguments) {
        const QString a = arg.trimmed();
        if (a.isEmpty())
            continue;
        // Only the first non-blank argument can give the option; a later "-x" is an ordinary item.
        // "-A one && two" followed by "three" gives option "a" and items one, two, three.
        if (first && a.startsWith(QLatin1Char('-'))) {
            cl.option = a.mid(1, 1).toLower();
            appendItems(cl, a.mid(2));
        } else {
            appendItems(cl, a);
        }
        first = false;
    }
    cl.itemCount = qint32(cl.items.size());
    return cl.itemCount;
}

bool isQuickRoad(const CommandLine& cl)
{
    return !cl.option.isEmpty() && cl.itemCount > 0;
}

}  // namespace ModUI
