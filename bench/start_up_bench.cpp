#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "timing.h"

extern char** environ;

// Run it on an X display: `xvfb-run -a build-release/bench/start_up_bench`.
//
// BM_StartUntilTheWindowShows: from the start of the program to its window being mapped on the
// display, beside a bare Qt window with one editor started the same way in the same iteration:
// `personnel_ms`, `bare_ms` (medians) and `ratio`.
//
// BM_StartUpStep/STEP: where that time goes. personnel_steps and bare_window_steps make the two
// starts one step at a time, in alternate rounds: "loading" (to main(): mapping the program and
// its libraries, static objects), "application" (QApplication: the platform plug-in, the display
// connection; the program also loads Qt's translations), "fonts" (the font database),
// "accessibility" (the bridge to AT-SPI), "window" (the program builds its controls from the
// design table; the bare one its editor), "show" and "first_paint" (the first expose event, the
// window painted and flushed). Each step gives the medians of its processor time
// (`personnel_cpu_ms`, `bare_cpu_ms` and `cpu_ratio`: all of the process's threads, which other
// processes of a busy machine do not stretch) and of its wall time (`personnel_ms`, `bare_ms` and
// `ratio`). "until_shown" is each round's sum up to the window being shown, as
// BM_StartUntilTheWindowShows times it; "until_painted" adds the first paint.
namespace {

using XcbConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// An X server resets itself once its last client has gone, and a program that connects meanwhile
// waits for the reset or fails: this connection stays while the benchmarks run. False where there
// is no display.
bool DisplayKeptOpen() {
  static const XcbConnection kept(xcb_connect(nullptr, nullptr), &xcb_disconnect);
  return xcb_connection_has_error(kept.get()) == 0;
}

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
  if (!DisplayKeptOpen() || xcb_connection_has_error(connection.get()) != 0) {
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

constexpr int kStepRounds = 30;
// In the order the step programs report them.
constexpr std::array<const char*, 7> kSteps = {
    "loading", "application", "fonts", "accessibility", "window", "show", "first_paint"};
constexpr std::size_t kShowStep = 5;
static_assert(std::string_view(kSteps[kShowStep]) == "show");
// Each step, then "until_shown" and "until_painted".
constexpr std::size_t kRows = kSteps.size() + 2;

const char* RowName(std::size_t row) {
  if (row < kSteps.size()) return kSteps[row];
  return row == kSteps.size() ? "until_shown" : "until_painted";
}

struct StepTime {
  double cpuMs;
  double wallMs;
};

// Starts a step program and gathers what each step took: its processor time, and its wall time
// from the end of the step before (for the first step, from the spawn). Empty when the program
// did not report every step of kSteps in order.
std::vector<StepTime> RunSteps(const char* program) {
  int output[2];
  if (::pipe(output) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[1]);
  std::vector<char*> arguments = {const_cast<char*>(program), nullptr};
  const double spawnedAt = MonotonicMilliseconds();
  pid_t child = 0;
  const bool started =
      ::posix_spawn(&child, program, &actions, nullptr, arguments.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got = 0; started && (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output[0]);
  if (!started) return {};
  int status = 0;
  ::waitpid(child, &status, 0);

  std::vector<StepTime> steps;
  std::istringstream lines(report);
  std::string name;
  double cpuMs = 0;
  double clockMs = 0;
  double cpuBefore = 0;
  double clockBefore = spawnedAt;
  while (steps.size() < kSteps.size() && lines >> name >> cpuMs >> clockMs) {
    if (name != kSteps[steps.size()]) return {};
    steps.push_back({cpuMs - cpuBefore, clockMs - clockBefore});
    cpuBefore = cpuMs;
    clockBefore = clockMs;
  }
  if (steps.size() != kSteps.size()) return {};
  return steps;
}

struct StepSamples {
  std::vector<double> personnelCpu;
  std::vector<double> bareCpu;
  std::vector<double> personnelWall;
  std::vector<double> bareWall;
};

struct StepRounds {
  std::array<StepSamples, kRows> rows;
  std::string error;  // why there are no samples
};

void Add(StepTime& sum, const StepTime& step) {
  sum.cpuMs += step.cpuMs;
  sum.wallMs += step.wallMs;
}

// The steps of one start, then their sums up to the window shown and up to it painted.
std::array<StepTime, kRows> Rows(const std::vector<StepTime>& steps) {
  std::array<StepTime, kRows> rows{};
  std::copy(steps.begin(), steps.end(), rows.begin());
  for (std::size_t step = 0; step < kSteps.size(); ++step) {
    if (step <= kShowStep) Add(rows[kSteps.size()], steps[step]);
    Add(rows[kSteps.size() + 1], steps[step]);
  }
  return rows;
}

StepRounds MeasureSteps() {
  StepRounds rounds;
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  if (!DisplayKeptOpen()) {
    rounds.error = "no X display: run it under xvfb-run -a";
    return rounds;
  }
  for (int round = 0; round < kStepRounds; ++round) {
    const std::vector<StepTime> personnel = RunSteps(PERSONNEL_STEPS);
    const std::vector<StepTime> bare = RunSteps(BARE_WINDOW_STEPS);
    if (personnel.empty() || bare.empty()) {
      rounds.error = "a step program did not report every step";
      return rounds;
    }
    const std::array<StepTime, kRows> personnelRows = Rows(personnel);
    const std::array<StepTime, kRows> bareRows = Rows(bare);
    for (std::size_t row = 0; row < kRows; ++row) {
      StepSamples& samples = rounds.rows[row];
      samples.personnelCpu.push_back(personnelRows[row].cpuMs);
      samples.bareCpu.push_back(bareRows[row].cpuMs);
      samples.personnelWall.push_back(personnelRows[row].wallMs);
      samples.bareWall.push_back(bareRows[row].wallMs);
    }
  }
  return rounds;
}

// The rounds run once, for all the step benchmarks.
const StepRounds& MeasuredSteps() {
  static const StepRounds rounds = MeasureSteps();
  return rounds;
}

void BM_StartUpStep(benchmark::State& state, std::size_t row) {
  const StepRounds& rounds = MeasuredSteps();
  if (!rounds.error.empty()) {
    state.SkipWithError(rounds.error.c_str());
    return;
  }
  const StepSamples& samples = rounds.rows[row];
  for (auto _ : state) state.SetIterationTime(Median(samples.personnelWall) / 1e3);
  state.counters["personnel_cpu_ms"] = Median(samples.personnelCpu);
  state.counters["bare_cpu_ms"] = Median(samples.bareCpu);
  state.counters["cpu_ratio"] = Median(samples.personnelCpu) / Median(samples.bareCpu);
  state.counters["personnel_ms"] = Median(samples.personnelWall);
  state.counters["bare_ms"] = Median(samples.bareWall);
  state.counters["ratio"] = Median(samples.personnelWall) / Median(samples.bareWall);
}

[[maybe_unused]] const bool kStepBenchmarksRegistered = [] {
  for (std::size_t row = 0; row < kRows; ++row) {
    const std::string name = std::string("BM_StartUpStep/") + RowName(row);
    benchmark::RegisterBenchmark(name.c_str(), BM_StartUpStep, row)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
  }
  return true;
}();

}  // namespace
