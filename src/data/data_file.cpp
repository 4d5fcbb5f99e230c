#include "data/data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/exception.h"

namespace {

// Whole records per read of the sequential reader.
constexpr std::size_t kRecordsPerRead = 512;

EOutOfMemory TooLargeError(const AnsiString& fileName, std::size_t records) {
  return EOutOfMemory(Ansi("Файл данных «") + fileName + Ansi("» слишком велик: ") +
                      std::to_string(records) + Ansi(" записей не поместятся в память"));
}

// A file larger than the machine's memory cannot be listed or sorted; refusing it up front keeps
// the program from being killed half way through, which an allocation failure does not always
// prevent where memory is overcommitted.
void RequireFitsInMemory(const PosixFile& file) {
  const off_t length = file.Size();
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0 &&
      static_cast<unsigned long long>(length) >
          static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) {
    throw TooLargeError(file.FileName(), static_cast<std::size_t>(length / RecordSize));
  }
}

PosixFile OpenDataFile(const AnsiString& fileName, int flags) {
  if (fileName.empty()) {
    throw EInOutError(
        Ansi("Файл данных ещё не выбран: создайте его кнопкой «Создать» или откройте кнопкой "
             "«Открыть»"));
  }
  PosixFile file(fileName, flags, Ansi("Не удалось открыть файл данных"));
  file.RequireRegularFile();
  return file;
}

}  // namespace

DataFile::DataFile(PosixFile file) : file_(std::move(file)) {}

DataFile DataFile::CreateEmpty(const AnsiString& fileName) {
  DataFile created(OpenDataFile(fileName, O_WRONLY | O_CREAT | O_TRUNC));
  created.file_.Sync();
  SyncParentFolder(fileName);
  return created;
}

DataFile DataFile::OpenForAppend(const AnsiString& fileName) {
  return DataFile(OpenDataFile(fileName, O_WRONLY | O_CREAT));
}

DataFile DataFile::OpenForReading(const AnsiString& fileName) {
  PosixFile file = OpenDataFile(fileName, O_RDONLY);
  RequireFitsInMemory(file);
  return DataFile(std::move(file));
}

void DataFile::Append(const EmployeeRecord& record) {
  const off_t formerLength = file_.Size();
  const off_t end = formerLength - formerLength % RecordSize;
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
  return true;
}

std::size_t DataFile::RecordCount() const {
  return static_cast<std::size_t>(file_.Size() / RecordSize);
}

std::vector<EmployeeRecord> LoadAllRecords(const AnsiString& fileName) {
  DataFile file = DataFile::OpenForReading(fileName);
  const std::size_t count = file.RecordCount();
  std::vector<EmployeeRecord> records;
  try {
    records.reserve(count);
  } catch (const std::exception&) {  // std::bad_alloc or std::length_error
    throw TooLargeError(fileName, count);
  }
  // The count is taken once: a file that shrinks meanwhile yields the whole records still there,
  // and one that grows is read no further.
  EmployeeRecord record;
  while (records.size() < count && file.ReadNext(record)) records.push_back(record);
  return records;
}
