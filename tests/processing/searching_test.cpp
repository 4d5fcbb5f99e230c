/*
 * Exercises the search for employee records by start date at three levels: the matcher that
 * compares one record with a key, the scan and the bisection that pass matching records to a
 * visitor, and the commands that read a data file and add lines to a string list. Key parts stay
 * text until a comparison reaches them, so texts such as "Edit8" act as tripwires: a conversion
 * error shows that the month or year was needed. Visited records are identified by position, which
 * pins the search path as well as the result. Later tests compare both searches with plain
 * reference versions on random dates, then check cancelling and progress reports.
 */
#include "processing/searching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "data/record_line.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/progress.h"
#include "support/fake_progress.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace {

// A start date as typed into the window's search boxes, each named as the window names it.
StartDateKey SearchKey(const AnsiString& day, const AnsiString& month, const AnsiString& year) {
  return {
      .Day = {day, "Поиск: день"}, .Month = {month, "Поиск: месяц"}, .Year = {year, "Поиск: год"}};
}

// The day converts but the other two texts do not, so a search with this key raises exactly when
// it tests a record whose day is 5.
const StartDateKey UnfilledMonthAndYear = SearchKey("5", "Edit8", "Edit9");

// Matching records start on 7.7.2007, the others on 8.8.2008; the department tells them apart.
const StartDateKey SeventhOfJuly2007 = SearchKey("7", "7", "2007");

// Day, month and year all differ between the two dates, so a non-matching record is already
// rejected on its day. Positions in `matching` may come in any order, and those at or beyond
// `count` have no effect.
std::vector<EmployeeRecord> RecordsMatchingAt(std::size_t count,
                                              const std::vector<std::size_t>& matching) {
  std::vector<EmployeeRecord> records;
  for (std::size_t k = 0; k < count; ++k) {
    const bool matches = std::find(matching.begin(), matching.end(), k) != matching.end();
    const double department = static_cast<double>(k);
    records.push_back(matches ? DatedRecord(7, 7, 2007, department)
                              : DatedRecord(8, 8, 2008, department));
  }
  return records;
}

// Positions in `records` of the records handed to the visitor, in the order handed.
class VisitRecorder {
 public:
  explicit VisitRecorder(std::span<const EmployeeRecord> records) : records_(records) {}

  // The returned visitor holds a pointer to this recorder, so the recorder must stay in place and
  // outlive it. Visits accumulate over all searches that use it.
  RecordVisitor Visitor() {
    return [this](const EmployeeRecord& record) {
      // The position comes from the address, so the search must hand over the element of the span
      // itself; a reference to a copy would make this subtraction meaningless.
      visited_.push_back(static_cast<std::size_t>(&record - records_.data()));
    };
  }
  const std::vector<std::size_t>& Visited() const { return visited_; }

 private:
  std::span<const EmployeeRecord> records_;
  std::vector<std::size_t> visited_;
};

enum class Outcome { Matches, DoesNotMatch, RaisesConvertError };

TEST(StartDateMatcherTest, ComparesExactlyAndConvertsEachTextOnlyWhenReached) {
  const EmployeeRecord record = DatedRecord(5, 6, 2007);
  // The fraction cases are built with the separator the runtime currently uses, because a fixed
  // character would turn them into conversion errors wherever the setting differs.
  const std::string separator(1, DecimalSeparator());
  const struct {
    const char* what;
    // The day 4294967301 in the last case is 2^32 + 5: cut down to 32 bits it would become 5 and
    // match wrongly, so the comparison has to keep the full value.
    StartDateKey key;
    Outcome expected;
  } cases[] = {
      {"day, month and year equal", SearchKey("5", "6", "2007"), Outcome::Matches},
      {"a whole number written with a fraction", SearchKey("5" + separator + "0", "6", "2007"),
       Outcome::Matches},
      {"a fractional day never matches", SearchKey("5" + separator + "5", "6", "2007"),
       Outcome::DoesNotMatch},
      {"day differs: month and year are not converted", SearchKey("4", "Edit8", "Edit9"),
       Outcome::DoesNotMatch},
      {"month differs: year is not converted", SearchKey("5", "7", "Edit9"), Outcome::DoesNotMatch},
      {"year differs", SearchKey("5", "6", "2008"), Outcome::DoesNotMatch},
      {"day not a number", SearchKey("Edit5", "6", "2007"), Outcome::RaisesConvertError},
      {"day equal, month not a number", UnfilledMonthAndYear, Outcome::RaisesConvertError},
      {"day and month equal, year not a number", SearchKey("5", "6", "Edit9"),
       Outcome::RaisesConvertError},
      {"a day beyond 32 bits matches no field", SearchKey("4294967301", "6", "2007"),
       Outcome::DoesNotMatch},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // Constructed outside the expectations below, so a key with bad text must be accepted here and
    // refused only by Matches.
    StartDateMatcher matcher(testCase.key);
    switch (testCase.expected) {
      case Outcome::Matches:
        EXPECT_TRUE(matcher.Matches(record));
        break;
      case Outcome::DoesNotMatch:
        EXPECT_FALSE(matcher.Matches(record));
        break;
      case Outcome::RaisesConvertError:
        EXPECT_THROW(matcher.Matches(record), EConvertError);
        break;
    }
  }
}

