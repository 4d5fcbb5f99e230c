#include "platform/runtime/mapped_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "platform/runtime/benchmark_switches.h"
#include "support/process_resources.h"

namespace {

constexpr std::size_t kPage = 4096;

bool Mapped(const void* block, std::size_t bytes) {
  std::vector<unsigned char> resident((bytes + 4095) / 4096);
  return ::mincore(const_cast<void*>(block), bytes, resident.data()) == 0;
}

// Blocks on either side of a page's size: every byte is usable, and once freed no block is mapped
// any longer.
TEST(MappedMemoryTest, BlocksAreWholeAlignedAndGoneOnceFreed) {
  for (const std::size_t bytes :
       {std::size_t{1}, kPage - 1, kPage, kPage + 1, 1280 * kPage + 12345}) {
    SCOPED_TRACE(bytes);
    void* block = AllocateMapped(bytes);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(static_cast<unsigned char*>(block)[bytes - 1], 0x5A);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    ASSERT_TRUE(Mapped(block, bytes));
    FreeMapped(block, bytes);
    EXPECT_FALSE(Mapped(block, bytes));
    EXPECT_EQ(errno, ENOMEM);
  }
}

// The process's address space grows by the block rounded up to a page, and is as it was once the
// block is freed.
TEST(MappedMemoryTest, ABlockTakesItsRoundedSizeAndGivesItAllBack) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (const std::size_t bytes : {std::size_t{1}, page - 1, page, page + 1, 1280 * page + 12345}) {
    SCOPED_TRACE(bytes);
    const std::size_t before = MappedBytes();
    void* block = AllocateMapped(bytes);
    const std::size_t taken = MappedBytes();
    FreeMapped(block, bytes);
    const std::size_t after = MappedBytes();
    EXPECT_EQ(taken - before, (bytes + page - 1) / page * page);
    EXPECT_EQ(after, before);
  }
}

// A vector that grows through ever larger mappings and moves between them keeps its elements.
TEST(MappedMemoryTest, AVectorGrowingThroughManyMappingsKeepsItsElements) {
  std::vector<std::uint64_t, MappedAllocator<std::uint64_t>> numbers;
  constexpr std::size_t kCount = 1536 * kPage / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < kCount; ++i) numbers.push_back(i);
  auto moved = std::move(numbers);
  moved.shrink_to_fit();
  ASSERT_EQ(moved.size(), kCount);
  std::vector<std::uint64_t> expected(kCount);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_TRUE(std::equal(moved.begin(), moved.end(), expected.begin()));
}

// The bytes the heap counts as handed out.
std::size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

class OwnMappingsRestored {
 public:
  OwnMappingsRestored() = default;
  ~OwnMappingsRestored() { SetOwnMappings(true); }
  OwnMappingsRestored(const OwnMappingsRestored&) = delete;
  OwnMappingsRestored& operator=(const OwnMappingsRestored&) = delete;
};

// A benchmark turns own mappings off and on while blocks are alive. A block taken with them off
// comes from the heap, and each block goes back the way it came, whatever the setting is by
// then: a mapping handed to the heap would abort the process, a heap block handed to munmap
// would stay. A heap block this large is a mapping of malloc's own (past its largest mmap
// threshold, 32 MB), so the address space shows it gone either way.
TEST(MappedMemoryTest, EachBlockGoesBackTheWayItCameWhateverTheSettingIsThen) {
#ifdef __SANITIZE_ADDRESS__
  // AddressSanitizer keeps freed heap blocks mapped for a while, and keeps its own counts.
  constexpr bool kHeapSeen = false;
#else
  constexpr bool kHeapSeen = true;
#endif
  constexpr std::size_t kBytes = std::size_t{64} << 20;
  const struct {
    bool allocatedWithOwnMappings;
    bool freedWithOwnMappings;
  } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  const OwnMappingsRestored restored;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("allocated with own mappings ") +
                 (c.allocatedWithOwnMappings ? "on" : "off") + ", freed with them " +
                 (c.freedWithOwnMappings ? "on" : "off"));
    const std::size_t mappedBefore = MappedBytes();
    const std::size_t heapBefore = HeapBytesInUse();
    SetOwnMappings(c.allocatedWithOwnMappings);
    void* block = AllocateMapped(kBytes);
    std::memset(block, 0x5A, kBytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
    if (kHeapSeen) {
      EXPECT_EQ(HeapBytesInUse() >= heapBefore + kBytes, !c.allocatedWithOwnMappings);
    }
    SetOwnMappings(c.freedWithOwnMappings);
    FreeMapped(block, kBytes);
    if (kHeapSeen || c.allocatedWithOwnMappings) {
      EXPECT_EQ(MappedBytes(), mappedBefore);
    }
  }
}

TEST(MappedMemoryTest, AnImpossibleSizeRaisesBadAlloc) {
  EXPECT_THROW(AllocateMapped(std::size_t{1} << 62), std::bad_alloc);
  MappedAllocator<std::uint64_t> allocator;
  EXPECT_THROW(static_cast<void>(allocator.allocate(std::size_t{1} << 62)), std::bad_alloc);
}

}  // namespace
