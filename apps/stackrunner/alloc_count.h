#pragma once
// The program counts its heap allocations (every operator new), so a run can report how many a
// frame makes. The count is one relaxed atomic add per allocation: cheap enough to stay on.
// Driver and C library allocations (malloc from C code) are not ours and are not counted.

#include <cstdint>

namespace sr::app {

// Allocations made through operator new since the program started, on every thread.
uint64_t allocationCount();

}  // namespace sr::app
