/*
 * Measures how fast a file of a million employee records loads and how fast records become text
 * lines, each beside a floor that does far less work. The records are made once and shared, and
 * both file benchmarks read one temporary file written from them. That setup comes before the
 * timed loops, and every rate counts records, so a result and its floor compare directly.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "support/records.h"
#include "support/temp_folder.h"

namespace {

constexpr std::size_t kRecords = 1'000'000;
// Each run touches a fresh 112 MB; enough iterations to average out the first ones.
constexpr double kMinSeconds = 5;

const std::vector<EmployeeRecord>& Records() {
  static const std::vector<EmployeeRecord> records = RandomRecords(kRecords);
  return records;
}

// The data file of Records(), written once; the folder goes when the program ends.
const std::string& DataFileName() {
  // Must come before the name, whose initialiser writes into this folder; both are static, so the
  // file is still there for the next benchmark.
  static const TempFolder folder;
  static const std::string fileName = [] {
    std::string name = folder.File("staff.dat");
    WriteBytes(name, FileImage(Records()));
    return name;
  }();
  return fileName;
}

void CountRecords(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
}

void BM_LoadAllRecords(benchmark::State& state) {
  const std::string& fileName = DataFileName();
  for (auto _ : state) {
    RecordArray records = LoadAllRecords(fileName);
    // A load that dropped records would look fast, so a wrong count marks the run as failed.
    if (records.size() != kRecords) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(records.data());
  }
  CountRecords(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * RecordSize));
}
// Wall-clock time also counts waiting for the file, which processor time would leave out.
BENCHMARK(BM_LoadAllRecords)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds)->UseRealTime();

// The floor: the file read whole into a fresh buffer that nothing initialises first.
void BM_ReadWholeFileBaseline(benchmark::State& state) {
  const std::string& fileName = DataFileName();
  for (auto _ : state) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
      state.SkipWithError("cannot open");
      break;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so reading goes on from where the last one
    // stopped; end of file or an error leaves done short of size, which is reported below.
    while (done < size) {
      const ssize_t got = ::read(fd, buffer.get() + done, size - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done != size) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buffer.get());
    benchmark::ClobberMemory();
  }
  CountRecords(state);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * RecordSize));
}
BENCHMARK(BM_ReadWholeFileBaseline)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(kMinSeconds)
    ->UseRealTime();

void BM_RecordLine(benchmark::State& state) {
  const std::vector<EmployeeRecord>& records = Records();
  for (auto _ : state) {
    for (const EmployeeRecord& record : records) {
      AnsiString line = RecordLine(record);
      benchmark::DoNotOptimize(line.data());
    }
  }
  CountRecords(state);
}
BENCHMARK(BM_RecordLine)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);

// The floor for the numbers alone: the four fields through printf's shortest form.
void BM_SnprintfNumbersBaseline(benchmark::State& state) {
  const std::vector<EmployeeRecord>& records = Records();
  // Room to spare: %g writes at most 13 characters, as in -1.23457e+308, so four numbers need 52
  // and a terminator, and the size left never wraps below zero.
  char buffer[128];
  for (auto _ : state) {
    for (const EmployeeRecord& record : records) {
      std::size_t used = 0;
      for (const double number :
           {record.Department, static_cast<double>(record.Day), static_cast<double>(record.Month),
            static_cast<double>(record.Year)}) {
        // Each number starts on the terminator of the one before: 12, 5, 6 and 2010 give 12562010,
        // with used at 8.
        used += static_cast<std::size_t>(
            std::snprintf(buffer + used, sizeof buffer - used, "%g", number));
      }
      benchmark::DoNotOptimize(buffer);
      benchmark::DoNotOptimize(used);
    }
  }
  CountRecords(state);
}
BENCHMARK(BM_SnprintfNumbersBaseline)->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds);

}  // namespace
