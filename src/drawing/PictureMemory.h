#pragma once
// How the process keeps the memory of picture surfaces: every draw of a composed picture makes and drops
// surfaces of several megabytes (the framed picture at its drawn size, the picture put together with its
// background). The allocator would hand each of them back to the system when it goes and take it again, page by
// page, at the next draw: on a drag or an animation that costs more than the painting. Kept in the heap instead,
// the next surface of about the same size reuses it. Loading a photo is the same: the decoder's buffers, its
// reduced copy and the fitted surface are fresh megabytes each time. Called by the first composition object and
// the first photo loaded; calling it again does nothing.
namespace coffrel {
void keepPictureMemory();
}  // namespace coffrel
