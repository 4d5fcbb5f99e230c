#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "data/record_line.h"
#include "event_gap_meter.h"
#include "platform/runtime/cp1251.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/dialog_seam.h"
#include "support/records.h"
#include "support/temp_folder.h"
#include "window/unit1.h"

// The window's commands on a data file of 1,000,000 records (112 MB), as the user meets them:
// each click runs through the application's handler guard, which also draws the listing.
// Besides the time, each reports how live the window stayed: `longest_gap_ms`, the longest
// stretch in which no window event was handled (from the click to the first event, between two,
// from the last to the end; `longest_gap_cpu_ms` counts only the GUI thread's own processor time in
// it); and the cancel benchmark `cancel_to_ready_ms`, from the click on
// "Отмена" to the window taking commands again.
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRecords = 1'000'000;
// Straight selection is quadratic: a size at which it works for seconds.
constexpr int kSelectionRecords = 60'000;

const std::string& DataFileOf(int records) {
  static TempFolder folder;
  static std::vector<std::pair<int, std::string>> files;
  for (const auto& [count, fileName] : files) {
    if (count == records) return fileName;
  }
  files.emplace_back(records, folder.WriteFile("records" + std::to_string(records) + ".dat",
                                               FileImage(RandomRecords(records))));
  return files.back().second;
}

QWidget* ShownProgressWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "ProgressWindow" && widget->isVisible()) return widget;
  }
  return nullptr;
}

// The real window with the large file current and the listing emptied before every click.
class LargeFileWindow {
 public:
  explicit LargeFileWindow(int records = kRecords) {
    Application->DestroyForms();
    Application->CreateForm(Form1);
    Form1->Show();
    DataFileName = DataFileOf(records);
    SetDialogSeam(
        {.OnMessage = [this](DialogSeam::MessageKind, const AnsiString& text) { message_ = text; },
         .OnFileDialog = [](const AnsiString&) { return std::optional(DataFileName); }});
  }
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
    lines_ = Form1->Memo1->Lines->Count();
    if (!message_.empty()) state.SkipWithError(("the window said: " + message_).c_str());
  }

  int ListedLines() const { return lines_; }

 private:
  int lines_ = 0;
  AnsiString message_;
};

void BM_OpenAndList(benchmark::State& state) {
  LargeFileWindow window;
  window.Click(&TForm1::Button5Click, state);
  if (window.ListedLines() != kRecords + 1) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The baseline of "Открыть": the same listing, already one Unicode text, set into the listing box
// at once.
void BM_OpenListingBulkLoadBaseline(benchmark::State& state) {
  LargeFileWindow window;
  std::u16string joined = Cp1251ToUtf16(Ansi("--------- Все сведения ---------"));
  DataFile file = DataFile::OpenForReading(DataFileName);
  EmployeeRecord record{};
  while (file.ReadNext(record)) {
    joined += u'\n';
    joined += Cp1251ToUtf16(RecordLine(record));
  }
  const QString text = QString::fromStdU16String(joined);
  QPlainTextEdit* edit = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") edit = widget->findChild<QPlainTextEdit*>("Memo1");
  }
  for (auto _ : state) {
    state.PauseTiming();
    edit->clear();
    state.ResumeTiming();
    edit->setPlainText(text);
  }
  if (edit->blockCount() != kRecords + 1) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_OpenListingBulkLoadBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_QuickSortAndList(benchmark::State& state) {
  LargeFileWindow window;
  Form1->RadioGroup1->SetItemIndex(1);
  window.Click(&TForm1::Button6Click, state);
  if (window.ListedLines() != kRecords) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_QuickSortAndList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
