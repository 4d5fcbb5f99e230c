#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The memory budget's sources for the length of a test: the files it reads, by path, and the
// rlimits it sees, by resource; a file or limit not given is absent. The machine's sources come
// back when the object goes.
class FakeMemory {
 public:
  FakeMemory(std::map<std::string, std::string> files, std::map<int, std::uint64_t> limits);
  ~FakeMemory();
  FakeMemory(const FakeMemory&) = delete;
  FakeMemory& operator=(const FakeMemory&) = delete;

  // MemAvailable alone, in a /proc/meminfo of the usual shape.
  static std::map<std::string, std::string> MachineWithAvailable(std::uint64_t bytes);

 private:
  std::map<std::string, std::string> files_;
  std::map<int, std::uint64_t> limits_;
};
