#pragma once
// Help files (".chm") turned into folders of web pages, read with chmlib (loaded on the first conversion,
// batch/DeferredChm.cpp). Every page, picture and style sheet of the help file is written below
// <result folder>/<title>/ with its own folders; the help file's internal objects (names starting with "#" or
// "$", the "::" streams) are left out, and a name that would leave the output folder ("..", an absolute path) is
// refused. No work folder is used: nothing outside the output folder is created or deleted, and a file already
// there is kept (the help file's copy of it is skipped).
#include <QString>

namespace coffrel::batch {

// The output folder of a help file: the result folder (the help file's own when empty) and its title.
QString helpOutputFolder(const QString& helpFile, const QString& resultFolder);
// The relative path a help file's object is written to, empty when it is not written (internal or unsafe).
QString helpObjectPath(const QString& objectPath);
// True when the help file was opened and read to its end; why tells a failure.
bool unpackHelpFile(const QString& helpFile, const QString& resultFolder, QString* why = nullptr);

}  // namespace coffrel::batch
