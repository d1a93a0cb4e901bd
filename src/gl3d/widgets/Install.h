#pragma once
// The 3D folder's one entry point, called by main() last of the installs.
namespace coffrel::gl3d {
// Plugs the 3D picture views into the program: the 3D picture window behind the workspace's CubeWindow.
void install();
}  // namespace coffrel::gl3d
