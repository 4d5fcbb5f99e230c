/*
 * Checks how much memory the process may still take and whether a request fits into it.
 * ReadMemoryBudget gathers one figure each from /proc/meminfo, the cgroup files and two rlimits,
 * and RequireMemory refuses a request larger than the smallest of them. An empty figure means that
 * the source sets no cap, while 0 means that nothing is left. The table tests put a FakeMemory in
 * place of the system's files and limits, and it has to live as long as the calls that read them;
 * the last test reads the real system.
 */
#include "platform/runtime/memory_budget.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "platform/runtime/exception.h"
#include "support/fake_memory.h"

namespace {

// A binary megabyte, matching the kB of /proc, which are 1024 bytes: 2097152 kB is 2048 MB.
constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
using Figure = std::optional<std::uint64_t>;

// A /proc/meminfo as Linux writes it, MemAvailable between a larger MemTotal and a smaller
// MemFree, and lines without a unit further down.
const char* const kMeminfo =
    "MemTotal:       24683500 kB\n"
    "MemFree:          409600 kB\n"
    "MemAvailable:    2097152 kB\n"
    "Buffers:            7904 kB\n"
    "Cached:           709528 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n";

// The reader has to find the line whose type, after the lone dash, is cgroup2, and take the mount
// point from it. The root field "/" means that paths from /proc/self/cgroup can be appended to the
// mount point as they are.
const char* const kMountinfoV2 =
    "24 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "31 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate,memory_recursiveprot\n";

// Under v1 each controller has a mount of its own, told apart by the options at the end of the
// line. The cgroup2 mount is there as well but carries no memory files, so the memory line must be
// the one chosen.
const char* const kMountinfoV1 =
    "31 24 0:25 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "32 31 0:29 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// The v2 mount point joined with the path that v2Cgroup gives below.
const char* const kAppScope = "/sys/fs/cgroup/user.slice/app.slice/editor.scope";

// A count of bytes with a line end, as cgroup files hold it: 150 becomes "157286400\n".
std::string Megabytes(std::uint64_t count) { return std::to_string(count * kMegabyte) + "\n"; }

TEST(MemoryBudgetTest, EverySourceGivesItsFigureAndTheTightestDecidesWhetherACommandFits) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::map<int, std::uint64_t> limits;
    // The figures ReadMemoryBudget must give, in bytes. An empty one must come back empty, not as
    // 0 or a very large number.
    Figure machine, cgroup, addressSpace, data;
    bool fits;  // a command of 100 MB
  };
  const std::string v2Cgroup = "0::/user.slice/app.slice/editor.scope\n";
  // Only the line naming memory gives the path to follow. The cpu line and the v2 line "0::/" both
  // point at the root and would lead to the wrong files.
  const std::string v1Cgroup = "5:cpu,cpuacct:/\n4:memory:/process_api/job\n0::/\n";
  // VmSize is 800 MB and VmData 100 MB, so an address-space limit of 850 MB leaves 50. VmPeak is
  // larger than VmSize and would leave none.
  const std::string status =
      "Name:\tpersonnel\nVmPeak:\t  900000 kB\nVmSize:\t  819200 kB\n"
      "VmData:\t  102400 kB\nVmStk:\t     132 kB\n";
  // At each cgroup level the room is the lower of the limits less the usage: 150 and 120 MB with
  // 40 in use leave 80. The smallest room from the process's cgroup up to the mount counts, so a
  // parent with 500 less 430 gives 70 although the child says "max". A level without a limit adds
  // no figure however much it uses, and usage above a limit gives 0 instead of wrapping around. In
  // the last row RLIMIT_DATA leaves 199 less 100, which is 99 MB, just too little for the command.
  const Case cases[] = {
      {"MemAvailable, not MemTotal or MemFree",
       {{"/proc/meminfo", kMeminfo}},
       {},
       2048 * kMegabyte,
       {},
       {},
       {},
       true},
      {"MemAvailable too small",
       {{"/proc/meminfo", "MemTotal: 4000000 kB\nMemAvailable: 51200 kB\n"}},
       {},
       50 * kMegabyte,
       {},
       {},
       {},
       false},
      {"no MemAvailable line: no cap",
       {{"/proc/meminfo", "MemTotal: 51200 kB\nMemFree: 1 kB\n"}},
       {},
       {},
       {},
       {},
       {},
       true},
      {"a MemAvailable line of another shape is no figure",
       {{"/proc/meminfo", "MemAvailable: 51200 MB\nMemFree: 1 kB\n"}},
       {},
       {},
       {},
       {},
       {},
       true},
      {"v2 memory.max less memory.current",
       {{"/proc/self/cgroup", v2Cgroup},
        {"/proc/self/mountinfo", kMountinfoV2},
        {std::string(kAppScope) + "/memory.max", Megabytes(150)},
        {std::string(kAppScope) + "/memory.high", "max\n"},
        {std::string(kAppScope) + "/memory.current", Megabytes(40)}},
       {},
       {},
       110 * kMegabyte,
       {},
       {},
       true},
      {"v2 memory.high below memory.max",
       {{"/proc/self/cgroup", v2Cgroup},
        {"/proc/self/mountinfo", kMountinfoV2},
        {std::string(kAppScope) + "/memory.max", Megabytes(150)},
        {std::string(kAppScope) + "/memory.high", Megabytes(120)},
        {std::string(kAppScope) + "/memory.current", Megabytes(40)}},
       {},
       {},
       80 * kMegabyte,
       {},
       {},
       false},
      {"v2 an ancestor's cap is tighter than the app's \"max\"",
       {{"/proc/self/cgroup", v2Cgroup},
        {"/proc/self/mountinfo", kMountinfoV2},
        {std::string(kAppScope) + "/memory.max", "max\n"},
        {std::string(kAppScope) + "/memory.current", Megabytes(10)},
        {"/sys/fs/cgroup/user.slice/memory.max", Megabytes(500)},
        {"/sys/fs/cgroup/user.slice/memory.current", Megabytes(430)},
        {"/sys/fs/cgroup/memory.current", Megabytes(9000)}},
       {},
       {},
       70 * kMegabyte,
       {},
       {},
       false},
      {"v2 usage over the cap leaves nothing",
       {{"/proc/self/cgroup", v2Cgroup},
        {"/proc/self/mountinfo", kMountinfoV2},
        {std::string(kAppScope) + "/memory.max", Megabytes(150)},
        {std::string(kAppScope) + "/memory.current", Megabytes(151)}},
       {},
       {},
       0,
       {},
       {},
       false},
      {"v2 inside a container: the mount shows the process's cgroup at its top",
       {{"/proc/self/cgroup", "0::/docker/abc\n"},
        {"/proc/self/mountinfo", "31 24 0:26 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"},
        {"/sys/fs/cgroup/memory.max", Megabytes(300)},
        {"/sys/fs/cgroup/memory.current", Megabytes(100)}},
       {},
       {},
       200 * kMegabyte,
       {},
       {},
       true},
      {"v2 files absent or unreadable: no cap",
       {{"/proc/self/cgroup", v2Cgroup}, {"/proc/self/mountinfo", kMountinfoV2}},
       {},
       {},
       {},
       {},
       {},
       true},
      {"v1 memory.limit_in_bytes less memory.usage_in_bytes",
       {{"/proc/self/cgroup", v1Cgroup},
        {"/proc/self/mountinfo", kMountinfoV1},
        {"/sys/fs/cgroup/memory/process_api/job/memory.limit_in_bytes", Megabytes(150)},
        {"/sys/fs/cgroup/memory/process_api/job/memory.usage_in_bytes", Megabytes(90)},
        {"/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/process_api/memory.usage_in_bytes", Megabytes(900)}},
       {},
       {},
       60 * kMegabyte,
       {},
       {},
       false},
      {"v1 unlimited all the way up",
       {{"/proc/self/cgroup", v1Cgroup},
        {"/proc/self/mountinfo", kMountinfoV1},
        {"/sys/fs/cgroup/memory/process_api/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/process_api/job/memory.usage_in_bytes", Megabytes(90)},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/memory.usage_in_bytes", Megabytes(9000)}},
       {},
       {},
       {},
       {},
       {},
       true},
      {"v1 files of a hierarchy without the memory controller are not read",
       {{"/proc/self/cgroup", "5:cpu,cpuacct:/job\n0::/\n"},
        {"/proc/self/mountinfo", kMountinfoV1},
        {"/sys/fs/cgroup/cpu/job/memory.limit_in_bytes", Megabytes(1)},
        {"/sys/fs/cgroup/cpu/job/memory.usage_in_bytes", "0\n"}},
       {},
       {},
       {},
       {},
       {},
       true},
      {"RLIMIT_AS less VmSize",
       {{"/proc/self/status", status}},
       {{RLIMIT_AS, 850 * kMegabyte}},
       {},
       {},
       50 * kMegabyte,
       {},
       false},
      {"RLIMIT_DATA less VmData",
       {{"/proc/self/status", status}},
       {{RLIMIT_DATA, 300 * kMegabyte}},
       {},
       {},
       {},
       200 * kMegabyte,
       true},
      {"an rlimit without a known usage caps at the limit itself",
       {},
       {{RLIMIT_AS, 64 * kMegabyte}},
       {},
       {},
       64 * kMegabyte,
       {},
       false},
      {"every source at once: the tightest decides",
       {{"/proc/meminfo", kMeminfo},
        {"/proc/self/cgroup", v2Cgroup},
        {"/proc/self/mountinfo", kMountinfoV2},
        {std::string(kAppScope) + "/memory.max", Megabytes(1000)},
        {std::string(kAppScope) + "/memory.current", Megabytes(100)},
        {"/proc/self/status", status}},
       {{RLIMIT_AS, 1000 * kMegabyte}, {RLIMIT_DATA, 199 * kMegabyte}},
       2048 * kMegabyte,
       900 * kMegabyte,
       200 * kMegabyte,
       99 * kMegabyte,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Has to exist before the budget is read and stay until RequireMemory is done, so that both
    // see the same made-up system.
    FakeMemory memory(c.files, c.limits);
    const MemoryBudget budget = ReadMemoryBudget();
    EXPECT_EQ(budget.machineAvailable, c.machine);
    EXPECT_EQ(budget.cgroupRoom, c.cgroup);
    EXPECT_EQ(budget.addressSpaceRoom, c.addressSpace);
    EXPECT_EQ(budget.dataRoom, c.data);
    try {
      RequireMemory(100 * kMegabyte, "X", "Y");
      // Reached only when the request was accepted; a refusal jumps to the handler, so exactly one
      // of the two expectations on c.fits runs.
      EXPECT_TRUE(c.fits) << "accepted";
    } catch (const EOutOfMemory& refused) {
      EXPECT_FALSE(c.fits) << refused.what();
      // Whole division drops the part below a megabyte, as the message does for the free amount.
      const std::uint64_t available = *budget.Tightest() / kMegabyte;
      EXPECT_EQ(refused.Message(), Ansi("X слишком велик: на Y нужно 100 МБ памяти, свободно ") +
                                       std::to_string(available) + Ansi(" МБ"));
    }
  }
}

// A request equal to the free amount fits. One byte more is refused and shown as 101 MB against
// 100; rounding both down would print 100 against 100 and explain nothing.
TEST(MemoryBudgetTest, NeededRoundsUpAndAvailableDownSoThatARefusalNeverReadsAsEqual) {
  FakeMemory memory(FakeMemory::MachineWithAvailable(100 * kMegabyte), {});
  EXPECT_NO_THROW(RequireMemory(100 * kMegabyte, "X", "Y"));
  try {
    RequireMemory(100 * kMegabyte + 1, "X", "Y");
    // Without this, an accepted request would skip the handler and the test would pass with
    // nothing checked.
    ADD_FAILURE() << "accepted";
  } catch (const EOutOfMemory& refused) {
    EXPECT_EQ(refused.Message(),
              Ansi("X слишком велик: на Y нужно 101 МБ памяти, свободно 100 МБ"));
  }
}

// The machine's own sources: a real address-space limit shows as room below it, and the figures
// read here are printed for the record.
TEST(MemoryBudgetTest, TheMachinesSourcesAreRead) {
  const MemoryBudget before = ReadMemoryBudget();
  // Ends the test here when the figure is absent, because the next line dereferences it.
  ASSERT_TRUE(before.machineAvailable.has_value()) << "no MemAvailable in /proc/meminfo";
  EXPECT_GT(*before.machineAvailable, 0u);
  // Keeps a source without a cap apart from one with 0 MB left.
  auto shown = [](Figure figure) {
    return figure ? std::to_string(*figure / kMegabyte) + " MB" : std::string("no cap");
  };
  std::cout << "MemAvailable " << shown(before.machineAvailable) << ", cgroup "
            << shown(before.cgroupRoom) << ", RLIMIT_AS " << shown(before.addressSpaceRoom)
            << ", RLIMIT_DATA " << shown(before.dataRoom) << '\n';

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // With a limit already in force, the one set below could lie above it or even above the hard
  // limit, so the test steps aside.
  if (saved.rlim_cur != RLIM_INFINITY) GTEST_SKIP() << "this process already has RLIMIT_AS";
  // 4 GB above what the process holds now (under AddressSanitizer, terabytes of shadow).
  std::ifstream status("/proc/self/status");
  std::string key;
  std::uint64_t inUseKilobytes = 0;
  // Reads word by word until VmSize: is followed by a number; the condition does all the work. If
  // the line is absent the count stays 0, and the next assertion stops the test.
  while (status >> key && !(key == "VmSize:" && status >> inUseKilobytes)) {
  }
  ASSERT_GT(inUseKilobytes, 0u);
  struct rlimit capped = saved;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without privileges.
  capped.rlim_cur = inUseKilobytes * 1024 + 4096 * kMegabyte;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
  const MemoryBudget limited = ReadMemoryBudget();
  // Put back before the result is looked at: a failed assertion leaves the test at once and would
  // otherwise keep the limit for the tests that follow.
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  ASSERT_TRUE(limited.addressSpaceRoom.has_value());
  EXPECT_LE(*limited.addressSpaceRoom, 4096 * kMegabyte);
  // A range and not an exact figure, because the process may map more memory between the reading
  // of VmSize and that of the budget. Up to 96 MB of growth is tolerated.
  EXPECT_GT(*limited.addressSpaceRoom, 4000 * kMegabyte);
}

}  // namespace
