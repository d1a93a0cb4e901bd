#pragma once
// The picture menu-command processor as the viewers and the workspace ask for it (PictureMenuProcessors in
// viewers/ViewerWindows.h): CpubMenuProcess over the window's canvas and composition object, the composition's
// current text box and its decoration layer. Adapters are made afresh for every command, so a composition or a
// canvas the window replaced between commands is never reached through an old pointer.
#include <memory>

#include "viewers/ViewerWindows.h"

namespace coffrel::pictures {

std::unique_ptr<PictureMenuProcessor> makeWindowMenuProcessor();

class WindowMenuProcessors : public PictureMenuProcessors {
public:
    std::unique_ptr<PictureMenuProcessor> make() override { return makeWindowMenuProcessor(); }
};

}  // namespace coffrel::pictures
