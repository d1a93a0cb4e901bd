#pragma once
// The composition folder's one entry point, called by main() with the other folders' installers.
namespace coffrel::composition {
// Plugs the composition folder into the program: the text-on-picture window (workspace/WorkspaceHooks.h) and the
// batch picture converter (viewers/ViewerWindows.h) behind the interfaces the lower layers declare.
void install();
}  // namespace coffrel::composition
