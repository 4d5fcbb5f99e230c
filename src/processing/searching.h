#pragma once

#include <functional>
#include <span>

#include "data/employee_record.h"
#include "platform/ansi_string.h"
#include "platform/strings.h"

// The start date to look for, as the user typed it: day, month and year texts. The texts are
// converted anew each time a test reaches them, and a later one only when the earlier
// comparisons held, so a text that is not a number raises EConvertError only once a test needs it.
struct StartDateKey {
  AnsiString Day;
  AnsiString Month;
  AnsiString Year;
};

bool MatchesStartDate(const EmployeeRecord& record, const StartDateKey& key);

using RecordVisitor = std::function<void(const EmployeeRecord&)>;

// Every record that matches, in array order. Returns how many matched.
int ScanForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                     const RecordVisitor& onMatch);

// Bisection steered by the key test alone: after a match it goes right, after a mismatch left.
// Hands over every record on its path that matches; the last record is never tested.
void BisectForStartDate(std::span<const EmployeeRecord> records, const StartDateKey& key,
                        const RecordVisitor& onMatch);

// The commands: load the data file afresh and list into `lines`. The straight scan writes the
// heading "Искомый работник:" and, when nothing matched, "Такого человека нет в Вашей
// корпорации"; the bisection writes only the records it finds.
void LinearSearch(const AnsiString& dataFileName, const StartDateKey& key, TStrings* lines);
void BinarySearch(const AnsiString& dataFileName, const StartDateKey& key, TStrings* lines);
