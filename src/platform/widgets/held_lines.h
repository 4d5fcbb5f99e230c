#pragma once

// Private to the widgets library: the lines a memo box holds back until it draws them.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/runtime/large_memory.h"
#include "platform/runtime/strings.h"

// Held lines in the order they were added: plain texts, and values with the function that makes
// each one's text. They lie packed in large blocks, so that holding a million lines back costs no
// allocation a line and touches no more memory than their bytes; a block goes as soon as every
// line in it is dropped.
//
// Lines may be read on a second thread while the owner drops lines before those being read; the
// owner adds none meanwhile.
class HeldLines {
 public:
  // Where a line lies. It stays valid while lines before it are dropped.
  struct Position {
    std::size_t block = 0;
    std::size_t offset = 0;
  };

  HeldLines() = default;
  HeldLines(HeldLines&& other) noexcept;
  HeldLines& operator=(HeldLines&& other) noexcept;
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;
  ~HeldLines() = default;

  void AddText(std::string_view text);
  void AddMade(std::span<const std::byte> value, LineMaker make);

  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Position Front() const { return front_; }

  // Calls visit(text) for the `count` lines from `from` on, in order (a made line's text is made
  // for the call), and returns the position after them. The lines must be there.
  template <typename Visit>
  Position Read(Position from, std::size_t count, Visit visit) const {
    for (; count > 0; --count) {
      while (from.offset == blocks_[from.block].used) from = {from.block + 1, 0};
      const Entry entry = EntryAt(from);
      if (entry.make != nullptr) {
        visit(std::string_view(entry.make(entry.bytes)));
      } else {
        visit(std::string_view(reinterpret_cast<const char*>(entry.bytes), entry.size));
      }
      from.offset += EntryBytes(entry.size);
    }
    return from;
  }

  // Drops the first `count` lines, which end at `end`.
  void DropFront(std::size_t count, Position end);
  // Appends the lines of `later`, none of which may have been dropped.
  void Append(HeldLines&& later);
  void Clear();

 private:
  struct Block {
    LargeBytes bytes;
    // Bytes taken by entries. It stays when the block is dropped, so that a reader still steps
    // over it.
    std::size_t used = 0;
  };
  struct Entry {
    LineMaker make;
    std::size_t size;
    const std::byte* bytes;
  };

  static std::size_t EntryBytes(std::size_t size);
  Block NewBlock(std::size_t entryBytes) const;
  Entry EntryAt(Position at) const;
  void AddEntry(LineMaker make, std::span<const std::byte> bytes);

  std::vector<Block> blocks_;
  Position front_;
  std::size_t count_ = 0;
};
