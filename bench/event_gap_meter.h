#pragma once

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>

// A zero-interval timer fires at every pass of event handling, so the gaps between its firings
// are the stretches in which the window could not repaint or take input.
class EventGapMeter {
 public:
  EventGapMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Mark(); });
    timer_.start(0);
    last_ = std::chrono::steady_clock::now();
  }
  ~EventGapMeter() { timer_.stop(); }
  EventGapMeter(const EventGapMeter&) = delete;
  EventGapMeter& operator=(const EventGapMeter&) = delete;

  // The longest gap up to now, in milliseconds.
  double LongestMs() {
    Mark();
    return std::chrono::duration<double, std::milli>(longest_).count();
  }

 private:
  void Mark() {
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
};
