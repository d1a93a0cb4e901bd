// What the library store itself holds in memory, for the start-up benchmark's memory goal: a core Qt program
// that, given "--open", creates and opens a fresh library file (the store's SQLite and libsodium loaded, its
// tables and cursors made), then prints "shown <peak resident KB>"; without it, prints at once.
#include <QCoreApplication>
#include <QDir>

#include "PeakMemory.h"
#include "library/ctreebook.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ctreebook book;
    if (app.arguments().contains(QStringLiteral("--open"))) {
        const QString path = QDir::tempPath() + QStringLiteral("/store.cfk");
        if (!book.createBookMDB(path) || !book.openDB(path))
            return 1;
    }
    benchsupport::sayShown();
    return 0;
}
