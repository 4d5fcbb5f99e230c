/*
 * Checks that ordering records by department and by start date gives the same list as sorting
 * whole records in place, and that the commands on top append lines, leave the file alone and
 * report progress. Both orders return positions into the input, so helpers turn those positions
 * into ints or records before anything is compared. Hand-worked tables pin small cases, seeded
 * random inputs check general properties, and two literal sorts serve as the reference for exact
 * bytes. Dates compare component by component and some pairs are neither earlier nor later, so
 * latest-first order is asserted just for inputs whose components rise together.
 */
#include "processing/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/record_line.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "support/fake_progress.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace {

// Ordered comparisons with NaN are false both ways, so a department test of the form a > b
// exchanges nothing when either side is NaN.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<int> PositionsOf(const SortOrder& order) {
  return std::vector<int>(order.begin(), order.end());
}

// Whether the order names each of the `count` input positions once.
bool NamesEveryPositionOnce(const SortOrder& order, std::size_t count) {
  // Comparing a sorted copy with 0..count-1 catches repeats, gaps, stray positions and a wrong
  // length in one step: {0, 2, 2} for count 3 differs from {0, 1, 2}.
  std::vector<int> positions = PositionsOf(order);
  std::sort(positions.begin(), positions.end());
  std::vector<int> everyPosition(count);
  std::iota(everyPosition.begin(), everyPosition.end(), 0);
  return positions == everyPosition;
}

// The records as the order lists them.
std::vector<EmployeeRecord> InOrder(const std::vector<EmployeeRecord>& input,
                                    const SortOrder& order) {
  std::vector<EmployeeRecord> listed;
  // at() throws on a position outside the input, so a broken order fails the test instead of
  // reading past the end.
  for (const std::uint32_t position : order) listed.push_back(input.at(position));
  return listed;
}

// Where each listed record stood in `input` (records in these tables are all distinct); -1 for
// a record the input never held.
std::vector<int> InputPositions(const std::vector<EmployeeRecord>& listed,
                                const std::vector<EmployeeRecord>& input) {
  std::vector<int> positions;
  for (const EmployeeRecord& record : listed) {
    const auto found = std::find_if(input.begin(), input.end(), [&](const EmployeeRecord& other) {
      return SameBytes(record, other);
    });
    positions.push_back(found == input.end() ? -1 : static_cast<int>(found - input.begin()));
  }
  return positions;
}

// Drops greatestPending so that the quick sort has the same signature as OrderByDepartment and
// both can run through kOrderMethods.
SortOrder QuickSortSources(std::span<const EmployeeRecord> records) {
  return OrderByStartDate(records).sources;
}

using OrderMethod = SortOrder (*)(std::span<const EmployeeRecord>);
const std::pair<const char*, OrderMethod> kOrderMethods[] = {
    {"OrderByDepartment", &OrderByDepartment},
    {"OrderByStartDate", &QuickSortSources},
};

// expectedPositions[k] is the input index of the record expected at place k: {1, 2, 0} puts the
// second input record first and the first one last.
struct OrderCase {
  const char* what;
  std::vector<EmployeeRecord> input;
  std::vector<int> expectedPositions;
};

TEST(OrderByDepartmentTest, ListsRecordsInTheOrderOfTheDescribedExamples) {
  // The expectations can be traced through LiteralSelectionSort below. For A, B, C: B is later
  // than A in all three components, so they exchange to B, A, C; C is later than B, giving C, A,
  // B, and its department 1 keeps it in front; the last pass exchanges A and B, giving C, B, A,
  // which is {2, 1, 0}.
  const OrderCase cases[] = {
      {"no records", {}, {}},
      {"one record", {DatedRecord(5, 5, 2005, 7)}, {0}},
      {"departments 3, 1, 2 with equal dates",
       {DatedRecord(1, 1, 2000, 3), DatedRecord(1, 1, 2000, 1), DatedRecord(1, 1, 2000, 2)},
       {1, 2, 0}},
      {"equal departments, the second later in day, month and year",
       {DatedRecord(1, 1, 2000, 5), DatedRecord(2, 2, 2001, 5)},
       {1, 0}},
      {"later in month and year but not in day does not count as later",
       {DatedRecord(1, 1, 2000, 5), DatedRecord(1, 2, 2001, 5)},
       {0, 1}},
      {"A, B, C: C first by department, then B before A by date",
       {MakeRecord("A", 5, 1, 1, 2000), MakeRecord("B", 5, 2, 2, 2001),
        MakeRecord("C", 1, 3, 3, 2002)},
       {2, 1, 0}},
      {"the department test undoes the date exchange",
       {DatedRecord(1, 1, 2000, 1), DatedRecord(2, 2, 2001, 2)},
       {0, 1}},
      {"a NaN department never exchanges",
       {DatedRecord(1, 1, 2000, kNotANumber), DatedRecord(1, 1, 2000, 1)},
       {0, 1}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PositionsOf(OrderByDepartment(c.input)), c.expectedPositions);
  }
}

