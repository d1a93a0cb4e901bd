#pragma once
// Paths the old system wrote into a library's own records, its layout files and its settings separate their
// parts with "\". storedPath reads such a path the Linux way; it is the one place where "\" becomes "/". A name
// read from the disk, an archive or a download never goes through it: on Linux "\" is an ordinary character of
// a file name, and the file utility (clsFilePath) takes every path as it stands.
#include <QString>

namespace coffrel {
// The path itself when something of that name exists (a path this program wrote, whose "\" is a character of a
// name), else the path with every "\" read as "/".
QString storedPath(const QString& path);
}  // namespace coffrel
