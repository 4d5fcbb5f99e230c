/*
 * Tests the commands that read and write files under difficult conditions: a file that changes
 * during a read, unusual names, pipes and devices, little memory, and a fault at each file call.
 * Most tests are tables of commands run against a table of conditions, with the listing, messages
 * and files set back between runs. Helpers such as BeforeFirstRead, FakeMemory, FaultAtCall and
 * Watchdog act while their object lives, so the order and scope of their declarations decide which
 * calls they affect. A failed command has to report one message, leave its files and listing in an
 * allowed state, and let the next command work.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "platform/runtime/cp1251.h"
#include "platform/runtime/test_seams.h"
#include "platform/widgets/test_seams.h"
#include "support/fake_memory.h"
#include "support/fault_injection.h"
#include "support/form1_fixture.h"
#include "support/main_window.h"
#include "support/modal_answer.h"
#include "support/records.h"
#include "support/watchdog.h"
#include "window/unit1.h"

namespace {

using MessageKind = MessageKind;

// Create and open report a failure with these fixed texts as a plain message. Other commands show
// an error that names the file.
const char* const kCreateFailed = "Ошибка создания ФАЙЛА!";
const char* const kOpenFailed = "Ошибка открытия ФАЙЛА!";

using FileCommandsTest = Form1Test;

const std::string kHeading = "--------- Все сведения ---------";

// A reader takes the record count when it opens the file: another program's adds meanwhile wait
// for the next command, and a file cut meanwhile lists the whole records still there.
TEST_F(FileCommandsTest, AFileChangedWhileACommandReadsItListsWhatItHeldWhenTheCommandBegan) {
  // Equal start dates: a search finds every record, and each sort's order of them is known.
  const std::vector<EmployeeRecord> records = {MakeRecord("A", 1, 5, 6, 2001, "x"),
                                               MakeRecord("B", 2, 5, 6, 2001, "x"),
                                               MakeRecord("C", 3, 5, 6, 2001, "x")};
  const std::vector<std::string> lines = {ListedLine("A", "1", "5.6.2001", "x"),
                                          ListedLine("B", "2", "5.6.2001", "x"),
                                          ListedLine("C", "3", "5.6.2001", "x")};
  const std::string fileName = folder_.File("staff.dat");
  struct Change {
    const char* what;
    std::function<void()> apply;
    std::vector<std::string> kept;
  };
  const Change changes[] = {
      {"two records added",
       [&] {
         // Appends behind the three records. The two new ones must not show up, since the record
         // count was taken when the file was opened.
         std::FILE* file = std::fopen(fileName.c_str(), "ab");
         const std::string added =
             FileImage({MakeRecord("D", 4, 5, 6, 2001, "x"), MakeRecord("E", 5, 5, 6, 2001, "x")});
         std::fwrite(added.data(), 1, added.size(), file);
         std::fclose(file);
       },
       lines},
      {"cut to a record and a half",
       [&] { std::filesystem::resize_file(fileName, 168); },
       {lines[0]}},
      {"cut to nothing", [&] { std::filesystem::resize_file(fileName, 0); }, {}},
  };
  using Listing = std::vector<std::string>;
  struct Command {
    const char* name;
    std::function<void()> run;
    std::function<Listing(Listing)> listing;  // from the records' lines in file order
  };
  // The selection sort keeps file order among these equal dates while the quick sort reverses it,
  // so A, B, C is listed as C, B, A.
  const Command commands[] = {
      {"Открыть", [&] { ClickChoosing("Button5", fileName); },
       [](Listing kept) {
         kept.insert(kept.begin(), kHeading);
         return kept;
       }},
      {"Метод прямого выбора",
       [&] {
         Form1->RadioGroup1->SetItemIndex(0);
         Click("Button6");
       },
       [](Listing kept) { return kept; }},
      {"QuickSort",
       [&] {
         Form1->RadioGroup1->SetItemIndex(1);
         Click("Button6");
       },
       [](Listing kept) { return Listing(kept.rbegin(), kept.rend()); }},
      {"Линейный поиск",
       [&] {
         window_->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
         SetSearchKey("5", "6", "2001");
         Click("Button8");
       },
       [](Listing kept) {
         // Added before the heading is inserted at the front, which puts the heading first and the
         // line for no match second.
         if (kept.empty()) kept.push_back("Такого человека нет в Вашей корпорации");
         kept.insert(kept.begin(), "Искомый работник:");
         return kept;
       }},
  };
  for (const Change& change : changes) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(command.name) + ", " + change.what);
      WriteBytes(fileName, FileImage(records));
      // Set directly, so that the sorts and searches find their file without an open, which would
      // read it before the change is armed.
      DataFileName = fileName;
      Click("Button3");
      dialogs_.messages.clear();
      // Created after the file is written and the listing cleared, so that the change strikes
      // during the command's own reading.
      const BeforeFirstRead changing(change.apply);
      command.run();
      // Guards against a pass without substance: the change must really have happened while the
      // command ran.
      EXPECT_TRUE(changing.Changed());
      EXPECT_EQ(MainWindowListing(), command.listing(change.kept));
      EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().text;
    }
  }
}

// --- names of any characters ---

TEST_F(FileCommandsTest, AnyFolderAndFileNameWorksAndIsShownWithQuestionMarksForWhatCannotBe) {
  struct Case {
    const char* folder;
    const char* file;
    const char* results;
    const char* shownFolderAndFile;  // as the listing shows "<folder>/<file>"
  };
  // One question mark replaces one character, not each of its bytes: "é" takes two bytes in UTF-8
  // and the emoji four, yet each appears as a single mark. Leading, trailing and double spaces
  // stay.
  const Case cases[] = {
      {"plain", "staff.dat", "results.txt", "plain/staff.dat"},
      {"Отдел кадров", "сотрудники.dat", "итоги.txt", "Отдел кадров/сотрудники.dat"},
      {"Café", "Müller.dat", "Ergebnis für Müller.txt", "Caf?/M?ller.dat"},
      {"архив 📁", "данные 😀.dat", "итоги 📄.txt", "архив ?/данные ?.dat"},
      {"with  two spaces ", " leading space.dat", "r e s.txt",
       "with  two spaces / leading space.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownFolderAndFile);
    const std::filesystem::path folder = folder_.Path() / c.folder;
    std::filesystem::create_directory(folder);
    const std::string dataFile = (folder / c.file).string();
    const std::string resultsFile = (folder / c.results).string();
    const std::string shown = folder_.Path().string() + "/" + c.shownFolderAndFile;
    Click("Button3");
    dialogs_.messages.clear();

    ClickChoosing("Button2", dataFile);
    EXPECT_EQ(DataFileName, dataFile);
    TypeRecord({"Ёжиков Щ.", "3", "1", "2", "2003", "техник"});
    Click("Button1");
    TypeRecord({"Мюллер Й.", "4.5", "6", "7", "2008", "инженер"});
    Click("Button1");
    ClickChoosing("Button5", dataFile);
    ClickChoosing("Button4", resultsFile);

    const std::string first = ListedLine("Ёжиков Щ.", "3", "1.2.2003", "техник");
    const std::string second = ListedLine("Мюллер Й.", "4.5", "6.7.2008", "инженер");
    // The create line and the two added records come first, then the heading and the same two
    // records from the open.
    const std::vector<std::string> expected = {
        "Создали новый файл: " + shown, first, second, kHeading, first, second};
    EXPECT_EQ(MainWindowListing(), expected);
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().text;
    EXPECT_TRUE(std::filesystem::is_regular_file(dataFile));
    EXPECT_EQ(ReadBytes(dataFile),
              FileImage({MakeRecord("Ёжиков Щ.", 3, 1, 2, 2003, "техник"),
                         MakeRecord("Мюллер Й.", 4.5, 6, 7, 2008, "инженер")}));
    std::string text;
    // Builds the results file from the expected listing: each line converted to Windows-1251 and
    // closed by CR LF, question marks included.
    for (const std::string& line : expected) text += Utf8ToCp1251(line) + "\r\n";
    EXPECT_EQ(ReadBytes(resultsFile), text);
    // The data file and the results are the folder's sole entries, so no file was made under the
    // altered name and no temporary one remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
  }
}

// --- pipes and devices in the data file's or the results' place ---

TEST_F(FileCommandsTest, PipeOrDeviceIsRefusedByEveryCommandWithoutWaiting) {
  const std::string fifo = folder_.File("канал.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Clicked once, before the loops: a click toggles the box, so a second one would take the tick
  // away again.
  Click("CheckBox1");
  Click("CheckBox2");
  SetSearchKey("1", "2", "2003");
  TypeRecord({"Иванов", "1", "1", "2", "2003", "инженер"});

  struct Command {
    const char* what;
    std::function<void(const std::string&)> run;
    const char* fixedMessage;  // or nothing: an error naming the file
  };
  const Command commands[] = {
      {"create", [this](const std::string& name) { ClickChoosing("Button2", name); },
       kCreateFailed},
      {"open", [this](const std::string& name) { ClickChoosing("Button5", name); }, kOpenFailed},
      {"add", [this](const std::string&) { Click("Button1"); }, nullptr},
      {"selection sort",
       [this](const std::string&) {
         Form1->RadioGroup1->SetItemIndex(0);
         Click("Button6");
       },
       nullptr},
      {"quick sort",
       [this](const std::string&) {
         Form1->RadioGroup1->SetItemIndex(1);
         Click("Button6");
       },
       nullptr},
      {"linear search", [this](const std::string&) { Click("Button8"); }, nullptr},
      {"binary search", [this](const std::string&) { Click("Button9"); }, nullptr},
      {"save results", [this](const std::string& name) { ClickChoosing("Button4", name); },
       nullptr},
  };
  struct Target {
    std::string fileName;
    std::filesystem::file_type kind;
  };
  // The pipe tests waiting, and /dev/null a device that opens at once and reads as empty, so it
  // could pass for an empty data file.
  for (const Target& target : {Target{fifo, std::filesystem::file_type::fifo},
                               Target{"/dev/null", std::filesystem::file_type::character}}) {
    for (const Command& command : commands) {
      SCOPED_TRACE(target.fileName + ": " + command.what);
      Form1->Memo1->Lines->Add("earlier");
      dialogs_.messages.clear();
      // As if the file had been put in the data file's place since the last command.
      DataFileName = target.fileName;
      {
        // Ends a run that hangs after 10 seconds. The inner scope limits it to the command,
        // leaving the checks out.
        Watchdog limit(10);
        command.run(target.fileName);
      }
      // Fatal on a mismatch, since the checks below index the first message.
      ASSERT_EQ(dialogs_.messages.size(), 1u);
      if (command.fixedMessage != nullptr) {
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
        EXPECT_EQ(dialogs_.messages[0].text, command.fixedMessage);
      } else {
        EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
        EXPECT_NE(dialogs_.messages[0].text.find("«" + target.fileName + "»"), std::string::npos)
            << dialogs_.messages[0].text;
      }
      EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"earlier"});
      // The target must still be a pipe or a device: a save or create that put a regular file in
      // its place would have destroyed it.
      EXPECT_EQ(std::filesystem::status(target.fileName).type(), target.kind);
      Click("Button3");
    }
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"канал.dat"});
}

// The other tests answer file dialogs through the fixture. This one types the pipe's path into
// Qt's own dialog, which shows that the dialog itself neither blocks on the pipe nor filters it
// out.
TEST_F(FileCommandsTest, PipeChosenInTheRealOpenDialogIsRefusedWithoutWaiting) {
  const std::string fifo = folder_.File("pipe.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  dialogs_.UseRealFileDialogs();
  // Preset to a different name, so DataFileName holding the pipe's path afterwards shows that the
  // typed name was the one used.
  Form1->OpenDialog1->FileName = folder_.File("placeholder.dat");

  {
    // Should the dialog never come up, the watchdog ends the test rather than wait for ever.
    Watchdog limit(60);
    // Has to exist before the click, because the click does not return until the modal dialog is
    // closed. The second function looks for the name box and gives null while no file dialog is
    // active; the first then types into the box that was found.
    const ModalAnswer answer(
        [&](QWidget* nameBox) {
          auto* name = static_cast<QLineEdit*>(nameBox);
          name->setText(QString::fromStdString(fifo));
          QTest::keyClick(name, Qt::Key_Return);
        },
        [] {
          auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          return dialog != nullptr ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        });
    Click("Button5");
    // Without an answer the checks below would say nothing about the pipe, so the test stops here.
    ASSERT_TRUE(answer.Answered());
  }
  EXPECT_EQ(DataFileName, fifo);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].text, kOpenFailed);
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// --- memory ---

TEST_F(FileCommandsTest, CommandsRefuseAListingThatWouldNotFitInAvailableMemory) {
  const std::vector<EmployeeRecord> records = RandomRecords(100);
  const std::string dataFile = folder_.WriteFile("staff.dat", FileImage(records));
  // Room for the records themselves twice over, but not for their lines in the listing.
  std::optional<FakeMemory> memory;
  // With 112 bytes a record, 2 * 100 * 112 gives 22400 bytes available. The optional lets the test
  // end the shortage part way through.
  memory.emplace(FakeMemory::MachineWithAvailable(2 * 100 * RecordSize),
                 std::map<int, std::uint64_t>{});
  Click("CheckBox1");
  Click("CheckBox2");
  SetSearchKey("1", "2", "2003");
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"open", [&] { ClickChoosing("Button5", dataFile); }},
      {"selection sort",
       [&] {
         Form1->RadioGroup1->SetItemIndex(0);
         Click("Button6");
       }},
      {"quick sort",
       [&] {
         Form1->RadioGroup1->SetItemIndex(1);
         Click("Button6");
       }},
      {"linear search", [&] { Click("Button8"); }},
      {"binary search", [&] { Click("Button9"); }},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.what);
    dialogs_.messages.clear();
    command.run();
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_NE(dialogs_.messages[0].text.find("«" + dataFile + "» слишком велик"), std::string::npos)
        << dialogs_.messages[0].text;
    // A refusal comes before any output: not even the heading may have been listed.
    EXPECT_TRUE(MainWindowListing().empty());
  }

  // The save gathers the listing's text first: a listing larger than the budget (300 lines of
  // 101 bytes) is refused the same way, and no file is made.
  for (int i = 0; i < 300; ++i) Form1->Memo1->Lines->Add(AnsiString(99, 'x'));
  dialogs_.messages.clear();
  ClickChoosing("Button4", folder_.File("results.txt"));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
  EXPECT_NE(dialogs_.messages[0].text.find("Список слишком велик"), std::string::npos)
      << dialogs_.messages[0].text;
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"staff.dat"});
  EXPECT_EQ(MainWindowListing().size(), 300u);
  Click("Button3");

  dialogs_.messages.clear();
  TypeRecord({"Иванов", "1", "1", "2", "2003", "инженер"});
  Click("Button1");
  EXPECT_TRUE(dialogs_.messages.empty());
  // The 100 records on disk have become 101 although memory is still short.
  EXPECT_EQ(ReadBytes(dataFile).size(), 101 * RecordSize);

  // Gives back the real memory figures, after which the same open that was refused above must
  // succeed with no other change.
  memory.reset();
  ClickChoosing("Button5", dataFile);
  EXPECT_EQ(MainWindowListing().size(),
            1u + 1u + 101u);  // the add's line, the heading, every record
}

// --- a fault at every I/O call of every command ---

// A command as the fault walk drives it: what it must show when nothing fails, and how much of
// that a failure may leave behind.
struct WalkedCommand {
  const char* what;
  std::function<void()> run;
  // On failure, the listing keeps at most a prefix of what success lists (a read error part
  // way through "Открыть"); otherwise exactly what was there before.
  bool mayListPart;
  // A failed create may have emptied the data file already; any other failure leaves it as it
  // was (a failed add's record is cut off again).
  bool mayEmptyDataFile;
};

// Totals for one command over all kinds of fault; points equals succeeded plus failed. A command
// may succeed in spite of a fault, so both outcomes are counted.
struct WalkFigures {
  long points = 0;     // runs with a fault injected
  long succeeded = 0;  // of those, commands that ended without an error
  long failed = 0;
  std::set<std::string> calls;  // the kinds of call the faults hit
};

// Runs each command without a fault to learn its normal result, then again with a fault at its
// first file call, its second, and so on. After each run, either the normal result or the allowed
// state after a failure must be found, and nothing in between.
TEST_F(FileCommandsTest, EveryCommandSurvivesAFaultAtEachOfItsFileCalls) {
  const std::string dataFile = folder_.File("staff.dat");
  const std::string resultsFile = folder_.File("results.txt");
  // Two of the three records start on 1.2.2003, so both searches have matches to list, and neither
  // names nor dates are in sorted order.
  const std::vector<EmployeeRecord> former = {MakeRecord("Борисов", 5, 1, 2, 2003, "техник"),
                                              MakeRecord("Алексеева", 2, 1, 2, 2003, "инженер"),
                                              MakeRecord("Васин", 7, 9, 9, 1999, "мастер")};
  const std::string formerImage = FileImage(former);
  const std::string formerResults = "former results\r\n";
  Click("CheckBox1");
  Click("CheckBox2");

  const WalkedCommand commands[] = {
      {"create", [&] { ClickChoosing("Button2", dataFile); }, false, true},
      {"add",
       [&] {
         TypeRecord({"Новиков", "3", "4", "5", "2006", "наладчик"});
         Click("Button1");
       },
       false, false},
      {"open", [&] { ClickChoosing("Button5", dataFile); }, true, false},
      {"selection sort",
       [&] {
         Form1->RadioGroup1->SetItemIndex(0);
         Click("Button6");
       },
       false, false},
      {"quick sort",
       [&] {
         Form1->RadioGroup1->SetItemIndex(1);
         Click("Button6");
       },
       false, false},
      {"linear search",
       [&] {
         SetSearchKey("1", "2", "2003");
         Click("Button8");
       },
       false, false},
      {"binary search",
       [&] {
         SetSearchKey("1", "2", "2003");
         Click("Button9");
       },
       false, false},
      {"save results", [&] { ClickChoosing("Button4", resultsFile); }, false, false},
  };

  // Every run starts from the same files, the same listing and the same current data file.
  const auto reset = [&] {
    WriteBytes(dataFile, formerImage);
    WriteBytes(resultsFile, formerResults);
    Click("Button3");
    Form1->Memo1->Lines->Add("earlier");
    DataFileName = dataFile;
    dialogs_.messages.clear();
  };

  std::map<std::string, WalkFigures> figures;
  for (const WalkedCommand& command : commands) {
    SCOPED_TRACE(command.what);
    // The reference run. Its listing and files are what any later run that reports no error has to
    // reproduce.
    reset();
    command.run();
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().text;
    const std::vector<std::string> untouched = MainWindowListing();
    const std::string untouchedData = ReadBytes(dataFile);
    const std::string untouchedResults = ReadBytes(resultsFile);
    const std::vector<std::string> before = {"earlier"};

    for (const FaultKind& kind : kFaultKinds) {
      // Has no upper bound: the walk finds the number of calls by itself. For a command with five
      // calls, runs 1 to 5 each meet a fault, run 6 meets none, and the loop ends.
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(n));
        reset();
        std::optional<FileCall> hit;
        {
          FaultAtCall fault(n, kind.fault);
          command.run();
          // Read before the scope closes, as the fault object is gone afterwards. The scope also
          // keeps the checks' own file reading away from the fault.
          hit = fault.Hit();
        }
        if (!hit) {
          // The walk is past the command's last call: this run met no fault at all.
          EXPECT_TRUE(dialogs_.messages.empty());
          EXPECT_EQ(MainWindowListing(), untouched);
          break;
        }
        SCOPED_TRACE("at " + FileCallName(*hit));
        // Creates the command's entry at the first hit, so a command that meets no fault has no
        // entry, which the last check of the test relies on.
        WalkFigures& counted = figures[command.what];
        ++counted.points;
        counted.calls.insert(FileCallName(*hit));
        // A command reports each failure in a message, so the lack of one counts as success and
        // commits it to the full normal result.
        const bool succeeded = dialogs_.messages.empty();
        ++(succeeded ? counted.succeeded : counted.failed);
        // Faults of an absorbed kind have to be overcome within the command, without the user
        // seeing an error.
        if (kind.absorbed) {
          EXPECT_TRUE(succeeded) << dialogs_.messages.front().text;
        }

        const std::vector<std::string> listing = MainWindowListing();
        const std::string data = ReadBytes(dataFile);
        const std::string results = ReadBytes(resultsFile);
        if (succeeded) {
          EXPECT_EQ(listing, untouched);
          EXPECT_EQ(data, untouchedData);
          EXPECT_EQ(results, untouchedResults);
        } else {
          ASSERT_EQ(dialogs_.messages.size(), 1u);
          if (command.mayListPart) {
            // Must hold before the comparison below, since std::equal with three iterators reads
            // as many lines from untouched as listing has.
            ASSERT_LE(listing.size(), untouched.size());
            EXPECT_TRUE(std::equal(listing.begin(), listing.end(), untouched.begin()));
          } else {
            EXPECT_EQ(listing, before);
          }
          // The former image has 3 * 112 = 336 bytes. Any other size but 0, and 0 for any command
          // but create, means that a partial write was left behind.
          const bool asAllowed = data == formerImage || (command.mayEmptyDataFile && data.empty());
          EXPECT_TRUE(asAllowed) << "data file of " << data.size() << " bytes";
          EXPECT_EQ(results, formerResults);
        }
        // The same two names after every run: a failed save may not leave a temporary file, nor
        // may either file disappear.
        EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"results.txt", "staff.dat"}));

        // The program takes the next command.
        dialogs_.messages.clear();
        Click("Button3");
        ClickChoosing("Button5", dataFile);
        EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front().text;
        // The heading plus one line for each whole record: 336 bytes give 1 + 3 = 4 lines, and a
        // data file emptied by create gives the heading alone.
        EXPECT_EQ(MainWindowListing().size(), 1 + data.size() / RecordSize);
      }
    }
  }
  // Prints the totals, so that a drop in the number of calls reached can be seen in the test log
  // even when every check passes.
  for (const auto& [command, counted] : figures) {
    std::string calls;
    for (const std::string& call : counted.calls) calls += " " + call;
    std::printf(
        "fault walk: %-15s %3ld faults injected, %3ld commands completed, %3ld failed; "
        "calls hit:%s\n",
        command.c_str(), counted.points, counted.succeeded, counted.failed, calls.c_str());
    RecordProperty(command + " faults", static_cast<int>(counted.points));
  }
  // Each command must have met at least one fault; otherwise the walk would have passed without
  // testing it.
  EXPECT_EQ(figures.size(), std::size(commands));
}

}  // namespace
