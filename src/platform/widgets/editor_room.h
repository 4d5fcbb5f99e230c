#pragma once

#include <cstddef>

// Qt's text document does not survive a failed allocation: it goes on with the null pointer that
// malloc returned (under an address-space limit, a SIGSEGV in QTextDocumentPrivate::insert_block
// while a long listing is drawn), so no std::bad_alloc ever reaches the command runner. Our own
// code therefore checks before each large hand-over to it that the address space is there.
//
// This guards against RLIMIT_AS and RLIMIT_DATA only. A cgroup's limit or the kernel's
// overcommit policy acts when pages are touched, not when they are mapped; against those the
// program weighs a file against its memory budget before it reads it (memory_budget.h).

// Maps `bytes` of address space and unmaps them at once; raises std::bad_alloc if they cannot
// be mapped. Called just before the hand-over, so the room found is the room Qt gets.
void RequireAddressSpaceForEditor(std::size_t bytes);

// The address space the editor may need to take `lines` more lines of `characters` UTF-16 units
// in all, with `shownLines` lines of `shownCharacters` already in its document.
std::size_t EditorRoomFor(std::size_t lines, std::size_t characters, std::size_t shownLines,
                          std::size_t shownCharacters);
