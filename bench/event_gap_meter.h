#pragma once

#include <benchmark/benchmark.h>

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "timing.h"

// A zero-interval timer fires at every pass of event handling, so the gaps between its firings
// are the stretches in which the window could not repaint or take input. Each gap is taken twice:
// on the wall clock (what the user waits) and in the GUI thread's own processor time (the work in
// the stretch, without the time other processes of a busy machine took the processor).
class EventGapMeter {
 public:
  EventGapMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Mark(); });
    timer_.start(0);
    lastWall_ = std::chrono::steady_clock::now();
    lastCpu_ = ThreadCpuMilliseconds();
  }
  ~EventGapMeter() { timer_.stop(); }
  EventGapMeter(const EventGapMeter&) = delete;
  EventGapMeter& operator=(const EventGapMeter&) = delete;

  // The longest gaps up to now, in milliseconds.
  double LongestMs() {
    Mark();
    return std::chrono::duration<double, std::milli>(longestWall_).count();
  }
  double LongestCpuMs() {
    Mark();
    return longestCpu_;
  }

 private:
  void Mark() {
    const auto wall = std::chrono::steady_clock::now();
    longestWall_ = std::max(longestWall_, wall - lastWall_);
    lastWall_ = wall;
    const double cpu = ThreadCpuMilliseconds();
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    lastCpu_ = cpu;
  }

  QTimer timer_;
  std::chrono::steady_clock::time_point lastWall_;
  std::chrono::steady_clock::duration longestWall_{};
  double lastCpu_ = 0;
  double longestCpu_ = 0;
};

// The longest gaps over all iterations of a benchmark, reported as its counters
// `longest_gap_ms` and `longest_gap_cpu_ms`.
class LongestGaps {
 public:
  void Take(EventGapMeter& meter) {
    wallMs_ = std::max(wallMs_, meter.LongestMs());
    cpuMs_ = std::max(cpuMs_, meter.LongestCpuMs());
  }
  void Report(benchmark::State& state) const {
    state.counters["longest_gap_ms"] = wallMs_;
    state.counters["longest_gap_cpu_ms"] = cpuMs_;
  }

 private:
  double wallMs_ = 0;
  double cpuMs_ = 0;
};
