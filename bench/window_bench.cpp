#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/dialog_seam.h"
#include "support/records.h"
#include "support/temp_folder.h"
#include "window/unit1.h"

// The window's commands on a data file of 1,000,000 records (112 MB), as the user meets them:
// each click runs through the application's handler guard, which also draws the listing.
namespace {

constexpr int kRecords = 1'000'000;

const std::string& LargeDataFile() {
  static TempFolder folder;
  static const std::string fileName =
      folder.WriteFile("large.dat", FileImage(RandomRecords(kRecords)));
  return fileName;
}

// The real window with the large file current and the listing emptied before every click.
class LargeFileWindow {
 public:
  LargeFileWindow() {
    Application->DestroyForms();
    Application->CreateForm(Form1);
    Form1->Show();
    DataFileName = LargeDataFile();
    SetDialogSeam(
        {.OnMessage = [this](DialogSeam::MessageKind, const AnsiString& text) { message_ = text; },
         .OnFileDialog = [](const AnsiString&) { return std::optional(DataFileName); }});
  }
  ~LargeFileWindow() {
    SetDialogSeam({});
    Application->DestroyForms();
  }

  void Click(void (TForm1::*handler)(), benchmark::State& state) {
    for (auto _ : state) {
      state.PauseTiming();
      RunHandler([] { Form1->Button3Click(); });
      state.ResumeTiming();
      RunHandler([handler] { (Form1->*handler)(); });
    }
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

void BM_QuickSortAndList(benchmark::State& state) {
  LargeFileWindow window;
  Form1->RadioGroup1->SetItemIndex(1);
  window.Click(&TForm1::Button6Click, state);
  if (window.ListedLines() != kRecords) state.SkipWithError("not every record was listed");
}
BENCHMARK(BM_QuickSortAndList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LinearSearch(benchmark::State& state) {
  LargeFileWindow window;
  Form1->Edit5->SetText("15");
  Form1->Edit8->SetText("6");
  Form1->Edit9->SetText("2001");
  window.Click(&TForm1::Button8Click, state);
  if (window.ListedLines() < 2) state.SkipWithError("the search listed nothing");
}
BENCHMARK(BM_LinearSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
