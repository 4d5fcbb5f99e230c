#pragma once

// Private to the widgets library: the lines a memo box holds back, and the texts of the slices in
// which it draws them.

#include <QString>
#include <cstddef>
#include <future>
#include <memory>
#include <vector>

#include "platform/runtime/strings.h"

// A line waiting to be drawn: its text, or what makes it.
struct HeldLine {
  AnsiString text;
  std::unique_ptr<const DeferredLine> deferred;
};

// The texts of consecutive slices of held lines, each one Unicode text with its lines joined by
// line feeds, as the editor takes it. While the caller draws one slice, the lines of the next are
// made and decoded on a second thread, so that a long listing costs about what the editor's own
// work costs, not that plus the formatting. The lines must not change while this lives; on every
// way out it waits for the second thread.
class SliceTexts {
 public:
  struct Slice {
    QString text;
    std::size_t lines = 0;
  };

  // The first slice holds `firstCount` lines and is made by the caller's thread when taken.
  SliceTexts(const std::vector<HeldLine>& lines, std::size_t firstCount);
  ~SliceTexts();
  SliceTexts(const SliceTexts&) = delete;
  SliceTexts& operator=(const SliceTexts&) = delete;

  bool Done() const { return taken_ == lines_.size(); }
  // The next slice (fewer lines at the end); the `nextCount` lines after it begin to be made on
  // the second thread. Rethrows what making the slice raised there, such as bad_alloc.
  Slice Take(std::size_t nextCount);

 private:
  const std::vector<HeldLine>& lines_;
  std::size_t taken_ = 0;
  // Lines in the slice after the taken ones: being made in `ahead_`, or to be made when taken.
  std::size_t nextCount_;
  std::future<QString> ahead_;
};
