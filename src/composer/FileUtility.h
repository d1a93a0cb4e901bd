#pragma once
// The file utility object the composer's persisted forms use for their path look-ups: the program's global one.
#include "common/clsFilePath.h"

namespace coffrel {
inline clsFilePath& composerFiles()
{
    return *filePath();
}
}  // namespace coffrel