TEST(OrderByStartDateTest, ListsRecordsInTheOrderOfTheDescribedExamples) {
  // These follow LiteralQuickSort below, where two incomparable dates exchange whichever comes
  // first. With 20.1.2010, 10.6.2005, 5.5.2000 the pivot is 10.6.2005: the left scan stops at once
  // because month 1 is below 6, the right scan passes 5.5.2000 and stops on the pivot, and the
  // exchange gives 1, 0, 2. The remaining range 0, 2 has pivot 20.1.2010, whose month 1 is below
  // 5, so those two exchange as well: {1, 2, 0}.
  const OrderCase cases[] = {
      {"no records", {}, {}},
      {"one record", {DatedRecord(5, 5, 2005)}, {0}},
      {"incomparable dates, earlier year first",
       {DatedRecord(10, 6, 2005), DatedRecord(20, 1, 2010)},
       {1, 0}},
      {"incomparable dates, later year first",
       {DatedRecord(20, 1, 2010), DatedRecord(10, 6, 2005)},
       {1, 0}},
      {"later in all three components, given second",
       {DatedRecord(1, 1, 2000), DatedRecord(2, 2, 2001)},
       {1, 0}},
      {"later in all three components, given first",
       {DatedRecord(2, 2, 2001), DatedRecord(1, 1, 2000)},
       {0, 1}},
      {"a later year with an earlier month is not after the pivot",
       {DatedRecord(20, 1, 2010), DatedRecord(10, 6, 2005), DatedRecord(5, 5, 2000)},
       {1, 2, 0}},
      // The user guide's example: 3.9.2018 has the later year and month but the earlier day.
      {"no two of three dates compare",
       {DatedRecord(12, 4, 2015), DatedRecord(21, 1, 2012), DatedRecord(3, 9, 2018)},
       {2, 1, 0}},
      {"three equal dates",
       {DatedRecord(4, 4, 2004, 1), DatedRecord(4, 4, 2004, 2), DatedRecord(4, 4, 2004, 3)},
       {2, 1, 0}},
      {"four equal dates",
       {DatedRecord(4, 4, 2004, 1), DatedRecord(4, 4, 2004, 2), DatedRecord(4, 4, 2004, 3),
        DatedRecord(4, 4, 2004, 4)},
       {2, 3, 0, 1}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PositionsOf(OrderByStartDate(c.input).sources), c.expectedPositions);
  }
}

TEST(OrderByStartDateTest, ListsThreeOrderedDatesLatestFirstFromEveryStartingOrder) {
  const std::vector<EmployeeRecord> latestFirst = {DatedRecord(3, 3, 2002), DatedRecord(2, 2, 2001),
                                                   DatedRecord(1, 1, 2000)};
  // Must start ascending: next_permutation returns false after the last arrangement, so the loop
  // then covers all six.
  std::vector<int> order = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::PrintToString(order));
    std::vector<EmployeeRecord> records;
    for (int position : order) records.push_back(latestFirst[position]);
    // Positions are looked up in latestFirst, not in the shuffled records, which makes {0, 1, 2}
    // the right answer for every starting order.
    EXPECT_EQ(InputPositions(InOrder(records, QuickSortSources(records)), latestFirst),
              (std::vector<int>{0, 1, 2}));
  } while (std::next_permutation(order.begin(), order.end()));
}

// Few distinct values per field, so that ties and incomparable dates are everywhere.
class TiedRecordSource {
 public:
  explicit TiedRecordSource(unsigned seed) : engine_(seed) {}

