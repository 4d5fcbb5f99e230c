#pragma once

#include <errno.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/posix_file.h"
#include "platform/runtime/test_seams.h"

// One kind of fault a test makes the file layer meet.
struct FaultKind {
  const char* name;
  InjectedFault fault;
  // Whether a command must still complete untouched despite it (the layer retries or loops).
  bool absorbed;
};

// The faults every command is walked through: hard errors, an interrupted call, a short
// transfer.
inline constexpr FaultKind kFaultKinds[] = {
    {"EIO", {EIO, false}, false},        {"ENOSPC", {ENOSPC, false}, false},
    {"EACCES", {EACCES, false}, false},  {"EINTR", {EINTR, false}, true},
    {"short transfer", {0, true}, true},
};

// A hook that is the file layer's hook exactly while it lives.
class InstalledFileCallHook : public FileCallHook {
 public:
  InstalledFileCallHook() { SetFileCallHook(this); }
  ~InstalledFileCallHook() override { SetFileCallHook(nullptr); }
  InstalledFileCallHook(const InstalledFileCallHook&) = delete;
  InstalledFileCallHook& operator=(const InstalledFileCallHook&) = delete;
};

// Records the order of the file layer's calls while it lives.
class FileCallLog : public InstalledFileCallHook {
 public:
  std::optional<InjectedFault> Before(FileCall call) override {
    calls.push_back(call);
    return std::nullopt;
  }
  std::vector<FileCall> calls;
};

// Injects `fault` into the Nth call of the file layer (counting from 1), once. A short transfer
// applies to the Nth read or write, since no other call moves data.
class FaultAtCall : public InstalledFileCallHook {
 public:
  FaultAtCall(long n, InjectedFault fault) : n_(n), fault_(fault) {}

  std::optional<InjectedFault> Before(FileCall call) override;

  // Whether the Nth call came, and which it was.
  bool Reached() const { return hit_.has_value(); }
  std::optional<FileCall> Hit() const { return hit_; }

 private:
  long n_;
  InjectedFault fault_;
  long seen_ = 0;
  std::optional<FileCall> hit_;
};

// Makes every call of one kind fail with `errorNumber` while it lives.
class FailEveryCall : public InstalledFileCallHook {
 public:
  FailEveryCall(FileCall call, int errorNumber) : call_(call), errorNumber_(errorNumber) {}

  std::optional<InjectedFault> Before(FileCall call) override;

 private:
  FileCall call_;
  int errorNumber_;
};

// Runs `change` once, just before the file layer's first read while it lives: a test changes a
// file between a reader's opening and its reading.
class BeforeFirstRead : public InstalledFileCallHook {
 public:
  explicit BeforeFirstRead(std::function<void()> change) : change_(std::move(change)) {}

  std::optional<InjectedFault> Before(FileCall call) override;

  bool Changed() const { return !change_; }

 private:
  std::function<void()> change_;
};

std::string FileCallName(FileCall call);

// Lets a failed expectation name the calls.
inline void PrintTo(FileCall call, std::ostream* out) { *out << FileCallName(call); }
