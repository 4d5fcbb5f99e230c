#include "slice_texts.h"

#include <algorithm>
#include <string_view>

#include "platform/runtime/cp1251.h"

namespace {

// Runs on either thread. The lines are joined in Windows-1251 first: each of its bytes becomes
// one UTF-16 unit, so the joined text's size is the Unicode text's.
SliceTexts::Slice MakeSlice(const HeldLines& lines, HeldLines::Position from, std::size_t count) {
  AnsiString joined;
  SliceTexts::Slice slice;
  slice.lines = count;
  slice.end = lines.Read(from, count, [&joined](std::string_view line) {
    joined += line;
    joined += '\n';
  });
  if (!joined.empty()) joined.pop_back();
  slice.text = QString(static_cast<qsizetype>(joined.size()), Qt::Uninitialized);
  Cp1251ToUtf16(joined, reinterpret_cast<char16_t*>(slice.text.data()));  // QChar is a UTF-16 unit
  return slice;
}

}  // namespace

SliceTexts::SliceTexts(const HeldLines& lines, std::size_t firstCount)
    : lines_(lines),
      total_(lines.Count()),
      next_(lines.Front()),
      nextCount_(std::min(firstCount, total_)) {}

SliceTexts::~SliceTexts() {
  if (ahead_.valid()) ahead_.wait();
}

SliceTexts::Slice SliceTexts::Take(std::size_t nextCount) {
  Slice slice = ahead_.valid() ? ahead_.get() : MakeSlice(lines_, next_, nextCount_);
  taken_ += slice.lines;
  next_ = slice.end;
  nextCount_ = std::min(std::max<std::size_t>(nextCount, 1), total_ - taken_);
  if (nextCount_ > 0) {
    ahead_ = std::async(std::launch::async, MakeSlice, std::cref(lines_), next_, nextCount_);
  }
  return slice;
}
