// coffrel_makedict: writes the dictionary file "中英字词库.mdb" from Unihan text files and CC-CEDICT-format word
// lists.  Usage: coffrel_makedict OUTFILE [--radicals CJKRadicals.txt] [--words FILE]... UNIHAN_FILE...
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "viewers/DictionaryBuilder.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Taking the list from Qt gives decoded Unicode strings, so file names outside ASCII work;
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: coffrel_makedict OUTFILE [--radicals FILE] [--words FILE]... UNIHAN_FILE...\n");
        return 2;
    }
    const QString out = args.takeFirst();
    coffrel::dictionary::BuildInput in;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // A repeated --radicals keeps just the last file, while --words adds one each time, in
        // command-line order.
        if (a == QLatin1String("--radicals") && !args.isEmpty())
            in.radicalsFile = args.takeFirst();
        else if (a == QLatin1String("--words") && !args.isEmpty())
            in.wordFiles << args.takeFirst();
        else
            in.unihanFiles << a;
    }
    // Missing parent folders are made too, and an existing folder counts as success, so OUTFILE
    // may name a new folder.
    QDir().mkpath(QFileInfo(out).absolutePath());
    const auto r = coffrel::dictionary::buildDictionary(in, out);
    if (!r.ok) {
        // A failed build exits with 1, wrong usage with 2, so scripts can tell them apart.
        std::fprintf(stderr, "coffrel_makedict: %s\n", r.error.toLocal8Bit().constData());
        return 1;
    }
    std::printf("coffrel_makedict: %s: %d characters, %d words, %d idioms, %d English words\n",
                out.toLocal8Bit().constData(), r.characters, r.words, r.idioms, r.english);
    return 0;
}
