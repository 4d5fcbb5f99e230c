// Arbitrary 112-byte record images: the input is cut into records, the last one padded with zero
// bytes. Each record sits alone on the heap, so a read past its end is caught by the sanitizer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "data/employee_record.h"
#include "data/record_line.h"
#include "fuzz_check.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/test_seams.h"

namespace {

template <std::size_t N>
std::string_view SlotUpToZero(const char (&slot)[N]) {
  return std::string_view(slot, static_cast<std::size_t>(std::find(slot, slot + N, '\0') - slot));
}

void CheckRecord(const EmployeeRecord& record) {
  const AnsiString name = FullNameText(record);
  const AnsiString title = PositionText(record);
  FUZZ_CHECK(name.size() <= sizeof record.FullName);
  FUZZ_CHECK(title.size() <= sizeof record.Position);
  FUZZ_CHECK(name == SlotUpToZero(record.FullName));
  FUZZ_CHECK(title == SlotUpToZero(record.Position));

  // The texts are the only parts of the line taken from the slots: with both slots emptied the
  // line is what lies between them.
  auto blank = std::make_unique<EmployeeRecord>(record);
  std::memset(blank->FullName, 0, sizeof blank->FullName);
  std::memset(blank->Position, 0, sizeof blank->Position);

  for (const char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    const AnsiString line = RecordLine(record);
    FUZZ_CHECK(line.starts_with(name));
    FUZZ_CHECK(line.ends_with(title));
    FUZZ_CHECK(line == name + RecordLine(*blank) + title);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t count = std::max<std::size_t>(1, (size + RecordSize - 1) / RecordSize);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = i * RecordSize;
    auto record = std::make_unique<EmployeeRecord>();
    if (offset < size) {
      std::memcpy(record.get(), data + offset, std::min<std::size_t>(RecordSize, size - offset));
    }
    CheckRecord(*record);
  }
  return 0;
}
