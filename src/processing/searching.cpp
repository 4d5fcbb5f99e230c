#include "processing/searching.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/progress.h"

StartDateMatcher::StartDateMatcher(const StartDateKey& key)
    : day_(key.Day), month_(key.Month), year_(key.Year) {}

void StartDateMatcher::Component::Convert() {
  const double number = StrToFloatInBox(*box_);
  // A 32-bit field equals `number` as a floating value exactly when `number` is a whole number
  // in its range; NaN fails every comparison here and so matches nothing.
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  const bool representable =
      number >= kLowest && number <= kHighest && std::trunc(number) == number;
  value_ =
      representable ? static_cast<std::int64_t>(number) : std::numeric_limits<std::int64_t>::max();
  converted_ = true;
}

int ScanForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                     const RecordVisitor& onMatch) {
  BeginProgress(Ansi("Поиск"), records.size());
  StartDateMatcher matcher(key);
  int matches = 0;
  // Reports come once a run of records, which keeps the test of each record a tight loop.
  constexpr std::size_t kRunLength = 256;
  for (std::size_t runStart = 0; runStart < records.size(); runStart += kRunLength) {
    ReportProgress(runStart);
    for (const EmployeeRecord& record :
         records.subspan(runStart).first(std::min(kRunLength, records.size() - runStart))) {
      if (matcher.Matches(record)) {
        onMatch(record);
        ++matches;
      }
    }
  }
  return matches;
}

void BisectForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                        const RecordVisitor& onMatch) {
  // Units are records tested; a bisection tests at most floor(log2 n) + 1 of them.
  std::ptrdiff_t left = 0;
  std::ptrdiff_t right = std::ssize(records) - 1;
  BeginProgress(Ansi("Поиск"), static_cast<std::uint64_t>(std::bit_width(records.size())));
  StartDateMatcher matcher(key);
  std::uint64_t tested = 0;
  while (left < right) {
    ReportProgress(tested++);
    const std::ptrdiff_t middle = (left + right) / 2;
    if (matcher.Matches(records[middle])) {
      onMatch(records[middle]);
      left = middle + 1;
    } else {
      right = middle;
    }
  }
}

int LinearSearch(const FilePath& dataFileName, const StartDateKey& key, TStrings* lines) {
  const RecordArray records = LoadAllRecords(dataFileName);
  lines->Add(Ansi("Искомый работник:"));
  const int matches = ScanForStartDate(
      records, key, [lines](const EmployeeRecord& record) { ShowRecord(record, lines); });
  if (matches == 0) lines->Add(Ansi("Такого человека нет в Вашей корпорации"));
  return matches;
}

int BinarySearch(const FilePath& dataFileName, const StartDateKey& key, TStrings* lines) {
  const RecordArray records = LoadAllRecords(dataFileName);
  int found = 0;
  BisectForStartDate(records, key, [lines, &found](const EmployeeRecord& record) {
    ShowRecord(record, lines);
    ++found;
  });
  return found;
}
