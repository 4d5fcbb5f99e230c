#include "platform/runtime/test_seams.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/memory_budget.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/progress.h"
#include "support/temp_folder.h"

namespace {

// A hook that fails every file call.
class FailingHook : public FileCallHook {
 public:
  std::optional<InjectedFault> Before(FileCall) override { return InjectedFault{EIO}; }
};
FailingHook failingHook;

// The first test leaves every seam set, as a test that forgets to put them back would; the test
// programs' main functions restore them (tests/support/seams_restored.h) before the second runs.
// GoogleTest runs the tests of a file in the order they stand.
TEST(TestSeamsTest, ATestLeavesEverySeamSet) {
  SetProgressClock([] { return std::chrono::steady_clock::time_point{}; });
  SetFileCallHook(&failingHook);
  SetMemorySources({.readFile = [](const std::string&) { return std::optional<std::string>(); },
                    .softLimit = [](int) { return std::optional<std::uint64_t>(1); }});
  SetDecimalSeparator(DecimalSeparator() == '.' ? ',' : '.');
  SUCCEED();
}

TEST(TestSeamsTest, TheNextTestFindsWhatTheProgramHas) {
  EXPECT_GT(ProgressClockNow(), std::chrono::steady_clock::time_point{});
  TempFolder folder;
  EXPECT_NO_THROW(PosixFile(folder.File("data"), O_WRONLY | O_CREAT, Ansi("Не удалось")));
  EXPECT_NO_THROW(RequireMemory(1024, Ansi("Файл"), Ansi("записи")));
  EXPECT_EQ(DecimalSeparator(), DecimalSeparatorOfLocale(""));
}

}  // namespace
