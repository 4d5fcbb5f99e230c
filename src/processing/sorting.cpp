#include "processing/sorting.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/progress.h"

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

// Both sorts decide on keys that copy the compared fields and carry the record's position in
// the input; the records themselves are then placed once. 32-bit positions keep a key at 24
// bytes (selection) or 16 bytes (quicksort) for every file of fewer than 2^32 records.
template <typename Position>
struct DepartmentKey {
  double department;
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  Position position;
};

template <typename Position>
struct DateKey {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  Position position;
};

template <template <typename> typename Key, typename Position>
std::vector<Key<Position>> KeysOf(std::span<const EmployeeRecord> records) {
  std::vector<Key<Position>> keys(records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    const EmployeeRecord& record = records[k];
    if constexpr (std::is_same_v<Key<Position>, DepartmentKey<Position>>) {
      keys[k] = {record.Department, record.Year, record.Month, record.Day,
                 static_cast<Position>(k)};
    } else {
      keys[k] = {record.Year, record.Month, record.Day, static_cast<Position>(k)};
    }
  }
  return keys;
}

// Placing the records follows the cycles of the permutation. A walk along a cycle is a chain
// of dependent loads; it runs first on the small array of positions alone, and the 112-byte
// moves come after it in the order found, with each record's load requested this many moves
// ahead so that the loads overlap.
constexpr std::size_t PlacementLookahead = 16;

void PrefetchRecord(const EmployeeRecord& record) {
  const char* bytes = reinterpret_cast<const char*>(&record);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(EmployeeRecord) - 1);
}

// Moves the record that stood at sources[k] to k, for every k, with one scratch record per
// cycle. Uses `sources` up as it goes.
template <typename Position>
void PlaceRecords(std::span<EmployeeRecord> records, std::vector<Position> sources) {
  // The cycles laid end to end, each from its smallest index on, and where each one ends.
  std::vector<Position> walk;
  std::vector<Position> cycleEnds;
  for (std::size_t start = 0; start < sources.size(); ++start) {
    if (sources[start] == start) continue;
    std::size_t target = start;
    do {
      walk.push_back(static_cast<Position>(target));
      const std::size_t source = sources[target];
      sources[target] = static_cast<Position>(target);
      target = source;
    } while (target != start);
    cycleEnds.push_back(static_cast<Position>(walk.size()));
  }
  sources = {};

  std::size_t step = 0;
  for (const std::size_t end : cycleEnds) {
    const EmployeeRecord scratch = records[walk[step]];
    for (; step + 1 < end; ++step) {
      if (step + PlacementLookahead < walk.size()) {
        PrefetchRecord(records[walk[step + PlacementLookahead]]);
      }
      records[walk[step]] = records[walk[step + 1]];
    }
    records[walk[step]] = scratch;
    ++step;
  }
}

template <typename Key>
auto SourcesOf(const std::vector<Key>& keys) {
  std::vector<decltype(Key::position)> sources(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) sources[k] = keys[k].position;
  return sources;
}

// One selection pass runs a whole row of pair steps for position i with a[i] held in
// `current`. In a pair step the date test may exchange and then the department test, on the
// records now at i and j, may exchange back; folded together the pair ends up exchanged when
// a[i]'s department is greater, or when the date test holds and a[i]'s department is not the
// smaller (equal, or a NaN on either side).
template <typename Position>
void SelectionSortKeys(std::span<DepartmentKey<Position>> keys) {
  const Index count = std::ssize(keys);
  BeginProgress(Ansi("Сортировка методом прямого выбора"), count > 0 ? count - 1 : 0);
  for (Index i = 0; i < count - 1; ++i) {
    ReportProgress(static_cast<std::uint64_t>(i));
    DepartmentKey<Position> current = keys[i];
    for (Index j = i + 1; j < count; ++j) {
      const DepartmentKey<Position>& other = keys[j];
      const bool later =
          (current.year < other.year) & (current.month < other.month) & (current.day < other.day);
      const bool exchange = (current.department > other.department) |
                            (later & !(current.department < other.department));
      if (exchange) std::swap(current, keys[j]);
    }
    keys[i] = current;
  }
}

template <typename Position>
void SortByDepartmentWith(std::span<EmployeeRecord> records) {
  std::vector<DepartmentKey<Position>> keys = KeysOf<DepartmentKey, Position>(records);
  SelectionSortKeys(std::span(keys));
  std::vector<Position> sources = SourcesOf(keys);
  keys = {};
  PlaceRecords(records, std::move(sources));
}

// Each test is one branch: its three comparisons are evaluated together, since the outcome of
// each alone is a coin toss on random dates.
template <typename Position>
bool StandsAfter(const DateKey<Position>& key, const DateKey<Position>& pivot) {
  return (key.year >= pivot.year) & (key.month >= pivot.month) & (key.day > pivot.day);
}

template <typename Position>
bool StandsBefore(const DateKey<Position>& key, const DateKey<Position>& pivot) {
  return (key.year <= pivot.year) & (key.month <= pivot.month) & (key.day < pivot.day);
}

// Records of the ranges that need no more work, for the progress figure.
std::uint64_t SettledCount(Index left, Index right) { return left == right ? 1 : 0; }

template <typename Position>
int QuickSortKeys(std::span<DateKey<Position>> keys) {
  const Index count = std::ssize(keys);
  BeginProgress(Ansi("Сортировка QuickSort"), static_cast<std::uint64_t>(count));
  std::array<PendingRange, PendingRangeCapacity> pending;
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
      const DateKey<Position> pivot = keys[(left + right) / 2];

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

template <typename Position>
int SortByStartDateWith(std::span<EmployeeRecord> records) {
  std::vector<DateKey<Position>> keys = KeysOf<DateKey, Position>(records);
  const int greatestPending = QuickSortKeys(std::span(keys));
  std::vector<Position> sources = SourcesOf(keys);
  keys = {};
  PlaceRecords(records, std::move(sources));
  return greatestPending;
}

bool FitsSmallPositions(std::span<const EmployeeRecord> records) {
  return records.size() <= std::numeric_limits<std::uint32_t>::max();
}

void ListRecords(const std::vector<EmployeeRecord>& records, TStrings* lines) {
  BeginProgress(Ansi("Вывод записей"), records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    ReportProgress(k);
    ShowRecord(records[k], lines);
  }
}

}  // namespace

void SortByDepartment(std::span<EmployeeRecord> records) {
  if (FitsSmallPositions(records)) {
    SortByDepartmentWith<std::uint32_t>(records);
  } else {
    SortByDepartmentWith<std::uint64_t>(records);
  }
}

int SortByStartDate(std::span<EmployeeRecord> records) {
  return FitsSmallPositions(records) ? SortByStartDateWith<std::uint32_t>(records)
                                     : SortByStartDateWith<std::uint64_t>(records);
}

void StraightSelectionSort(const AnsiString& dataFileName, TStrings* lines) {
  std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  SortByDepartment(std::span(records));
  ListRecords(records, lines);
}

void QuickSort(const AnsiString& dataFileName, TStrings* lines) {
  std::vector<EmployeeRecord> records = LoadAllRecords(dataFileName);
  SortByStartDate(std::span(records));
  ListRecords(records, lines);
}
