#include "processing/searching.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/float_conversion.h"

bool MatchesStartDate(const EmployeeRecord& record, const StartDateKey& key) {
  // Each text is converted only once the comparisons before it have held: a month or year box
  // that is not a number raises only when a record's day (and month) match.
  if (static_cast<double>(record.Day) != StrToFloat(key.Day)) return false;
  if (static_cast<double>(record.Month) != StrToFloat(key.Month)) return false;
  return static_cast<double>(record.Year) == StrToFloat(key.Year);
}

int ScanForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                     const RecordVisitor& onMatch) {
  int matches = 0;
  for (const EmployeeRecord& record : records) {
    if (MatchesStartDate(record, key)) {
      onMatch(record);
      ++matches;
    }
  }
  return matches;
}

void BisectForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                        const RecordVisitor& onMatch) {
  std::ptrdiff_t left = 0;
  std::ptrdiff_t right = std::ssize(records) - 1;
  while (left < right) {
    const std::ptrdiff_t middle = (left + right) / 2;
    if (MatchesStartDate(records[middle], key)) {
      onMatch(records[middle]);
      left = middle + 1;
    } else {
      right = middle;
    }
  }
}

void LinearSearch(const AnsiString& dataFileName, const StartDateKey& key, TStrings* lines) {
  const std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  lines->Add(Ansi("Искомый работник:"));
  const int matches = ScanForStartDate(
      records, key, [lines](const EmployeeRecord& record) { ShowRecord(record, lines); });
  if (matches == 0) lines->Add(Ansi("Такого человека нет в Вашей корпорации"));
}

void BinarySearch(const AnsiString& dataFileName, const StartDateKey& key, TStrings* lines) {
  const std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  BisectForStartDate(records, key,
                     [lines](const EmployeeRecord& record) { ShowRecord(record, lines); });
}
