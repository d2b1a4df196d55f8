#pragma once

// Hierarchical memory: every block is allocated under a parent block (or under the allocator's
// root when no parent is given), and freeing a block frees every block below it. The
// spreadsheet hangs its records on this tree so that one free releases a sheet with its
// columns, values and texts.
//
// Each block carries a 32-byte header in front of it (first child, next sibling, the link that
// points at the block, and its size), so the payload keeps the 16-byte alignment of malloc.
// Not thread-safe: the spreadsheet uses it from the GUI thread only.

#include <cstddef>

namespace platform
{

// Called after an allocation failed and before the allocation returns null.
using MemoryFailureCallback = void (*)();

// A zero-filled block of `size` bytes under `parent` (the root when parent is null). Returns
// null, after calling the failure callback, when memory cannot be had. A size of 0 gives a
// valid block without payload.
//
// While huge pages are in use (MemHugePagesInUse), a block of about 1.8 MiB or more (header
// included) starts on a 2 MiB boundary and is advised to take huge pages: its whole 2 MiB pages,
// and the one its end falls into when no more than an eighth of the block's size lies beyond
// it. The memory held for nothing is at most that eighth; the space before such a block is free
// heap memory that other blocks take.
void* MemZalloc(std::size_t size, void* parent);

// The same block with its payload not cleared, for memory the caller writes whole before it
// reads any of it: a block that the C library gives from memory it kept is not cleared in a
// pass the caller's writes then repeat.
void* MemAlloc(std::size_t size, void* parent);

// Resizes a block; it keeps its parent and its children, and bytes beyond the old size are
// zero. A null block behaves as MemZalloc(size, nullptr). On failure the block is left as it
// was, the failure callback is called and null is returned.
void* MemRealloc(void* block, std::size_t size);

// Frees the block and every block below it. Null is ignored.
void MemFree(void* block);

// Frees every block below `block` and keeps the block itself.
void MemFreeChildren(void* block);

// Moves a block, with its children, under a new parent (the root when new_parent is null).
// Returns false, changing nothing, for a null block and when new_parent is the block itself or
// lies below it.
bool MemMove(void* block, void* new_parent);

// Faults in the pages of a large block that is about to be written from end to end, in one call
// instead of one page fault a page as the writes reach them (each fault is a trap into the
// kernel; on a virtual machine a costly one). Small blocks and systems without the call are left
// to fault as usual, and a block whose first and last pages are in memory already (reused memory)
// is left alone; the block's contents are unchanged either way. A block placed for huge pages is
// faulted in one huge page at a time, each timed: the first one that faults dearer than small
// pages would (memory the kernel must compact, or that a virtual machine's host took back) turns
// the rest of the block and every later block of the process to small pages.
void MemPrefault(void* block);

// Whether the kernel backs memory with huge pages where it is advised to (transparent huge pages
// not turned off). Read once.
bool MemHugePagesOffered();

// Whether large blocks are placed for huge pages: offered, and no huge page has yet faulted in
// dearer than small pages would (see MemPrefault).
bool MemHugePagesInUse();

// For tests: the time a huge page may take to fault in before huge pages count as dear; a
// negative value restores the default. Huge pages are in use again, as at start.
void MemSetDearHugePageSeconds(double seconds);

// Makes the C library keep freed blocks for reuse instead of giving them back to the system at
// once: blocks up to 32 MiB (every value block of a sheet) come from its heap, and up to 1 GiB
// freed at the top of the heap stays there. A sheet read after another one closed then fills
// pages that are already mapped instead of having every page faulted in and zeroed anew, which
// on a virtual machine costs as much as the read itself. The program calls it once at start,
// before it allocates; without it the C library's own thresholds apply.
void MemKeepFreedBlocks();

// The payload size of a block; 0 for null.
std::size_t MemSize(const void* block);

// Number of direct children of a block (of the root for null).
std::size_t MemChildCount(const void* block);

// Bytes held by all live blocks, headers included.
std::size_t MemBytesInUse();

// Installs the callback that allocation failures call; null removes it.
void MemSetFailureCallback(MemoryFailureCallback callback);

// For tests of failure paths: after `successes` more successful allocations the next one fails
// (once). A negative value switches the injection off.
void MemFailAfter(long successes);

} // namespace platform
