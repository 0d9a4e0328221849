#pragma once
// How the program's heap serves lists of a million entries. Filling fresh memory costs a page
// fault per 4 KB, which at start (the rows, the file read, the view's own row table) is most of
// the time; in huge pages it is a few hundred faults.

// Called first in main: large blocks come from the heap instead of a mapping each, a stretch at
// the heap's top is offered for huge pages, and freed blocks stay for the next large one instead
// of being returned (and faulted in again) at once. False where the allocator takes no such
// settings (a checking allocator in a test build): then nothing changed.
bool PrepareHeapForLargeLists();

// Returns the freed memory the heap keeps to the system; after a large load has settled.
void ReleaseFreedMemory();

// The process's resident memory in bytes (0 where it cannot be read).
long ResidentBytes();
