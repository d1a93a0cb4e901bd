#pragma once
// The program's heap, set up before anything is allocated in earnest. Touching a page of memory for the first time
// costs a fault, and the start-up's objects (widgets, font faces, the splash's and the main window's pictures)
// touch thousands of fresh pages before the main window shows; where faults are dear (a virtual machine) they were
// the largest part of the start-up. prepareProgramHeap() gives the allocator the thresholds the picture memory sets
// (drawing/PictureMemory.h: blocks of up to 32 MB from the heap, the heap given back only when 256 MB of it lie
// free at its top) from the start, has the heap grow 32 MB at a time, offers its first growth to the system for
// large pages and holds the rest of the heap's top below them (small pages) with a block never written, so the
// start-up's allocations begin in large pages and fault once per 2 MB instead of once per 4 KB. What is
// allocated and what it holds stay the same; the program keeps at most 2 MB of address space unused. Without glibc or large pages, or under a sanitizer's allocator, the large pages
// are not asked for.
namespace coffrel {

// Called first thing in main(), before any other thread runs.
void prepareProgramHeap();

// Gives the whole pages of the heap's free blocks back to the system (the free top is kept as it is: its pages are
// not in use). For the moment a large user of memory has gone and its blocks would otherwise stay resident: the
// main window's start-up calls it once the splash has gone, before its first paint (some 2 MB less at that
// paint). Each page given back faults again when the heap uses it next.
void returnFreedHeapPages();

// The allocator keeps large blocks: blocks of up to 32 MB (a 2800 x 2800 surface) come from its heap, and the heap
// is given back to the system only when more than 256 MB of it lie free at its top. Set by prepareProgramHeap()
// and by the picture memory (drawing/PictureMemory.h) for programs that start otherwise; setting it again changes
// nothing.
void keepLargeBlocksInHeap();

}  // namespace coffrel
