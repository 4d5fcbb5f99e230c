#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "event_gap_meter.h"
#include "peak_memory.h"
#include "platform/runtime/benchmark_switches.h"
#include "platform/runtime/cp1251.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/test_seams.h"
#include "processing/sorting.h"
#include "support/records.h"
#include "support/temp_folder.h"
#include "timing.h"
#include "window/unit1.h"

// The window's commands on a data file of 1,000,000 records (112 MB), as the user meets them:
// each click runs through the application's handler guard, which also draws the listing.
// Besides the time, each reports how live the window stayed: `longest_gap_ms`, the longest
// stretch in which no window event was handled (from the click to the first event, between two,
// from the last to the end; `longest_gap_cpu_ms` counts only the GUI thread's own processor time in
// it); and the cancel benchmark `cancel_to_ready_ms`, from the click on
// "Отмена" to the window taking commands again.
//
// The listing commands are set beside a bulk load of the same listing in the same run: every
// iteration times the command and then its baseline, and the counters give the medians and
// `ratio` (command ÷ `bulk_ms`, the text already in Unicode set into the listing box with one
// setPlainText), and `gui_cpu_ratio`, the same for the GUI thread's own processor time, which a
// busy machine does not stretch. "Открыть" also gets `reading_bulk_ms`: a window that reads the
// file, formats every line and sets the whole text at once.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1'000'000;
constexpr int kSmallRecords = 100'000;
// Straight selection is quadratic: a size at which it works for seconds.
constexpr int kSelectionRecords = 60'000;
// The start date every record of the all-matching file has.
constexpr int kMatchDay = 15;
constexpr int kMatchMonth = 6;
constexpr int kMatchYear = 2001;

const std::string& BenchDataFile(const std::string& name,
                                 const std::vector<EmployeeRecord>& records) {
  static TempFolder folder;
  static std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [known, fileName] : files) {
    if (known == name) return fileName;
  }
  files.emplace_back(name, folder.WriteFile(name + ".dat", FileImage(records)));
  return files.back().second;
}

const std::string& DataFileOf(int records) {
  return BenchDataFile("records" + std::to_string(records), RandomRecords(records));
}

// Records that all start on the searched date, so that a search lists every one of them.
const std::string& AllMatchingDataFile() {
  std::vector<EmployeeRecord> records = RandomRecords(kRecords);
  for (EmployeeRecord& record : records) {
    record.Day = kMatchDay;
    record.Month = kMatchMonth;
    record.Year = kMatchYear;
  }
  return BenchDataFile("matching", records);
}

// Records whose lines are the longest a record gives: a full name and a position that fill their
// fields, numbers that print at their longest.
const std::string& LongestLinesDataFile() {
  const EmployeeRecord longest = MakeRecord(
      std::string(55, 'W'), -1.23456789012345e-300, std::numeric_limits<int>::min(),
      std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), std::string(35, 'W'));
  return BenchDataFile("longest", std::vector<EmployeeRecord>(kRecords, longest));
}

QWidget* ShownProgressWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "ProgressWindow" && widget->isVisible()) return widget;
  }
  return nullptr;
}

QPlainTextEdit* ListingBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") return widget->findChild<QPlainTextEdit*>("Memo1");
  }
  return nullptr;
}

