#pragma once

#include <cstddef>
#include <new>

// Memory for arrays of a hundred megabytes that are read out of order, such as the records a
// sort moves about: a mapping of its own, aligned to and advised for huge pages where the system
// offers them (transparent huge pages in "madvise" mode, Debian's default). With small pages the
// processor spends a good part of a sort of a million records looking up pages. Blocks smaller
// than a huge page come from the heap.

// At least `bytes` bytes aligned for any object; raises bad_alloc when the system has no room.
void* AllocateHugePageBlock(std::size_t bytes);
// Frees a block from AllocateHugePageBlock, given the same size.
void FreeHugePageBlock(void* block, std::size_t bytes) noexcept;

// For a std::vector that may grow large: std::vector<T, HugePageAllocator<T>>.
template <typename T>
struct HugePageAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  explicit HugePageAllocator(const HugePageAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateHugePageBlock(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept {
    FreeHugePageBlock(block, count * sizeof(T));
  }

  friend bool operator==(const HugePageAllocator&, const HugePageAllocator&) { return true; }
};
