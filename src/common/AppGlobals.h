#pragma once
// Process-wide texts every subsystem reads: the application title and the program folder.
#include <QString>

// The product name, set first thing at start-up.
extern QString appTitle;
// The program folder, always ending with "/": $COFFREL_HOME when set, else ~/.local/share/Coffrel/.
extern QString appFolder;

namespace coffrel {
// The product name appTitle is set to.
inline QString productTitle()
{
    return QStringLiteral("Coffrel");
}
// Works out the program folder from the environment (does not create it).
QString defaultAppFolder();
// Sets appFolder from the environment and creates the folder when missing; true when it exists.
bool initAppFolder();
// Folder for shipped read-only resources (pictures, models), looked up after appFolder.
QString sharedDataFolder();
}  // namespace coffrel
