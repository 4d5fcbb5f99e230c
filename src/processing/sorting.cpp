/*
 * Both commands take one path: load the records, let the chosen sort return a permutation of input
 * positions, then show the records through it.
 */
#include "processing/sorting.h"

#include <cstddef>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/runtime/progress.h"

namespace {

// Lists the records in the order the sort decided; the records themselves never move.
void ListRecords(const RecordArray& records, const SortOrder& order, TStrings* lines) {
  // Starts a second progress run, since the sort has finished its own before this call.
  BeginProgress(Ansi("Вывод записей"), order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    ReportProgress(k);
    // With order {2, 0, 1}, the third record loaded is shown first.
    ShowRecord(records[order[k]], lines);
  }
}

}  // namespace

std::size_t StraightSelectionSort(const FilePath& dataFileName, TStrings* lines) {
  const RecordArray records = LoadAllRecords(dataFileName);
  ListRecords(records, OrderByDepartment(records), lines);
  return records.size();
}

std::size_t QuickSort(const FilePath& dataFileName, TStrings* lines) {
  const RecordArray records = LoadAllRecords(dataFileName);
  ListRecords(records, OrderByStartDate(records).sources, lines);
  return records.size();
}
