#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/test_seams.h"
#include "platform/widgets/progress_window.h"
#include "platform/widgets/test_seams.h"
#include "support/fault_injection.h"
#include "support/form1_fixture.h"
#include "support/held_lock.h"
#include "support/long_command.h"
#include "support/main_window.h"
#include "support/modal_answer.h"
#include "support/process_resources.h"
#include "support/records.h"
#include "window/unit1.h"

namespace {

// A file big enough that listing it takes many blocks of the memo, each a chance to cancel.
constexpr std::size_t kManyRecords = 150'000;

class LongCommandTest : public LongCommandFixture<Form1Test> {
 protected:
  // Records that all start on 5.6.2001, so that a search lists every one.
  static const std::string& ManyRecordsImage() {
    static const std::string image = [] {
      std::vector<EmployeeRecord> records = RandomRecords(kManyRecords);
      for (EmployeeRecord& record : records) {
        record.Day = 5;
        record.Month = 6;
        record.Year = 2001;
      }
      return FileImage(records);
    }();
    return image;
  }

  // A command started from the window, and the lines it lists.
  struct Command {
    const char* name;
    std::function<void(LongCommandTest&, const std::string& fileName)> start;
    std::size_t lines;
  };
  static Command Open() {
    return {"Открыть",
            [](LongCommandTest& test, const std::string& fileName) { test.OpenDataFile(fileName); },
            kManyRecords + 1};
  }
  // "Выполнить" with the radio item `item` chosen.
  static Command Sort(const char* name, int item) {
    return {name,
            [item](LongCommandTest& test, const std::string&) {
              Form1->RadioGroup1->SetItemIndex(item);
              test.Click("Button6");
            },
            kManyRecords};
  }
  static Command QuickSort() { return Sort("QuickSort", 1); }
  static Command LinearSearch() {
    return {"Линейный поиск",
            [](LongCommandTest& test, const std::string&) {
              test.Find<QCheckBox>("CheckBox1")->setChecked(true);
              test.SetSearchKey("5", "6", "2001");
              test.Click("Button8");
            },
            kManyRecords + 1};
  }
  // Some 10^10 pair steps: long enough to cancel anywhere, too long to wait for in a test.
  static Command SelectionSort() { return Sort("Метод прямого выбора", 0); }
  // The commands that list the whole file in a time a test can wait for.
  static std::vector<Command> ListingCommands() { return {Open(), QuickSort(), LinearSearch()}; }

  std::string WriteManyRecords() {
    const std::string fileName = folder_.WriteFile("many.dat", ManyRecordsImage());
    DataFileName = fileName;
    return fileName;
  }
};

// Keeps every stage the progress window showed, so that a test can tell where a command went and
// where it stopped, and presses the window's "Отмена" at the first report of one stage (of none
// when it is empty). It looks at every event handling of the command (a zero timer fires at each),
// so no stage is too short for it.
class ProgressStages {
 public:
  explicit ProgressStages(std::string cancelAt = {}) : cancelAt_(std::move(cancelAt)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start(0);
  }

  bool Cancelled() const { return cancelled_; }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  void Look() {
    // Hidden as well: a cancelled box hides at once, while a command that went on past the cancel
    // would still name its next stage there.
    QWidget* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "ProgressWindow") box = widget;
    }
    if (box == nullptr) return;
    const std::string stage = box->findChild<QLabel*>()->text().toStdString();
    if (shown_.empty() || shown_.back() != stage) shown_.push_back(stage);
    if (cancelled_ || stage != cancelAt_ || !box->isVisible()) return;
    cancelled_ = true;
    QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
  }

  std::string cancelAt_;
  QTimer timer_;
  bool cancelled_ = false;
  std::vector<std::string> shown_;
};

TEST_F(LongCommandTest, CancelInAnyStageLeavesTheListingAndTheFileAsTheyWere) {
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  const std::string fileName = WriteManyRecords();
  struct Case {
    Command command;
    const char* stage;
  };
  const Case cases[] = {
      {Open(), "Чтение файла данных"},
      {Open(), "Вывод строк в список"},
      {QuickSort(), "Сортировка QuickSort"},
      {QuickSort(), "Вывод записей"},
      {QuickSort(), "Вывод строк в список"},
      {SelectionSort(), "Сортировка методом прямого выбора"},
      {LinearSearch(), "Поиск"},
      {LinearSearch(), "Вывод строк в список"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command.name) + ", " + c.stage);
    Click("Button3");
    Form1->Memo1->Lines->Add("before");
    DrawHeldLines();
    const ProgressStages stages(c.stage);
    c.command.start(*this, fileName);
    EXPECT_TRUE(stages.Cancelled());
    // The command stopped in the stage it was cancelled in: no later one began.
    ASSERT_FALSE(stages.Shown().empty());
    EXPECT_EQ(stages.Shown().back(), c.stage) << testing::PrintToString(stages.Shown());
    EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"before"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(ReadBytes(fileName), ManyRecordsImage());
  // The window is ready for the next command.
  Click("Button3");
  EXPECT_TRUE(MainWindowListing().empty());
}

