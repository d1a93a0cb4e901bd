#pragma once
// Help files (".chm") turned into folders of web pages, read with chmlib (loaded on the first conversion,
// batch/DeferredChm.cpp). Every page, picture and style sheet of the help file is written below
// <result folder>/<title>/ with its own folders; the help file's internal objects (names starting with "#" or
// "$", the "::" streams) are left out, and a name that would leave the output folder ("..", an absolute path) is
// refused. No work folder is used: nothing outside the output folder is created or deleted, and a file already
// there is kept (the help file's copy of it is skipped). An object the help file cannot give whole (a damaged or
// cut-short file) or that cannot be written leaves nothing under its name.
#include <QString>

namespace coffrel::batch {

// The output folder of a help file: the result folder (the help file's own when empty) and its title.
QString helpOutputFolder(const QString& helpFile, const QString& resultFolder);
// The relative path a help file's object is written to, empty when it is not written (internal or unsafe);
// "/" separates its parts ("\\" is a character of a name) and a control character is written as "?".
QString helpObjectPath(const QString& objectPath);
// True when the help file was opened and read to its end, every object written or kept, and at least one page
// came out. why tells a failure (what failed and why), and also on success what was skipped: the refused names
// and the files kept, counted and named.
bool unpackHelpFile(const QString& helpFile, const QString& resultFolder, QString* why = nullptr);

}  // namespace coffrel::batch
