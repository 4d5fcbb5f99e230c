#pragma once

#include <functional>
#include <memory>

#include "platform/runtime/strings.h"
#include "platform/widgets/controls.h"

// A multi-line memo box. Lines added while a handler runs reach the screen when the handler ends
// (or when anything reads the lines), so a long listing is not drawn line by line; a long one is
// drawn in slices that report progress, so the window stays live and the drawing can be cancelled.
// It takes only characters that Windows-1251 can hold.
class TMemo : public TControl {
  // Declared before Lines, which points into it.
  std::unique_ptr<TStrings> lines_;

 public:
  TMemo(TForm& owner, const ControlDesign& design);
  ~TMemo() override;
  // The lines, held-back ones drawn first, each ended by a line feed but the last.
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
  void Clear();
  TStrings* const Lines;
};

// Draws the lines that every memo box holds back. Called before anything modal opens, so that
// the box does not hide what the command listed before it.
void FlushPendingLines();

// Tests only: runs before each slice of held-back lines is drawn (nothing when empty), so that a
// test can make the drawing fail as an exhausted memory would.
void SetMemoSliceSeam(std::function<void()> beforeSlice);
