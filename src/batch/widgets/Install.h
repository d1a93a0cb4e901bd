#pragma once
// The batch folder's one entry point, called by main() with the other folders' installers.
namespace coffrel::batch {
// Plugs the batch tools into the program: the commands that open the library and the disk batch windows, the
// text splitter (on a folder or one file) and the editor of the main window's replacement list.
void install();
}  // namespace coffrel::batch
