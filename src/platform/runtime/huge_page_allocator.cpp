#include "platform/runtime/huge_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

void* AllocateHugePageBlock(std::size_t bytes) {
  if (bytes < kHugePageBytes) return ::operator new(bytes);
  // A huge page must start on a boundary of its size: the mapping is that much larger, and what
  // lies outside the aligned part is given back at once.
  const std::size_t size = MappedSize(bytes);
  void* mapped = ::mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::byte*>(mapped);
  const std::size_t head =
      (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) % kHugePageBytes;
  if (head > 0) ::munmap(start, head);
  ::munmap(start + head + size, kHugePageBytes - head);
  // Only advice: without huge pages the block works the same.
  ::madvise(start + head, size, MADV_HUGEPAGE);
  return start + head;
}

void FreeHugePageBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kHugePageBytes) {
    ::operator delete(block);
  } else {
    ::munmap(block, MappedSize(bytes));
  }
}
