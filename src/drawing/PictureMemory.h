#pragma once
// How the process keeps the memory of picture surfaces: every draw of a composed picture makes and drops
// surfaces of several megabytes (the framed picture at its drawn size, the picture put together with its
// background). The allocator would hand each of them back to the system when it goes and take it again, page by
// page, at the next draw: on a drag or an animation that costs more than the painting. Kept in the heap instead,
// the next surface of about the same size reuses it. Called once by the first composition object; calling it
// again does nothing.
namespace coffrel {
void keepPictureMemory();
}  // namespace coffrel