  std::vector<EmployeeRecord> Independent(std::size_t count, bool allowNotANumber) {
    std::uniform_int_distribution<int> component(1, 3);
    // A draw of 0 stands for NaN further down, so when NaN is not allowed the range starts at 1
    // and no department is ever zero.
    std::uniform_int_distribution<int> department(allowNotANumber ? 0 : 1, 3);
    std::vector<EmployeeRecord> records;
    for (std::size_t k = 0; k < count; ++k) {
      const int chosenDepartment = department(engine_);
      records.push_back(Serial(k, component(engine_), component(engine_), 2000 + component(engine_),
                               chosenDepartment == 0 ? kNotANumber : chosenDepartment));
    }
    return records;
  }

  // Dates whose components rise together, so the component-wise tests agree with calendar order.
  std::vector<EmployeeRecord> Chain(std::size_t count) {
    // Four steps give four possible dates, 1.1.2000 to 4.4.2003, so any chain of five or more
    // records holds ties.
    std::uniform_int_distribution<int> step(0, 3);
    std::vector<EmployeeRecord> records;
    for (std::size_t k = 0; k < count; ++k) records.push_back(ChainRecord(k, step(engine_)));
    return records;
  }

  // One step moves day, month and year together: step 2 gives 3.3.2002. Two chain records are
  // therefore either equal in date or ordered in all three components. The department is fixed at
  // 1.
  static EmployeeRecord ChainRecord(std::size_t serial, int step) {
    return Serial(serial, 1 + step, 1 + step, 2000 + step, 1);
  }

  // Returned by reference so that drawing sizes and shuffling advance the same sequence as the
  // records; a copy would replay the same numbers.
  std::mt19937& Engine() { return engine_; }

 private:
  // The serial number goes in as text, which keeps records distinct even when their dates and
  // departments tie.
  static EmployeeRecord Serial(std::size_t serial, int day, int month, int year,
                               double department) {
    return MakeRecord(std::to_string(serial), department, day, month, year, "x");
  }

  std::mt19937 engine_;
};

TEST(SortPropertyTest, BothOrdersNameEveryInputPositionOnce) {
  TiedRecordSource random(20240611);
  std::uniform_int_distribution<std::size_t> size(0, 60);
  for (int trial = 0; trial < 400; ++trial) {
    // NaN departments are allowed here because losing or repeating no record must hold even where
    // the comparisons give no consistent order.
    const std::vector<EmployeeRecord> input = random.Independent(size(random.Engine()), true);
    for (const auto& [name, order] : kOrderMethods) {
      SCOPED_TRACE(std::string(name) + ", trial " + std::to_string(trial));
      EXPECT_TRUE(NamesEveryPositionOnce(order(input), input.size()));
    }
  }
}

TEST(SortPropertyTest, StraightSelectionSortAscendsByDepartment) {
  TiedRecordSource random(7);
  std::uniform_int_distribution<std::size_t> size(0, 60);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    // NaN is left out: it is neither below nor above other departments, so ascending order would
    // mean nothing. The sizes include 0 and 1, where is_sorted holds trivially.
    const std::vector<EmployeeRecord> input = random.Independent(size(random.Engine()), false);
    const std::vector<EmployeeRecord> sorted = InOrder(input, OrderByDepartment(input));
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const EmployeeRecord& a, const EmployeeRecord& b) {
                                 return a.Department < b.Department;
                               }));
  }
}

// The year alone is enough for chain records, since day and month rise with it. Equal years pass,
// so ties may stand in any order. For independent dates the result would say nothing about the
// sort.
bool DescendsByChainDate(const std::vector<EmployeeRecord>& records) {
  return std::is_sorted(
      records.begin(), records.end(),
      [](const EmployeeRecord& a, const EmployeeRecord& b) { return a.Year > b.Year; });
}

TEST(SortPropertyTest, QuickSortPutsComparableDatesLatestFirst) {
  TiedRecordSource random(99);
  std::uniform_int_distribution<std::size_t> size(0, 80);
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE(trial);
    const std::vector<EmployeeRecord> input = random.Chain(size(random.Engine()));
    const SortOrder order = QuickSortSources(input);
    // Asserted, not just expected: the order must be a full permutation before its listing is
    // worth judging, because a listing with lost records could still descend.
    ASSERT_TRUE(NamesEveryPositionOnce(order, input.size()));
    EXPECT_TRUE(DescendsByChainDate(InOrder(input, order)));
  }
}

