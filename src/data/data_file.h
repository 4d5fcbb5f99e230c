#pragma once

#include <cstdint>
#include <vector>

#include "data/employee_record.h"
#include "platform/ansi_string.h"
#include "platform/posix_file.h"

// A data file: EmployeeRecord images end to end, no header. It holds length / RecordSize
// records; a shorter fragment at the end is never read.
//
// Every failure raises EInOutError whose message names the file (or says that no data file has
// been chosen yet) and the system's reason. The file is closed when the object goes.
class DataFile {
 public:
  // Creates the file, or cuts an existing one to zero length.
  static DataFile CreateEmpty(const AnsiString& fileName);
  // Opens for appending; a file that does not exist is created.
  static DataFile OpenForAppend(const AnsiString& fileName);
  // Opens an existing regular file for reading in sequence. A file larger than the machine's
  // memory, whose listing could never be shown, raises EOutOfMemory.
  static DataFile OpenForReading(const AnsiString& fileName);

  // Writes the record right after the last whole record (replacing a torn fragment, which no
  // reader ever shows) and syncs it to disk. If the write or the sync fails, the file is cut
  // back to its former length before the error is raised: no partial record stays behind.
  void Append(const EmployeeRecord& record);

  // Reads the next whole record; false at the end of the file or at a torn fragment.
  bool ReadNext(EmployeeRecord& record);

  // The whole records the file holds now.
  std::size_t RecordCount() const;

 private:
  explicit DataFile(PosixFile file);

  PosixFile file_;
  std::vector<char> readBuffer_;
  std::size_t bufferedBytes_ = 0;
  std::size_t readOffset_ = 0;
};

// The whole file in file order. A file too large for memory raises EOutOfMemory.
std::vector<EmployeeRecord> LoadAllRecords(const AnsiString& fileName);
