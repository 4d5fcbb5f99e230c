#pragma once

// Private to the widgets library: the texts of the slices in which a memo box draws the lines it
// held back.

#include <QString>
#include <cstddef>
#include <future>

#include "held_lines.h"

// The texts of consecutive slices of held lines, from the first held one on, each one Unicode text
// with its lines joined by line feeds, as the editor takes it. While the caller draws one slice,
// the lines of the next are made and decoded on a second thread, so that a long listing costs
// about what the editor's own work costs, not that plus the formatting. The caller may drop the
// lines of taken slices, and adds none while this lives; on every way out it waits for the second
// thread.
class SliceTexts {
 public:
  struct Slice {
    QString text;
    std::size_t lines = 0;
    // Where the lines after the slice begin.
    HeldLines::Position end;
  };

  // The first slice holds `firstCount` lines and is made by the caller's thread when taken.
  SliceTexts(const HeldLines& lines, std::size_t firstCount);
  ~SliceTexts();
  SliceTexts(const SliceTexts&) = delete;
  SliceTexts& operator=(const SliceTexts&) = delete;

  bool Done() const { return taken_ == total_; }
  // The next slice (fewer lines at the end); the `nextCount` lines after it begin to be made on
  // the second thread. Rethrows what making the slice raised there, such as bad_alloc.
  Slice Take(std::size_t nextCount);

 private:
  const HeldLines& lines_;
  const std::size_t total_;
  std::size_t taken_ = 0;
  HeldLines::Position next_;
  // Lines in the slice after the taken ones: being made in `ahead_`, or to be made when taken.
  std::size_t nextCount_;
  std::future<Slice> ahead_;
};