// The bit width of 9 is 4, so the result is 3; for 8 it is also 3 and for 7 it is 2. A count of
// zero gives -1, so callers pass at least 1.
int FloorLog2(std::size_t count) { return static_cast<int>(std::bit_width(count)) - 1; }

// comparableDates tells the test whether latest-first order can be asserted for this shape; the
// bound on pending ranges is checked either way.
struct InputShape {
  const char* name;
  bool comparableDates;
  std::function<std::vector<EmployeeRecord>(std::size_t)> make;
};

TEST(OrderByStartDateDepthTest, PendingRangesStayWithinFloorLog2OnAdversarialInputs) {
  TiedRecordSource random(12345);
  const auto chainOf = [](std::size_t count, const std::function<int(std::size_t)>& stepAt) {
    std::vector<EmployeeRecord> records;
    for (std::size_t k = 0; k < count; ++k) {
      records.push_back(TiedRecordSource::ChainRecord(k, stepAt(k)));
    }
    return records;
  };
  // Steps past 31 make days no calendar has; the sort only compares them.
  const InputShape shapes[] = {
      {"all equal", true, [&](std::size_t n) { return chainOf(n, [](std::size_t) { return 0; }); }},
      {"ascending", true,
       [&](std::size_t n) {
         return chainOf(n, [](std::size_t k) { return static_cast<int>(k); });
       }},
      {"descending", true,
       [&](std::size_t n) {
         return chainOf(n, [n](std::size_t k) { return static_cast<int>(n - k); });
       }},
      {"organ pipe", true,
       [&](std::size_t n) {
         // Rises to the middle and falls again: for n = 8 the steps are 0, 1, 2, 3, 4, 3, 2, 1, so
         // most dates occur twice, far apart.
         return chainOf(n, [n](std::size_t k) { return static_cast<int>(std::min(k, n - k)); });
       }},
      {"shuffled distinct", true,
       [&](std::size_t n) {
         std::vector<EmployeeRecord> records =
             chainOf(n, [](std::size_t k) { return static_cast<int>(k); });
         std::shuffle(records.begin(), records.end(), random.Engine());
         return records;
       }},
      {"random with ties", true, [&](std::size_t n) { return random.Chain(n); }},
      {"random incomparable", false, [&](std::size_t n) { return random.Independent(n, false); }},
  };
  // Sizes sit on and beside powers of two, where the bound changes: 7 allows 2 pending ranges,
  // while 8 and 9 allow 3. The largest, 100000, allows 16, as 65536 does.
  const std::size_t sizes[] = {2, 3, 4, 7, 8, 9, 100, 1000, 1024, 65536, 100000};
  for (const InputShape& shape : shapes) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(size) + " records");
      const std::vector<EmployeeRecord> records = shape.make(size);
      const QuickSortOrder order = OrderByStartDate(records);
      EXPECT_LE(order.greatestPending, FloorLog2(size));
      if (shape.comparableDates) {
        EXPECT_TRUE(DescendsByChainDate(InOrder(records, order.sources)));
      }
    }
  }
}

// Kept apart from the bound above because the logarithm does not cover these sizes: the first
// range is counted as pending before any work, giving 1, while FloorLog2 gives 0 for one record
// and -1 for none.
TEST(OrderByStartDateDepthTest, FewerThanTwoRecordsLeaveOnlyTheFirstRangePending) {
  const std::vector<EmployeeRecord> none;
  const std::vector<EmployeeRecord> one = {DatedRecord(1, 1, 2000)};
  EXPECT_EQ(OrderByStartDate(none).greatestPending, 1);
  EXPECT_EQ(OrderByStartDate(one).greatestPending, 1);
}

// Equal dates make every partition split its range in halves, and a half is pushed while it
// holds two records or more: floor(log2 n) - 1 ranges end up pending at once.
TEST(OrderByStartDateDepthTest, EqualDatesHalveEveryRange) {
  // For 8 records, 4 and 4 leave one range pending, then 2 and 2 a second, and halves of one
  // record are not pushed: 2, or 3 - 1. An odd size leaves its middle record out, so 15 splits
  // into 7 and 7, then 3 and 3, and also reaches 2.
  for (std::size_t size : {4u, 8u, 9u, 15u, 16u, 1000u, 65536u}) {
    SCOPED_TRACE(size);
    const std::vector<EmployeeRecord> records(size, DatedRecord(1, 1, 2000));
    EXPECT_EQ(OrderByStartDate(records).greatestPending, FloorLog2(size) - 1);
  }
}

