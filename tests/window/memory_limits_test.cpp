#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace {

std::string Outcome(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The program under an address-space limit a little above what it takes while showing a short
// listing, opening a file whose listing needs far more. Qt's text document does not survive a
// failed allocation, so what counts is that the program, not Qt, meets the limit: it says so,
// withdraws what it listed, and the next command works.
TEST(MemoryLimitsTest, AnAddressSpaceLimitEndsTheOpenWithAMessageNotACrash) {
  struct Case {
    const char* what;
    const char* headroomMegabytes;
    bool blind;
    const char* message;
  };
  const Case cases[] = {
      {"the guard refuses up front", "160", false, "» слишком велик: на 400000 записей нужно"},
      // Blind to the limit, the guard lets the open through; where it runs out depends on the
      // room: in our own lines, or before handing a block to the editor.
      {"listing with the guard blind, little room", "96", true, "Недостаточно памяти"},
      {"listing with the guard blind, more room", "192", true, "Недостаточно памяти"},
      {"listing with the guard blind, much room", "320", true, "Недостаточно памяти"},
  };
  TempFolder folder;
  const std::string small = folder.WriteFile("small.dat", FileImage(RandomRecords(3)));
  const std::string large = folder.WriteFile("large.dat", FileImage(RandomRecords(400'000)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {MEMORY_LIMIT_CHILD, small, large, c.headroomMegabytes};
    if (c.blind) arguments.emplace_back("blind");
    const ChildRun run = RunChild(arguments);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << Outcome(run.status) << "\n"
        << run.output;
    EXPECT_NE(run.output.find("message: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("listing as before: yes"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("next open lists: yes"), std::string::npos) << run.output;
  }
}

bool WriteText(const std::string& fileName, const std::string& text) {
  std::ofstream file(fileName);
  file << text;
  file.flush();
  return static_cast<bool>(file);
}

// A memory cgroup of the test's own, capped at the given size with no swap, under cgroup v2 or
// the v1 memory controller; it goes when the object goes. Making one takes root and a writable
// cgroup file system.
class MemoryCgroup {
 public:
  // Nothing, with the reason in `why`, where this machine does not let the test make one.
  static std::unique_ptr<MemoryCgroup> Make(std::uint64_t bytes, std::string& why) {
    const std::string name = "/personnel-test-" + std::to_string(getpid());
    const std::string cap = std::to_string(bytes);
    std::ifstream controllers("/sys/fs/cgroup/cgroup.controllers");
    std::string available;
    std::getline(controllers, available);
    if (available.find("memory") != std::string::npos) {
      WriteText("/sys/fs/cgroup/cgroup.subtree_control", "+memory");
      auto cgroup = std::unique_ptr<MemoryCgroup>(new MemoryCgroup("/sys/fs/cgroup" + name));
      if (cgroup->made_ && WriteText(cgroup->folder_ + "/memory.max", cap)) {
        WriteText(cgroup->folder_ + "/memory.swap.max", "0");
        return cgroup;
      }
    }
    if (std::filesystem::exists("/sys/fs/cgroup/memory/memory.limit_in_bytes")) {
      auto cgroup = std::unique_ptr<MemoryCgroup>(new MemoryCgroup("/sys/fs/cgroup/memory" + name));
      if (cgroup->made_ && WriteText(cgroup->folder_ + "/memory.limit_in_bytes", cap)) {
        WriteText(cgroup->folder_ + "/memory.memsw.limit_in_bytes", cap);
        return cgroup;
      }
    }
    why =
        "no memory cgroup can be made here (cgroup v2 with the memory controller or the v1 "
        "memory controller, writable: root on a usual machine)";
    return nullptr;
  }
  ~MemoryCgroup() {
    if (made_) rmdir(folder_.c_str());
  }
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;

  std::string Procs() const { return folder_ + "/cgroup.procs"; }

 private:
  explicit MemoryCgroup(std::string folder)
      : folder_(std::move(folder)), made_(mkdir(folder_.c_str(), 0755) == 0) {}

  std::string folder_;
  bool made_;
};

// The window in a memory cgroup capped well below what opening a million records needs: the
// guard reads the cap and refuses with a message; the kernel's out-of-memory killer never comes.
// A file the guard accepts is listed whole in the same cgroup. (Left out of the sanitizer build
// with the test above: AddressSanitizer's own memory would fill the cap.)
TEST(MemoryLimitsTest, InAMemoryCgroupTheOpenIsRefusedWithAMessageNotKilled) {
  std::string why;
  TempFolder folder;
  const std::string small = folder.WriteFile("small.dat", FileImage(RandomRecords(3)));
  struct Case {
    const char* what;
    std::size_t records;
    const char* expected;
  };
  const Case cases[] = {
      {"a million records are refused", 1'000'000, "listing as before: yes"},
      {"a hundred thousand are listed", 100'000, "lines listed: 100005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<MemoryCgroup> cgroup = MemoryCgroup::Make(150 << 20, why);
    if (!cgroup) GTEST_SKIP() << why;
    const std::string large = folder.WriteFile("large.dat", FileImage(RandomRecords(c.records)));
    const ChildRun run =
        RunChild({MEMORY_LIMIT_CHILD, small, large, "none"}, std::nullopt, cgroup->Procs());
    std::cout << run.output;
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << Outcome(run.status) << "\n"
        << run.output;
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("next open lists: yes"), std::string::npos) << run.output;
    if (c.records == 1'000'000) {
      EXPECT_NE(run.output.find("» слишком велик: на 1000000 записей нужно 535 МБ памяти"),
                std::string::npos)
          << run.output;
    } else {
      EXPECT_EQ(run.output.find("message: "), std::string::npos) << run.output;
    }
  }
}

}  // namespace
