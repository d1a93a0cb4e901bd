#pragma once
// Registration of the library file types with the user's desktop: the two wrappers the first run and the main
// window's commands call, with the program's fixed arguments, and the associator the shared services create
// for them (CFileAssociate).
#include <memory>

class QObject;

struct FileAssociator;

namespace coffrel {
// The file-type key every file of the registration is named after ("coffrel": the desktop pairs the
// program's windows with its desktop entry by that name).
inline constexpr const char* vaultFileTypeKey = "coffrel";
inline constexpr const char* vaultExtension = ".cfk";
// A CFileAssociate behind the shared services' associator interface; its failures also reach the main
// window's status line.
std::unique_ptr<FileAssociator> makeDesktopFileAssociator();
}  // namespace coffrel

namespace ModUI {
bool registerVaultFileType();
bool clearVaultFileType();
// The first run's step: while "regShellEx" is 0 the program registers itself, on a worker thread so that the
// main window need not wait for the desktop's tools; finishFirstRunRegistration waits for it and, on success,
// sets "regShellEx" to 1 (written with the settings when the main window closes, which waits for it first).
void registerOnFirstRun();
// The same once `window` has shown, on the turn of the event loop after its first paint (a window already on the
// screen: the next turn): the desktop's tools start no process while the program starts. A wait for it before
// then begins it on the spot.
void registerOnFirstRunOnceShown(QObject* window);
void finishFirstRunRegistration();
}  // namespace ModUI
