#include "platform/runtime/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/test_seams.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A clock that moves only when the test moves it, installed for one test.
Clock::time_point fakeNow;

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = Clock::time_point{} + std::chrono::hours(1);
    SetProgressClock([] { return fakeNow; });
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
  // Fast units for a while, whose reports mostly go unheard.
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

// Units of any pace, fast ones turning a thousand times slower: the sink hears of the work about
// every 20 ms throughout, never much more often.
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
    const nanoseconds slow = c.fast * 1000;
    Work(done, kSlowSpan / slow, slow);

    Clock::time_point last = sink.heard.front().when;
    nanoseconds longestGap{};
    for (const TimedSink::Heard& heard : sink.heard) {
      longestGap = std::max(longestGap, std::chrono::duration_cast<nanoseconds>(heard.when - last));
      last = heard.when;
    }
    longestGap = std::max(longestGap, std::chrono::duration_cast<nanoseconds>(fakeNow - last));
    // At most the pace and one unit that began just before it came round.
    EXPECT_LE(longestGap, milliseconds(20) + slow);
    EXPECT_LE(sink.heard.size(), (kFastSpan + kSlowSpan) / milliseconds(20) + 2);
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
