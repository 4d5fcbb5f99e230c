#include "platform/runtime/progress.h"

#include <chrono>

#include "platform/runtime/test_seams.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sink hears of the work about this often.
constexpr auto kUpdateInterval = std::chrono::milliseconds(20);

ProgressClock readClock = Clock::now;
ProgressSink* currentSink = nullptr;
Clock::time_point lastUpdate;

// The first report of a stage reaches the sink at once: the work between stages (such as placing
// sorted records) has kept the sink waiting already.
void ReportNextAtOnce() { lastUpdate = readClock() - kUpdateInterval; }

}  // namespace

void ReportProgress(std::uint64_t done) {
  if (currentSink == nullptr) return;
  const Clock::time_point now = readClock();
  if (now - lastUpdate < kUpdateInterval) return;
  lastUpdate = now;
  currentSink->Update(done);
}

void SetProgressClock(ProgressClock newClock) {
  readClock = newClock != nullptr ? newClock : Clock::now;
}

Clock::time_point ProgressClockNow() { return readClock(); }

ProgressScope::ProgressScope(ProgressSink& sink) : former_(currentSink) {
  currentSink = &sink;
  ReportNextAtOnce();
}

ProgressScope::~ProgressScope() {
  currentSink = former_;
  ReportNextAtOnce();
}

void BeginProgress(const AnsiString& what, std::uint64_t total) {
  if (currentSink == nullptr) return;
  ReportNextAtOnce();
  currentSink->Begin(what, total);
}

bool ReportWaiting() { return currentSink != nullptr && currentSink->Wait(); }

FinishingStep::FinishingStep(const AnsiString& what) {
  if (currentSink != nullptr) currentSink->BeginFinishing(what);
}

FinishingStep::~FinishingStep() {
  if (currentSink != nullptr) currentSink->EndFinishing();
}
