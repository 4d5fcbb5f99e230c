#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/ansi_string.h"

// How much more memory the process may take, by each limit it is under. Each figure is in
// bytes; nothing means that source sets no cap (no limit, "max", or a file that is absent or
// unreadable).
struct MemoryBudget {
  // MemAvailable of /proc/meminfo: the machine's memory free or reclaimable without swapping.
  std::optional<std::uint64_t> machineAvailable;
  // The tightest limit minus usage over the process's memory cgroup and its ancestors: v2
  // memory.max and memory.high less memory.current, v1 memory.limit_in_bytes less
  // memory.usage_in_bytes.
  std::optional<std::uint64_t> cgroupRoom;
  // RLIMIT_AS less the address space in use (VmSize).
  std::optional<std::uint64_t> addressSpaceRoom;
  // RLIMIT_DATA less the data segment in use (VmData).
  std::optional<std::uint64_t> dataRoom;

  // The smallest of them; nothing when no source sets a cap.
  std::optional<std::uint64_t> Tightest() const;
};

// Reads every source afresh. Each figure holds only for this moment: other programs, and this
// one, take and give back memory all the time.
MemoryBudget ReadMemoryBudget();

// Raises EOutOfMemory unless `bytes` fit in the budget read now. The message is
// "<subject> слишком велик: на <contents> нужно N МБ памяти, свободно M МБ" (needed rounded up,
// available down, so that the two never read as equal).
void RequireMemory(std::uint64_t bytes, const AnsiString& subject, const AnsiString& contents);
