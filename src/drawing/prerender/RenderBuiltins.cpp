// coffrel_prerender <folder>: draws the built-in pictures the start-up shows, with the program's own drawing code,
// into the files the program reads instead of drawing them (ui/PrerenderedPictures.h). Run by the build, without
// a display (QT_QPA_PLATFORM=offscreen). It also draws the splash window's texts (drawing/SplashText.h).
#include <QApplication>
#include <cstdio>

#include "common/AppGlobals.h"
#include "drawing/SplashText.h"
#include "drawing/cCairo.h"
#include "ui/BuiltinPictures.h"
#include "ui/PrerenderedPictures.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: coffrel_prerender <folder>\n");
        return 2;
    }
    // As the program draws them: its font aliases change what the application's font resolves to.
    coffrel::loadFontAliases();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int failed = 0;
    for (const qint32 id : coffrel::startupBuiltinIds()) {
        if (!coffrel::writePrerendered(folder, id, coffrel::drawBuiltinPicture(id), coffrel::prerenderedKey(id))) {
            std::fprintf(stderr, "coffrel_prerender: picture %d could not be written into %s\n", id, argv[1]);
            ++failed;
        }
    }
    // The splash window's texts, in the font its canvas draws with.
    QStringList notes;
    if (!coffrel::SplashTexts::render(folder, cFontSpec{}.name, coffrel::productTitle(), coffrel::splash::startMessage(),
                                      coffrel::splash::kWidth, &notes)) {
        std::fprintf(stderr, "coffrel_prerender: the splash texts could not be written into %s\n", argv[1]);
        ++failed;
    }
    for (const QString& n : notes)
        std::fprintf(stderr, "coffrel_prerender: %s; the splash draws it\n", n.toLocal8Bit().constData());
    return failed ? 1 : 0;
}
