#pragma once

#include <sys/types.h>

#include <cstddef>

#include "platform/ansi_string.h"

// File names are Windows-1251, as every text inside the program; they reach the file system as
// UTF-8.
//
// An open POSIX file descriptor, closed when the owner goes. The calls raise EInOutError whose
// message names the file and the system's reason in Russian; they retry on EINTR and loop on
// short transfers.
class PosixFile {
 public:
  // Opens with open(2) flags; raises EInOutError with `failureText` (Windows-1251) before the name
  // and reason, e.g. "Не удалось открыть файл".
  PosixFile(const AnsiString& fileName, int flags, const AnsiString& failureText);
  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&&) = delete;
  PosixFile(const PosixFile&) = delete;
  ~PosixFile();

  const AnsiString& FileName() const { return fileName_; }

  // Raises EInOutError unless the file is a regular file (a folder or a device is refused).
  void RequireRegularFile() const;
  off_t Size() const;

  // Reads up to `size` bytes at the current position; fewer only at the end of the file.
  std::size_t Read(void* buffer, std::size_t size);
  // Writes all `size` bytes at `offset`, or raises.
  void WriteAt(const void* data, std::size_t size, off_t offset);
  void Truncate(off_t length);
  void SetMode(mode_t mode);
  void Sync();

  // The Russian error text "<what> «<file>»: <reason>" for the current errno.
  AnsiString ErrorText(const AnsiString& what) const;

 private:
  AnsiString fileName_;
  int fd_;
};

// The system's reason for an errno value, in Russian where the program knows the case.
AnsiString SystemErrorText(int errorNumber);

// Makes a new or renamed entry of the file's folder survive a crash. Failures are not reported:
// the data itself is already synced, and some file systems refuse to sync a folder.
void SyncParentFolder(const AnsiString& fileName);
