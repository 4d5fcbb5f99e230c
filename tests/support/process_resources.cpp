#include "support/process_resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// /proc/self/maps whole, in a buffer that is never allocated while the process runs; empty when
// it cannot be read or does not fit.
std::string_view ReadMaps() {
  static std::array<char, std::size_t{8} << 20> buffer;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t size = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return size < buffer.size() ? std::string_view(buffer.data(), size) : std::string_view();
}

struct Mapping {
  std::size_t bytes;
  bool privateAnonymous;
};

// One line: "start-end perms offset dev inode [name]".
Mapping ParseMapping(std::string_view line) {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  const char* cursor = line.data();
  const char* const last = line.data() + line.size();
  cursor = std::from_chars(cursor, last, start, 16).ptr + 1;
  cursor = std::from_chars(cursor, last, end, 16).ptr + 1;
  const std::string_view perms(cursor, 4);
  // The name is the sixth field; an anonymous mapping has none.
  std::string_view rest(cursor, static_cast<std::size_t>(last - cursor));
  for (int field = 0; field < 4; ++field) {
    rest.remove_prefix(std::min(rest.find(' '), rest.size()));
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  }
  return {end - start, perms[3] == 'p' && rest.empty()};
}

template <class Each>
void ForEachMapping(Each each) {
  std::string_view maps = ReadMaps();
  while (!maps.empty()) {
    const std::size_t lineEnd = std::min(maps.find('\n'), maps.size());
    each(ParseMapping(maps.substr(0, lineEnd)));
    maps.remove_prefix(std::min(lineEnd + 1, maps.size()));
  }
}

}  // namespace

std::size_t MappedBytes() {
  std::size_t bytes = 0;
  ForEachMapping([&](const Mapping& mapping) { bytes += mapping.bytes; });
  return bytes;
}

ProcessResources ReadProcessResources() {
  ProcessResources resources;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    // Closed while the folder was read; the descriptor that reads it is listed, the same each time.
    if (error) continue;
    resources.descriptors.insert(entry.path().filename().string() + " -> " + target.string());
  }
  ForEachMapping([&](const Mapping& mapping) {
    if (!mapping.privateAnonymous) return;
    ++resources.anonymousMappings;
    resources.anonymousBytes += mapping.bytes;
  });
  return resources;
}
