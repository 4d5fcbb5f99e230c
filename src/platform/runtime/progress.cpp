#include "platform/runtime/progress.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The sink hears of the work about this often; the clock is read about four times as often.
constexpr auto kUpdateInterval = std::chrono::milliseconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr std::uint64_t kLargestStride = std::uint64_t{1} << 24;

ProgressSink* currentSink = nullptr;
std::uint64_t stride = 1;
Clock::time_point lastPoll;
Clock::time_point lastUpdate;

// The first report of a stage reaches the sink at once: the work between stages (such as
// placing sorted records) has kept the sink waiting already.
void RestartStride() {
  stride = 1;
  progress_detail::callsUntilPoll = 1;
  lastPoll = Clock::now();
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
  const Clock::time_point now = Clock::now();
  // Double the stride while polls come too often, cut it when one came late.
  if (now - lastPoll < kPollInterval) {
    stride = std::min(stride * 2, kLargestStride);
  } else if (now - lastPoll > 2 * kPollInterval) {
    stride = std::max<std::uint64_t>(1, stride / 4);
  }
  lastPoll = now;
  callsUntilPoll = stride;
  if (now - lastUpdate >= kUpdateInterval) {
    lastUpdate = now;
    currentSink->Update(done);
  }
}

}  // namespace progress_detail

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
