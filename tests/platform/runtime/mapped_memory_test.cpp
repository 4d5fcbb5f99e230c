#include "platform/runtime/mapped_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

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

TEST(MappedMemoryTest, AnImpossibleSizeRaisesBadAlloc) {
  EXPECT_THROW(AllocateMapped(std::size_t{1} << 62), std::bad_alloc);
  MappedAllocator<std::uint64_t> allocator;
  EXPECT_THROW(static_cast<void>(allocator.allocate(std::size_t{1} << 62)), std::bad_alloc);
}

}  // namespace
