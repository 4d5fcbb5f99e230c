#include "platform/runtime/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/benchmark_switches.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A clock that moves only when the test moves it, installed for one test, and how often it was
// read.
Clock::time_point fakeNow;
std::uint64_t clockReads = 0;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = Clock::time_point{} + std::chrono::hours(1);
    SetProgressClock([] {
      ++clockReads;
      return fakeNow;
    });
  }
  void TearDown() override {
    SetProgressClock(nullptr);
    SetAdaptiveProgressStride(true);
  }

  // Work of `count` units of `each`: a report at each unit's head, as the algorithms do.
  static void Work(std::uint64_t& done, std::uint64_t count, nanoseconds each) {
    for (const std::uint64_t end = done + count; done < end; ++done) {
      ReportProgress(done);
      fakeNow += each;
    }
  }
};

// Keeps what reached it, and when.
class TimedSink : public ProgressSink {
 public:
  struct Heard {
    std::string what;  // "Begin <stage>" or "Update <done>"
    Clock::time_point when;
  };

  void Begin(const AnsiString& what, std::uint64_t) override {
    heard.push_back({"Begin " + what, fakeNow});
  }
  void Update(std::uint64_t done) override {
    heard.push_back({"Update " + std::to_string(done), fakeNow});
  }

  std::vector<std::string> What() const {
    std::vector<std::string> what;
    for (const Heard& each : heard) what.push_back(each.what);
    return what;
  }

  std::vector<Heard> heard;
};

TEST_F(ProgressTest, TheFirstReportOfEachStageReachesTheSinkAtOnce) {
  TimedSink sink;
  ProgressScope scope(sink);
  std::uint64_t done = 0;
  BeginProgress("first", 0);
  Work(done, 1, nanoseconds(10));
  // Fast units for a while let the stride grow far past one call.
  Work(done, 2'000'000, nanoseconds(10));
  const std::size_t heardBefore = sink.heard.size();
  BeginProgress("second", 0);
  ReportProgress(7);
  ASSERT_EQ(sink.heard.size(), heardBefore + 2);
  EXPECT_EQ(sink.heard[heardBefore].what, "Begin second");
  EXPECT_EQ(sink.heard[heardBefore + 1].what, "Update 7");
  EXPECT_EQ(sink.What()[0], "Begin first");
  EXPECT_EQ(sink.What()[1], "Update 0");
}

// Units that turn a thousand times slower: whatever stride the fast ones grew, the sink waits
// a fraction of a second at most, and then hears of the work at its usual pace again.
TEST_F(ProgressTest, ReportsKeepTheirPaceWhenUnitsTurnAThousandTimesSlower) {
  struct Case {
    const char* what;
    nanoseconds fast;
  };
  constexpr milliseconds kFastSpan(200);
  constexpr milliseconds kSlowSpan(2000);
  for (const Case& c :
       {Case{"10 ns units", nanoseconds(10)}, Case{"100 ns units", nanoseconds(100)},
        Case{"1 us units", nanoseconds(1000)}}) {
    SCOPED_TRACE(c.what);
    TimedSink sink;
    ProgressScope scope(sink);
    BeginProgress("work", 0);
    std::uint64_t done = 0;
    Work(done, kFastSpan / c.fast, c.fast);
    const Clock::time_point slowFrom = fakeNow;
    const nanoseconds slow = c.fast * 1000;
    Work(done, kSlowSpan / slow, slow);

    Clock::time_point last = sink.heard.front().when;
    nanoseconds longestGap{};
    nanoseconds longestSettledGap{};
    for (const TimedSink::Heard& heard : sink.heard) {
      const auto gap = std::chrono::duration_cast<nanoseconds>(heard.when - last);
      longestGap = std::max(longestGap, gap);
      if (heard.when - slowFrom > milliseconds(500)) {
        longestSettledGap = std::max(longestSettledGap, gap);
      }
      last = heard.when;
    }
    longestGap = std::max(longestGap, std::chrono::duration_cast<nanoseconds>(fakeNow - last));
    EXPECT_LE(longestGap, milliseconds(250));
    EXPECT_LE(longestSettledGap, milliseconds(25));
    // Nor does the sink hear of it much more often than its pace.
    EXPECT_LE(sink.heard.size(), (kFastSpan + kSlowSpan) / milliseconds(20) + 2);
  }
}

// Fast units let the stride spare nearly every clock read; the baseline a benchmark sets beside
// it, with the stride turned off, reads the clock at every report.
TEST_F(ProgressTest, TheStrideSparesClockReadsUnlessABenchmarkTurnsItOff) {
  constexpr std::uint64_t kReports = 100'000;
  for (const bool adaptive : {true, false}) {
    SCOPED_TRACE(adaptive ? "adaptive stride" : "stride turned off");
    SetAdaptiveProgressStride(adaptive);
    TimedSink sink;
    ProgressScope scope(sink);
    BeginProgress("work", 0);
    clockReads = 0;
    std::uint64_t done = 0;
    Work(done, kReports, nanoseconds(10));
    if (adaptive) {
      EXPECT_LT(clockReads, kReports / 100);
    } else {
      EXPECT_EQ(clockReads, kReports);
    }
  }
}

TEST_F(ProgressTest, AScopeSendsReportsToItsSinkAndGivesTheFormerOneBack) {
  TimedSink outer;
  TimedSink inner;
  BeginProgress("nobody hears", 0);
  ReportProgress(1);
  {
    ProgressScope outerScope(outer);
    BeginProgress("outer", 0);
    ReportProgress(2);
    {
      ProgressScope innerScope(inner);
      BeginProgress("inner", 0);
      ReportProgress(3);
    }
    // The former sink again, and at once.
    ReportProgress(4);
  }
  fakeNow += milliseconds(100);
  BeginProgress("nobody hears", 0);
  ReportProgress(5);
  EXPECT_EQ(outer.What(), (std::vector<std::string>{"Begin outer", "Update 2", "Update 4"}));
  EXPECT_EQ(inner.What(), (std::vector<std::string>{"Begin inner", "Update 3"}));
}

}  // namespace
