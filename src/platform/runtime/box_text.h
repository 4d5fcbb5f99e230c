#pragma once

#include <utility>

#include "platform/runtime/ansi_string.h"

// What the user typed into a box of the window, with the name the window's design gives the box
// (UTF-8), so that a refusal of the text can say which box to mend.
struct BoxText {
  // No aggregate: a list of bare texts must not fill texts and names by turns.
  BoxText(AnsiString text, const char* boxName) : Text(std::move(text)), BoxName(boxName) {}

  AnsiString Text;
  const char* BoxName;
};

// The words that begin every refusal of a box's text: «Поле «№ отдела»: ».
inline AnsiString BoxRefusalPrefix(const BoxText& box) {
  return Ansi("Поле «") + Ansi(box.BoxName) + Ansi("»: ");
}
