#include "processing/sorting.h"

#include <cstddef>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/runtime/progress.h"
#include "record_placement.h"

namespace {

void ListRecords(const RecordArray& records, TStrings* lines) {
  BeginProgress(Ansi("Вывод записей"), records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    ReportProgress(k);
    ShowRecord(records[k], lines);
  }
}

}  // namespace

void StraightSelectionSort(const FilePath& dataFileName, TStrings* lines) {
  RecordArray records = LoadAllRecords(dataFileName);
  SortByDepartment(std::span(records));
  ListRecords(records, lines);
}

void QuickSort(const FilePath& dataFileName, TStrings* lines) {
  RecordArray records = LoadAllRecords(dataFileName);
  SortByStartDate(std::span(records));
  ListRecords(records, lines);
}

void SetPlacementPrefetch(bool on) { placementPrefetch = on; }
