#include "processing/sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"

namespace {

using Index = std::ptrdiff_t;

// No object is larger than PTRDIFF_MAX bytes, so no span of records is longer than this.
constexpr std::size_t LargestRecordCount =
    std::numeric_limits<std::ptrdiff_t>::max() / sizeof(EmployeeRecord);

// The larger part is pushed and the smaller, at most half the range, carried on. A pushed range
// holds at least two records, and the k-th one pending fewer than n / 2^(k-1); so 2^k < n, and
// no more than floor(log2 n) ranges are ever pending at once (the first one alone when n < 2).
constexpr std::size_t PendingRangeCapacity =
    std::max<std::size_t>(1, std::bit_width(LargestRecordCount) - 1);

struct PendingRange {
  Index left;
  Index right;
};

void ExchangeRecords(EmployeeRecord& first, EmployeeRecord& second) {
  const EmployeeRecord scratch = first;
  first = second;
  second = scratch;
}

bool StartsLaterInEveryComponent(const EmployeeRecord& earlier, const EmployeeRecord& later) {
  return earlier.Year < later.Year && earlier.Month < later.Month && earlier.Day < later.Day;
}

// A copy, so that exchanges during the partition leave it as it was.
struct PivotKey {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
};

PivotKey PivotKeyOf(const EmployeeRecord& record) {
  return {record.Year, record.Month, record.Day};
}

bool StandsAfterPivot(const EmployeeRecord& record, const PivotKey& pivot) {
  return record.Year >= pivot.year && record.Month >= pivot.month && record.Day > pivot.day;
}

bool StandsBeforePivot(const EmployeeRecord& record, const PivotKey& pivot) {
  return record.Year <= pivot.year && record.Month <= pivot.month && record.Day < pivot.day;
}

void ListRecords(const std::vector<EmployeeRecord>& records, TStrings* lines) {
  for (const EmployeeRecord& record : records) ShowRecord(record, lines);
}

}  // namespace

void StraightSelectionSort(std::span<EmployeeRecord> records) {
  const Index count = std::ssize(records);
  for (Index i = 0; i < count - 1; ++i) {
    for (Index j = i + 1; j < count; ++j) {
      if (StartsLaterInEveryComponent(records[i], records[j])) {
        ExchangeRecords(records[i], records[j]);
      }
      // A NaN department compares false and so never moves.
      if (records[i].Department > records[j].Department) ExchangeRecords(records[i], records[j]);
    }
  }
}

int QuickSort(std::span<EmployeeRecord> records) {
  std::array<PendingRange, PendingRangeCapacity> pending;
  Index top = 0;
  pending[0] = {0, std::ssize(records) - 1};
  int greatestPending = 1;

  while (top != -1) {
    Index left = pending[top].left;
    Index right = pending[top].right;
    --top;

    while (left < right) {
      Index i = left;
      Index j = right;
      const PivotKey pivot = PivotKeyOf(records[(left + right) / 2]);

      // The scans stay inside [left, right]: neither test holds for the pivot record, and after
      // an exchange each scan meets the record the other one stopped at.
      do {
        while (StandsAfterPivot(records[i], pivot)) ++i;
        while (StandsBeforePivot(records[j], pivot)) --j;
        if (i <= j) {
          ExchangeRecords(records[i], records[j]);
          ++i;
          --j;
        }
      } while (i <= j);

      if (j - left < right - i) {
        if (i < right) pending[++top] = {i, right};
        right = j;
      } else {
        if (left < j) pending[++top] = {left, j};
        left = i;
      }
      greatestPending = std::max(greatestPending, static_cast<int>(top + 1));
    }
  }
  return greatestPending;
}

void StraightSelectionSort(const AnsiString& dataFileName, TStrings* lines) {
  std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  StraightSelectionSort(std::span(records));
  ListRecords(records, lines);
}

void QuickSort(const AnsiString& dataFileName, TStrings* lines) {
  std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  QuickSort(std::span(records));
  ListRecords(records, lines);
}
