#pragma once

// For the sorts' own .cpp files only: the order each sort decides on compact keys, and moving the
// 112-byte records into it.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include "data/data_file.h"
#include "data/employee_record.h"
#include "platform/runtime/mapped_memory.h"

// The sorts tell records apart by 32-bit positions (and the selection sort departments by 32-bit
// ranks): no reader takes more than kMostRecords records.
using Position = std::uint32_t;
static_assert(kMostRecords < std::numeric_limits<std::int32_t>::max());

// The sorts' working arrays, which for a million records come to tens of megabytes.
template <typename T>
using WorkArray = std::vector<T, MappedAllocator<T>>;

// A sort's decision: for each place k, the input position of the record that belongs there.
using SortOrder = WorkArray<Position>;

// The straight selection sort's order (selection_sort.cpp).
SortOrder OrderByDepartment(std::span<const EmployeeRecord> records);

// The quicksort's order, and the greatest number of ranges that were pending at once
// (quicksort.cpp).
struct QuickSortOrder {
  SortOrder sources;
  int greatestPending;
};
QuickSortOrder OrderByStartDate(std::span<const EmployeeRecord> records);

// Moves the record that stood at sources[k] to k, for every k. It goes through the target
// positions in order and swaps the wanted record in from wherever it stands now.
inline void PlaceRecords(std::span<EmployeeRecord> records, SortOrder sources) {
  const std::size_t count = sources.size();
  // Where each input record stands now, and which input record stands at each position.
  WorkArray<Position> standsAt(count);
  WorkArray<Position> holds(count);
  for (std::size_t k = 0; k < count; ++k) standsAt[k] = holds[k] = static_cast<Position>(k);

  for (std::size_t target = 0; target < count; ++target) {
    const std::size_t wanted = sources[target];
    const std::size_t from = standsAt[wanted];
    if (from == target) continue;
    std::swap(records[target], records[from]);
    const std::size_t displaced = holds[target];
    holds[from] = static_cast<Position>(displaced);
    standsAt[displaced] = static_cast<Position>(from);
  }
}
