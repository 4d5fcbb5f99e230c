// Arbitrary data file contents: loading, both sorts and both searches. The search key is the
// start date of the middle record (so that something matches) and then the torn tail, if any,
// split at ';' into day, month and year texts, which need not be numbers.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "data/employee_record.h"
#include "data/record_line.h"
#include "fuzz_check.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/test_seams.h"
#include "processing/searching.h"
#include "processing/sorting.h"

namespace {

// One file per process, rewritten for every input and removed when the process ends normally.
class ScratchFile {
 public:
  // Reserves a unique name by creating the file, then keeps only the name, since Fill and the
  // loaders open it themselves. Without a file no input could be tested, so a failure ends the
  // process.
  ScratchFile() {
    // mkstemp overwrites the six X's in place, so the pattern has to be a writable string, and
    // after the call it holds the real name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "data_file_fuzzer-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    ::close(fd);
    name_ = pattern;
  }
  ~ScratchFile() { ::unlink(name_.c_str()); }
  // A copy would unlink the same file a second time, or while the other object still used it.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Name() const { return name_; }

  // Truncating keeps the end of a longer earlier input out of this one. The stream is closed
  // before the check so that a failed flush is caught too.
  void Fill(std::string_view bytes) const {
    std::ofstream out(name_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good());
  }

