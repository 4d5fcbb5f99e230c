#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

// On a machine shared with other work, a figure is taken as the median of several runs and set
// beside its baseline's median from the same run.

inline double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double ClockMilliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The calling thread's own processor time: what a stretch of work cost it, whatever share of the
// processor other processes took meanwhile.
inline double ThreadCpuMilliseconds() { return ClockMilliseconds(CLOCK_THREAD_CPUTIME_ID); }

// The same for the whole process, all its threads.
inline double ProcessCpuMilliseconds() { return ClockMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }

// The system's monotonic clock, the same in every process: a process can time from a moment
// another one took.
inline double MonotonicMilliseconds() { return ClockMilliseconds(CLOCK_MONOTONIC); }
