#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/widgets/application.h"

// Benchmarks of widgets run with the application started, offscreen unless the caller chose a
// display.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Qt takes its own options from what the benchmark library left.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(argc, argv);
  const bool badArguments = benchmark::ReportUnrecognizedArguments(argc, argv);
  if (!badArguments) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Application->Shutdown();
  return badArguments ? 1 : 0;
}
