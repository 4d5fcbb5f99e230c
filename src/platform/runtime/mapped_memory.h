#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// Memory for large arrays and buffers, each block in a mapping of its own. Freed, a block goes
// back to the system at once; freed to the heap it would stay with the process, since the
// editor's large arrays are mapped apart from the heap and never reuse it. A long listing's
// command peaks markedly lower so (docs/developers.md).

// At least `bytes` bytes aligned for any object; raises bad_alloc when the system has no room.
void* AllocateMapped(std::size_t bytes);
// Frees a block from AllocateMapped, given the same size.
void FreeMapped(void* block, std::size_t bytes) noexcept;

// For a container that may grow large: std::vector<T, MappedAllocator<T>>.
template <typename T>
struct MappedAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  MappedAllocator() = default;
  template <typename U>
  explicit MappedAllocator(const MappedAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateMapped(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeMapped(block, count * sizeof(T)); }

  friend bool operator==(const MappedAllocator&, const MappedAllocator&) { return true; }
};
