#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstring>

// Ends the test program with a message if the scope is still running after `seconds`: a call
// that blocks (on a pipe without a writer, say) fails the test instead of hanging it. A signal
// cannot unwind the blocked call, and the file layer would retry it after EINTR, so the
// program itself stops.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) {
    struct sigaction action {};
    action.sa_handler = [](int) {
      static const char kMessage[] = "\nwatchdog: a command blocked; test program stopped\n";
      [[maybe_unused]] const auto written = ::write(2, kMessage, sizeof kMessage - 1);
      ::_exit(3);
    };
    sigaction(SIGALRM, &action, &saved_);
    ::alarm(seconds);
  }
  ~Watchdog() {
    ::alarm(0);
    sigaction(SIGALRM, &saved_, nullptr);
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  struct sigaction saved_ {};
};
