#pragma once

// The C library's heap in huge pages. Where the kernel offers transparent huge pages only to
// memory that asks for them, the C library asks for its heap when the tunable
// glibc.malloc.hugetlb=1 is in GLIBC_TUNABLES, which it reads once, when the program starts.
// A fresh page then costs one fault per 2 MiB instead of one per 4 KiB: on the virtual machines
// we measure on a small-page fault costs about 8 microseconds, and a fresh read of a CSV file of
// 100,000 rows took half its time in them.

namespace platform
{

// Called first thing in main with main's argv: restarts this program (the same file, the same
// arguments) once with the tunable added to GLIBC_TUNABLES, unless the kernel offers no huge
// pages or the environment names the tunable already (a user's own choice stands). In the
// restarted program it puts GLIBC_TUNABLES back as the caller had it, so that the programs it
// starts get the environment it was started with, and returns true. Returns false where nothing
// was restarted, a failed restart included: the program then goes on as it is.
bool MemUseHugePageHeap(char** argv);

} // namespace platform
