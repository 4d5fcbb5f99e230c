#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/heap_pages.h"

namespace {

// Whether the mapping that holds `address` is advised to take huge pages ("hg" among its flags).
bool AdvisedHuge(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(maps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

}  // namespace

// Says "start" each time it starts, then, once running for good, its arguments, the tunables it
// runs with and whether a large block of its heap is advised to take huge pages.
int main(int argc, char** argv) {
  std::puts("start");
  std::fflush(stdout);
  RestartWithHugePageHeap(argv);
  for (int i = 1; i < argc; ++i) std::printf("argument %s\n", argv[i]);
  const char* tunables = ::getenv("GLIBC_TUNABLES");
  std::printf("tunables %s\n", tunables == nullptr ? "(none)" : tunables);
  std::vector<char> block(std::size_t{64} << 20, 'x');
  std::printf("huge pages %s\n", AdvisedHuge(block.data()) ? "advised" : "not advised");
  return 0;
}
