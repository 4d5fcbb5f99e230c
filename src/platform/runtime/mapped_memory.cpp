#include "platform/runtime/mapped_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool ownMappings = true;

}  // namespace

void SetOwnMappings(bool on) { ownMappings = on; }

void* AllocateMapped(std::size_t bytes) {
  const std::size_t size = std::max<std::size_t>(bytes, 1);
  void* block = ownMappings ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                            : std::malloc(size);
  if (block == MAP_FAILED || block == nullptr) throw std::bad_alloc();
  return block;
}

void FreeMapped(void* block, std::size_t bytes) noexcept {
  if (!ownMappings) {
    std::free(block);
  } else if (block != nullptr) {
    ::munmap(block, std::max<std::size_t>(bytes, 1));
  }
}
