#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "timing.h"

extern char** environ;

// From the start of the program to its window being mapped on the X display (run it on one:
// `xvfb-run -a build-release/bench/start_up_bench`), beside a bare Qt window with one editor
// started the same way in the same iteration: `personnel_ms`, `bare_ms` (medians) and `ratio`.
namespace {

using XcbConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Every top-level window mapped on the display is announced to this connection.
XcbConnection WatchTopLevelWindows() {
  XcbConnection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) return connection;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection.get());
  return connection;
}

// Waits up to ten seconds for a top-level window to be mapped; false when none was.
bool AwaitMappedWindow(xcb_connection_t* connection) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
      std::free(event);
      if (mapped) return true;
    }
    pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&ready, 1, 100);
  }
  return false;
}

// Starts the program, times it until its window is mapped, then ends it. Negative on failure.
double MillisecondsUntilShown(const std::string& program, xcb_connection_t* connection) {
  std::vector<char*> arguments = {const_cast<char*>(program.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) {
    return -1;
  }
  const bool shown = AwaitMappedWindow(connection);
  const double elapsed = MillisecondsSince(start);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  return shown ? elapsed : -1;
}

void BM_StartUntilTheWindowShows(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const XcbConnection connection = WatchTopLevelWindows();
  if (xcb_connection_has_error(connection.get()) != 0) {
    state.SkipWithError("no X display: run it under xvfb-run -a");
    return;
  }
  std::vector<double> program;
  std::vector<double> bare;
  for (auto _ : state) {
    program.push_back(MillisecondsUntilShown(PERSONNEL_PROGRAM, connection.get()));
    bare.push_back(MillisecondsUntilShown(BARE_WINDOW, connection.get()));
    if (program.back() < 0 || bare.back() < 0) {
      state.SkipWithError("a window did not show");
      return;
    }
    state.SetIterationTime(program.back() / 1e3);
  }
  state.counters["personnel_ms"] = Median(program);
  state.counters["bare_ms"] = Median(bare);
  state.counters["ratio"] = Median(program) / Median(bare);
}
BENCHMARK(BM_StartUntilTheWindowShows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

}  // namespace
