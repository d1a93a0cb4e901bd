#pragma once
// Pango is loaded the first time the program calls it, not at its start (DeferredPango.cpp,
// common/DeferredLibrary.h).
#include <QByteArray>
#include <QList>

namespace coffrel {
// The files Pango's libraries are loaded from, where the build found them: what is drawn with Pango ahead of
// the run is keyed by them without loading them.
QList<QByteArray> pangoLibraryFiles();
}  // namespace coffrel
