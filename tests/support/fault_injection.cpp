/*
 * Decides, before a call of the file layer, whether it goes through (nullopt) or meets a fault.
 * Each hook here picks its moment differently: by count, by kind of call, or at the first read.
 */
#include "support/fault_injection.h"

#include "platform/runtime/test_seams.h"

std::optional<InjectedFault> FaultAtCall::Before(FileCall call) {
  const bool movesData = call == FileCall::Read || call == FileCall::Write;
  // A short transfer counts only the calls it can shorten, so that every one of them is walked.
  if (fault_.errorNumber == 0 && !movesData) return std::nullopt;
  // The count goes on past n_, so the fault comes once. With a short transfer and n_ = 2, the
  // calls Open, Read, Stat, Write count as 1 at Read and 2 at Write, which is hit.
  if (++seen_ != n_) return std::nullopt;
  hit_ = call;
  return fault_;
}

std::optional<InjectedFault> FailEveryCall::Before(FileCall call) {
  if (call != call_) return std::nullopt;
  return InjectedFault{errorNumber_, false};
}

std::optional<InjectedFault> BeforeFirstRead::Before(FileCall call) {
  // Emptied before it runs, so a read made by the change itself cannot start it again.
  if (call == FileCall::Read && change_) std::exchange(change_, nullptr)();
  return std::nullopt;
}

// With no default case, a compiler can warn when an enumerator has no name here.
std::string FileCallName(FileCall call) {
  switch (call) {
    case FileCall::Open:
      return "open";
    case FileCall::Stat:
      return "stat";
    case FileCall::SetFlags:
      return "fcntl(F_SETFL)";
    case FileCall::Lock:
      return "fcntl(F_OFD_SETLK)";
    case FileCall::Read:
      return "read";
    case FileCall::Write:
      return "pwrite";
    case FileCall::Truncate:
      return "ftruncate";
    case FileCall::SetMode:
      return "fchmod";
    case FileCall::Sync:
      return "fdatasync";
    case FileCall::SyncAll:
      return "fsync";
    case FileCall::MakeTemporary:
      return "mkstemp";
    case FileCall::Rename:
      return "rename";
    case FileCall::OpenFolder:
      return "open(folder)";
    case FileCall::SyncFolder:
      return "fsync(folder)";
    case FileCall::Unlock:
      return "fcntl(F_UNLCK)";
    case FileCall::Close:
      return "close";
    case FileCall::Remove:
      return "unlink";
  }
  return "?";
}
