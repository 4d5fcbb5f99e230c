#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "platform/runtime/progress.h"
#include "processing/sorting.h"

namespace {

using Index = std::ptrdiff_t;
using Position = SortOrder::value_type;
// Ranks are 32-bit and stay below the record count, clear of the NaN marks below.
static_assert(kMostRecords < std::numeric_limits<std::int32_t>::max());

// The selection sort decides on columns: start date components, the department as a rank, and
// the position in the input. Ranks keep every comparison of the departments (minus zero ranks
// with zero). A NaN compares with nothing; it is kept in two rank columns, as the greatest rank
// in the one that the "greater" test reads and as the smallest in the one that the "smaller"
// test reads, so that both tests fail for it without a test of their own.
constexpr std::int32_t kNoGreaterRank = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kNoSmallerRank = std::numeric_limits<std::int32_t>::min();

struct DepartmentColumns {
  std::vector<std::int32_t> years;
  std::vector<std::int32_t> months;
  std::vector<std::int32_t> days;
  std::vector<std::int32_t> ranksAbove;  // NaN: kNoGreaterRank
  std::vector<std::int32_t> ranksBelow;  // NaN: kNoSmallerRank
  SortOrder positions;
};

DepartmentColumns DepartmentColumnsOf(std::span<const EmployeeRecord> records) {
  std::vector<double> departments;
  for (const EmployeeRecord& record : records) {
    if (!std::isnan(record.Department)) departments.push_back(record.Department);
  }
  std::sort(departments.begin(), departments.end());
  departments.erase(std::unique(departments.begin(), departments.end()), departments.end());

  DepartmentColumns columns;
  const std::size_t count = records.size();
  columns.years.resize(count);
  columns.months.resize(count);
  columns.days.resize(count);
  columns.ranksAbove.resize(count);
  columns.ranksBelow.resize(count);
  columns.positions.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const EmployeeRecord& record = records[k];
    columns.years[k] = record.Year;
    columns.months[k] = record.Month;
    columns.days[k] = record.Day;
    const bool notANumber = std::isnan(record.Department);
    const auto rank = static_cast<std::int32_t>(
        std::lower_bound(departments.begin(), departments.end(), record.Department) -
        departments.begin());
    columns.ranksAbove[k] = notANumber ? kNoGreaterRank : rank;
    columns.ranksBelow[k] = notANumber ? kNoSmallerRank : rank;
    columns.positions[k] = static_cast<Position>(k);
  }
  return columns;
}

// The record held at position i during one row of pair steps. Its own NaN is kept the other way
// round: its department is then neither greater nor smaller than any other.
struct Contender {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t rankAbove;
  std::int32_t rankBelow;
};

Contender ContenderAt(const DepartmentColumns& columns, Index k) {
  return {columns.years[k], columns.months[k], columns.days[k], columns.ranksAbove[k],
          columns.ranksBelow[k]};
}

// In a pair step the date test may exchange and then the department test, on the records now
// at i and j, may exchange back. Folded together, the pair ends up exchanged when a[i]'s
// department is greater, or when the date test holds and a[i]'s department is not the smaller
// (equal, or a NaN on either side).
bool PairStepExchanges(const Contender& current, const DepartmentColumns& columns, Index j) {
  const bool later = (current.year < columns.years[j]) && (current.month < columns.months[j]) &&
                     (current.day < columns.days[j]);
  const bool notANumber = current.rankBelow == kNoSmallerRank;
  const bool greater = (notANumber ? kNoSmallerRank : current.rankAbove) > columns.ranksAbove[j];
  const bool smaller = (notANumber ? kNoGreaterRank : current.rankBelow) < columns.ranksBelow[j];
  return greater || (later && !smaller);
}

// Four pair steps tested at once, two such blocks a turn; on random records only a few pairs in
// a hundred exchange, so most blocks are passed over whole.
constexpr std::ptrdiff_t kBlockLanes = 4;
constexpr std::ptrdiff_t kBlockStep = 2 * kBlockLanes;
using Lanes = std::int32_t __attribute__((vector_size(kBlockLanes * sizeof(std::int32_t))));

Lanes LoadLanes(const std::int32_t* values) {
  Lanes lanes;
  std::memcpy(&lanes, values, sizeof lanes);
  return lanes;
}