using Command = std::size_t (*)(const AnsiString&, TStrings*);
// Having both commands as the same pointer type lets a test loop over them, and a change of either
// signature stops the build here.
const Command SelectionSortCommand = &StraightSelectionSort;
const Command QuickSortCommand = &QuickSort;

class SortCommandTest : public testing::Test {
 protected:
  std::string WriteDataFile(const std::vector<EmployeeRecord>& records) {
    return folder_.WriteFile("staff.dat", FileImage(records));
  }

  TempFolder folder_;
};

TEST_F(SortCommandTest, AppendsTheSortedRecordLinesAndLeavesTheFileAsItWas) {
  // Departments ascend as dates do, so the two methods list them in opposite orders.
  const EmployeeRecord a = MakeRecord("Иванов Иван", 1, 1, 1, 2000, "инженер");
  const EmployeeRecord b = MakeRecord("Петров Пётр", 2, 2, 2, 2001, "техник");
  const EmployeeRecord c = MakeRecord("Сидоров Сидор", 3, 3, 3, 2002, "мастер");
  const struct {
    const char* what;
    Command command;
    std::vector<EmployeeRecord> file;
    std::vector<EmployeeRecord> expected;
  } cases[] = {
      {"StraightSelectionSort", SelectionSortCommand, {b, c, a}, {a, b, c}},
      {"QuickSort", QuickSortCommand, {b, c, a}, {c, b, a}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    const std::string fileName = WriteDataFile(testCase.file);
    TStringList lines;
    lines.Add("earlier line");
    // Run twice on the same list to show that a command appends: the expected seven lines are the
    // earlier one and the three records two times over.
    testCase.command(fileName, &lines);
    testCase.command(fileName, &lines);

    std::vector<AnsiString> expected = {"earlier line"};
    for (int run = 0; run < 2; ++run) {
      for (const EmployeeRecord& record : testCase.expected) {
        expected.push_back(RecordLine(record));
      }
    }
    std::vector<AnsiString> listed;
    for (int k = 0; k < lines.Count(); ++k) listed.push_back(lines.Strings(k));
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ReadBytes(fileName), FileImage(testCase.file));
  }
}

TEST_F(SortCommandTest, AnEmptyFileListsNothing) {
  const std::string fileName = WriteDataFile({});
  for (Command command : {SelectionSortCommand, QuickSortCommand}) {
    TStringList lines;
    command(fileName, &lines);
    EXPECT_EQ(lines.Count(), 0);
  }
}

// The list must still be empty after the exception, so a command has to open its file before it
// adds a line.
TEST_F(SortCommandTest, AMissingFileRaisesAndListsNothing) {
  for (Command command : {SelectionSortCommand, QuickSortCommand}) {
    TStringList lines;
    EXPECT_THROW(command(folder_.File("missing.dat"), &lines), EInOutError);
    EXPECT_EQ(lines.Count(), 0);
  }
}

// The plain transcriptions of the two algorithms, exchanging whole records through a scratch
// record: what the records listed in the decided orders must reproduce byte for byte.
void ExchangeThroughScratch(EmployeeRecord& first, EmployeeRecord& second) {
  // Also works when both references name the same record, as happens when the quick sort's two
  // scans meet: the record is copied onto itself.
  const EmployeeRecord scratch = first;
  first = second;
  second = scratch;
}

void LiteralSelectionSort(std::vector<EmployeeRecord>& a) {
  // Signed on purpose: with no records n - 1 is -1 and the loop is skipped, where an unsigned size
  // would wrap to a huge bound.
  const std::ptrdiff_t n = std::ssize(a);
  for (std::ptrdiff_t i = 0; i < n - 1; ++i) {
    for (std::ptrdiff_t j = i + 1; j < n; ++j) {
      // A later date must be greater in all three components at once. The exchange changes a[i],
      // and the department test after it reads the new a[i], so the order of the two tests
      // matters.
      if (a[i].Year < a[j].Year && a[i].Month < a[j].Month && a[i].Day < a[j].Day) {
        ExchangeThroughScratch(a[i], a[j]);
      }
      // Has the last word on each pair: whatever the date exchange did, a[i] ends up with the
      // smaller department. That is why departments ascend after the full pass, while dates just
      // affect the order among equals.
      if (a[i].Department > a[j].Department) ExchangeThroughScratch(a[i], a[j]);
    }
  }
}

