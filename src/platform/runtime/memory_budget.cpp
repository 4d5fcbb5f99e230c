#include "platform/runtime/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/test_seams.h"

namespace {

std::optional<std::string> ReadMachineFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  // Files under /proc and cgroup files report a size of 0, so they are read to their end.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> MachineSoftLimit(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

MemorySources& Sources() {
  static MemorySources sources{ReadMachineFile, MachineSoftLimit};
  return sources;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Fields apart by spaces or, as in /proc/self/status, tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const std::size_t end = line.find_first_of(" \t");
    words.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return words;
    line.remove_prefix(end);
  }
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "<key>: <n> kB" from /proc/meminfo or /proc/self/status, in bytes. A line of another shape is
// no figure: reading a neighbour instead would pass for a looser cap.
std::optional<std::uint64_t> KilobyteField(const std::string& text, std::string_view key) {
  for (std::string_view line : Split(text, '\n')) {
    if (!line.starts_with(key) || line.substr(key.size(), 1) != ":") continue;
    const std::vector<std::string_view> words = Words(line.substr(key.size() + 1));
    if (words.size() != 2 || words[1] != "kB") return std::nullopt;
    const std::optional<std::uint64_t> kilobytes = ParseNumber(words[0]);
    if (!kilobytes) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ReadCapFile(const std::string& path) {
  const std::optional<std::string> text = Sources().readFile(path);
  if (!text) return std::nullopt;
  std::string_view value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  return ParseNumber(value);  // "max" is no number, and no cap
}

std::optional<std::uint64_t> Smaller(std::optional<std::uint64_t> a,
                                     std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<std::uint64_t> Room(std::optional<std::uint64_t> limit,
                                  std::optional<std::uint64_t> used) {
  if (!limit || !used) return std::nullopt;
  return *limit > *used ? *limit - *used : 0;
}

// cgroup v1 writes "no limit" as the largest page-aligned signed 64-bit number.
constexpr std::uint64_t kCgroupV1Unlimited = std::uint64_t{1} << 62;

std::optional<std::uint64_t> CgroupV2Room(const std::string& folder) {
  const std::optional<std::uint64_t> current = ReadCapFile(folder + "/memory.current");
  return Smaller(Room(ReadCapFile(folder + "/memory.max"), current),
                 Room(ReadCapFile(folder + "/memory.high"), current));
}

std::optional<std::uint64_t> CgroupV1Room(const std::string& folder) {
  const std::optional<std::uint64_t> limit = ReadCapFile(folder + "/memory.limit_in_bytes");
  if (limit && *limit >= kCgroupV1Unlimited) return std::nullopt;
  return Room(limit, ReadCapFile(folder + "/memory.usage_in_bytes"));
}

// Mount points in /proc/self/mountinfo write a space, tab, newline and backslash as \ooo.
std::string Unescape(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view octal = field.substr(i + 1, 3);
      int code = 0;
      const auto [end, error] = std::from_chars(octal.data(), octal.data() + 3, code, 8);
      if (error == std::errc() && end == octal.data() + 3) {
        text += static_cast<char>(code);
        i += 3;
        continue;
      }
    }
    text += field[i];
  }
  return text;
}

struct CgroupMount {
  bool version2 = false;
  std::string root;   // the cgroup the mount shows at its top
  std::string point;  // where it is mounted
};

// The cgroup file systems that can tell this process's memory cap: every cgroup2 mount, and
// each v1 mount of the memory controller.
std::vector<CgroupMount> MemoryCgroupMounts(const std::string& mountinfo) {
  std::vector<CgroupMount> mounts;
  for (std::string_view line : Split(mountinfo, '\n')) {
    const std::size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) continue;
    const std::vector<std::string_view> fields = Words(line.substr(0, dash));
    const std::vector<std::string_view> kind = Words(line.substr(dash + 3));
    if (fields.size() < 5 || kind.size() < 3) continue;
    const std::vector<std::string_view> options = Split(kind[2], ',');
    const bool version1Memory =
        kind[0] == "cgroup" && std::find(options.begin(), options.end(), "memory") != options.end();
    if (kind[0] == "cgroup2" || version1Memory) {
      mounts.push_back({kind[0] == "cgroup2", Unescape(fields[3]), Unescape(fields[4])});
    }
  }
  return mounts;
}

// The process's cgroup in each hierarchy that can hold a memory cap: "0::<path>" for v2,
// "<id>:<controllers>:<path>" with "memory" among the controllers for v1.
struct ProcessCgroup {
  bool version2 = false;
  std::string path;
};

std::vector<ProcessCgroup> ProcessMemoryCgroups(const std::string& cgroups) {
  std::vector<ProcessCgroup> found;
  for (std::string_view line : Split(cgroups, '\n')) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::vector<std::string_view> controllers =
        Split(line.substr(first + 1, second - first - 1), ',');
    const std::string path(line.substr(second + 1));
    if (id == "0" && controllers == std::vector<std::string_view>{""}) {
      found.push_back({true, path});
    } else if (std::find(controllers.begin(), controllers.end(), "memory") != controllers.end()) {
      found.push_back({false, path});
    }
  }
  return found;
}

