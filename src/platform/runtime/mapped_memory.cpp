#include "platform/runtime/mapped_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) {
  if (bytes < kHugePageBytes) return std::max<std::size_t>(bytes, 1);
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

void* Map(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

}  // namespace

void* AllocateMapped(std::size_t bytes) {
  const std::size_t size = MappedSize(bytes);
  if (size < kHugePageBytes) return Map(size);
  // A huge page must start on a boundary of its size: the mapping is that much larger, and what
  // lies outside the aligned part is given back at once.
  auto* start = static_cast<std::byte*>(Map(size + kHugePageBytes));
  const std::size_t head =
      (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (head > 0) ::munmap(start, head);
  ::munmap(start + head + size, kHugePageBytes - head);
  // Only advice: without huge pages the block works the same.
  ::madvise(start + head, size, MADV_HUGEPAGE);
  return start + head;
}

void FreeMapped(void* block, std::size_t bytes) noexcept {
  if (block != nullptr) ::munmap(block, MappedSize(bytes));
}