// Sorts latest first with a stack of ranges instead of recursion and returns the greatest number
// of ranges pending at once, at least 1 for the initial range. With no records that range is {0,
// -1}, which is popped and skipped.
int LiteralQuickSort(std::vector<EmployeeRecord>& a) {
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> stack = {{0, std::ssize(a) - 1}};
  std::size_t greatest = 1;
  while (!stack.empty()) {
    auto [left, right] = stack.back();
    stack.pop_back();
    while (left < right) {
      std::ptrdiff_t i = left;
      std::ptrdiff_t j = right;
      const EmployeeRecord& middle = a[(left + right) / 2];
      // The pivot's values are copied because an exchange may put another record in the middle
      // slot while the partition is still running.
      const int pY = middle.Year;
      const int pM = middle.Month;
      const int pD = middle.Day;
      // Neither scan needs a bounds check. The strict day test stops both on the pivot at the
      // latest, and after an exchange each record that stopped one scan lies in that scan's path
      // and stops it again.
      do {
        while (a[i].Year >= pY && a[i].Month >= pM && a[i].Day > pD) ++i;
        while (a[j].Year <= pY && a[j].Month <= pM && a[j].Day < pD) --j;
        // Equality counts too: when both scans stop on the same record, stepping past it is what
        // ends the loop.
        if (i <= j) {
          ExchangeThroughScratch(a[i], a[j]);
          ++i;
          --j;
        }
      } while (i <= j);
      // The longer part is pushed and work goes on in the shorter one, so each further pending
      // range goes with a current range at most half as long, which keeps the stack logarithmic.
      // With left 0, j 2, i 3 and right 9, {3, 9} waits and {0, 2} is next. Parts of one record
      // are already in place and are not pushed.
      if (j - left < right - i) {
        if (i < right) stack.push_back({i, right});
        right = j;
      } else {
        if (left < j) stack.push_back({left, j});
        left = i;
      }
      // Measured right after the push, when the stack is at its fullest; the range being worked on
      // is not counted.
      greatest = std::max(greatest, stack.size());
    }
  }
  return static_cast<int>(greatest);
}

// Ties everywhere, dates that are neither before nor after each other, departments that are
// NaN, minus zero or plus zero, and text bytes that tell every record apart.
std::vector<EmployeeRecord> AwkwardRecords(std::size_t count, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> component(1, 3);
  // Minus zero and plus zero compare equal but differ in their bytes, so a sort that exchanged
  // equal departments would show up in the byte comparison.
  const double departments[] = {kNotANumber, -0.0, 0.0, 1, 2, -1.5};
  std::uniform_int_distribution<std::size_t> department(0, std::size(departments) - 1);
  std::vector<EmployeeRecord> records;
  for (std::size_t k = 0; k < count; ++k) {
    records.push_back(MakeRecord(std::to_string(k), departments[department(engine)],
                                 component(engine), component(engine), 2000 + component(engine),
                                 std::to_string(seed)));
  }
  return records;
}

// The same records with departments that mostly fall as the file goes on, so that exchanges
// come in long runs; every seventh one is NaN.
std::vector<EmployeeRecord> FallingDepartments(std::size_t count, unsigned seed) {
  std::vector<EmployeeRecord> records = AwkwardRecords(count, seed);
  for (std::size_t k = 0; k < count; ++k) {
    // Integer halving gives neighbours the same department: with 17 records the first three get 8,
    // 8 and 7, and the fourth is NaN.
    records[k].Department = k % 7 == 3 ? kNotANumber : static_cast<double>((count - k) / 2);
  }
  return records;
}

