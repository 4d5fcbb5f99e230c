#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "platform/runtime/mapped_memory.h"
#include "platform/runtime/progress.h"
#include "processing/sorting.h"

namespace {

using Index = std::ptrdiff_t;
using Position = SortOrder::value_type;
static_assert(kMostRecords <= std::numeric_limits<Position>::max());

// No object is larger than PTRDIFF_MAX bytes, so no span of records is longer than this.
constexpr std::size_t kLargestRecordCount =
    std::numeric_limits<std::ptrdiff_t>::max() / sizeof(EmployeeRecord);

// The larger part is pushed and the smaller, at most half the range, carried on. A pushed range
// holds at least two records, and the k-th one pending fewer than n / 2^(k-1); so 2^k < n, and
// no more than floor(log2 n) ranges are ever pending at once (the first one alone when n < 2).
constexpr std::size_t kPendingRangeCapacity =
    std::max<std::size_t>(1, std::bit_width(kLargestRecordCount) - 1);

struct PendingRange {
  Index left;
  Index right;
};

// The quicksort decides on keys that copy the compared fields and carry the record's position
// in the input; a 32-bit position keeps a key at 16 bytes, 16 MB for a million records.
struct DateKey {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  Position position;
};
using DateKeys = std::vector<DateKey, MappedAllocator<DateKey>>;

DateKeys DateKeysOf(std::span<const EmployeeRecord> records) {
  DateKeys keys(records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    ReportProgress(0);
    const EmployeeRecord& record = records[k];
    keys[k] = {record.Year, record.Month, record.Day, static_cast<Position>(k)};
  }
  return keys;
}

SortOrder SourcesOf(const DateKeys& keys) {
  SortOrder sources(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) sources[k] = keys[k].position;
  return sources;
}

// Each test is one branch: its three comparisons are evaluated together, since the outcome of
// each alone is a coin toss on random dates.
bool StandsAfter(const DateKey& key, const DateKey& pivot) {
  return (key.year >= pivot.year) & (key.month >= pivot.month) & (key.day > pivot.day);
}

bool StandsBefore(const DateKey& key, const DateKey& pivot) {
  return (key.year <= pivot.year) & (key.month <= pivot.month) & (key.day < pivot.day);
}

// Records of the ranges that need no more work, for the progress figure.
std::uint64_t SettledCount(Index left, Index right) { return left == right ? 1 : 0; }

int QuickSortKeys(std::span<DateKey> keys) {
  const Index count = std::ssize(keys);
  std::array<PendingRange, kPendingRangeCapacity> pending;
  Index top = 0;
  pending[0] = {0, count - 1};
  int greatestPending = 1;
  std::uint64_t placed = SettledCount(0, count - 1);

  while (top != -1) {
    Index left = pending[top].left;
    Index right = pending[top].right;
    --top;

    while (left < right) {
      ReportProgress(placed);
      Index i = left;
      Index j = right;
      // A copy, so that exchanges during the partition leave it as it was.
      const DateKey pivot = keys[(left + right) / 2];

      // The scans stay inside [left, right]: neither test holds for the pivot record, and after
      // an exchange each scan meets the record the other one stopped at.
      do {
        while (StandsAfter(keys[i], pivot)) ++i;
        while (StandsBefore(keys[j], pivot)) --j;
        if (i <= j) {
          std::swap(keys[i], keys[j]);
          ++i;
          --j;
        }
      } while (i <= j);

      // Between the parts lie records no range holds any more; a part of one record is done.
      placed +=
          static_cast<std::uint64_t>(i - j - 1) + SettledCount(left, j) + SettledCount(i, right);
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
  ReportProgress(placed);
  return greatestPending;
}

}  // namespace

QuickSortOrder OrderByStartDate(std::span<const EmployeeRecord> records) {
  BeginProgress(Ansi("Сортировка QuickSort"), records.size());
  DateKeys keys = DateKeysOf(records);
  const int greatestPending = QuickSortKeys(std::span(keys));
  return {SourcesOf(keys), greatestPending};
}
