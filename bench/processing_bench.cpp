/*
 * Times the ordering and searching of employee records beside simpler baselines. The functions
 * under test get their input as const and go through DecideOrders, while the baselines sort in
 * place and go through SortFreshCopies, so that no iteration meets records already sorted. Work by
 * date runs on a million records; work by department, which grows with the square of the count,
 * runs on far fewer and also reports the time per pair step, which can be compared across sizes.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "processing/searching.h"
#include "processing/sorting.h"
#include "support/records.h"

namespace {

constexpr std::size_t kLargeFile = 1'000'000;
// 20,000 records already make 199,990,000 pair steps; a million would make about 500 billion.
constexpr std::size_t kSelectionSortFile = 20'000;

// Made at the first call, which comes before the timed loop, and then shared by all benchmarks of
// this size, so that they work on the same records.
const std::vector<EmployeeRecord>& LargeRandomFile() {
  static const std::vector<EmployeeRecord> records = RandomRecords(kLargeFile);
  return records;
}

const std::vector<EmployeeRecord>& SelectionSortRandomFile() {
  static const std::vector<EmployeeRecord> records = RandomRecords(kSelectionSortFile);
  return records;
}

// Every iteration decides the order of the same records, which stay as they are.
template <typename Order>
void DecideOrders(benchmark::State& state, const std::vector<EmployeeRecord>& input, Order order) {
  for (auto _ : state) {
    // The result is made and destroyed within the iteration, so both are part of the time.
    auto decided = order(input);
    benchmark::DoNotOptimize(decided);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The baselines sort whole records: every iteration sorts a fresh copy, the copy itself not timed.
template <typename Sort>
void SortFreshCopies(benchmark::State& state, const std::vector<EmployeeRecord>& input, Sort sort) {
  // Kept outside the loop so that copies after the first reuse its memory.
  std::vector<EmployeeRecord> records;
  for (auto _ : state) {
    state.PauseTiming();
    records = input;
    state.ResumeTiming();
    sort(records);
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_OrderByStartDate(benchmark::State& state) {
  DecideOrders(state, LargeRandomFile(), OrderByStartDate);
}
BENCHMARK(BM_OrderByStartDate)->Unit(benchmark::kMillisecond);

void BM_StdSortByDateDescending(benchmark::State& state) {
  SortFreshCopies(state, LargeRandomFile(), [](std::vector<EmployeeRecord>& records) {
    std::sort(records.begin(), records.end(), [](const EmployeeRecord& a, const EmployeeRecord& b) {
      // The year decides first, then the month, then the day, and the greater date goes first:
      // 15.6.2010 comes before 14.6.2010, and both come before 31.12.2009.
      return std::tie(a.Year, a.Month, a.Day) > std::tie(b.Year, b.Month, b.Day);
    });
  });
}
BENCHMARK(BM_StdSortByDateDescending)->Unit(benchmark::kMillisecond);

void CountPairSteps(benchmark::State& state, std::size_t count) {
  // Each position is paired once with every later one: 4 records make 3 + 2 + 1 = 6 steps. The
  // flags below multiply this by the iterations, divide by the time and invert the result, so
  // 20,000 records ordered in 200 ms show about 1 ns.
  const double pairSteps = static_cast<double>(count) * static_cast<double>(count - 1) / 2;
  // Seconds per pair step; the console shows it with an SI prefix (n for nanoseconds).
  state.counters["per_pair_step"] = benchmark::Counter(
      pairSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OrderByDepartment(benchmark::State& state) {
  DecideOrders(state, SelectionSortRandomFile(), OrderByDepartment);
  CountPairSteps(state, kSelectionSortFile);
}
BENCHMARK(BM_OrderByDepartment)->Unit(benchmark::kMillisecond);

// The textbook selection sort by department: the same pair steps, one exchange per position.
void BM_TextbookSelectionSortByDepartment(benchmark::State& state) {
  SortFreshCopies(state, SelectionSortRandomFile(), [](std::vector<EmployeeRecord>& records) {
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // vector.
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
      std::size_t smallest = i;
      for (std::size_t j = i + 1; j < records.size(); ++j) {
        // The strict comparison keeps the earliest of equal departments, yet the exchange below
        // can still carry a record past its equal: 2a, 2b, 1 becomes 1, 2b, 2a.
        if (records[j].Department < records[smallest].Department) smallest = j;
      }
      std::swap(records[i], records[smallest]);
    }
  });
  CountPairSteps(state, kSelectionSortFile);
}
BENCHMARK(BM_TextbookSelectionSortByDepartment)->Unit(benchmark::kMillisecond);

// Departments that fall as the file goes on: every pair step exchanges, the worst case for
// skipping pairs in blocks. Baseline: the pair steps on whole records.
std::vector<EmployeeRecord> FallingDepartments() {
  std::vector<EmployeeRecord> records = RandomRecords(kSelectionSortFile / 4);
  for (std::size_t k = 0; k < records.size(); ++k) {
    // With 5,000 records the departments run from 5,000 down to 1, no two alike; k stays below the
    // size, so the unsigned subtraction cannot wrap.
    records[k].Department = static_cast<double>(records.size() - k);
  }
  return records;
}

void BM_OrderByDepartmentFallingDepartments(benchmark::State& state) {
  const std::vector<EmployeeRecord> input = FallingDepartments();
  DecideOrders(state, input, OrderByDepartment);
  // The count comes from the input itself, a quarter of the other file's: 5,000 records make
  // 12,497,500 pair steps.
  CountPairSteps(state, input.size());
}
BENCHMARK(BM_OrderByDepartmentFallingDepartments)->Unit(benchmark::kMillisecond);

void BM_WholeRecordPairStepsFallingDepartments(benchmark::State& state) {
  const std::vector<EmployeeRecord> input = FallingDepartments();
  SortFreshCopies(state, input, [](std::vector<EmployeeRecord>& a) {
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
      for (std::size_t j = i + 1; j < a.size(); ++j) {
        if (a[i].Year < a[j].Year && a[i].Month < a[j].Month && a[i].Day < a[j].Day) {
          std::swap(a[i], a[j]);
        }
        // With falling departments exactly one of the two exchanges runs at every pair step: if
        // the dates have just swapped the pair, the departments are already in order here.
        // Departments 3, 2, 1 go to 2, 3, 1, then 1, 3, 2, then 1, 2, 3.
        if (a[i].Department > a[j].Department) std::swap(a[i], a[j]);
      }
    }
  });
  CountPairSteps(state, input.size());
}
BENCHMARK(BM_WholeRecordPairStepsFallingDepartments)->Unit(benchmark::kMillisecond);

void BM_ScanForStartDate(benchmark::State& state) {
  const std::vector<EmployeeRecord>& records = LargeRandomFile();
  // The key is text, unlike the dates in the records; the baseline below looks for the same date,
  // so the two times differ by the cost of handling that text and of reporting matches.
  const StartDateKey key = {
      .Day = {"15", "день"}, .Month = {"6", "месяц"}, .Year = {"2010", "год"}};
  for (auto _ : state) {
    // Gives the callback a visible effect, so that the calls to it cannot be optimised away.
    int listed = 0;
    const int matches =
        ScanForStartDate(records, key, [&listed](const EmployeeRecord&) { ++listed; });
    benchmark::DoNotOptimize(matches);
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}
BENCHMARK(BM_ScanForStartDate)->Unit(benchmark::kMillisecond);

// The same scan with the key already in integers: what the text conversions per record cost.
void BM_ScanComparingIntegers(benchmark::State& state) {
  const std::vector<EmployeeRecord>& records = LargeRandomFile();
  int day = 15;
  int month = 6;
  int year = 2010;
  // Makes the compiler treat the key as unknown at run time; otherwise it could build the
  // constants 15, 6 and 2010 into the loop.
  benchmark::DoNotOptimize(day);
  benchmark::DoNotOptimize(month);
  benchmark::DoNotOptimize(year);
  for (auto _ : state) {
    int matches = 0;
    for (const EmployeeRecord& record : records) {
      if (record.Day == day && record.Month == month && record.Year == year) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
}
BENCHMARK(BM_ScanComparingIntegers)->Unit(benchmark::kMillisecond);

}  // namespace
