#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "data/employee_record.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/mapped_memory.h"
#include "platform/runtime/posix_file.h"

// A data file: EmployeeRecord images end to end, no header. It holds length / RecordSize
// records; a shorter fragment at the end is never read.
//
// A reader takes the record count once, when it opens the file, and reads no further than that:
// records another program adds meanwhile are left for the next command (so every command that
// lists the file, open, both sorts and both searches, lists at most the records the file held
// when it began, the count the memory guard weighed), and a file cut meanwhile yields the whole
// records still there.
//
// Every failure raises EInOutError whose message names the file (or says that no data file has
// been chosen yet) and the system's reason. The file is closed when the object goes.
class DataFile {
 public:
  // Every opening refuses anything but a regular file (a folder, pipe, socket or device) at
  // once, without waiting on it and without changing it.

  // Creates the file, or cuts an existing one to zero length, and syncs it and its folder. It
  // cannot be taken back once begun: it runs to its end as a FinishingStep, whatever the user
  // presses meanwhile.
  static DataFile CreateEmpty(const FilePath& fileName);
  // Opens for appending; a file that does not exist is created.
  static DataFile OpenForAppend(const FilePath& fileName);
  // Opens an existing file for reading in sequence and begins the progress stage of reading it.
  // A file whose listing would need more memory than the process's budget (platform/runtime/
  // memory_budget.h) holds now raises EOutOfMemory, which says how much it needs and how much
  // there is.
  static DataFile OpenForReading(const FilePath& fileName);

  // Writes the record right after the last whole record (replacing a torn fragment, which no
  // reader ever shows) and syncs it to disk. If the write or the sync fails, the file is cut
  // back to its former length before the error is raised: no partial record stays behind.
  // Holds an exclusive lock on the file from taking its length to the sync, so that two
  // programs adding to one file never write at the same place. From the write on it is a
  // FinishingStep: a cancel pressed before is honoured there, none after.
  void Append(const EmployeeRecord& record);

  // Reads the next whole record; false once RecordCount() records are read, or earlier at the end
  // of a file cut meanwhile (a torn fragment included). Reports progress in records read.
  bool ReadNext(EmployeeRecord& record);

  // The whole records the file held when it was opened for reading.
  std::size_t RecordCount() const { return recordCount_; }

 private:
  explicit DataFile(PosixFile file);

  PosixFile file_;
  std::vector<char> readBuffer_;
  std::size_t bufferedBytes_ = 0;
  std::size_t readOffset_ = 0;
  std::size_t recordCount_ = 0;
  std::uint64_t recordsRead_ = 0;
};

// The most records a reader takes: the listing counts its lines, a heading included, in an int.
// A file of more raises EOutOfMemory, as one too large for memory does.
constexpr std::size_t kMostRecords = std::numeric_limits<int>::max() - 1;

// The records of a whole file, in memory that suits a hundred megabytes (see mapped_memory.h).
using RecordArray = std::vector<EmployeeRecord, MappedAllocator<EmployeeRecord>>;

// The whole file in file order. A file too large for memory raises EOutOfMemory.
RecordArray LoadAllRecords(const FilePath& fileName);
