#pragma once

#include <cstddef>
#include <new>

// Memory for large arrays and buffers. A block of a huge page or more gets a mapping of its own,
// apart from the heap, in huge pages where the system offers them: new memory comes a page at a
// time, and filling a hundred megabytes of small pages costs more than the work that fills them.
// Such a block goes back to the system as soon as it is freed. Smaller blocks come from the heap.

// At least `bytes` bytes aligned for any object; raises bad_alloc when the system has no room.
void* AllocateLarge(std::size_t bytes);
// Frees a block from AllocateLarge, given the same size.
void FreeLarge(void* block, std::size_t bytes) noexcept;

// Owns a block from AllocateLarge.
class LargeBytes {
 public:
  LargeBytes() = default;
  explicit LargeBytes(std::size_t size)
      : bytes_(static_cast<std::byte*>(AllocateLarge(size))), size_(size) {}
  LargeBytes(LargeBytes&& other) noexcept;
  LargeBytes& operator=(LargeBytes&& other) noexcept;
  LargeBytes(const LargeBytes&) = delete;
  LargeBytes& operator=(const LargeBytes&) = delete;
  ~LargeBytes() { FreeLarge(bytes_, size_); }

  std::byte* get() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  std::byte* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// For a std::vector that may grow large: std::vector<T, LargeArrayAllocator<T>>.
template <typename T>
struct LargeArrayAllocator {
  static_assert(alignof(T) <= alignof(std::max_align_t));
  using value_type = T;

  LargeArrayAllocator() = default;
  template <typename U>
  explicit LargeArrayAllocator(const LargeArrayAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLarge(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { FreeLarge(block, count * sizeof(T)); }

  friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator&) { return true; }
};
