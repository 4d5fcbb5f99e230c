#pragma once

#include <cstddef>

// Qt's text document does not survive a failed allocation: it goes on with the null pointer that
// malloc returned (under an address-space limit, a SIGSEGV in QTextDocumentPrivate::insert_block
// while a long listing is drawn), so no std::bad_alloc ever reaches the command runner. Our own
// code therefore makes sure the memory is there before each large hand-over to it.

// Takes `bytes` of address space and gives them back at once; raises std::bad_alloc if they
// cannot be had. Called just before the hand-over, so the room found is the room Qt gets.
void RequireRoomForEditor(std::size_t bytes);

// The room the editor may need to take `lines` more lines of `characters` UTF-16 units in all,
// with `shownLines` lines of `shownCharacters` already in its document.
std::size_t EditorRoomFor(std::size_t lines, std::size_t characters, std::size_t shownLines,
                          std::size_t shownCharacters);

// Address space held while a command runs and given back when it runs out of memory, so that
// withdrawing its lines and showing the message, both through Qt, find room. Holding it costs
// no memory: its pages are never touched.
class MemoryReserve {
 public:
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  // Gives the reserve back, and with it the free memory the heap keeps for later.
  void Release();

 private:
  void* block_;
};
