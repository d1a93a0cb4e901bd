#pragma once
// The archives folder's one entry point, called by main() with the other folders' installers.
namespace coffrel::archives {
// Plugs the archives folder into the program: the download commands (DownloadCommands.h). Its readers and
// tree controllers are widget-free objects that the reading windows create for themselves; the windows
// built on them will be handed to the shared services' hooks here.
void install();
}  // namespace coffrel::archives