// A cancelled open undoes the whole command: the listing goes back and the data file is the
// former one again, so the next add writes there; both at the reading and at the drawing.
TEST_F(LongCommandTest, CancelledOpenKeepsTheFormerDataFileForTheNextAdd) {
  // Each read and each block of the listing takes a little longer, so that the cancel surely
  // meets the stage it waits for.
  struct SlowReads : InstalledFileCallHook {
    std::optional<InjectedFault> Before(FileCall call) override {
      if (call == FileCall::Read) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::nullopt;
    }
  } slowReads;
  SetMemoBlockSeam([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  struct SeamReset {
    ~SeamReset() { SetMemoBlockSeam({}); }
  } seamReset;
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  const std::string many = folder_.WriteFile("many.dat", ManyRecordsImage());
  for (const char* stage : {"Чтение файла данных", "Вывод строк в список"}) {
    SCOPED_TRACE(stage);
    const std::string former = folder_.File("former.dat");
    CreateDataFile(former);
    Click("Button3");
    const ModalAnswer cancel(
        [](QWidget* box) {
          QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
        },
        [stage]() -> QWidget* {
          QWidget* box = ProgressBox();
          if (box == nullptr) return nullptr;
          auto* label = box->findChild<QLabel*>();
          return label != nullptr && label->text() == QString::fromUtf8(stage) ? box : nullptr;
        });
    OpenDataFile(many);
    ASSERT_TRUE(cancel.Answered());
    EXPECT_TRUE(MainWindowListing().empty());
    EXPECT_EQ(DataFileName, former);
    AddRecord({"Иванов Иван Иванович", "12", "5", "6", "2001", "инженер"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(ReadBytes(former).size(), static_cast<std::size_t>(RecordSize));
    EXPECT_EQ(ReadBytes(many).size(), ManyRecordsImage().size());
  }
}

TEST_F(LongCommandTest, SavingALongListingShowsEachStageAndACancelInEitherKeepsTheFormerFile) {
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  OpenDataFile(WriteManyRecords());
  const std::vector<std::string> listing = MainWindowListing();
  ASSERT_EQ(listing.size(), kManyRecords + 1);
  const std::string results = folder_.WriteFile("results.txt", "former results");
  const std::vector<std::string> stageNames = {"Подготовка списка к сохранению",
                                               "Сохранение результатов"};
  for (const std::string& stage : stageNames) {
    SCOPED_TRACE(stage);
    const ProgressStages stages(stage);
    AnswerFileDialog(results);
    Click("Button4");
    EXPECT_TRUE(stages.Cancelled());
    ASSERT_FALSE(stages.Shown().empty());
    EXPECT_EQ(stages.Shown().back(), stage) << testing::PrintToString(stages.Shown());
    EXPECT_EQ(ReadBytes(results), "former results");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(MainWindowListing().size(), listing.size());
  }

  const ProgressStages stages;
  AnswerFileDialog(results);
  Click("Button4");
  // The rename and the folder's sync, which cannot be taken back, show while they last (on a
  // slow disk), and the stage they end may show again before the box closes.
  std::vector<std::string> shown;
  for (const std::string& name : stages.Shown()) {
    if (name == "Завершается сохранение результатов") continue;
    if (shown.empty() || shown.back() != name) shown.push_back(name);
  }
  EXPECT_EQ(shown, stageNames) << testing::PrintToString(stages.Shown());
  std::string text;
  for (const std::string& line : listing) text += Utf8ToCp1251(line) + "\r\n";
  EXPECT_EQ(ReadBytes(results), text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2);
}

TEST_F(LongCommandTest, CommandLetFinishClosesItsProgressWindowAndListsEverything) {
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  const std::string fileName = WriteManyRecords();
  for (const Command& command : ListingCommands()) {
    SCOPED_TRACE(command.name);
    Click("Button3");
    const ModalAnswer look([](QWidget*) {}, ProgressBox);
    command.start(*this, fileName);
    EXPECT_TRUE(look.Answered());
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(command.lines));
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// A day's work in one window: every kind of command, let finish, failing and cancelled, again and
// again in one process. After many rounds the process holds the same descriptors and the same
// anonymous mappings as after the first few: nothing a command opens, maps or holds outlives it.
TEST_F(LongCommandTest, ALongSessionLeavesNoDescriptorOrMappingBehind) {
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  const std::string staff = folder_.File("staff.dat");
  const std::string results = folder_.File("results.txt");
  // Long enough to list in several held blocks.
  const std::string many = folder_.WriteFile("many.dat", FileImage(RandomRecords(40'000)));
  // The next write of the file layer fails once, as a full disk would fail it.
  struct FailingWrite : InstalledFileCallHook {
    std::optional<InjectedFault> Before(FileCall call) override {
      if (call != FileCall::Write || !armed) return std::nullopt;
      armed = false;
      return InjectedFault{EIO};
    }
    bool armed = false;
  } failingWrite;
  const auto cancelAt = [&](const char* stage, const std::function<void()>& start) {
    const ProgressStages stages(stage);
    start();
    EXPECT_TRUE(stages.Cancelled()) << stage;
  };
  struct Step {
    const char* what;
    std::function<void()> run;
    int errors;  // the error or message boxes it shows
  };
  const Step steps[] = {
      {"create", [&] { CreateDataFile(staff); }, 0},
      {"add",
       [&] {
         for (int i = 1; i <= 3; ++i) AddRecord({"Иванов", "1", "5", "6", "2001", "инженер"});
       },
       0},
      {"a refused add",
       [&] {
         AddRecord({"Иванов", "один", "5", "6", "2001", "инженер"});
       },
       1},
      {"an add whose write fails",
       [&] {
         failingWrite.armed = true;
         AddRecord({"Петрова", "2", "5", "6", "2001", "бухгалтер"});
       },
       1},
      {"open", [&] { OpenDataFile(staff); }, 0},
      {"open of a missing file", [&] { OpenDataFile(folder_.File("missing.dat")); }, 1},
      {"open cancelled in its dialog",
       [&] {
         AnswerFileDialog(std::nullopt);
         Click("Button5");
       },
       0},
      {"drop", [&] { DropFiles(nullptr, {staff}); }, 0},
      {"both sorts",
       [&] {
         for (const int item : {0, 1}) {
           Form1->RadioGroup1->SetItemIndex(item);
           Click("Button6");
         }
       },
       0},
      {"both searches",
       [&] {
         Find<QCheckBox>("CheckBox1")->setChecked(true);
         Find<QCheckBox>("CheckBox2")->setChecked(true);
         SetSearchKey("5", "6", "2001");
         Click("Button8");
         Click("Button9");
         Find<QCheckBox>("CheckBox1")->setChecked(false);
         Find<QCheckBox>("CheckBox2")->setChecked(false);
       },
       0},
      {"save in both filters",
       [&] {
         for (const int filter : {1, 2}) {
           Form1->SaveDialog1->FilterIndex = filter;
           AnswerFileDialog(results);
           Click("Button4");
         }
         Form1->SaveDialog1->FilterIndex = 1;
       },
       0},
      {"a save into a folder that is not there",
       [&] {
         AnswerFileDialog(folder_.File("missing/results.txt"));
         Click("Button4");
       },
       1},
      {"a long open let finish", [&] { OpenDataFile(many); }, 0},
      {"a long save cancelled",
       [&] {
         AnswerFileDialog(results);
         cancelAt("Сохранение результатов", [&] { Click("Button4"); });
       },
       0},
      {"clear", [&] { Click("Button3"); }, 0},
      {"a long open cancelled while it reads",
       [&] { cancelAt("Чтение файла данных", [&] { OpenDataFile(many); }); }, 0},
      {"a long open cancelled while it lists",
       [&] { cancelAt("Вывод строк в список", [&] { OpenDataFile(many); }); }, 0},
      {"a long sort cancelled",
       [&] {
         Form1->RadioGroup1->SetItemIndex(1);
         cancelAt("Сортировка QuickSort", [&] { Click("Button6"); });
       },
       0},
      {"clear again", [&] { Click("Button3"); }, 0},
  };
  constexpr int kWarmRounds = 3;
  constexpr int kRounds = 15;
  ProcessResources warm;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      dialogs_.messages.clear();
      step.run();
      EXPECT_EQ(dialogs_.messages.size(), static_cast<std::size_t>(step.errors))
          << dialogs_.LastError();
    }
    if (round == kWarmRounds) warm = ReadProcessResources();
  }
  const ProcessResources last = ReadProcessResources();
  EXPECT_EQ(last.descriptors, warm.descriptors);
#ifndef __SANITIZE_ADDRESS__
  // AddressSanitizer's allocator maps memory of its own as a session goes on (its quarantine
  // among it): only without it are the anonymous mappings ours alone.
  EXPECT_EQ(last.anonymousMappings, warm.anonymousMappings);
  EXPECT_EQ(last.anonymousBytes, warm.anonymousBytes);
#endif
}

TEST_F(LongCommandTest, ClicksKeysDropsAndTheCloseBoxDuringALongCommandDoNothing) {
  struct Case {
    const char* when;
    std::chrono::milliseconds delay;
  };
  const std::string dropped =
      folder_.WriteFile("dropped.dat", FileImage({DatedRecord(1, 2, 2003)}));
  const std::string fileName = WriteManyRecords();
  for (const Case& c : {Case{"progress window up", std::chrono::milliseconds(0)},
                        Case{"before it shows", std::chrono::milliseconds(60'000)}}) {
    SCOPED_TRACE(c.when);
    SetProgressWindowDelay(c.delay);
    Click("Button3");
    dialogs_.fileDialogTitles.clear();
    bool interfered = false;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
      AnswerFileDialog(folder_.File("other.dat"));
      for (const char* button : {"Button3", "Button2", "Button7"}) Click(button);
      QTest::keyClick(Box("Edit1"), Qt::Key_A);
      DropFiles("Memo1", {dropped});
      QCloseEvent closeBox;
      QSpontaneKeyEvent::setSpontaneous(&closeBox);
      QApplication::sendEvent(window_, &closeBox);
      interfered = true;
    });
    OpenDataFile(fileName);
    EXPECT_TRUE(interfered);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(kManyRecords + 1));
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(dialogs_.fileDialogTitles, std::vector<std::string>{"Открыть файл"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_EQ(BoxText("Edit1"), "");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("other.dat")));
    dialogs_.fileAnswers.clear();
  }
}

// The shortcut keys are input like any other: during a long command they do nothing, neither at
// once nor after it, from a box or from the listing.
TEST_F(LongCommandTest, ShortcutKeysDuringALongCommandDoNothing) {
  const std::string fileName = WriteManyRecords();
  for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(60'000)}) {
    SCOPED_TRACE(delay.count() == 0 ? "progress window up" : "before it shows");
    SetProgressWindowDelay(delay);
    ASSERT_TRUE(ShowActive());
    Form1->Memo1->Clear();
    dialogs_.fileDialogTitles.clear();
    bool pressed = false;
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
      AnswerFileDialog(folder_.File("other.dat"));
      for (const char* focus : {"Memo1", "Edit1"}) {
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_O, Qt::Key_S, Qt::Key_Q}) {
          QTest::keyClick(Find(focus), key, Qt::ControlModifier);
        }
      }
      pressed = true;
    });
    OpenDataFile(fileName);
    // A key let through would click its button a moment later.
    QTest::qWait(300);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Form1->Memo1->Lines->Count(), static_cast<int>(kManyRecords + 1));
    EXPECT_EQ(dialogs_.fileDialogTitles, std::vector<std::string>{"Открыть файл"});
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(std::filesystem::exists(folder_.File("other.dat")));
    dialogs_.fileAnswers.clear();
  }
}

// Another program holds the data file's lock for good: the add waits with the window live, shows
// the progress window after its delay, and either gives up after its patience with a message or
// is cancelled; either way the listed line goes, the boxes keep the record and the file is as it
// was.
TEST_F(LongCommandTest, AddThatMeetsAnotherProgramsLockGivesUpOrIsCancelledChangingNothing) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::string image = ReadBytes(fileName);
  const std::vector<std::string> before = MainWindowListing();
  const HeldLock holder(fileName);
  ASSERT_TRUE(holder.Held());

  struct Case {
    const char* what;
    std::chrono::milliseconds patience;  // zero: the program's own
    bool cancel;
    const char* message;  // nullptr: none
  };
  const Case cases[] = {
      {"gives up", std::chrono::milliseconds(50), false, "файл занят другой программой"},
      {"cancelled", std::chrono::milliseconds(0), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLockPatience(c.patience);
    dialogs_.messages.clear();
    TypeRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
    std::optional<std::chrono::steady_clock::duration> shownAfter;
    std::string stage;
    const auto start = std::chrono::steady_clock::now();
    const ModalAnswer cancel(
        [&](QWidget* box) {
          shownAfter = std::chrono::steady_clock::now() - start;
          stage = box->findChild<QLabel*>()->text().toStdString();
          QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
        },
        c.cancel ? ModalAnswer::Finder(ProgressBox)
                 : [] { return static_cast<QWidget*>(nullptr); });
    Click("Button1");
    SetLockPatience(std::chrono::milliseconds(0));

    if (c.cancel) {
      ASSERT_TRUE(shownAfter.has_value());
      EXPECT_GE(*shownAfter, ProgressWindow::kDefaultDelay);
      EXPECT_EQ(stage, "Ожидание доступа к файлу");
      EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
    } else {
      EXPECT_NE(dialogs_.LastError().find(c.message), std::string::npos) << dialogs_.LastError();
    }
    EXPECT_EQ(MainWindowListing(), before);
    EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Петрова"));
    EXPECT_EQ(BoxText("Edit2"), "2");
    EXPECT_EQ(BoxText("Edit3"), "10");
    EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("бухгалтер"));
    EXPECT_EQ(ReadBytes(fileName), image);
    EXPECT_EQ(ProgressBox(), nullptr);
  }
}

}  // namespace