// The tightest room over the cgroup and each ancestor up to the top of the mount that shows it.
std::optional<std::uint64_t> CgroupRoom() {
  const std::optional<std::string> cgroups = Sources().readFile("/proc/self/cgroup");
  const std::optional<std::string> mountinfo = Sources().readFile("/proc/self/mountinfo");
  if (!cgroups || !mountinfo) return std::nullopt;
  std::optional<std::uint64_t> room;
  for (const CgroupMount& mount : MemoryCgroupMounts(*mountinfo)) {
    for (const ProcessCgroup& cgroup : ProcessMemoryCgroups(*cgroups)) {
      if (cgroup.version2 != mount.version2) continue;
      // A mount of a sub-tree (as in a container) shows the cgroup below its own root.
      std::string below = cgroup.path;
      if (mount.root != "/") {
        if (!below.starts_with(mount.root)) continue;
        below.erase(0, mount.root.size());
      }
      std::string folder = mount.point + below;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      while (true) {
        room = Smaller(room, mount.version2 ? CgroupV2Room(folder) : CgroupV1Room(folder));
        if (folder.size() <= mount.point.size()) break;
        folder.erase(folder.rfind('/'));
        if (folder.size() < mount.point.size()) break;
      }
    }
  }
  return room;
}

std::optional<std::uint64_t> LimitRoom(int resource, std::string_view usedField) {
  const std::optional<std::uint64_t> limit = Sources().softLimit(resource);
  if (!limit) return std::nullopt;
  const std::optional<std::string> status = Sources().readFile("/proc/self/status");
  // Without a known usage the limit itself is the cap.
  const std::optional<std::uint64_t> used = status ? KilobyteField(*status, usedField) : 0;
  return Room(limit, used.value_or(0));
}

std::uint64_t WholeMegabytes(std::uint64_t bytes, bool roundUp) {
  constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
  return bytes / kMegabyte + (roundUp && bytes % kMegabyte != 0 ? 1 : 0);
}

}  // namespace

std::optional<std::uint64_t> MemoryBudget::Tightest() const {
  return Smaller(Smaller(machineAvailable, cgroupRoom), Smaller(addressSpaceRoom, dataRoom));
}

MemoryBudget ReadMemoryBudget() {
  MemoryBudget budget;
  if (const std::optional<std::string> meminfo = Sources().readFile("/proc/meminfo")) {
    budget.machineAvailable = KilobyteField(*meminfo, "MemAvailable");
  }
  budget.cgroupRoom = CgroupRoom();
  budget.addressSpaceRoom = LimitRoom(RLIMIT_AS, "VmSize");
  budget.dataRoom = LimitRoom(RLIMIT_DATA, "VmData");
  return budget;
}

void RequireMemory(std::uint64_t bytes, const AnsiString& subject, const AnsiString& contents) {
  const std::optional<std::uint64_t> available = ReadMemoryBudget().Tightest();
  if (!available || bytes <= *available) return;
  std::ostringstream message;
  message << subject << Ansi(" слишком велик: на ") << contents << Ansi(" нужно ")
          << WholeMegabytes(bytes, true) << Ansi(" МБ памяти, свободно ")
          << WholeMegabytes(*available, false) << Ansi(" МБ");
  throw EOutOfMemory(message.str());
}

void SetMemorySources(MemorySources sources) {
  Sources().readFile = sources.readFile ? std::move(sources.readFile) : ReadMachineFile;
  Sources().softLimit = sources.softLimit ? std::move(sources.softLimit) : MachineSoftLimit;
}
