#pragma once

#include <span>

#include "data/employee_record.h"
#include "platform/ansi_string.h"
#include "platform/strings.h"

// The two sorts behind the "Выполнить" button. Both exchange whole records through one scratch
// record and keep their observable order exactly, including where it disagrees with calendar
// order.

// For every pair i < j: first the record with the later start date (later in day, month and
// year alike) is brought forward, then the smaller department number. The result ascends by
// department.
void StraightSelectionSort(std::span<EmployeeRecord> records);

// Non-recursive quicksort on component-wise date tests, with an explicit stack of pending
// ranges: later start dates move towards the front. Returns the greatest number of ranges that
// were pending at once, the whole range at the start included: 1 for fewer than two records,
// otherwise never more than floor(log2 n).
int QuickSort(std::span<EmployeeRecord> records);

// The commands: load the data file afresh, sort the copy, list every record into `lines`.
// The data file itself is never written.
void StraightSelectionSort(const AnsiString& dataFileName, TStrings* lines);
void QuickSort(const AnsiString& dataFileName, TStrings* lines);
