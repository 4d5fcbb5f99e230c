/*
 * Packs lines one after another into large blocks, each entry a header followed by its bytes.
 * AddText and AddMade both end in AddEntry, which fills the last block and opens another when the
 * entry does not fit. Reading starts at front_ and steps by EntryBytes, so writer and reader must
 * agree on that size. DropFront moves front_ on and frees the blocks left behind.
 */
#include "held_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The first block suits a few lines; the next ones hold some sixteen thousand record lines each,
// in a huge page (see AllocateLarge).
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kLaterBlockBytes = std::size_t{2} << 20;

// An entry is its maker (null for a plain text) and its size, then its bytes, padded so that the
// next entry starts aligned for any value.
struct EntryHeader {
  LineMaker make;
  std::size_t size;
};
constexpr std::size_t kEntryAlignment = alignof(std::max_align_t);
static_assert(sizeof(EntryHeader) % kEntryAlignment == 0);

}  // namespace

// The source's count and front go back to zero with its blocks, so it is a valid empty list
// afterwards.
HeldLines::HeldLines(HeldLines&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})),
      front_(std::exchange(other.front_, {})),
      count_(std::exchange(other.count_, 0)) {}

HeldLines& HeldLines::operator=(HeldLines&& other) noexcept {
  blocks_ = std::exchange(other.blocks_, {});
  front_ = std::exchange(other.front_, {});
  count_ = std::exchange(other.count_, 0);
  return *this;
}

// Rounds the value up to the alignment: with 16, a value of 85 bytes takes 96 plus the header, an
// empty one the header alone.
std::size_t HeldLines::EntryBytes(std::size_t size) {
  return sizeof(EntryHeader) + (size + kEntryAlignment - 1) / kEntryAlignment * kEntryAlignment;
}

HeldLines::Entry HeldLines::EntryAt(Position at) const {
  const std::byte* entry = blocks_[at.block].bytes.get() + at.offset;
  EntryHeader header{};
  std::memcpy(&header, entry, sizeof header);
  return {header.make, header.size, entry + sizeof header};
}

HeldLines::Block HeldLines::NewBlock(std::size_t entryBytes) const {
  // An entry larger than the usual block gets a block of its own size.
  return {LargeBytes(std::max(blocks_.empty() ? kFirstBlockBytes : kLaterBlockBytes, entryBytes)),
          0};
}

void HeldLines::AddEntry(LineMaker make, std::span<const std::byte> bytes) {
  const std::size_t entryBytes = EntryBytes(bytes.size());
  if (blocks_.empty() || blocks_.back().bytes.size() - blocks_.back().used < entryBytes) {
    blocks_.push_back(NewBlock(entryBytes));
  }
  Block& block = blocks_.back();
  std::byte* entry = block.bytes.get() + block.used;
  const EntryHeader header{make, bytes.size()};
  std::memcpy(entry, &header, sizeof header);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(entry + sizeof header, bytes.data(), bytes.size());
  block.used += entryBytes;
  ++count_;
}

void HeldLines::AddText(std::string_view text) {
  AddEntry(nullptr, std::as_bytes(std::span(text)));
}

void HeldLines::AddMade(std::span<const std::byte> value, LineMaker make) { AddEntry(make, value); }

void HeldLines::DropFront(std::size_t count, Position end) {
  // The emptied blocks stay in the vector, so block indexes in positions still held keep their
  // meaning. The block of `end` is kept, even when fully read.
  for (std::size_t i = front_.block; i < end.block; ++i) blocks_[i].bytes = {};
  front_ = end;
  count_ -= count;
}

void HeldLines::Append(HeldLines&& later) {
  // Room left in the last block here stays unused; Read steps over it by `used`.
  blocks_.insert(blocks_.end(), std::make_move_iterator(later.blocks_.begin()),
                 std::make_move_iterator(later.blocks_.end()));
  count_ += later.count_;
  later.Clear();
}

void HeldLines::Clear() {
  blocks_.clear();
  front_ = {};
  count_ = 0;
}
