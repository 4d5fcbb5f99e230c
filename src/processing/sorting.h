#pragma once

#include <span>

#include "data/employee_record.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/strings.h"

// The two sorts behind the "Выполнить" button. Each leaves exactly the order that exchanging
// whole records pair by pair would, including where that order disagrees with calendar order;
// they decide on compact copies of the compared fields (at most 32 bytes a record, freed on
// return) and place the 112-byte records at the end. Both report progress
// (platform/runtime/progress.h); a cancel raised there leaves `records` untouched, since the
// records move only after the last report. Both take at most kMostRecords records
// (data/data_file.h), as many as a reader ever loads.

// Straight selection: for every pair i < j, first the record with the later start date (later
// in day, month and year alike) is brought forward to i, then the smaller department number.
// The result ascends by department; a NaN department never exchanges.
void SortByDepartment(std::span<EmployeeRecord> records);

// Non-recursive quicksort on component-wise date tests, with an explicit stack of pending
// ranges: later start dates move towards the front. Returns the greatest number of ranges that
// were pending at once, the whole range at the start included: 1 for fewer than two records,
// otherwise never more than floor(log2 n).
int SortByStartDate(std::span<EmployeeRecord> records);

// The commands: load the data file afresh, decide the order as the sorts above do, and list
// every record into `lines` in that order, reading each where it was loaded: moving the records
// would only cost time. The data file itself is never written.
void StraightSelectionSort(const FilePath& dataFileName, TStrings* lines);
void QuickSort(const FilePath& dataFileName, TStrings* lines);
