#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/runtime/ansi_string.h"

// A file name as the file system holds it: bytes (UTF-8 on a usual system, but any but zero),
// passed to the system unchanged. Unlike every other text of the program it is not
// Windows-1251; DisplayFileName gives the form to show.
using FilePath = std::string;

// The name as the listing and messages show it: UTF-8 turned into Windows-1251, with "?" for
// each character Windows-1251 lacks and for each byte that is not UTF-8.
AnsiString DisplayFileName(const FilePath& fileName);

// An open POSIX file descriptor of a regular file, closed when the owner goes. The calls raise
// EInOutError whose message names the file and the system's reason in Russian; they retry on
// EINTR and loop on short transfers.
//
// Every system call of this layer, close(2) included, runs on one thread of the layer's own while
// the caller waits in slices of a few milliseconds, keeping the windows live through
// ReportWaiting (platform/runtime/progress.h). A cancel pressed during a call raises EAbort once
// the call has returned, except after a call whose result has no owner yet (an open, a temporary
// file) or a clean-up call (an unlock, a close, a removal); inside a FinishingStep none is taken.
class PosixFile {
 public:
  // Opens with open(2) flags. Anything but a regular file (a folder, pipe, socket or device) is
  // refused before any call that could wait on it, and left as it was: O_TRUNC takes effect only
  // once the kind is known. Raises EInOutError with `failureText` (Windows-1251) before the name
  // and reason, e.g. "Не удалось открыть файл".
  PosixFile(const FilePath& fileName, int flags, const AnsiString& failureText);
  // Creates a new file of mode 0600 beside `target`, named after it with a random suffix. Its
  // errors name `target`, the name the user chose: the temporary file is gone by the time they
  // are read.
  static PosixFile CreateTemporaryBeside(const FilePath& target, const AnsiString& failureText);
  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&&) = delete;
  PosixFile(const PosixFile&) = delete;
  ~PosixFile();

  const FilePath& FileName() const { return fileName_; }

  off_t Size() const;

  // Reads up to `size` bytes at the current position; fewer only at the end of the file.
  std::size_t Read(void* buffer, std::size_t size);
  // Writes all `size` bytes at `offset`, or raises.
  void WriteAt(const void* data, std::size_t size, off_t offset);
  void Truncate(off_t length);
  // Sets the permission bits; a failure raises EInOutError with `failureText` before the name and
  // reason, as the constructor's does.
  void SetMode(mode_t mode, const AnsiString& failureText);
  // fdatasync: the data and what reading it back needs (the length), not the mode.
  void Sync();
  // fsync: the data and every attribute, so that a mode set by SetMode survives a crash too.
  void SyncAll();
  // Takes an exclusive advisory lock on the whole file; it is shared with nobody else who opened
  // the file, in this process or another. While another holder keeps it, waits in short steps
  // that report progress (platform/runtime/progress.h), so the window stays live and the wait can
  // be cancelled (EAbort); after ten seconds gives up with EInOutError whose
  // reason is «файл занят другой программой».
  void Lock();
  void Unlock() noexcept;

  // The Russian error text "<what> «<file>»: <reason>" for the errno of a failed call on the open
  // file.
  AnsiString ErrorText(const AnsiString& what, int errorNumber) const;

 private:
  PosixFile(FilePath fileName, int fd)
      : fileName_(std::move(fileName)), namedInErrors_(fileName_), fd_(fd) {}

  FilePath fileName_;
  FilePath namedInErrors_;
  int fd_;
};

// The system's reason for an errno value of a call that takes a file's name: in Russian for every
// reason the file calls meet, in the system's own untranslated words (ASCII) for any other.
AnsiString SystemErrorText(int errorNumber);

// Why a file of this kind (st_mode) is refused where a regular file is needed.
AnsiString NotRegularFileText(mode_t mode);

// The file a name finally stands for: the name itself unless it is a symbolic link, else the end
// of the chain of links, relative targets taken from each link's folder; and that file's status,
// nothing where there is none (a link that points nowhere gives the name it points to). Raises
// EInOutError with `failureText` for a loop of links or any failure but a missing entry.
struct FinalTarget {
  FilePath name;
  std::optional<struct stat> status;
};
FinalTarget FollowLinks(const FilePath& fileName, const AnsiString& failureText);

// Renames `from` to `to`, replacing `to` in one step. Raises EInOutError with `failureText`
// naming `to`.
void RenameFile(const FilePath& from, const FilePath& to, const AnsiString& failureText);

// Makes a new or renamed entry of the file's folder survive a crash. Failures are not reported:
// it is called once the command's work is done and synced (the record written, the file renamed
// into place), so an error raised here would tell the user that a save or an add failed when its
// result is there to see, and an add tried again would write its record twice. Some file systems
// refuse to sync a folder at all (EINVAL); there the entry is as durable as they make it.
void SyncParentFolder(const FilePath& fileName);

// Removes the name of a file the command made and gives up (a temporary file); failures are not
// reported: the command has an error or a cancel to answer already.
void RemoveFile(const FilePath& fileName) noexcept;
