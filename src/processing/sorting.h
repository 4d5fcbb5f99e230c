#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/employee_record.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/mapped_memory.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/strings.h"

// The two sorts behind the "Выполнить" button. Each decides the order that exchanging whole
// records pair by pair would leave, including where that order disagrees with calendar order,
// and leaves the records where they are: it works on compact copies of the compared fields (at
// most 32 bytes a record, freed on return). Both report progress (platform/runtime/progress.h),
// so a cancel raises EAbort out of them. Both take at most kMostRecords records
// (data/data_file.h), as many as a reader ever loads.

// A sort's decision: for each place k, the position in the input of the record that belongs
// there. Positions take 32 bits, as no reader loads more than kMostRecords records; a million
// of them come to 4 MB, which go back to the system when the order goes (mapped_memory.h).
using SortOrder = std::vector<std::uint32_t, MappedAllocator<std::uint32_t>>;

// Straight selection: for every pair i < j, first the record with the later start date (later
// in day, month and year alike) is brought forward to i, then the smaller department number.
// The order ascends by department; a NaN department never exchanges.
SortOrder OrderByDepartment(std::span<const EmployeeRecord> records);

// Non-recursive quicksort on component-wise date tests, with an explicit stack of pending
// ranges: later start dates move towards the front. `greatestPending` is the greatest number of
// ranges that were pending at once, the whole range at the start included: 1 for fewer than two
// records, otherwise never more than floor(log2 n).
struct QuickSortOrder {
  SortOrder sources;
  int greatestPending;
};
QuickSortOrder OrderByStartDate(std::span<const EmployeeRecord> records);

// The commands: load the data file afresh, decide the order as above, and list every record
// into `lines` in that order, reading each where it was loaded. The data file itself is never
// written. Each returns how many records it listed.
std::size_t StraightSelectionSort(const FilePath& dataFileName, TStrings* lines);
std::size_t QuickSort(const FilePath& dataFileName, TStrings* lines);
