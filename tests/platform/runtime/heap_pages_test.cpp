#include "platform/runtime/heap_pages.h"

#include <gtest/gtest.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

extern char** environ;

namespace {

// The dynamic loader's file, found as the loaded object at the loader's base address.
std::string DynamicLoader() {
  std::string loader;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (info->dlpi_addr != ::getauxval(AT_BASE)) return 0;
        *static_cast<std::string*>(found) = info->dlpi_name;
        return 1;
      },
      &loader);
  return loader;
}

// The probe's output, started with the test's environment but GLIBC_TUNABLES set to `tunables`
// (or unset) and one argument with a space in it; `throughLoader`, as the dynamic loader's
// argument.
std::string RunProbe(const std::optional<std::string>& tunables, bool throughLoader) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("GLIBC_TUNABLES=", 0) != 0)
      environment.emplace_back(*variable);
  }
  if (tunables) environment.push_back("GLIBC_TUNABLES=" + *tunables);
  std::vector<std::string> arguments = {HEAP_PAGES_PROBE, "two words"};
  if (throughLoader) arguments.insert(arguments.begin(), DynamicLoader());
  const ChildRun run = RunChild(arguments, environment);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
  return run.output;
}

// glibc advises its heap only where the system gives huge pages on advice, and a sanitizer's
// allocator replaces glibc's altogether.
bool HeapCanBeAdvised() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  const std::string modes(std::istreambuf_iterator<char>(mode), {});
  return modes.find("[madvise]") != std::string::npos;
#endif
}

// The program restarts once, keeps its arguments and the user's other tunables, and leaves a
// huge page setting the user made alone; run through the dynamic loader, it does not restart.
TEST(HeapPagesTest, RestartsOnceWithTheHeapInHugePagesUnlessTheUserChose) {
  struct Case {
    std::optional<std::string> tunables;
    std::string runsWith;
    int starts;
    bool advised;
    bool throughLoader = false;
  };
  const bool advisable = HeapCanBeAdvised();
  const Case cases[] = {
      {std::nullopt, "glibc.malloc.hugetlb=1", 2, advisable},
      {"", "glibc.malloc.hugetlb=1", 2, advisable},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", 2, advisable},
      {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1", 2, advisable},
      {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0", 1, false},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0",
       "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", 1, false},
      {std::nullopt, "(none)", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tunables.value_or("(unset)") + (c.throughLoader ? ", through the loader" : ""));
    std::string expected;
    for (int start = 0; start < c.starts; ++start) expected += "start\n";
    expected += "argument two words\ntunables " + c.runsWith + "\nhuge pages " +
                (c.advised ? "advised" : "not advised") + "\n";
    EXPECT_EQ(RunProbe(c.tunables, c.throughLoader), expected);
  }
}

}  // namespace
