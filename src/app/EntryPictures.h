#pragma once
// Installs the drawing layer's picture routines for the library object's picture display.
namespace coffrel {
void installEntryPictureRoutines();
void removeEntryPictureRoutines();
}  // namespace coffrel
