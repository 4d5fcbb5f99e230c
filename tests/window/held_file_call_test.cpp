#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"
#include "platform/widgets/test_seams.h"
#include "support/fault_injection.h"
#include "support/form1_fixture.h"
#include "support/long_command.h"
#include "support/main_window.h"
#include "support/records.h"
#include "window/unit1.h"

namespace {

using namespace std::chrono_literals;

// The clock of the reports while a test holds it: it moves only when the test moves it. The file
// layer's thread reads it too (through nothing but the reports), hence atomic.
std::atomic<std::chrono::steady_clock::time_point> handClock;

// Holds the Nth call of one kind (counting from 1) on a latch until the test releases it, on the
// file layer's thread, after `whenHeld`. A call that comes on the thread of the window is not
// held, which would freeze the test, but noted.
class HeldCall : public InstalledFileCallHook {
 public:
  HeldCall(FileCall call, int n, std::function<void()> whenHeld)
      : call_(call), n_(n), whenHeld_(std::move(whenHeld)) {}

  std::optional<InjectedFault> Before(FileCall call) override {
    if (call != call_ || ++seen_ != n_) return std::nullopt;
    if (std::this_thread::get_id() == window_) {
      onWindowThread_ = true;
      return std::nullopt;
    }
    whenHeld_();
    std::unique_lock lock(mutex_);
    held_ = true;
    released_.wait(lock, [this] { return release_; });
    held_ = false;
    return std::nullopt;
  }

  bool Held() {
    const std::lock_guard lock(mutex_);
    return held_;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_one();
  }
  bool OnWindowThread() const { return onWindowThread_; }

 private:
  FileCall call_;
  int n_;
  std::function<void()> whenHeld_;
  int seen_ = 0;
  std::thread::id window_ = std::this_thread::get_id();
  bool onWindowThread_ = false;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  bool release_ = false;
};

// Counts the paint events that reach a widget or any widget inside it.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) { window->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class HeldFileCallTest : public LongCommandFixture<Form1Test> {
 protected:
  void SetUp() override {
    LongCommandFixture<Form1Test>::SetUp();
    handClock = std::chrono::steady_clock::time_point{} + 1h;
    SetProgressClock([] { return handClock.load(); });
    // The user takes ten seconds in each file dialog: that time is not the command's work.
    SetDialogSeam(
        {.OnMessage = [this](MessageKind,
                             const AnsiString& text) { messages_.push_back(Cp1251ToUtf8(text)); },
         .OnFileDialog = [this](const AnsiString&) -> std::optional<FilePath> {
           handClock = handClock.load() + 10s;
           return answer_;
         }});
  }
  void TearDown() override {
    SetProgressClock(nullptr);
    LongCommandFixture<Form1Test>::TearDown();
  }

  FilePath answer_;
  std::vector<std::string> messages_;
};

// What the test saw while the call was held.
struct WhileHeld {
  bool timerFired = false;
  bool paintReached = false;
  bool boxAt499 = true;
  bool boxAt500 = false;
  std::string stage;
  bool cancelEnabled = false;
  bool boxAfterCancel = false;
  bool releasedFromTheLoop = false;
};

