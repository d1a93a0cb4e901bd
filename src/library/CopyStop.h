#pragma once
// Stopping a branch copy (ctreebook::pasteLXTo, mergeBookTo) from its progress messages: once the source
// library object's property of this name is true, the copy writes no further record and returns what it has
// copied. What was written stays; a caller that wants the target whole runs the copy in a transaction of the
// target's and rolls it back.
namespace coffrel::library {

inline constexpr char kStopCopyProperty[] = "stopCopy";

}  // namespace coffrel::library
