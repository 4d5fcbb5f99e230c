#include "platform/runtime/progress.h"

#include <algorithm>
#include <chrono>

#include "platform/runtime/benchmark_switches.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sink hears of the work about this often. The clock is read far more often, so that a
// stride grown on fast units stays short in time when the units turn slow.
constexpr auto kUpdateInterval = std::chrono::milliseconds(20);
constexpr auto kPollInterval = std::chrono::microseconds(100);
constexpr std::uint64_t kLargestStride = std::uint64_t{1} << 24;

ProgressClock readClock = Clock::now;
bool adaptiveStride = true;
ProgressSink* currentSink = nullptr;
std::uint64_t stride = 1;
Clock::time_point lastPoll;
Clock::time_point lastUpdate;

// The first report of a stage reaches the sink at once: the work between stages (such as
// placing sorted records) has kept the sink waiting already.
void RestartStride() {
  stride = 1;
  progress_detail::callsUntilPoll = 1;
  lastPoll = readClock();
  lastUpdate = lastPoll - kUpdateInterval;
}

}  // namespace

namespace progress_detail {

std::uint64_t callsUntilPoll = kLargestStride;

void Poll(std::uint64_t done) {
  if (currentSink == nullptr) {
    callsUntilPoll = kLargestStride;
    return;
  }
  const Clock::time_point now = readClock();
  // Double the stride while polls come too often; when one came late, cut it in proportion, so
  // that the next poll comes on time at the new pace. The product stays far from overflow: at
  // most 2^24 times the interval's 10^5 nanoseconds.
  const auto sinceLastPoll = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastPoll);
  if (sinceLastPoll < kPollInterval) {
    stride = std::min(stride * 2, kLargestStride);
  } else if (sinceLastPoll > 2 * kPollInterval) {
    const std::uint64_t wanted = std::chrono::nanoseconds(kPollInterval).count();
    const auto took = static_cast<std::uint64_t>(sinceLastPoll.count());
    stride = std::max<std::uint64_t>(1, stride * wanted / took);
  }
  if (!adaptiveStride) stride = 1;
  lastPoll = now;
  callsUntilPoll = stride;
  if (now - lastUpdate >= kUpdateInterval) {
    lastUpdate = now;
    currentSink->Update(done);
  }
}

}  // namespace progress_detail

void SetAdaptiveProgressStride(bool adaptive) { adaptiveStride = adaptive; }

void SetProgressClock(ProgressClock newClock) {
  readClock = newClock != nullptr ? newClock : Clock::now;
}

Clock::time_point ProgressClockNow() { return readClock(); }

ProgressScope::ProgressScope(ProgressSink& sink) : former_(currentSink) {
  currentSink = &sink;
  RestartStride();
}

ProgressScope::~ProgressScope() {
  currentSink = former_;
  RestartStride();
}

void BeginProgress(const AnsiString& what, std::uint64_t total) {
  if (currentSink == nullptr) return;
  RestartStride();
  currentSink->Begin(what, total);
}

bool ReportWaiting() { return currentSink != nullptr && currentSink->Wait(); }

FinishingStep::FinishingStep(const AnsiString& what) {
  if (currentSink != nullptr) currentSink->BeginFinishing(what);
}

FinishingStep::~FinishingStep() {
  if (currentSink != nullptr) currentSink->EndFinishing();
}
