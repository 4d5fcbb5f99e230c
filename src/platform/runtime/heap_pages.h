#pragma once

// The heap in huge pages. glibc's malloc advises its heap and its own mappings to take huge pages
// only when the process starts with glibc.malloc.hugetlb=1 in GLIBC_TUNABLES, which it reads once,
// before main. The editor grows its buffers in the heap, megabytes at a time; in small pages every
// new 4 KB costs a fault, and on some machines the faults cost more than the work that fills them.

// Starts this program again, with the same arguments and that tunable added to GLIBC_TUNABLES,
// unless the environment already settles it (a user's glibc.malloc.hugetlb holds). Call it first
// in main, before any thread or open window: the process image is replaced. Returns only when
// nothing needs to change, the program was run through the dynamic loader by hand, or the restart
// failed; the program then runs with the heap as it is.
void RestartWithHugePageHeap(char** argv);
