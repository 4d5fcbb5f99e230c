#include "editor_room.h"

#include <sys/mman.h>

#include <new>

namespace {

// What a QTextDocument takes, measured on Qt 6.4 by the address space a QPlainTextEdit grows by
// while a million lines of 85 characters are appended in blocks: the text is 2 bytes a UTF-16
// unit, in a buffer that grows by doubling (so up to twice that while it grows); the fragment and
// block arrays come to about 430 bytes a line, and grow by doubling too. Room for the whole
// document's arrays to double at once, plus what laying out and painting the visible lines take,
// is what one insertion can ask for.
constexpr std::size_t kEditorBytesPerCharacter = 4;
constexpr std::size_t kEditorBytesPerLine = 512;
constexpr std::size_t kEditorSlackBytes = std::size_t{16} << 20;

}  // namespace

// Anonymous private writable pages count against RLIMIT_AS and RLIMIT_DATA as malloc's do, but,
// never touched, take no memory.
void RequireAddressSpaceForEditor(std::size_t bytes) {
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  ::munmap(block, bytes);
}

std::size_t EditorRoomFor(std::size_t lines, std::size_t characters, std::size_t shownLines,
                          std::size_t shownCharacters) {
  return kEditorBytesPerCharacter * (shownCharacters + characters) +
         kEditorBytesPerLine * (shownLines + lines) + kEditorSlackBytes;
}
