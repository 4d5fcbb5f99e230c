#pragma once

// For benchmarks, which set a whole command beside itself with a mechanism turned off, in one run
// (bench/window_bench.cpp; docs/developers.md), and for the tests of the mechanism they switch;
// the program never calls these. Each is one branch where its mechanism works, defined beside it.

// With false, the blocks AllocateMapped hands out from then on come from the heap. Each block is
// freed the way it was allocated, whatever the setting is by then (mapped_memory.cpp).
void SetOwnMappings(bool on);
