#include "data/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/runtime/exception.h"
#include "platform/runtime/memory_budget.h"
#include "platform/runtime/progress.h"

namespace {

// Whole records per read of the sequential reader.
constexpr std::size_t kRecordsPerRead = 512;

// Peak memory per record of the dearest reading command. Opening and listing 1,000,000 records
// peaks at 321 bytes a record with typical lines, and at 523 with the longest lines a record
// gives (a full name and a position that fill their fields, every number at its longest); sorting
// and a search that lists every record peak within a few bytes of opening (the peak resident
// growth of each click from a trimmed heap: window_bench's BM_OpenPeakMemory and
// BM_SortAndSearchPeakMemory). The peak comes while the listing is drawn, after a sort or search
// has let go of its records: each line in the editor, and the held text of the lines not yet
// drawn. The lines are not known before the file is read, so the guard takes the longest, with
// 7 % to spare.
constexpr std::uint64_t kPeakBytesPerRecord = 560;

// A count of records as it reads after «на»: «на 1 запись», «на 2 записи», «на 5 записей».
AnsiString RecordCount(std::uint64_t records) {
  return CountedNoun(records, Ansi("запись"), Ansi("записи"), Ansi("записей"));
}

EOutOfMemory TooLargeError(const FilePath& fileName, std::uint64_t records) {
  return EOutOfMemory(Ansi("Файл данных «") + DisplayFileName(fileName) +
                      Ansi("» слишком велик: на ") + RecordCount(records) +
                      Ansi(" не хватит свободной памяти"));
}

// Refusing up front keeps the program from being killed half way through a listing, which an
// allocation failure does not always prevent where memory is overcommitted or capped by a
// cgroup. This holds only for the moment of opening: other programs may take the memory while
// the command runs.
void RequireFitsInMemory(const FilePath& fileName, std::uint64_t records) {
  if (records > kMostRecords) throw TooLargeError(fileName, records);
  RequireMemory(records * kPeakBytesPerRecord,
                Ansi("Файл данных «") + DisplayFileName(fileName) + Ansi("»"),
                RecordCount(records));
}

PosixFile OpenDataFile(const FilePath& fileName, int flags) {
  if (fileName.empty()) {
    throw EInOutError(
        Ansi("Файл данных ещё не выбран: создайте его кнопкой «Создать» или откройте кнопкой "
             "«Открыть»"));
  }
  return PosixFile(fileName, flags, Ansi("Не удалось открыть файл данных"));
}

// Lets go of the append lock on every way out.
class AppendLock {
 public:
  explicit AppendLock(PosixFile& file) : file_(file) { file_.Lock(); }
  ~AppendLock() { file_.Unlock(); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  PosixFile& file_;
};

}  // namespace

DataFile::DataFile(PosixFile file) : file_(std::move(file)) {}

DataFile DataFile::CreateEmpty(const FilePath& fileName) {
  // An existing file is cut as soon as it is opened, and a new one exists from its open on:
  // neither can be taken back, so the create runs to its end.
  const FinishingStep finishing(Ansi("Завершается создание файла данных"));
  DataFile created(OpenDataFile(fileName, O_WRONLY | O_CREAT | O_TRUNC));
  created.file_.Sync();
  SyncParentFolder(fileName);
  return created;
}

DataFile DataFile::OpenForAppend(const FilePath& fileName) {
  return DataFile(OpenDataFile(fileName, O_WRONLY | O_CREAT));
}

DataFile DataFile::OpenForReading(const FilePath& fileName) {
  DataFile opened(OpenDataFile(fileName, O_RDONLY));
  opened.recordCount_ = static_cast<std::size_t>(opened.file_.Size() / RecordSize);
  RequireFitsInMemory(fileName, opened.recordCount_);
  BeginProgress(Ansi("Чтение файла данных"), opened.recordCount_);
  return opened;
}

void DataFile::Append(const EmployeeRecord& record) {
  AppendLock lock(file_);
  const off_t formerLength = file_.Size();
  const off_t end = formerLength - formerLength % RecordSize;
  // A record half written or written and not yet synced is neither added nor not: once its write
  // begins, the add runs to the end of its sync (or fails and cuts the file back).
  const FinishingStep finishing(Ansi("Завершается запись в файл данных"));
  try {
    file_.WriteAt(&record, RecordSize, end);
    file_.Sync();
  } catch (const EInOutError&) {
    // The write's own error is the one worth reporting; if even the cut fails, the torn tail
    // stays short of a whole record, and every reader ignores it.
    try {
      file_.Truncate(formerLength);
    } catch (const EInOutError&) {
    }
    throw;
  }
  if (formerLength == 0) SyncParentFolder(file_.FileName());
}

bool DataFile::ReadNext(EmployeeRecord& record) {
  if (recordsRead_ == recordCount_) return false;
  if (bufferedBytes_ - readOffset_ < RecordSize) {
    if (readBuffer_.empty()) readBuffer_.resize(kRecordsPerRead * RecordSize);
    const std::size_t left = bufferedBytes_ - readOffset_;
    std::memmove(readBuffer_.data(), readBuffer_.data() + readOffset_, left);
    bufferedBytes_ = left + file_.Read(readBuffer_.data() + left, readBuffer_.size() - left);
    readOffset_ = 0;
    if (bufferedBytes_ < RecordSize) return false;
  }
  std::memcpy(&record, readBuffer_.data() + readOffset_, RecordSize);
  readOffset_ += RecordSize;
  ReportProgress(++recordsRead_);
  return true;
}

RecordArray LoadAllRecords(const FilePath& fileName) {
  DataFile file = DataFile::OpenForReading(fileName);
  const std::size_t count = file.RecordCount();
  RecordArray records;
  try {
    records.reserve(count);
  } catch (const std::exception&) {  // std::bad_alloc or std::length_error
    throw TooLargeError(fileName, count);
  }
  EmployeeRecord record;
  while (file.ReadNext(record)) records.push_back(record);
  return records;
}