TEST(SortDifferentialTest, BothOrdersListTheSameBytesAsWholeRecordExchangesLeave) {
  const struct {
    const char* name;
    std::vector<EmployeeRecord> (*make)(std::size_t, unsigned);
  } shapes[] = {{"random", &AwkwardRecords}, {"falling departments", &FallingDepartments}};
  for (const auto& shape : shapes) {
    for (std::size_t size : {0u, 1u, 2u, 3u, 5u, 17u, 100u, 1000u}) {
      for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(size) + " records, seed " +
                     std::to_string(seed));
        const std::vector<EmployeeRecord> input = shape.make(size, seed);

        std::vector<EmployeeRecord> expected = input;
        LiteralSelectionSort(expected);
        // Compared as file images, because a NaN department would be unequal to itself if fields
        // were compared.
        EXPECT_EQ(FileImage(InOrder(input, OrderByDepartment(input))), FileImage(expected))
            << "OrderByDepartment";

        // The selection sort has rearranged expected, so the quick sort needs a fresh copy of the
        // input.
        expected = input;
        const int expectedPending = LiteralQuickSort(expected);
        const QuickSortOrder order = OrderByStartDate(input);
        // The pending count must match exactly, not just stay within a bound, which ties the order
        // in which ranges are pushed to the reference as well.
        EXPECT_EQ(order.greatestPending, expectedPending);
        EXPECT_EQ(FileImage(InOrder(input, order.sources)), FileImage(expected))
            << "OrderByStartDate";
      }
    }
  }
}

TEST(SortProgressTest, ACancelRaisesOutOfEitherOrder) {
  const std::vector<EmployeeRecord> input = AwkwardRecords(300, 11);
  for (const auto& [name, order] : kOrderMethods) {
    SCOPED_TRACE(name);
    CancellingSink sink;
    // The sort takes no progress argument; the scope is what connects it to the sink. Declared
    // after the sink, it is destroyed first and does not outlive it.
    ProgressScope scope(sink);
    EXPECT_THROW(order(input), EAbort);
  }
}

// Within a stage the figures never fall and never pass the stage's total.
void ExpectOrderlyStage(const RecordingSink& sink, const AnsiString& what, std::uint64_t total) {
  const RecordingSink::Stage* stage = sink.Find(what);
  // A fatal assertion leaves just this helper, not the calling test; it is needed here because the
  // next lines read through the pointer.
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->total, total);
  EXPECT_FALSE(stage->done.empty());
  EXPECT_TRUE(std::is_sorted(stage->done.begin(), stage->done.end()));
  for (std::uint64_t done : stage->done) EXPECT_LE(done, total);
}

TEST_F(SortCommandTest, CommandsReportSortingAndListingStages) {
  const std::vector<EmployeeRecord> file = AwkwardRecords(2000, 5);
  const std::string fileName = WriteDataFile(file);
  const struct {
    Command command;
    const char* sortStage;
    // The totals differ because selection sort makes one pass fewer than there are records, 1999
    // for 2000, while the quick sort counts records placed.
    std::uint64_t sortTotal;
  } cases[] = {
      {SelectionSortCommand, "Сортировка методом прямого выбора", file.size() - 1},
      {QuickSortCommand, "Сортировка QuickSort", file.size()},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.sortStage);
    RecordingSink sink;
    ProgressScope scope(sink);
    TStringList lines;
    testCase.command(fileName, &lines);
    ExpectOrderlyStage(sink, Ansi(testCase.sortStage), testCase.sortTotal);
    ExpectOrderlyStage(sink, Ansi("Вывод записей"), file.size());
    EXPECT_EQ(lines.Count(), static_cast<int>(file.size()));
  }
}

TEST(SortProgressTest, QuickSortCountsEveryRecordPlacedByTheEnd) {
  // Each partition reports what the ranges finished so far hold; the last report, after the
  // final partition, has seen them all. Every report reaches this sink.
  for (std::size_t size : {1u, 2u, 3u, 6u, 40u}) {
    SCOPED_TRACE(size);
    const std::vector<EmployeeRecord> records = AwkwardRecords(size, 3);
    RecordingSink sink(std::numeric_limits<std::size_t>::max());
    ProgressScope scope(sink);
    OrderByStartDate(records);
    ExpectOrderlyStage(sink, Ansi("Сортировка QuickSort"), size);
    EXPECT_EQ(sink.Stages().back().done.back(), size);
    // Every partition reports, so that the window stays live and a cancel is heard inside the
    // sort, not only once it is over: some report counts a part of the records placed.
    if (size >= 6) {
      // Reports of 0 or of the full size do not count: for 6 records some report has to lie
      // between 1 and 5.
      const std::vector<std::uint64_t>& done = sink.Stages().back().done;
      EXPECT_TRUE(std::any_of(done.begin(), done.end(), [size](std::uint64_t placed) {
        return placed > 0 && placed < size;
      })) << testing::PrintToString(done);
    }
  }
}

}  // namespace
