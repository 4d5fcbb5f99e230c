#include "platform/runtime/heap_pages.h"

#include <stdlib.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kTunablesVariable = "GLIBC_TUNABLES";
constexpr std::string_view kHugePageHeapName = "glibc.malloc.hugetlb";
constexpr std::string_view kHugePageHeap = "glibc.malloc.hugetlb=1";

// Tunables are name=value items separated by colons.
bool Settles(std::string_view tunables, std::string_view name) {
  while (!tunables.empty()) {
    const std::size_t end = tunables.find(':');
    const std::string_view item = tunables.substr(0, end);
    if (item.substr(0, item.find('=')) == name) return true;
    if (end == std::string_view::npos) break;
    tunables.remove_prefix(end + 1);
  }
  return false;
}

// The tunables with the heap in huge pages, or nothing when `current` already settles it.
std::optional<std::string> WithHugePageHeap(const char* current) {
  if (current == nullptr || *current == '\0') return std::string(kHugePageHeap);
  if (Settles(current, kHugePageHeapName)) return std::nullopt;
  return std::string(current) + ':' + std::string(kHugePageHeap);
}

}  // namespace

void RestartWithHugePageHeap(char** argv) {
  // Run through the dynamic loader by hand, the process's executable is the loader, which started
  // again would take the first argument for the program. The kernel then loaded no interpreter
  // for the program, and gave no interpreter's base address.
  if (::getauxval(AT_BASE) == 0) return;
  const std::string variable(kTunablesVariable);
  const std::optional<std::string> tunables = WithHugePageHeap(::getenv(variable.c_str()));
  if (!tunables || ::setenv(variable.c_str(), tunables->c_str(), 1) != 0) return;
  // The executable itself, not argv[0]: that may name another file, or none.
  ::execv("/proc/self/exe", argv);
}
