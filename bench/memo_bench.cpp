#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "event_gap_meter.h"
#include "platform/runtime/cp1251.h"
#include "platform/runtime/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/test_seams.h"
#include "timing.h"

namespace {

constexpr std::int64_t kSmallListing = 100'000;
constexpr std::int64_t kLargeListing = 1'000'000;
// What a command may have listed when it fails, such as a read error half way through a file.
constexpr std::int64_t kListingBeforeAnError = 400'000;
// The first runs in a process pay for fresh memory pages; enough iterations to average that out.
constexpr double kMinSeconds = 5;

// Lines shaped like record lines: Cyrillic, about 90 characters, no two alike.
const std::vector<AnsiString>& ListingLines(std::int64_t count) {
  static std::map<std::int64_t, std::vector<AnsiString>> listings;
  std::vector<AnsiString>& lines = listings[count];
  if (lines.empty()) {
    const AnsiString name = Ansi("Иванов Иван Иванович  № отдела:");
    const AnsiString date = Ansi("  Дата начала работы ");
    const AnsiString title = Ansi(" Должность старший инженер");
    lines.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
      lines.push_back(name + std::to_string(i % 40 + 1) + date + std::to_string(i % 28 + 1) + '.' +
                      std::to_string(i % 12 + 1) + '.' + std::to_string(1990 + i % 35) + title);
    }
  }
  return lines;
}

QString JoinedText(const std::vector<AnsiString>& lines) {
  std::u16string joined;
  for (const AnsiString& line : lines) {
    if (!joined.empty()) joined += u'\n';
    joined += Cp1251ToUtf16(line);
  }
  return QString::fromStdU16String(joined);
}

// A window with a memo the size of the program's listing box.
class BenchForm : public TForm {
 public:
  BenchForm()
      : TForm({.Name = "BenchForm",
               .Left = 0,
               .Top = 0,
               .Width = 890,
               .Height = 462,
               .Caption = "Замер"}),
        Memo(Insert<TMemo>({.Name = "Memo",
                            .Left = 8,
                            .Top = 88,
                            .Width = 545,
                            .Height = 225,
                            .Text = "",
                            .Font = FontChoice::Window})) {}
  TMemo* Memo;
};

// The bench form as the application's main form, shown.
class MemoWindow {
 public:
  MemoWindow() {
    Application->DestroyForms();
    Application->CreateForm(form_);
    form_->Show();
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->objectName() == "BenchForm") edit_ = window->findChild<QPlainTextEdit*>("Memo");
    }
  }
  ~MemoWindow() { Application->DestroyForms(); }
  MemoWindow(const MemoWindow&) = delete;
  MemoWindow& operator=(const MemoWindow&) = delete;

  TMemo* Memo() const { return form_->Memo; }
  QPlainTextEdit* Edit() const { return edit_; }

 private:
  BenchForm* form_ = nullptr;
  QPlainTextEdit* edit_ = nullptr;
};

// Times `fill` on an emptied memo at every iteration; the emptying is not timed.
template <class Fill>
void TimeFillingEmptyMemo(benchmark::State& state, MemoWindow& window, Fill fill) {
  for (auto _ : state) {
    state.PauseTiming();
    window.Memo()->Clear();
    state.ResumeTiming();
    fill();
  }
}

// On the wall clock, as the user waits, and long enough to average out fresh memory pages.
void ListingTimings(benchmark::internal::Benchmark* entry) {
  entry->Unit(benchmark::kMillisecond)->MinTime(kMinSeconds)->UseRealTime();
}

// A listing of a hundred thousand lines and one of a million.
void BothListings(benchmark::internal::Benchmark* entry) {
  ListingTimings(entry->Arg(kSmallListing)->Arg(kLargeListing));
}

