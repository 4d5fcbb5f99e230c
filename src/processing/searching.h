#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "data/employee_record.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/box_text.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/strings.h"

// The start date to look for, as the user typed it into the day, month and year boxes.
struct StartDateKey {
  BoxText Day;
  BoxText Month;
  BoxText Year;
};

// The key test of one search. A record matches when its day, month and year, taken as floating
// values, equal the three texts converted with StrToFloat, compared in that order. Each text is
// converted once, when a test first reaches it (the day at the first test, the month when a
// day first matches, the year when day and month first match), so a text that is not a number
// raises EConvertError, naming its box, from the first test that needs it and from no earlier
// one. Reads the key's texts in place: the key must outlive the matcher.
class StartDateMatcher {
 public:
  explicit StartDateMatcher(const StartDateKey& key);

  bool Matches(const EmployeeRecord& record) {
    return day_.Equals(record.Day) && month_.Equals(record.Month) && year_.Equals(record.Year);
  }

 private:
  class Component {
   public:
    explicit Component(const BoxText& box) : box_(&box) {}
    bool Equals(std::int32_t value) {
      if (!converted_) Convert();
      return value == value_;
    }

   private:
    void Convert();

    const BoxText* box_;
    bool converted_ = false;
    // The converted text when it is a whole number in 32-bit range, otherwise a value no field
    // holds (the floating comparison would then never hold either).
    std::int64_t value_ = 0;
  };

  Component day_;
  Component month_;
  Component year_;
};

using RecordVisitor = std::function<void(const EmployeeRecord&)>;

// Every record that matches, in array order. Returns how many matched. Reports progress
// (platform/runtime/progress.h); a cancel raised there comes after the matches before it were
// handed over.
int ScanForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                     const RecordVisitor& onMatch);

// Bisection steered by the key test alone: after a match it goes right, after a mismatch left.
// Hands over every record on its path that matches; the last record is never tested.
void BisectForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                        const RecordVisitor& onMatch);

// The commands: load the data file afresh and list into `lines`. The straight scan writes the
// heading "Искомый работник:" and, when nothing matched, "Такого человека нет в Вашей
// корпорации"; the bisection writes only the records it finds. Each returns how many records it
// listed.
int LinearSearch(const FilePath& dataFileName, const StartDateKey& key, TStrings* lines);
int BinarySearch(const FilePath& dataFileName, const StartDateKey& key, TStrings* lines);
