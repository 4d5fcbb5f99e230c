#include "slice_texts.h"

#include <algorithm>
#include <string_view>

#include "platform/runtime/cp1251.h"

namespace {

// Runs on either thread: reads the held lines, and their deferred lines make their texts from
// what they hold.
QString MakeSliceText(const std::vector<HeldLine>& lines, std::size_t begin, std::size_t end) {
  std::vector<AnsiString> made(end - begin);
  std::vector<std::string_view> texts(end - begin);
  qsizetype size = static_cast<qsizetype>(end - begin) - 1;
  for (std::size_t i = begin; i < end; ++i) {
    const HeldLine& line = lines[i];
    if (line.deferred) made[i - begin] = line.deferred->Text();
    texts[i - begin] = line.deferred ? made[i - begin] : line.text;
    size += static_cast<qsizetype>(texts[i - begin].size());
  }
  QString text(size, Qt::Uninitialized);
  auto* out = reinterpret_cast<char16_t*>(text.data());  // QChar is one UTF-16 code unit
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) *out++ = u'\n';
    out = Cp1251ToUtf16(texts[i], out);
  }
  return text;
}

}  // namespace

SliceTexts::SliceTexts(const std::vector<HeldLine>& lines, std::size_t firstCount)
    : lines_(lines), nextCount_(std::min(firstCount, lines.size())) {}

SliceTexts::~SliceTexts() {
  if (ahead_.valid()) ahead_.wait();
}

SliceTexts::Slice SliceTexts::Take(std::size_t nextCount) {
  Slice slice;
  slice.lines = nextCount_;
  slice.text = ahead_.valid() ? ahead_.get() : MakeSliceText(lines_, taken_, taken_ + nextCount_);
  taken_ += slice.lines;
  nextCount_ = std::min(std::max<std::size_t>(nextCount, 1), lines_.size() - taken_);
  if (nextCount_ > 0) {
    ahead_ = std::async(std::launch::async, MakeSliceText, std::cref(lines_), taken_,
                        taken_ + nextCount_);
  }
  return slice;
}