// What a window without live listing does for "Открыть": reads the file, formats every line into
// one Unicode text and sets it at once.
void ReadingBulkLoad(QPlainTextEdit* edit) {
  QString text = QString::fromStdU16String(Cp1251ToUtf16(Ansi("--------- Все сведения ---------")));
  DataFile file = DataFile::OpenForReading(DataFileName);
  EmployeeRecord record{};
  while (file.ReadNext(record)) {
    const std::u16string line = Cp1251ToUtf16(RecordLine(record));
    text += QChar(u'\n');
    text.append(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
  }
  edit->setPlainText(text);
}

// The real window with a data file current and the listing emptied before every click.
class LargeFileWindow {
 public:
  explicit LargeFileWindow(const std::string& dataFile) {
    Application->DestroyForms();
    Application->CreateForm(Form1);
    Form1->Show();
    DataFileName = dataFile;
    AnswerFileDialogsWith(dataFile);
  }
  explicit LargeFileWindow(int records = kRecords) : LargeFileWindow(DataFileOf(records)) {}
  ~LargeFileWindow() {
    SetDialogSeam({});
    Application->DestroyForms();
  }

  // Empties the listing, outside the timing, for the next timed click.
  static void EmptyListing(benchmark::State& state) {
    state.PauseTiming();
    RunHandler([] { Form1->Button3Click(); });
    state.ResumeTiming();
  }

  void Click(void (TForm1::*handler)(), benchmark::State& state) {
    LongestGaps longest;
    for (auto _ : state) {
      EmptyListing(state);
      EventGapMeter gaps;
      RunHandler([handler] { (Form1->*handler)(); });
      longest.Take(gaps);
    }
    longest.Report(state);
    Finish(state);
  }

  // Times the click and, after it, the bulk load of the listing it made (and with
  // `readingBaseline`, the reading bulk load too); the benchmark's time is the click's.
  void ClickBesideBulkLoad(void (TForm1::*handler)(), benchmark::State& state,
                           bool readingBaseline = false) {
    LongestGaps longest;
    std::vector<double> clicks;
    std::vector<double> clickCpu;
    std::vector<double> bulkLoads;
    std::vector<double> bulkCpu;
    std::vector<double> readingBulkLoads;
    QPlainTextEdit* edit = ListingBox();
    for (auto _ : state) {
      RunHandler([] { Form1->Button3Click(); });
      EventGapMeter gaps;
      const Clock::time_point start = Clock::now();
      const double startCpu = ThreadCpuMilliseconds();
      RunHandler([handler] { (Form1->*handler)(); });
      clickCpu.push_back(ThreadCpuMilliseconds() - startCpu);
      clicks.push_back(MillisecondsSince(start));
      longest.Take(gaps);
      state.SetIterationTime(clicks.back() / 1e3);
      lines_ = Form1->Memo1->Lines->Count();

      const QString listing = edit->toPlainText();
      edit->clear();
      const Clock::time_point bulkStart = Clock::now();
      const double bulkStartCpu = ThreadCpuMilliseconds();
      edit->setPlainText(listing);
      bulkCpu.push_back(ThreadCpuMilliseconds() - bulkStartCpu);
      bulkLoads.push_back(MillisecondsSince(bulkStart));
      if (readingBaseline) {
        edit->clear();
        const Clock::time_point readingStart = Clock::now();
        ReadingBulkLoad(edit);
        readingBulkLoads.push_back(MillisecondsSince(readingStart));
      }
    }
    longest.Report(state);
    state.counters["bulk_ms"] = Median(bulkLoads);
    state.counters["ratio"] = Median(clicks) / Median(bulkLoads);
    state.counters["gui_cpu_ratio"] = Median(clickCpu) / Median(bulkCpu);
    if (readingBaseline) {
      state.counters["reading_bulk_ms"] = Median(readingBulkLoads);
      state.counters["ratio_to_reading_bulk"] = Median(clicks) / Median(readingBulkLoads);
    }
    Finish(state);
  }

  // The file dialogs answer with this name from now on; a message the window shows is kept.
  void AnswerFileDialogsWith(const std::string& fileName) {
    SetDialogSeam(
        {.OnMessage = [this](MessageKind, const AnsiString& text) { message_ = text; },
         .OnFileDialog = [fileName](const AnsiString&) { return std::optional(fileName); }});
  }

  int ListedLines() const { return lines_; }

  // Takes the listed lines' count if no click took it, and fails the benchmark if the window
  // showed a message.
  void Finish(benchmark::State& state) {
    if (lines_ == 0) lines_ = Form1->Memo1->Lines->Count();
    if (!message_.empty()) state.SkipWithError(("the window said: " + message_).c_str());
  }

 private:
  int lines_ = 0;
  AnsiString message_;
};

void BM_OpenAndList(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  LargeFileWindow window(records);
  window.ClickBesideBulkLoad(&TForm1::Button5Click, state, true);
  if (window.ListedLines() != records + 1) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_OpenAndList)
    ->Arg(kSmallRecords)
    ->Arg(kRecords)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_QuickSortAndList(benchmark::State& state) {
  LargeFileWindow window;
  Form1->RadioGroup1->SetItemIndex(1);
  window.ClickBesideBulkLoad(&TForm1::Button6Click, state);
  if (window.ListedLines() != kRecords) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_QuickSortAndList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A straight scan that lists every record of the file.
void BM_LinearSearchAllMatching(benchmark::State& state) {
  LargeFileWindow window(AllMatchingDataFile());
  Form1->Edit5->SetText(std::to_string(kMatchDay));
  Form1->Edit8->SetText(std::to_string(kMatchMonth));
  Form1->Edit9->SetText(std::to_string(kMatchYear));
  window.ClickBesideBulkLoad(&TForm1::Button8Click, state);
  if (window.ListedLines() != kRecords + 1) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_LinearSearchAllMatching)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The most memory a click adds to the process, measured from a trimmed heap with the listing
// emptied before.
double PeakMbOf(void (TForm1::*handler)()) {
  RunHandler([] { Form1->Button3Click(); });
  PeakMemory peak;
  RunHandler([handler] { (Form1->*handler)(); });
  return peak.GrowthMb();
}

// The peak memory "Открыть" adds to the process, beside that of the reading bulk load:
// `peak_mb` and `bulk_peak_mb` (medians), `peak_ratio`, and `peak_bytes_per_record`, the figure
// the memory guard needs; for records of typical lines (0) and of the longest lines (1).
void BM_OpenPeakMemory(benchmark::State& state) {
  const bool longest = state.range(0) == 1;
  LargeFileWindow window(longest ? LongestLinesDataFile() : DataFileOf(kRecords));
  state.SetLabel(longest ? "longest lines" : "typical lines");
  QPlainTextEdit* edit = ListingBox();
  std::vector<double> opens;
  std::vector<double> bulkLoads;
  for (auto _ : state) {
    opens.push_back(PeakMbOf(&TForm1::Button5Click));
    RunHandler([] { Form1->Button3Click(); });
    PeakMemory bulk;
    ReadingBulkLoad(edit);
    bulkLoads.push_back(bulk.GrowthMb());
  }
  RunHandler([] { Form1->Button3Click(); });
  state.counters["peak_mb"] = Median(opens);
  state.counters["bulk_peak_mb"] = Median(bulkLoads);
  state.counters["peak_ratio"] = Median(opens) / Median(bulkLoads);
  state.counters["peak_bytes_per_record"] = Median(opens) * (1 << 20) / kRecords;
}
BENCHMARK(BM_OpenPeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The peak memory per record of the sort and search commands on 1,000,000 records (the search
// listing every one of them): `peak_bytes_per_record`, for the memory guard.
void BM_SortAndSearchPeakMemory(benchmark::State& state) {
  const bool search = state.range(0) == 1;
  LargeFileWindow window(search ? AllMatchingDataFile() : DataFileOf(kRecords));
  Form1->RadioGroup1->SetItemIndex(1);
  Form1->Edit5->SetText(std::to_string(kMatchDay));
  Form1->Edit8->SetText(std::to_string(kMatchMonth));
  Form1->Edit9->SetText(std::to_string(kMatchYear));
  std::vector<double> peaks;
  for (auto _ : state) {
    peaks.push_back(PeakMbOf(search ? &TForm1::Button8Click : &TForm1::Button6Click));
  }
  RunHandler([] { Form1->Button3Click(); });
  state.SetLabel(search ? "straight scan, all matching" : "QuickSort");
  state.counters["peak_bytes_per_record"] = Median(peaks) * (1 << 20) / kRecords;
}
BENCHMARK(BM_SortAndSearchPeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SelectionSortAndList(benchmark::State& state) {
  LargeFileWindow window(kSelectionRecords);
  Form1->RadioGroup1->SetItemIndex(0);
  window.Click(&TForm1::Button6Click, state);
  if (window.ListedLines() != kSelectionRecords) {
    state.SkipWithError("not every record was listed");
  }
}
BENCHMARK(BM_SelectionSortAndList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_LinearSearch(benchmark::State& state) {
  LargeFileWindow window;
  Form1->Edit5->SetText("15");
  Form1->Edit8->SetText("6");
  Form1->Edit9->SetText("2001");
  window.Click(&TForm1::Button8Click, state);
  if (window.ListedLines() < 2) state.SkipWithError("the search listed nothing");
}
BENCHMARK(BM_LinearSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// "Открыть" cancelled the given milliseconds after its progress window shows: the later, the more
// listed lines to withdraw. The time is the whole command, up to the window being ready again.
void BM_OpenCancelled(benchmark::State& state) {
  LargeFileWindow window;
  double longestCancelMs = 0;
  LongestGaps longest;
  for (auto _ : state) {
    LargeFileWindow::EmptyListing(state);
    std::optional<Clock::time_point> shown;
    std::optional<Clock::time_point> cancelled;
    QObject guard;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
      QWidget* progress = ShownProgressWindow();
      if (progress == nullptr || cancelled) return;
      if (!shown) shown = Clock::now();
      if (Clock::now() - *shown < std::chrono::milliseconds(state.range(0))) return;
      cancelled = Clock::now();
      progress->findChild<QAbstractButton*>("Cancel")->click();
    });
    poll.start(5);
    EventGapMeter gaps;
    RunHandler([] { Form1->Button5Click(); });
    const Clock::time_point ready = Clock::now();
    longest.Take(gaps);
    if (!cancelled) {
      state.SkipWithError("the command ended before it could be cancelled");
      break;
    }
    longestCancelMs = std::max(
        longestCancelMs, std::chrono::duration<double, std::milli>(ready - *cancelled).count());
  }
  state.counters["cancel_to_ready_ms"] = longestCancelMs;
  longest.Report(state);
  if (Form1->Memo1->Lines->Count() != 0) state.SkipWithError("the cancelled listing stayed");
}
BENCHMARK(BM_OpenCancelled)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Each mechanism that earns its place by speed or memory and can be turned off in the program
// (platform/runtime/benchmark_switches.h), set beside itself turned off in the whole command it
// serves, on 1,000,000 records. Every iteration runs the command once with the mechanism and once
// without, in turns of which goes first; the counters give the medians (`on_ms`, `off_ms`),
// `off_over_on` for the time, `cpu_off_over_on` for the GUI thread's processor time (which a busy
// machine does not stretch), the peak memory each way, and each way's longest stretch without
// event handling in the GUI thread's processor time.
enum class Command { Open, QuickSort, ScanListingAll };

struct MechanismRow {
  const char* name;
  void (*turn)(bool on);
  Command command;
};

const MechanismRow kMechanismRows[] = {
    {"own_mappings/open", SetOwnMappings, Command::Open},
    {"own_mappings/quicksort", SetOwnMappings, Command::QuickSort},
    {"own_mappings/scan_listing_all", SetOwnMappings, Command::ScanListingAll},
};

void (TForm1::*HandlerOf(Command command))() {
  switch (command) {
    case Command::Open:
      return &TForm1::Button5Click;
    case Command::QuickSort:
      return &TForm1::Button6Click;
    case Command::ScanListingAll:
      return &TForm1::Button8Click;
  }
  return nullptr;
}

void BM_MechanismOnAndOff(benchmark::State& state, const MechanismRow& row) {
  LargeFileWindow window(row.command == Command::ScanListingAll ? AllMatchingDataFile()
                                                                : DataFileOf(kRecords));
  Form1->RadioGroup1->SetItemIndex(1);
  Form1->Edit5->SetText(std::to_string(kMatchDay));
  Form1->Edit8->SetText(std::to_string(kMatchMonth));
  Form1->Edit9->SetText(std::to_string(kMatchYear));
  void (TForm1::*handler)() = HandlerOf(row.command);
  // Indexed by whether the mechanism was on.
  std::vector<double> times[2];
  std::vector<double> cpu[2];
  std::vector<double> peaks[2];
  double longestGapCpu[2] = {0, 0};
  int round = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool on = (round + turn) % 2 == 0;
      RunHandler([] { Form1->Button3Click(); });
      row.turn(on);
      PeakMemory peak;
      EventGapMeter gaps;
      const Clock::time_point start = Clock::now();
      const double startCpu = ThreadCpuMilliseconds();
      RunHandler([handler] { (Form1->*handler)(); });
      cpu[on].push_back(ThreadCpuMilliseconds() - startCpu);
      longestGapCpu[on] = std::max(longestGapCpu[on], gaps.LongestCpuMs());
      times[on].push_back(MillisecondsSince(start));
      peaks[on].push_back(peak.GrowthMb());
      RunHandler([] { Form1->Button3Click(); });
      row.turn(true);
    }
    state.SetIterationTime(times[1].back() / 1e3);
    ++round;
  }
  state.counters["on_ms"] = Median(times[1]);
  state.counters["off_ms"] = Median(times[0]);
  state.counters["off_over_on"] = Median(times[0]) / Median(times[1]);
  state.counters["cpu_off_over_on"] = Median(cpu[0]) / Median(cpu[1]);
  state.counters["peak_on_mb"] = Median(peaks[1]);
  state.counters["peak_off_mb"] = Median(peaks[0]);
  state.counters["gap_cpu_on_ms"] = longestGapCpu[1];
  state.counters["gap_cpu_off_ms"] = longestGapCpu[0];
}

const bool kMechanismRowsRegistered = [] {
  for (const MechanismRow& row : kMechanismRows) {
    benchmark::RegisterBenchmark((std::string("BM_MechanismOnAndOff/") + row.name).c_str(),
                                 BM_MechanismOnAndOff, row)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(4);
  }
  return true;
}();

// The code page's encoding tables (cp1251.cpp) beside what encoding did without them, a search
// of the code page for each character past ASCII: the program keeps only the tables, this file
// keeps the search.
class CodePageSearch {
 public:
  CodePageSearch() {
    for (std::size_t byte = 0; byte < decoded_.size(); ++byte) {
      decoded_[byte] = Cp1251ToUtf16(std::string(1, static_cast<char>(byte)))[0];
    }
  }

  // Text that Windows-1251 holds, as Utf16ToCp1251 gives it; an empty text for any other.
  AnsiString Encode(std::u16string_view text) const {
    AnsiString result(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] < 0x80) {
        result[i] = static_cast<char>(text[i]);
        continue;
      }
      const auto found = std::find(decoded_.begin(), decoded_.end(), text[i]);
      if (found == decoded_.end()) return {};
      result[i] = static_cast<char>(found - decoded_.begin());
    }
    return result;
  }

 private:
  std::array<char16_t, 256> decoded_{};
};

// The listing's lines as the save reads them from the editor.
std::vector<std::u16string> ShownLines() {
  std::vector<std::u16string> lines;
  for (QTextBlock block = ListingBox()->document()->begin(); block.isValid();
       block = block.next()) {
    const QString text = block.text();
    lines.emplace_back(reinterpret_cast<const char16_t*>(text.utf16()),
                       static_cast<std::size_t>(text.size()));
  }
  return lines;
}

// Encodes every line one at a time, as the save does; returns the wall and GUI thread times.
template <typename Encode>
std::pair<double, double> EncodeEachLine(const std::vector<std::u16string>& lines, Encode encode) {
  const Clock::time_point start = Clock::now();
  const double startCpu = ThreadCpuMilliseconds();
  for (const std::u16string& line : lines) {
    AnsiString encoded = encode(line);
    benchmark::DoNotOptimize(encoded.data());
  }
  return {MillisecondsSince(start), ThreadCpuMilliseconds() - startCpu};
}

// "Сохранить результаты" of the listing of 1,000,000 records, timed whole; then the lines it
// encoded are encoded again, with the tables and with the search, in turns of which goes first.
// The counters give the medians: `on_ms` for the save, `off_ms` for the save with the search in
// place of the tables (save - tables + search), `off_over_on`, and `cpu_off_over_on` for the
// same in the GUI thread's processor time.
void BM_EncodeTablesInSave(benchmark::State& state) {
  LargeFileWindow window;
  const std::string dataFile = DataFileName;
  const TempFolder saves;
  const CodePageSearch search;
  std::vector<double> saveTimes;
  std::vector<double> saveCpuTimes;
  std::vector<double> offTimes;
  std::vector<double> offCpuTimes;
  int round = 0;
  for (auto _ : state) {
    RunHandler([] { Form1->Button3Click(); });
    window.AnswerFileDialogsWith(dataFile);
    RunHandler([] { Form1->Button5Click(); });
    window.AnswerFileDialogsWith(saves.File("listing.txt"));
    const Clock::time_point start = Clock::now();
    const double startCpu = ThreadCpuMilliseconds();
    RunHandler([] { Form1->Button4Click(); });
    const double saveCpu = ThreadCpuMilliseconds() - startCpu;
    const double save = MillisecondsSince(start);

    const std::vector<std::u16string> lines = ShownLines();
    if (round == 0) {
      for (const std::u16string& line : lines) {
        if (search.Encode(line) != Utf16ToCp1251(line)) {
          state.SkipWithError("the search and the tables encode a line differently");
          return;
        }
      }
    }
    std::pair<double, double> tables;
    std::pair<double, double> searched;
    for (int turn = 0; turn < 2; ++turn) {
      if ((round + turn) % 2 == 0) {
        tables =
            EncodeEachLine(lines, [](std::u16string_view line) { return Utf16ToCp1251(line); });
      } else {
        searched = EncodeEachLine(
            lines, [&search](std::u16string_view line) { return search.Encode(line); });
      }
    }
    saveTimes.push_back(save);
    saveCpuTimes.push_back(saveCpu);
    offTimes.push_back(save - tables.first + searched.first);
    offCpuTimes.push_back(saveCpu - tables.second + searched.second);
    state.SetIterationTime(save / 1e3);
    ++round;
  }
  RunHandler([] { Form1->Button3Click(); });
  window.Finish(state);
  state.counters["on_ms"] = Median(saveTimes);
  state.counters["off_ms"] = Median(offTimes);
  state.counters["off_over_on"] = Median(offTimes) / Median(saveTimes);
  state.counters["cpu_off_over_on"] = Median(offCpuTimes) / Median(saveCpuTimes);
}
BENCHMARK(BM_EncodeTablesInSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

}  // namespace
