#include "platform/runtime/mapped_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/runtime/benchmark_switches.h"

namespace {

bool ownMappings = true;

// A mapping starts on a page boundary. A heap block (own mappings off, in a benchmark) is handed
// out kHeapBlockOffset bytes past the start of a page-aligned allocation, so its address alone
// says how it goes back.
constexpr std::size_t kHeapBlockAlignment = 4096;
constexpr std::size_t kHeapBlockOffset = alignof(std::max_align_t);

bool IsHeapBlock(const void* block) {
  return reinterpret_cast<std::uintptr_t>(block) % kHeapBlockAlignment != 0;
}

}  // namespace

void SetOwnMappings(bool on) { ownMappings = on; }

void* AllocateMapped(std::size_t bytes) {
  const std::size_t size = std::max<std::size_t>(bytes, 1);
  if (!ownMappings) {
    void* start = ::operator new (size + kHeapBlockOffset, std::align_val_t{kHeapBlockAlignment});
    return static_cast<char*>(start) + kHeapBlockOffset;
  }
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeMapped(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (IsHeapBlock(block)) {
    ::operator delete (static_cast<char*>(block) - kHeapBlockOffset,
                       std::align_val_t{kHeapBlockAlignment});
    return;
  }
  ::munmap(block, std::max<std::size_t>(bytes, 1));
}
