#pragma once
// Start-up and shut-down of the program's global objects, in the order the rest of the program relies on.
#include <QString>

namespace coffrel {
// Sets the title and the program folder, creates the global objects. False (and a log line) on failure.
bool startUp();
// Releases the global objects and empties the per-run temporary folder.
void shutDown();
// The settings file's path: the program folder, the title and ".ini".
QString settingsFilePath();
}  // namespace coffrel
