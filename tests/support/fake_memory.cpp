/*
 * Feeds the memory budget from two maps, through callbacks that look up a path or a resource at
 * each call. The callbacks hold `this`, so they must be gone before the maps are.
 */
#include "support/fake_memory.h"

#include <utility>

#include "platform/runtime/memory_budget.h"
#include "platform/runtime/test_seams.h"

FakeMemory::FakeMemory(std::map<std::string, std::string> files,
                       std::map<int, std::uint64_t> limits)
    : files_(std::move(files)), limits_(std::move(limits)) {
  SetMemorySources({
      [this](const std::string& path) -> std::optional<std::string> {
        const auto found = files_.find(path);
        // A missing entry gives nullopt, which differs from a file that is there but empty.
        if (found == files_.end()) return std::nullopt;
        return found->second;
      },
      [this](int resource) -> std::optional<std::uint64_t> {
        const auto found = limits_.find(resource);
        if (found == limits_.end()) return std::nullopt;
        return found->second;
      },
  });
}

FakeMemory::~FakeMemory() { SetMemorySources({}); }

std::map<std::string, std::string> FakeMemory::MachineWithAvailable(std::uint64_t bytes) {
  // Rounds down to whole kilobytes: 2047 bytes become 1 kB, and 1023 become 0.
  const std::string kilobytes = std::to_string(bytes / 1024);
  return {{"/proc/meminfo",
           "MemTotal:       16303324 kB\n"
           "MemFree:          812044 kB\n"
           "MemAvailable:   " +
               kilobytes + " kB\nBuffers:          391232 kB\n"}};
}