// Every file call of a command, held in the kernel as long as the test wants: the window goes on
// handling timers, paints and the progress window, which shows half a second after the work
// began (the time in the file dialog not counted), while a click on another button does nothing.
// A cancel is honoured once the call returns and undoes the command; during a step that cannot
// be undone the box says what it finishes and takes no cancel, and the command completes.
TEST_F(HeldFileCallTest, TheWindowAnswersWhileAFileCallIsHeldAndACancelWaitsForItsEnd) {
  const std::string staff = folder_.WriteFile("staff.dat", FileImage(RandomRecords(3)));
  const std::string other = folder_.WriteFile("other.dat", FileImage(RandomRecords(2)));
  const std::string results = folder_.File("results.txt");
  const std::string created = folder_.File("new.dat");
  const std::string formerResults = "former results\r\n";
  const std::vector<std::string> before = {"before", "the command"};
  const std::string addedLine = ListedLine("Петрова", "2", "10.11.1999", "бухгалтер");
  const std::string savedListing = "before\r\nthe command\r\n";

  struct Outcome {
    std::vector<std::string> listing;
    std::string dataFileName;
    std::string staffBytes;
    std::string resultsBytes;
  };
  struct Case {
    const char* command;
    FileCall call;
    const char* button;
    std::string answer;     // the file dialog's; empty: the command has none
    const char* finishing;  // nullptr: the call takes a cancel
    std::function<Outcome()> expected;
  };
  const std::string staffBytes = ReadBytes(staff);
  const auto untouched = [&] { return Outcome{before, staff, staffBytes, formerResults}; };
  const auto added = [&] {
    std::vector<std::string> listing = before;
    listing.push_back(addedLine);
    return Outcome{listing, staff, staffBytes + ReadBytes(folder_.Path() / "added.dat"),
                   formerResults};
  };
  const auto madeNew = [&] {
    std::vector<std::string> listing = before;
    listing.push_back("Создали новый файл: " + created);
    return Outcome{listing, created, staffBytes, formerResults};
  };
  const auto saved = [&] { return Outcome{before, staff, staffBytes, savedListing}; };
  const char* const writing = "Завершается запись в файл данных";
  const char* const creating = "Завершается создание файла данных";
  const char* const saving = "Завершается сохранение результатов";
  const Case cases[] = {
      {"Открыть: the first read", FileCall::Read, "Button5", other, nullptr, untouched},
      {"QuickSort: the read", FileCall::Read, "Button6", "", nullptr, untouched},
      {"Добавить: the write", FileCall::Write, "Button1", "", writing, added},
      {"Добавить: the sync", FileCall::Sync, "Button1", "", writing, added},
      {"Создать: the truncate", FileCall::Truncate, "Button2", created, creating, madeNew},
      {"Создать: the sync", FileCall::Sync, "Button2", created, creating, madeNew},
      {"Создать: the folder's sync", FileCall::SyncFolder, "Button2", created, creating, madeNew},
      {"Сохранить: the write", FileCall::Write, "Button4", results, nullptr, untouched},
      {"Сохранить: the fsync", FileCall::SyncAll, "Button4", results, nullptr, untouched},
      {"Сохранить: the rename", FileCall::Rename, "Button4", results, saving, saved},
      {"Сохранить: the folder's sync", FileCall::SyncFolder, "Button4", results, saving, saved},
  };
  // The bytes of the record the add writes, as an add to a file of its own writes them.
  DataFileName = folder_.File("added.dat");
  TypeRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
  Click("Button1");
  ASSERT_TRUE(messages_.empty()) << messages_.front();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    folder_.WriteFile("staff.dat", staffBytes);
    folder_.WriteFile("results.txt", formerResults);
    std::filesystem::remove(created);
    DataFileName = staff;
    Form1->Memo1->Clear();
    for (const std::string& line : before) Form1->Memo1->Lines->Add(Ansi(line));
    Form1->RadioGroup1->SetItemIndex(1);
    TypeRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
    answer_ = c.answer;
    messages_.clear();

    // The work starts once the dialog is answered: the seam moves the clock on by its 10 s. The
    // command has worked 499 ms when the call is held, all of it before any report.
    const auto workStart = handClock.load() + (c.answer.empty() ? 0s : 10s);
    HeldCall held(c.call, 1, [&] { handClock = workStart + 499ms; });
    PaintCounter paints(window_);
    WhileHeld seen;
    int step = 0;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (!held.Held()) return;
      switch (step++) {
        case 0:
          seen.timerFired = true;
          paints.paints = 0;
          window_->update();
          Click("Button3");
          seen.boxAt499 = ProgressBox() != nullptr;
          handClock = workStart + 500ms;
          break;
        case 1:
          seen.paintReached = paints.paints > 0;
          break;
        case 2: {
          QWidget* box = ProgressBox();
          seen.boxAt500 = box != nullptr;
          if (box == nullptr) break;
          seen.stage = box->findChild<QLabel*>()->text().toStdString();
          auto* cancel = box->findChild<QAbstractButton*>("Cancel");
          seen.cancelEnabled = cancel->isEnabled();
          QTest::mouseClick(cancel, Qt::LeftButton);
          if (!seen.cancelEnabled) QTest::keyClick(box, Qt::Key_Escape);
          break;
        }
        default:
          seen.boxAfterCancel = ProgressBox() != nullptr;
          seen.releasedFromTheLoop = true;
          script.stop();
          held.Release();
      }
    });
    script.start(5);
    Click(c.button);
    // Only a call run on the window's own thread gets here unreleased.
    held.Release();

    EXPECT_FALSE(held.OnWindowThread());
    EXPECT_TRUE(seen.timerFired);
    EXPECT_TRUE(seen.paintReached);
    EXPECT_FALSE(seen.boxAt499);
    EXPECT_TRUE(seen.boxAt500);
    EXPECT_TRUE(seen.releasedFromTheLoop);
    if (c.finishing != nullptr) {
      EXPECT_EQ(seen.stage, c.finishing);
      EXPECT_FALSE(seen.cancelEnabled);
      EXPECT_TRUE(seen.boxAfterCancel);
    } else {
      EXPECT_TRUE(seen.cancelEnabled);
      EXPECT_FALSE(seen.boxAfterCancel);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    const Outcome expected = c.expected();
    EXPECT_EQ(MainWindowListing(), expected.listing);
    EXPECT_EQ(DataFileName, expected.dataFileName);
    EXPECT_EQ(ReadBytes(staff), expected.staffBytes);
    EXPECT_EQ(ReadBytes(results), expected.resultsBytes);
    // A create leaves its file made and empty, and none but the create makes one.
    EXPECT_EQ(std::filesystem::exists(created), expected.dataFileName == created);
    if (expected.dataFileName == created) {
      EXPECT_EQ(ReadBytes(created), "");
    }
    EXPECT_EQ(ProgressBox(), nullptr);
    // An add that went through cleared its boxes; one that did not keeps them.
    EXPECT_EQ(BoxText("Edit1").isEmpty(), expected.listing.back() == addedLine);
  }
}

}  // namespace