void CountLines(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every line added, then drawn in blocks with no command around them: no events handled.
void BM_MemoAddThenDraw(benchmark::State& state) {
  const std::vector<AnsiString>& lines = ListingLines(state.range(0));
  MemoWindow window;
  TimeFillingEmptyMemo(state, window, [&] {
    for (const AnsiString& line : lines) window.Memo()->Lines->Add(line);
    DrawHeldLines();
  });
  if (window.Memo()->Lines->Count() != state.range(0)) state.SkipWithError("lines lost");
  CountLines(state);
}
BENCHMARK(BM_MemoAddThenDraw)->Apply(BothListings);

// Times a command that lists the lines and, when `fails`, then raises an error. The lines are
// drawn in blocks that report progress, with the window's events handled and the progress window
// shown between them. `longest_gap_ms`: the longest stretch of drawing without event handling
// (`_cpu_ms`: the GUI thread's own processor time in it). After every listing the same text is set
// at once, untimed: `ratio` is the median listing ÷ the median of that bulk load (`bulk_ms`).
void TimeListingCommand(benchmark::State& state, MemoWindow& window, bool fails) {
  const std::vector<AnsiString>& lines = ListingLines(state.range(0));
  const QString text = JoinedText(lines);
  LongestGaps longest;
  std::optional<EventGapMeter> meter;
  std::vector<double> listings;
  std::vector<double> bulkLoads;
  TimeFillingEmptyMemo(state, window, [&] {
    const auto start = std::chrono::steady_clock::now();
    meter.reset();
    RunHandler([&] {
      for (const AnsiString& line : lines) window.Memo()->Lines->Add(line);
      // Only the drawing is of interest here; adding the lines handles no events.
      meter.emplace();
      if (fails) throw EInOutError(Ansi("Ошибка чтения файла"));
    });
    listings.push_back(MillisecondsSince(start));
    state.PauseTiming();
    longest.Take(*meter);
    window.Memo()->Clear();
    const auto bulkStart = std::chrono::steady_clock::now();
    window.Edit()->setPlainText(text);
    bulkLoads.push_back(MillisecondsSince(bulkStart));
    state.ResumeTiming();
  });
  longest.Report(state);
  state.counters["bulk_ms"] = Median(bulkLoads);
  state.counters["ratio"] = Median(listings) / Median(bulkLoads);
  if (window.Edit()->blockCount() != state.range(0)) state.SkipWithError("lines lost");
  CountLines(state);
}

// What a command listing a file costs the user.
void BM_MemoListingInACommand(benchmark::State& state) {
  MemoWindow window;
  TimeListingCommand(state, window, false);
}
BENCHMARK(BM_MemoListingInACommand)->Apply(BothListings);
BENCHMARK(BM_MemoListingInACommand)->Arg(kListingBeforeAnError)->Apply(ListingTimings);

// The same listing from a command that then fails: its lines stay, and are drawn before the
// error's message. Beside the listing of a command that ends well (above, the same count),
// `longest_gap_ms` shows whether the drawing after an error is as live.
void BM_MemoListingBeforeAnError(benchmark::State& state) {
  MemoWindow window;
  std::int64_t messages = 0;
  DialogSeam seam;
  seam.OnMessage = [&](MessageKind, const AnsiString&) { ++messages; };
  SetDialogSeam(std::move(seam));
  TimeListingCommand(state, window, true);
  SetDialogSeam({});
  if (messages != static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("the error was not shown");
  }
}
BENCHMARK(BM_MemoListingBeforeAnError)->Arg(kListingBeforeAnError)->Apply(ListingTimings);

// The floor: the same text, already in Unicode, set at once (what one bulk load costs).
void BM_SetPlainTextBaseline(benchmark::State& state) {
  const QString text = JoinedText(ListingLines(state.range(0)));
  MemoWindow window;
  TimeFillingEmptyMemo(state, window, [&] { window.Edit()->setPlainText(text); });
  if (window.Edit()->blockCount() != state.range(0)) state.SkipWithError("lines lost");
  CountLines(state);
}
BENCHMARK(BM_SetPlainTextBaseline)->Apply(BothListings);

// The naive way: one append per line, each laid out and scrolled to on its own.
void BM_AppendPlainTextPerLine(benchmark::State& state) {
  QStringList lines;
  for (const AnsiString& line : ListingLines(state.range(0))) {
    lines.append(QString::fromStdU16String(Cp1251ToUtf16(line)));
  }
  MemoWindow window;
  TimeFillingEmptyMemo(state, window, [&] {
    for (const QString& line : lines) window.Edit()->appendPlainText(line);
  });
  if (window.Edit()->blockCount() != state.range(0)) state.SkipWithError("lines lost");
  CountLines(state);
}
BENCHMARK(BM_AppendPlainTextPerLine)->Arg(kSmallListing)->Apply(ListingTimings);

// Reading a drawn listing back as one text, as saving it does: one stretch without events.
void BM_MemoTextOfADrawnListing(benchmark::State& state) {
  MemoWindow window;
  for (const AnsiString& line : ListingLines(state.range(0))) window.Memo()->Lines->Add(line);
  DrawHeldLines();
  for (auto _ : state) benchmark::DoNotOptimize(window.Memo()->Lines->Text());
  CountLines(state);
}
BENCHMARK(BM_MemoTextOfADrawnListing)->Apply(BothListings);

}  // namespace
