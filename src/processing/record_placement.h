#pragma once

// For the sorts' own .cpp files only: moving the 112-byte records into the order that the sorts
// decided on their compact keys.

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

// Placing the records goes through the target positions in order and swaps the wanted record
// in from wherever it stands now. Unlike a walk along the permutation's cycles, no step waits for
// the one before, so the loads of records and positions a few steps ahead are requested early
// and overlap. Placing makes no progress reports (a cancel must find the records untouched), and
// without the early loads a sort of 1,000,000 records leaves the window without events for longer
// (README, "Mechanisms").
inline constexpr std::size_t kPlacementLookahead = 16;

// Off only in a benchmark (SetPlacementPrefetch).
inline bool placementPrefetch = true;

inline void PrefetchRecord(const EmployeeRecord& record) {
  const char* bytes = reinterpret_cast<const char*>(&record);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(EmployeeRecord) - 1);
}

// Moves the record that stood at sources[k] to k, for every k.
inline void PlaceRecords(std::span<EmployeeRecord> records, WorkArray<Position> sources) {
  const std::size_t count = sources.size();
  // Where each input record stands now, and which input record stands at each position.
  WorkArray<Position> standsAt(count);
  WorkArray<Position> holds(count);
  for (std::size_t k = 0; k < count; ++k) standsAt[k] = holds[k] = static_cast<Position>(k);

  const bool prefetch = placementPrefetch;
  for (std::size_t target = 0; target < count; ++target) {
    if (prefetch && target + 2 * kPlacementLookahead < count) {
      __builtin_prefetch(&standsAt[sources[target + 2 * kPlacementLookahead]]);
    }
    if (prefetch && target + kPlacementLookahead < count) {
      const std::size_t ahead = standsAt[sources[target + kPlacementLookahead]];
      PrefetchRecord(records[ahead]);
      __builtin_prefetch(&holds[ahead]);
    }
    const std::size_t wanted = sources[target];
    const std::size_t from = standsAt[wanted];
    if (from == target) continue;
    std::swap(records[target], records[from]);
    const std::size_t displaced = holds[target];
    holds[from] = static_cast<Position>(displaced);
    standsAt[displaced] = static_cast<Position>(from);
  }
}
