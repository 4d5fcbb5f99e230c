#pragma once

// Ways in for tests and fuzz targets only; the program never calls these. Each stands in for
// something the program reads from the machine (a clock, a system call, the memory figures, the
// locale's decimal separator) and is defined beside the code that reads it. Called with nothing
// (nullptr, zero, an empty value), each gives back what the program has; tests/support's
// SeamsRestored does so after every test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The clock of long work in place of std::chrono::steady_clock::now: it paces the progress
// reports, times the progress window's delay and measures how long a lock is waited for
// (progress.cpp). A test moves a clock by hand to check all three without waiting.
using ProgressClock = std::chrono::steady_clock::time_point (*)();
void SetProgressClock(ProgressClock clock);

// How long PosixFile::Lock waits for another holder before it gives up, ten seconds unless set
// (posix_file.cpp). A test shortens it so that giving up takes milliseconds.
void SetLockPatience(std::chrono::milliseconds patience);

// Every system call of the file layer asks the installed hook first, so that a test can make any
// one of them fail (posix_file.cpp).
enum class FileCall {
  Open,
  Stat,
  SetFlags,
  Lock,
  Read,
  Write,
  Truncate,
  SetMode,
  Sync,
  SyncAll,
  MakeTemporary,
  Rename,
  OpenFolder,
  SyncFolder,
  Unlock,
  Close,
  Remove,
};

struct InjectedFault {
  // The call fails with this errno (EINTR included, which the layer retries)...
  int errorNumber = 0;
  // ...or, when errorNumber is 0, a read or write moves only part of what it was asked to.
  bool shortTransfer = false;
};

class FileCallHook {
 public:
  virtual ~FileCallHook() = default;
  // Asked before each call, on the thread that makes it; nothing lets the call run as usual.
  virtual std::optional<InjectedFault> Before(FileCall call) = 0;
};

// Installs `hook`; the caller keeps it alive while installed.
void SetFileCallHook(FileCallHook* hook);

// Where the memory budget's figures come from (memory_budget.cpp): the machine's, or any files'
// texts and limits a test gives. An empty member stands for the machine's source.
struct MemorySources {
  // The text of a file such as /proc/meminfo, /proc/self/cgroup, /proc/self/mountinfo,
  // /proc/self/status or a cgroup's memory.max; nothing when it cannot be read.
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  // The soft limit of an rlimit resource (RLIMIT_AS, RLIMIT_DATA) in bytes; nothing for none.
  std::function<std::optional<std::uint64_t>(int resource)> softLimit;
};
void SetMemorySources(MemorySources sources);

// The decimal separator in place of the locale's, so that numbers read the same under any
// locale (float_conversion.cpp); '\0' gives back the locale's.
void SetDecimalSeparator(char separator);
