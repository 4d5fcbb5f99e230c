#include "platform/runtime/mapped_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace {

bool ownMappings = true;

}  // namespace

void SetOwnMappings(bool on) { ownMappings = on; }

void* AllocateMapped(std::size_t bytes) {
  const std::size_t size = std::max<std::size_t>(bytes, 1);
  if (!ownMappings) return ::operator new(size);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  return block;
}

void FreeMapped(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!ownMappings) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, std::max<std::size_t>(bytes, 1));
}
