#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/strings.h"
#include "platform/widgets/controls.h"

// A multi-line memo box. It takes only characters that Windows-1251 can hold.
//
// How a listed line reaches the screen: `ShowRecord` formats the record's line and passes it to
// `Lines->Add`, which holds it back in the box, appended with a line feed to the Windows-1251
// text of the last held block (a block holds up to a quarter megabyte of lines). Once the
// handler has returned, the command runner calls `DrawHeldLines` (and so does the scope of a
// modal window before it opens, see command_events.h). It draws the held blocks one at a time:
// our code first checks that the address space the editor may take for the block is there, then
// the block is decoded to Unicode, appended to the editor in one call and let go; a progress
// report follows, which keeps the window live and may cancel the command. Then the runner puts
// the caret at the end of each box that got lines and scrolls it into view (`ShowListingEnds`).
// Reading the lines (`Count`, `Strings`, `Text`, `GetText`) draws nothing: held lines are read
// where they are held.
class TMemo : public TControl {
  // Declared before Lines, which points into it.
  std::unique_ptr<TStrings> lines_;

 public:
  TMemo(TForm& owner, const ControlDesign& design);
  ~TMemo() override;
  // The lines, held ones included, each ended by a line feed but the last.
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
  void Clear();
  TStrings* const Lines;
};

// Draws the lines that every memo box holds back, reporting progress when they are many (and so
// may raise EAbort). Raises std::bad_alloc when the editor lacks the room for a block; the blocks
// not drawn stay held.
void DrawHeldLines();
