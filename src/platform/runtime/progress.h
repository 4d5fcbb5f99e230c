#pragma once

#include <chrono>
#include <cstdint>

#include "platform/runtime/ansi_string.h"

// Long work reports how far it got, so that the window stays live and the user can cancel.
// The command runner of the window installs a sink for the duration of each command; without
// one (tests of the algorithms, tools), a report costs one counter and does nothing.
//
// Commands run on one thread; the reports come from that thread.

// Raised by a report once the user has cancelled the command. Cancelling is not an error, so it
// derives from no error class: no `catch (const Exception&)` (nor std::exception) takes it for
// one. The command runner alone catches it, withdraws what the command listed and shows nothing.
class EAbort {};

// Where the reports go.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // A stage of the command begins: what it does (Windows-1251, for the user) and how many units
  // of work it has, such as records to read or bytes to save.
  virtual void Begin(const AnsiString& what, std::uint64_t total) = 0;
  // `done` units of the current stage are finished. Called every few milliseconds while work
  // goes on. Raises EAbort when the user has cancelled.
  virtual void Update(std::uint64_t done) = 0;
  // A call that cannot report while it runs (a file call the kernel may hold for seconds) is
  // under way: keeps the windows live as Update does, but never raises, since the call still uses
  // the caller's memory. Returns whether the user has cancelled; the caller honours that once the
  // call has returned.
  virtual bool Wait() { return false; }
  // A step that cannot be undone once begun starts (`what`, for the user, says what is being
  // finished). Raises EAbort if the user has cancelled already; from then on until EndFinishing
  // no cancel is taken.
  virtual void BeginFinishing(const AnsiString& what) { static_cast<void>(what); }
  virtual void EndFinishing() {}
};

// Installs a sink while it lives, and the former one again when it goes.
class ProgressScope {
 public:
  explicit ProgressScope(ProgressSink& sink);
  ~ProgressScope();
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  ProgressSink* former_;
};

// Starts a stage; see ProgressSink::Begin.
void BeginProgress(const AnsiString& what, std::uint64_t total);

// Long loops call this at their heads with the units done so far. The sink hears of the work
// about every 20 ms, and of the first report of each stage at once. With a sink, each report
// reads the clock (some 20 ns); without one it does nothing.
void ReportProgress(std::uint64_t done);

// Keeps the windows live while a call that cannot report runs; see ProgressSink::Wait. False
// without a sink.
bool ReportWaiting();

// A step that cannot be undone once begun runs while this lives; see ProgressSink::BeginFinishing.
class FinishingStep {
 public:
  explicit FinishingStep(const AnsiString& what);
  ~FinishingStep();
  FinishingStep(const FinishingStep&) = delete;
  FinishingStep& operator=(const FinishingStep&) = delete;
};

// The time on the clock of long work: it paces the reports, and a sink times what the user sees
// of the work by it too (when its window shows), as a lock's wait is measured by it, so that one
// test seam (test_seams.h) moves all of long work's timing.
std::chrono::steady_clock::time_point ProgressClockNow();