// A key text that is not a number is refused naming the box it was typed into.
TEST(StartDateMatcherTest, ARefusedKeyTextNamesItsBox) {
  const EmployeeRecord record = DatedRecord(5, 6, 2007);
  const struct {
    StartDateKey key;
    const char* message;
  } cases[] = {
      {SearchKey("x", "6", "2007"), "Поле «Поиск: день»: \"x\" не является числом"},
      {SearchKey("5", "Edit8", "2007"), "Поле «Поиск: месяц»: \"Edit8\" не является числом"},
      {SearchKey("5", "6", "1e999"), "Поле «Поиск: год»: Число \"1e999\" слишком велико"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    StartDateMatcher matcher(c.key);
    try {
      matcher.Matches(record);
      // Without this line a key that raised nothing would pass, since the message is compared only
      // in the handler.
      ADD_FAILURE() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_EQ(error.Message(), Ansi(c.message));
    }
  }
}

// The returned count must equal the number of visits. In the third case the days are 4 and 6
// against a key day of 5, so "Edit8" is never converted; with no records even the bad day text
// goes unnoticed.
TEST(ScanForStartDateTest, HandsOverEveryMatchInArrayOrder) {
  const struct {
    const char* what;
    std::vector<EmployeeRecord> records;
    StartDateKey key;
    std::vector<std::size_t> expectedVisits;
  } cases[] = {
      {"two matches", RecordsMatchingAt(5, {1, 3}), SeventhOfJuly2007, {1, 3}},
      {"no match", RecordsMatchingAt(3, {}), SeventhOfJuly2007, {}},
      {"no day matches, so month and year stay unconverted",
       {DatedRecord(4, 1, 2000), DatedRecord(6, 1, 2000)},
       UnfilledMonthAndYear,
       {}},
      {"no records, so nothing is converted", {}, SearchKey("Edit5", "Edit8", "Edit9"), {}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    VisitRecorder recorder(testCase.records);
    const int matches = ScanForStartDate(testCase.records, testCase.key, recorder.Visitor());
    EXPECT_EQ(recorder.Visited(), testCase.expectedVisits);
    EXPECT_EQ(matches, static_cast<int>(testCase.expectedVisits.size()));
  }
}

// The bisection tests the middle of the range, goes right after a match and left otherwise, and
// stops when one record remains, without testing it. With eight matching records it tests 3, then
// 5 in 4..7, then 6 in 6..7, and ends at 7. With four records of which only index 2 matches, it
// tests 1 and 0 and never gets to 2.
TEST(BisectForStartDateTest, FollowsThePathTheKeyTestChooses) {
  const struct {
    const char* what;
    std::size_t count;
    std::vector<std::size_t> matching;
    std::vector<std::size_t> expectedVisits;
  } cases[] = {
      {"no records", 0, {}, {}},
      {"one matching record is never tested", 1, {0}, {}},
      {"of two records only the first is tested", 2, {0, 1}, {0}},
      {"four records, the first three match", 4, {0, 1, 2}, {1, 2}},
      {"three records, only the first matches", 3, {0}, {0}},
      {"five records, only the first matches", 5, {0}, {0}},
      {"four records, only the third matches", 4, {2}, {}},
      {"eight records, all match", 8, {0, 1, 2, 3, 4, 5, 6, 7}, {3, 5, 6}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    const std::vector<EmployeeRecord> records =
        RecordsMatchingAt(testCase.count, testCase.matching);
    VisitRecorder recorder(records);
    BisectForStartDate(records, SeventhOfJuly2007, recorder.Visitor());
    EXPECT_EQ(recorder.Visited(), testCase.expectedVisits);
  }
}

TEST(BisectForStartDateTest, ConvertsTheKeyOnlyForRecordsOnItsPath) {
  // The path for four records tests index 1, then index 0; the day 5 elsewhere is never reached.
  std::vector<EmployeeRecord> records = {DatedRecord(1, 1, 2000), DatedRecord(2, 1, 2000),
                                         DatedRecord(5, 1, 2000), DatedRecord(5, 1, 2000)};
  EXPECT_NO_THROW(BisectForStartDate(records, UnfilledMonthAndYear, [](const EmployeeRecord&) {}));

  // Index 0 is the second record on the path, so its day now equals the key's and the comparison
  // moves on to the month text, which does not convert.
  records[0].Day = 5;
  EXPECT_THROW(BisectForStartDate(records, UnfilledMonthAndYear, [](const EmployeeRecord&) {}),
               EConvertError);
}

// Copies the lines into a vector so that one comparison covers their number, order and text.
std::vector<AnsiString> Listed(const TStrings& lines) {
  std::vector<AnsiString> listed;
  for (int k = 0; k < lines.Count(); ++k) listed.push_back(lines.Strings(k));
  return listed;
}

class SearchCommandTest : public testing::Test {
 protected:
  // Every call uses the same file name, so a path returned earlier names the same file; run the
  // search on it before writing the next one.
  std::string WriteDataFile(const std::vector<EmployeeRecord>& records) {
    return folder_.WriteFile("staff.dat", FileImage(records));
  }

  const AnsiString heading_ = Ansi("Искомый работник:");
  const AnsiString notFound_ = Ansi("Такого человека нет в Вашей корпорации");
  TempFolder folder_;
};

// Each search returns how many records it listed, which the window tells a screen reader.
TEST_F(SearchCommandTest, LinearSearchListsTheHeadingThenEveryMatchOrTheNotFoundLine) {
  const std::vector<EmployeeRecord> oneMatch = RecordsMatchingAt(3, {1});
  const std::vector<EmployeeRecord> twoMatches = RecordsMatchingAt(4, {0, 2});
  const struct {
    const char* what;
    std::vector<EmployeeRecord> file;
    StartDateKey key;
    std::vector<AnsiString> expected;
    int found;
  } cases[] = {
      {"two matches",
       twoMatches,
       SeventhOfJuly2007,
       {heading_, RecordLine(twoMatches[0]), RecordLine(twoMatches[2])},
       2},
      {"one match", oneMatch, SeventhOfJuly2007, {heading_, RecordLine(oneMatch[1])}, 1},
      {"no match", RecordsMatchingAt(3, {}), SeventhOfJuly2007, {heading_, notFound_}, 0},
      {"an empty file converts no key text",
       {},
       SearchKey("", "Edit8", "Edit9"),
       {heading_, notFound_},
       0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // A new list for each case, because the searches append to what the list already holds.
    TStringList lines;
    EXPECT_EQ(LinearSearch(WriteDataFile(testCase.file), testCase.key, &lines), testCase.found);
    EXPECT_EQ(Listed(lines), testCase.expected);
  }
}

// This command adds neither a heading nor a not-found line. With matches at 0, 1 and 2 of four
// records the path tests 1 and 2, so two are listed and counted; index 0 is never tested.
TEST_F(SearchCommandTest, BinarySearchListsOnlyTheRecordsItFinds) {
  const std::vector<EmployeeRecord> firstThreeMatch = RecordsMatchingAt(4, {0, 1, 2});
  TStringList lines;
  EXPECT_EQ(BinarySearch(WriteDataFile(firstThreeMatch), SeventhOfJuly2007, &lines), 2);
  EXPECT_EQ(Listed(lines), (std::vector<AnsiString>{RecordLine(firstThreeMatch[1]),
                                                    RecordLine(firstThreeMatch[2])}));

  lines.Clear();
  EXPECT_EQ(BinarySearch(WriteDataFile(RecordsMatchingAt(4, {2})), SeventhOfJuly2007, &lines), 0);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(SearchCommandTest, AKeyTextThatIsNotANumberStopsTheSearchKeepingWhatWasListed) {
  const std::string fileName =
      WriteDataFile({DatedRecord(1, 1, 2000), DatedRecord(5, 1, 2000), DatedRecord(5, 2, 2000)});

  TStringList lines;
  lines.Add("earlier line");
  // The first record fails on its day; the second has day 5 and forces the month text to convert.
  // By then the heading has been added, and it stays in the list.
  EXPECT_THROW(LinearSearch(fileName, UnfilledMonthAndYear, &lines), EConvertError);
  EXPECT_EQ(Listed(lines), (std::vector<AnsiString>{"earlier line", heading_}));

  lines.Clear();
  lines.Add("earlier line");
  // The middle of three records is index 1, whose day is 5, so the very first test raises and
  // nothing is added.
  EXPECT_THROW(BinarySearch(fileName, UnfilledMonthAndYear, &lines), EConvertError);
  EXPECT_EQ(Listed(lines), (std::vector<AnsiString>{"earlier line"}));
}

// The list stays empty after both calls, which shows that the linear search opens the file before
// it adds its heading.
TEST_F(SearchCommandTest, AMissingFileRaisesBeforeAnythingIsListed) {
  const std::string fileName = folder_.File("missing.dat");
  TStringList lines;
  EXPECT_THROW(LinearSearch(fileName, SeventhOfJuly2007, &lines), EInOutError);
  EXPECT_THROW(BinarySearch(fileName, SeventhOfJuly2007, &lines), EInOutError);
  EXPECT_EQ(lines.Count(), 0);
}

// The key test as written, converting the texts anew for every record it tests.
bool LiteralKeyTest(const EmployeeRecord& record, const StartDateKey& key) {
  // Comparing as doubles means a key of 1.5 equals no whole day, while -0 equals day 0.
  if (static_cast<double>(record.Day) != StrToFloat(key.Day.Text)) return false;
  if (static_cast<double>(record.Month) != StrToFloat(key.Month.Text)) return false;
  return static_cast<double>(record.Year) == StrToFloat(key.Year.Text);
}

// What a search handed over, and whether it ended with a conversion error.
struct SearchTrace {
  std::vector<std::size_t> visited;
  bool raised = false;
  bool operator==(const SearchTrace&) const = default;
};

// Runs a search with a visitor that notes positions by address, so the search must work on
// `records` itself and not on a copy. Only conversion errors are recorded; other exceptions escape
// and fail the test.
template <typename Search>
SearchTrace Trace(const std::vector<EmployeeRecord>& records, Search search) {
  SearchTrace trace;
  try {
    search([&](const EmployeeRecord& record) {
      trace.visited.push_back(static_cast<std::size_t>(&record - records.data()));
    });
  } catch (const EConvertError&) {
    trace.raised = true;
  }
  return trace;
}

SearchTrace LiteralScan(const std::vector<EmployeeRecord>& records, const StartDateKey& key) {
  return Trace(records, [&](const RecordVisitor& onMatch) {
    for (const EmployeeRecord& record : records) {
      if (LiteralKeyTest(record, key)) onMatch(record);
    }
  });
}

SearchTrace LiteralBisection(const std::vector<EmployeeRecord>& records, const StartDateKey& key) {
  return Trace(records, [&](const RecordVisitor& onMatch) {
    std::ptrdiff_t left = 0;
    // The signed size gives -1 for an empty vector, so the loop does not run; an unsigned size
    // would wrap to a huge value.
    std::ptrdiff_t right = std::ssize(records) - 1;
    while (left < right) {
      // Rounds down, so `middle` is always below `right` and both branches shrink the range. The
      // record at `right` is not tested, which is why a single record never is.
      const std::ptrdiff_t middle = (left + right) / 2;
      if (LiteralKeyTest(records[middle], key)) {
        onMatch(records[middle]);
        left = middle + 1;
      } else {
        right = middle;
      }
    }
  });
}

// Dates drawn from a few values, so that days, months and years match often and in every mix.
std::vector<EmployeeRecord> RandomDates(std::size_t count, std::mt19937& engine) {
  std::uniform_int_distribution<int> component(0, 2);
  std::vector<EmployeeRecord> records;
  for (std::size_t k = 0; k < count; ++k) {
    records.push_back(DatedRecord(component(engine), 1 + component(engine),
                                  2000 + component(engine), static_cast<double>(k)));
  }
  return records;
}

TEST(SearchDifferentialTest, FastSearchesListAndRaiseWhereTheLiteralKeyTestDoes) {
  const std::string separator(1, DecimalSeparator());
  // The keys mix full matches, fractions, negative zero and bad texts at each position. "Edit5"
  // raises at the first record tested, whereas "Edit9" after day 0 and month 2 raises only at a
  // record that has both.
  const StartDateKey keys[] = {
      SearchKey("1", "2", "2001"),
      SearchKey("-0", "1", "2000"),
      SearchKey("0", "2", "Edit9"),
      SearchKey("2", "Edit8", "2002"),
      SearchKey("1" + separator + "5", "Edit8", "Edit9"),
      SearchKey("Edit5", "1", "2000"),
      SearchKey("0", "1" + separator + "0", "2000"),
      SearchKey("1", "3", "2001" + separator + "5"),
  };
  // A fixed seed makes the run repeatable, so the size, round and key in the trace are enough to
  // find a failing case again.
  std::mt19937 engine(4242);
  // Sizes 0 and 1 cover the ranges in which the bisection tests nothing, although the scan does
  // test a single record.
  for (std::size_t size : {0u, 1u, 2u, 3u, 5u, 17u, 100u, 1000u}) {
    for (int round = 0; round < 4; ++round) {
      const std::vector<EmployeeRecord> records = RandomDates(size, engine);
      for (const StartDateKey& key : keys) {
        SCOPED_TRACE(std::to_string(size) + " records, round " + std::to_string(round) + ", key " +
                     key.Day.Text + " " + key.Month.Text + " " + key.Year.Text);
        EXPECT_EQ(
            Trace(records,
                  [&](const RecordVisitor& onMatch) { ScanForStartDate(records, key, onMatch); }),
            LiteralScan(records, key));
        EXPECT_EQ(
            Trace(records,
                  [&](const RecordVisitor& onMatch) { BisectForStartDate(records, key, onMatch); }),
            LiteralBisection(records, key));
      }
    }
  }
}

// All eight records match, so testing even one would have left a visit. The empty recorder after
// both searches therefore proves that the cancel takes effect before the first test.
TEST(SearchProgressTest, ACancelStopsTheSearchBeforeItTestsARecord) {
  const std::vector<EmployeeRecord> records = RecordsMatchingAt(8, {0, 1, 2, 3, 4, 5, 6, 7});
  CancellingSink sink;
  // Declared after the sink, so it is destroyed first and never outlasts the sink it was given.
  ProgressScope scope(sink);
  VisitRecorder recorder(records);
  EXPECT_THROW(ScanForStartDate(records, SeventhOfJuly2007, recorder.Visitor()), EAbort);
  EXPECT_THROW(BisectForStartDate(records, SeventhOfJuly2007, recorder.Visitor()), EAbort);
  EXPECT_TRUE(recorder.Visited().empty());
}

TEST(SearchProgressTest, ReportsRecordsTestedWithinTheStageTotal) {
  // Every report reaches this sink; the bisection tests five of twenty records, and reports
  // before each.
  const std::vector<EmployeeRecord> records = RecordsMatchingAt(2000, {3, 9});
  // With matches at 3 and 9 the bisection tests 9, 14, 12, 11 and 10, the range shrinking from 20
  // records to 10, 5, 3, 2 and 1.
  const std::vector<EmployeeRecord> fewRecords = RecordsMatchingAt(20, {3, 9});
  const struct {
    const char* what;
    std::function<void()> search;
    std::uint64_t total;
  } cases[] = {
      {"scan", [&] { ScanForStartDate(records, SeventhOfJuly2007, [](const EmployeeRecord&) {}); },
       2000},
      {"bisection",
       [&] { BisectForStartDate(fewRecords, SeventhOfJuly2007, [](const EmployeeRecord&) {}); }, 5},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    RecordingSink sink(std::numeric_limits<std::size_t>::max());
    ProgressScope scope(sink);
    testCase.search();
    // Asserted rather than expected, because calling front() on an empty list would be undefined;
    // the check on `done` below has the same purpose.
    ASSERT_EQ(sink.Stages().size(), 1u);
    const RecordingSink::Stage& stage = sink.Stages().front();
    EXPECT_EQ(stage.what, Ansi("Поиск"));
    EXPECT_EQ(stage.total, testCase.total);
    ASSERT_FALSE(stage.done.empty());
    EXPECT_EQ(stage.done.front(), 0u);
    EXPECT_TRUE(std::is_sorted(stage.done.begin(), stage.done.end()));
    // A report gives the number of records tested before it, so it stays below the total: for the
    // bisection the values run from 0 to 4, never 5.
    for (std::uint64_t done : stage.done) EXPECT_LT(done, stage.total);
  }
}

}  // namespace
