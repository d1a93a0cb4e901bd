#pragma once
// The windows of later folders the application shell opens, one interface for each job (registered through
// common/Provided.h by the folder that brings them).
#include "app/CommandLine.h"

namespace coffrel {

// The quick add and export window the command line's "-a", "-n" and "-x" run (modal, instead of the main
// window); the program's exit code when it closes.
class QuickAddWindow {
public:
    virtual ~QuickAddWindow() = default;
    virtual int run(const CommandLine& line) = 0;
};

}  // namespace coffrel