Lanes Splat(std::int32_t value) {
  Lanes lanes;
  for (std::ptrdiff_t lane = 0; lane < kBlockLanes; ++lane) lanes[lane] = value;
  return lanes;
}

bool AnyLane(Lanes lanes) {
  std::uint64_t words[2];
  std::memcpy(words, &lanes, sizeof words);
  return (words[0] | words[1]) != 0;
}

// The contender's fields in every lane.
struct ContenderLanes {
  explicit ContenderLanes(const Contender& current)
      : year(Splat(current.year)),
        month(Splat(current.month)),
        day(Splat(current.day)),
        greaterTest(
            Splat(current.rankBelow == kNoSmallerRank ? kNoSmallerRank : current.rankAbove)),
        smallerTest(
            Splat(current.rankBelow == kNoSmallerRank ? kNoGreaterRank : current.rankBelow)) {}

  // The first of the pair steps from `from` to `from` + kBlockStep that exchanges, or kBlockStep
  // for none. Only the first counts: it changes the contender the later ones were tested with.
  Index FirstExchange(const DepartmentColumns& columns, Index from) const {
    const Lanes first = Exchanges(columns, from);
    const Lanes second = Exchanges(columns, from + kBlockLanes);
    if (!AnyLane(first | second)) return kBlockStep;
    Index lane = 0;
    while (!(lane < kBlockLanes ? first[lane] : second[lane - kBlockLanes])) ++lane;
    return lane;
  }

  Lanes Exchanges(const DepartmentColumns& columns, Index from) const {
    const Lanes later = (year < LoadLanes(&columns.years[from])) &
                        (month < LoadLanes(&columns.months[from])) &
                        (day < LoadLanes(&columns.days[from]));
    const Lanes greater = greaterTest > LoadLanes(&columns.ranksAbove[from]);
    const Lanes smaller = smallerTest < LoadLanes(&columns.ranksBelow[from]);
    return greater | (later & ~smaller);
  }

  Lanes year;
  Lanes month;
  Lanes day;
  Lanes greaterTest;
  Lanes smallerTest;
};

void SelectionSortColumns(DepartmentColumns& columns) {
  const Index count = std::ssize(columns.positions);
  for (Index i = 0; i < count - 1; ++i) {
    ReportProgress(static_cast<std::uint64_t>(i));
    Contender current = ContenderAt(columns, i);
    Position currentPosition = columns.positions[i];
    const auto exchangeWith = [&](Index j) {
      std::swap(current.year, columns.years[j]);
      std::swap(current.month, columns.months[j]);
      std::swap(current.day, columns.days[j]);
      std::swap(current.rankAbove, columns.ranksAbove[j]);
      std::swap(current.rankBelow, columns.ranksBelow[j]);
      std::swap(currentPosition, columns.positions[j]);
    };
    Index j = i + 1;
    while (j + kBlockStep <= count) {
      const ContenderLanes lanes(current);
      Index lane = kBlockStep;
      for (; j + kBlockStep <= count; j += kBlockStep) {
        lane = lanes.FirstExchange(columns, j);
        if (lane < kBlockStep) break;
      }
      if (lane == kBlockStep) break;
      j += lane;
      exchangeWith(j++);
      // Exchanges come in runs on some files (departments that fall as the file goes on); pair
      // steps go one at a time until a turn's worth of them has passed without one.
      for (Index quiet = 0; quiet < kBlockStep && j < count; ++j) {
        if (PairStepExchanges(current, columns, j)) {
          exchangeWith(j);
          quiet = 0;
        } else {
          ++quiet;
        }
      }
    }
    for (; j < count; ++j) {
      if (PairStepExchanges(current, columns, j)) exchangeWith(j);
    }
    columns.years[i] = current.year;
    columns.months[i] = current.month;
    columns.days[i] = current.day;
    columns.ranksAbove[i] = current.rankAbove;
    columns.ranksBelow[i] = current.rankBelow;
    columns.positions[i] = currentPosition;
  }
}

}  // namespace

SortOrder OrderByDepartment(std::span<const EmployeeRecord> records) {
  BeginProgress(Ansi("Сортировка методом прямого выбора"),
                records.empty() ? 0 : records.size() - 1);
  DepartmentColumns columns = DepartmentColumnsOf(records);
  SelectionSortColumns(columns);
  return std::move(columns.positions);
}
