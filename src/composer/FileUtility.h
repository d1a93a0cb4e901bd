#pragma once
// The file utility object the composer's persisted forms use for their path look-ups: the program's global one,
// or one of the composer's own before start-up has made it (tests, tools).
#include "common/clsFilePath.h"

namespace coffrel {
inline clsFilePath& composerFiles()
{
    if (clsFilePath* fp = filePath())
        return *fp;
    static clsFilePath own;
    return own;
}
}  // namespace coffrel
