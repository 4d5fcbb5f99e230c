#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "timing.h"

// For the programs that start a window one step at a time for start_up_bench. Each step, as it
// ends, prints one line: its name, the process's processor time and the monotonic clock, both in
// milliseconds. The benchmark reads that clock before it starts the process, so the first step,
// "loading", is the time until main() runs.
inline void StepEnded(const char* step) {
  std::printf("%s %.3f %.3f\n", step, ProcessCpuMilliseconds(), MonotonicMilliseconds());
  std::fflush(stdout);
}

// Handles events until the shown top-level window has been exposed and painted once: Qt paints
// and flushes a widget window while it handles the expose event that exposes it, and a zero timer
// started then fires only after that. False when that took more than ten seconds.
inline bool AwaitFirstPaint() {
  QWindow* shown = nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window->isVisible()) shown = window;
  }
  if (shown == nullptr) return false;
  QEventLoop loop;
  bool painted = false;
  struct ExposeWatch : QObject {
    ExposeWatch(QEventLoop& loop, bool& painted) : loop_(loop), painted_(painted) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        painted_ = true;
        QTimer::singleShot(0, &loop_, &QEventLoop::quit);
      }
      return false;
    }
    QEventLoop& loop_;
    bool& painted_;
  } watch(loop, painted);
  shown->installEventFilter(&watch);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  loop.exec();
  shown->removeEventFilter(&watch);
  return painted;
}