 private:
  std::string name_;
};

// Whether the order names each of the `count` input positions once.
bool NamesEveryPositionOnce(const SortOrder& order, std::size_t count) {
  std::vector<std::uint32_t> positions(order.begin(), order.end());
  std::sort(positions.begin(), positions.end());
  // Once sorted, the positions must read 0, 1, 2 and so on: {2, 0, 2} sorts to {0, 2, 2} and fails
  // at k = 1. An order that merely stops short, such as {0, 1} for three records, passes the loop
  // and fails on its size.
  for (std::size_t k = 0; k < positions.size(); ++k) {
    if (positions[k] != k) return false;
  }
  return positions.size() == count;
}

// Indexes without a bounds check, so the order has to pass NamesEveryPositionOnce first.
std::vector<EmployeeRecord> InOrder(std::span<const EmployeeRecord> records,
                                    const SortOrder& order) {
  std::vector<EmployeeRecord> listed;
  for (const std::uint32_t position : order) listed.push_back(records[position]);
  return listed;
}

std::vector<AnsiString> LinesOf(const TStrings& lines, int from = 0) {
  std::vector<AnsiString> result;
  for (int i = from; i < lines.Count(); ++i) result.push_back(lines.Strings(i));
  return result;
}

std::vector<AnsiString> LinesOf(std::span<const EmployeeRecord> records) {
  std::vector<AnsiString> result;
  for (const EmployeeRecord& record : records) result.push_back(RecordLine(record));
  return result;
}

// Checks each order by itself, then requires the sort that reads the file to list exactly the
// lines of the records in that order.
void CheckSorts(const AnsiString& fileName, const std::vector<EmployeeRecord>& records) {
  const SortOrder byDepartment = OrderByDepartment(records);
  FUZZ_CHECK(NamesEveryPositionOnce(byDepartment, records.size()));
  const std::vector<EmployeeRecord> selection = InOrder(records, byDepartment);
  // NaN compares false with every number, so with one present "sorted by department" has no usable
  // meaning; the permutation and the listed lines are still checked.
  const bool anyNaN = std::any_of(records.begin(), records.end(),
                                  [](const EmployeeRecord& r) { return std::isnan(r.Department); });
  if (!anyNaN) {
    FUZZ_CHECK(std::is_sorted(selection.begin(), selection.end(),
                              [](const EmployeeRecord& a, const EmployeeRecord& b) {
                                return a.Department < b.Department;
                              }));
  }
  TStringList selectionLines;
  StraightSelectionSort(fileName, &selectionLines);
  FUZZ_CHECK(LinesOf(selectionLines) == LinesOf(selection));

  const QuickSortOrder byStartDate = OrderByStartDate(records);
  FUZZ_CHECK(NamesEveryPositionOnce(byStartDate.sources, records.size()));
  const std::vector<EmployeeRecord> quick = InOrder(records, byStartDate.sources);
  const int pending = byStartDate.greatestPending;
  const std::size_t n = records.size();
  // For 5 records bit_width is 3, so the bound is 2. For 0 or 1 records this gives -1 or 0, hence
  // the separate case below, which expects exactly 1.
  const int floorLog2 = static_cast<int>(std::bit_width(n)) - 1;
  FUZZ_CHECK(n < 2 ? pending == 1 : pending >= 1 && pending <= floorLog2);
  TStringList quickLines;
  QuickSort(fileName, &quickLines);
  FUZZ_CHECK(LinesOf(quickLines) == LinesOf(quick));
}

std::optional<double> NumberOf(const AnsiString& text) {
  try {
    return StrToFloat(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// What the straight scan must list: the matches in file order, up to the first record whose test
// needs a key text that is not a number, at which point it raises.
struct ScanOutcome {
  std::vector<AnsiString> lines;
  bool raises = false;
};

StartDateKey KeyOf(const AnsiString& day, const AnsiString& month, const AnsiString& year) {
  return {.Day = {day, "день"}, .Month = {month, "месяц"}, .Year = {year, "год"}};
}

// Each key text matters only once a record has passed the parts before it. With day "15" and month
// "x", records of other days are skipped and the first one with day 15 raises; an empty file never
// raises.
ScanOutcome ExpectedScan(const std::vector<EmployeeRecord>& records, const StartDateKey& key) {
  const std::optional<double> day = NumberOf(key.Day.Text);
  const std::optional<double> month = NumberOf(key.Month.Text);
  const std::optional<double> year = NumberOf(key.Year.Text);
  ScanOutcome outcome;
  for (const EmployeeRecord& record : records) {
    if (!day) return {outcome.lines, true};
    if (record.Day != *day) continue;
    if (!month) return {outcome.lines, true};
    if (record.Month != *month) continue;
    if (!year) return {outcome.lines, true};
    if (record.Year != *year) continue;
    outcome.lines.push_back(RecordLine(record));
  }
  return outcome;
}

void CheckSearches(const AnsiString& fileName, const std::vector<EmployeeRecord>& records,
                   const StartDateKey& key) {
  const ScanOutcome expected = ExpectedScan(records, key);

  TStringList scanLines;
  bool scanRaised = false;
  try {
    LinearSearch(fileName, key, &scanLines);
  } catch (const EConvertError&) {
    // Lines added before the exception stay in the list and are compared below like those of a
    // completed scan.
    scanRaised = true;
  }
  FUZZ_CHECK(scanRaised == expected.raises);
  FUZZ_CHECK(scanLines.Count() >= 1 && scanLines.Strings(0) == Ansi("Искомый работник:"));
  const std::vector<AnsiString> listed = LinesOf(scanLines, 1);
  // The "not found" line is due only after a scan that ran to its end without a match; a scan that
  // raised early lists just the heading and its matches so far.
  if (!scanRaised && expected.lines.empty()) {
    FUZZ_CHECK(listed.size() == 1 && listed[0] == Ansi("Такого человека нет в Вашей корпорации"));
  } else {
    FUZZ_CHECK(listed == expected.lines);
  }

  // The bisection tests at most ceil(log2 n) records and goes right after every match, so it lists
  // a subsequence of the scan's matches (of the whole file when the key raises part way).
  TStringList bisectLines;
  try {
    BinarySearch(fileName, key, &bisectLines);
  } catch (const EConvertError&) {
    // Only one direction is required: the bisection visits fewer records, so it may miss the one
    // that makes the scan raise.
    FUZZ_CHECK(expected.raises);
  }
  const std::vector<AnsiString> found = LinesOf(bisectLines);
  // The bound is 4 lines for 8 records and 0 for an empty file, which must therefore list nothing,
  // not even a heading.
  FUZZ_CHECK(found.size() <= static_cast<std::size_t>(std::bit_width(records.size())));
  const std::vector<AnsiString> candidates = expected.raises ? LinesOf(records) : expected.lines;
  auto next = candidates.begin();
  for (const AnsiString& line : found) {
    // Searching onward from the previous match enforces the order, and stepping past each match
    // makes two equal lines need two equal candidates.
    next = std::find(next, candidates.end(), line);
    FUZZ_CHECK(next != candidates.end());
    ++next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Created on the first call and reused by later ones.
  static const ScratchFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  file.Fill(bytes);
  // Set before any key text is converted, as the checks read numbers through StrToFloat.
  SetDecimalSeparator('.');

  const RecordArray loaded = LoadAllRecords(file.Name());
  const std::vector<EmployeeRecord> records(loaded.begin(), loaded.end());
  // Integer division drops an incomplete last record: two records and 5 bytes more give two whole
  // records and a 5-byte tail.
  const std::size_t whole = size / RecordSize * RecordSize;
  FUZZ_CHECK(records.size() == size / RecordSize);
  // The comparison is skipped when there are no records, as an empty vector's data pointer may be
  // null.
  FUZZ_CHECK(whole == 0 || std::memcmp(records.data(), data, whole) == 0);

  CheckSorts(file.Name(), records);

  // An empty file has no middle record to index; the search with the tail's key still runs on it.
  if (!records.empty()) {
    const EmployeeRecord& middle = records[records.size() / 2];
    CheckSearches(file.Name(), records,
                  KeyOf(std::to_string(middle.Day), std::to_string(middle.Month),
                        std::to_string(middle.Year)));
  }
  const std::string_view tail = bytes.substr(whole);
  StartDateKey tailKey = KeyOf("", "", "");
  AnsiString* texts[] = {&tailKey.Day.Text, &tailKey.Month.Text, &tailKey.Year.Text};
  std::size_t start = 0;
  for (AnsiString* text : texts) {
    // substr throws for a start past the end. "15;6" gives "15", then "6" and start 5 > 4, so the
    // year stays empty; text after a third ';' is ignored.
    if (start > tail.size()) break;
    const std::size_t end = std::min(tail.find(';', start), tail.size());
    *text = tail.substr(start, end - start);
    start = end + 1;
  }
  CheckSearches(file.Name(), records, tailKey);
  return 0;
}
