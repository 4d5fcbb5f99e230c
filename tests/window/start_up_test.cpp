#include "window/start_up.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QGuiApplication>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/test_seams.h"
#include "support/dialog_answers.h"
#include "support/fake_memory.h"
#include "support/main_window.h"
#include "support/records.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "window/unit1.h"

namespace {

using MessageKind = MessageKind;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  bool loopRan = false;
};

// The program's start-up, in this process: the message loop shows the window and runs the first
// command the way the application's runner does, then returns.
class StartUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataFileName.clear();
    Application->DestroyForms();
  }

  void TearDown() override { Application->DestroyForms(); }

  Outcome Start(std::vector<std::string> arguments) {
    Application->DestroyForms();
    DataFileName.clear();
    dialogs_.messages.clear();
    arguments.insert(arguments.begin(), "personnel");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Outcome outcome;
    std::ostringstream out;
    std::ostringstream err;
    outcome.status = RunPersonnel(static_cast<int>(arguments.size()), argv.data(), out, err,
                                  [&outcome](const std::function<void()>& firstCommand) {
                                    outcome.loopRan = true;
                                    Application->MainForm()->Show();
                                    RunHandler(firstCommand);
                                  });
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  TempFolder folder_;
  DialogAnswers dialogs_;
};

TEST_F(StartUpTest, FileOnTheCommandLineIsListedAsOpenListsIt) {
  // Three whole records and a torn tail, which neither listing shows.
  const std::string fileName = folder_.WriteFile(
      "staff.dat",
      FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер"),
                 MakeRecord("Петрова", 12.5, 10, 11, 1999, "бухгалтер"), DatedRecord(5, 6, 2007)}) +
          std::string(50, 'x'));
  Start({});
  dialogs_.fileAnswers.push_back(fileName);
  RunHandler([] { Form1->Button5Click(); });
  const std::vector<std::string> opened = MainWindowListing();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened.front(), "--------- Все сведения ---------");

  const std::vector<std::string> forms[] = {{fileName}, {"--", fileName}};
  for (const std::vector<std::string>& arguments : forms) {
    SCOPED_TRACE(arguments.front());
    const Outcome outcome = Start(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.loopRan);
    EXPECT_EQ(MainWindowListing(), opened);
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_TRUE(dialogs_.messages.empty());
  }
}

TEST_F(StartUpTest, FileThatCannotBeOpenedShowsTheOpenErrorAndIsNotCreated) {
  struct Case {
    std::vector<std::string> arguments;
    std::string fileName;
  };
  const Case cases[] = {
      {{folder_.File("missing.dat")}, folder_.File("missing.dat")},
      {{folder_.Path().string()}, folder_.Path().string()},
      // After "--" an option's name is a file's.
      {{"--", "--help"}, "--help"},
      {{"--", "-staff.dat"}, "-staff.dat"},
      // A lone dash is a name, not standard input.
      {{"-"}, "-"},
  };
  ASSERT_FALSE(std::filesystem::exists("--help"));
  ASSERT_FALSE(std::filesystem::exists("-staff.dat"));
  ASSERT_FALSE(std::filesystem::exists("-"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const Outcome outcome = Start(c.arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.empty());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
    EXPECT_EQ(dialogs_.messages[0].text, "Ошибка открытия ФАЙЛА!");
    EXPECT_EQ(DataFileName, c.fileName);
    EXPECT_TRUE(MainWindowListing().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing.dat")));
  EXPECT_FALSE(std::filesystem::exists("--help"));
}

TEST_F(StartUpTest, WithoutAFileTheWindowStartsEmptyAndRunsNoCommand) {
  bool commandGiven = true;
  std::vector<char*> argv = {const_cast<char*>("personnel"), nullptr};
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      RunPersonnel(1, argv.data(), out, err, [&](const std::function<void()>& firstCommand) {
        commandGiven = static_cast<bool>(firstCommand);
      });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(commandGiven);
  EXPECT_NE(Application->MainForm(), nullptr);
  EXPECT_TRUE(DataFileName.empty());
  EXPECT_TRUE(out.str().empty());
  EXPECT_TRUE(err.str().empty());
}

TEST_F(StartUpTest, BadCommandLineShowsTheUsageOnStandardErrorAndOpensNoWindow) {
  struct Case {
    std::vector<std::string> arguments;
    const char* problem;
  };
  const Case cases[] = {
      {{"--bogus"}, "неизвестный ключ --bogus"},
      // An option of one dash that is not Qt's.
      {{"-bogus"}, "неизвестный ключ -bogus"},
      {{"-x", "staff.dat"}, "неизвестный ключ -x"},
      {{"a.dat", "b.dat"}, "можно указать не больше одного файла"},
      {{"a.dat", "--", "b.dat"}, "можно указать не больше одного файла"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    const Outcome outcome = Start(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_FALSE(outcome.loopRan);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_TRUE(outcome.out.empty());
    EXPECT_EQ(
        outcome.err.rfind(std::string("personnel: ") + c.problem + "\nИспользование: personnel", 0),
        0u)
        << outcome.err;
  }
}

TEST_F(StartUpTest, FailedStartShowsWhatWentWrongAndEndsWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string message;
  };
  const Case cases[] = {
      {"platform exception", [] { throw Exception(Ansi("Окно не создано")); }, "Окно не создано"},
      {"memory", [] { throw std::bad_alloc(); }, "Недостаточно памяти для запуска программы"},
      {"other", [] { throw 42; }, "Программа не смогла запуститься"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.messages.clear();
    std::vector<char*> argv = {const_cast<char*>("personnel"), nullptr};
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        RunPersonnel(1, argv.data(), out, err, [&c](const std::function<void()>&) { c.fail(); });
    EXPECT_EQ(status, 1);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs_.messages[0].text, c.message);
  }
}

// `personnel FILE` as main starts it, with the application's own message loop, on a data file
// of `image` and with `available` bytes of memory (nothing: the machine's). Once the first
// command is over and has shown something (or after ten seconds), closes the window and ends the
// process, printing the start's status, how many lines the window showed and each message. The
// loop shuts the windowing system down, so this runs in a child process.
[[noreturn]] void StartThroughTheApplicationsLoop(const std::string& image,
                                                  std::optional<std::uint64_t> available) {
  std::ostringstream seen;
  {
    const TempFolder folder;
    std::string fileName = folder.WriteFile("staff.dat", image);
    std::optional<FakeMemory> memory;
    if (available) {
      memory.emplace(FakeMemory::MachineWithAvailable(*available), std::map<int, std::uint64_t>{});
    }
    DialogAnswers dialogs;
    std::vector<std::string> listing;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (Application->MainForm() == nullptr) return;
      // The busy cursor marks a command that is still running.
      const bool over = QGuiApplication::overrideCursor() == nullptr &&
                        (!MainWindowListing().empty() || !dialogs.messages.empty());
      if (!over && std::chrono::steady_clock::now() < giveUp) return;
      look.stop();
      listing = MainWindowListing();
      Application->MainForm()->Close();
    });
    look.start(10);
    std::string program = "personnel";
    std::vector<char*> argv = {program.data(), fileName.data(), nullptr};
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunPersonnel(
        2, argv.data(), out, err,
        [](const std::function<void()>& firstCommand) { Application->Run(firstCommand); });
    look.stop();
    seen << "status " << status << ", " << listing.size() << " lines";
    for (const DialogAnswers::Message& message : dialogs.messages) {
      seen << (message.kind == MessageKind::Error ? ", error: " : ", message: ") << message.text;
    }
  }
  std::fprintf(stderr, "%s\n", seen.str().c_str());
  std::_Exit(0);
}

// The real loop runs the first command as a click's handler runs, through the command runner: its
// listing is drawn, and a refusal is shown in a message box instead of escaping into Qt.
TEST(ProgramStartTest, FileOnTheCommandLineRunsThroughTheCommandRunner) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string records =
      FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер"), DatedRecord(5, 6, 2007)});
  EXPECT_EXIT(StartThroughTheApplicationsLoop(records, std::nullopt), ::testing::ExitedWithCode(0),
              "status 0, 3 lines\n");
  EXPECT_EXIT(StartThroughTheApplicationsLoop(records, 1000), ::testing::ExitedWithCode(0),
              "status 0, 0 lines, error: Файл данных «.*» слишком велик: на 2 записи нужно "
              "1 МБ памяти, свободно 0 МБ\n");
}

// The built program, with no display at all.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};

// `environment` adds "NAME=value" settings. The shell runs the program in its place (exec), so a
// signal that ends the program (an abort) is seen as such, not as the shell's status 128 + n.
ProgramRun RunProgram(const TempFolder& folder, const std::string& arguments,
                      const std::string& environment = "") {
  const std::string out = folder.File("out");
  const std::string err = folder.File("err");
  const std::string command =
      "exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE " +
      environment + " '" + std::string(PERSONNEL_PROGRAM) + "' " + arguments + " >'" + out +
      "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(out), ReadBytes(err)};
}

TEST(ProgramCommandLineTest, HelpVersionAndBadOptionsAnswerWithoutADisplay) {
  TempFolder folder;
  const std::string usage =
      "Использование: personnel [КЛЮЧ-QT]... [--] [ФАЙЛ]\n"
      "Картотека сотрудников в одном окне. ФАЙЛ, если он указан, становится файлом\n"
      "данных и сразу выводится, как его выводит кнопка «Открыть».\n"
      "\n"
      "  --help       показать эту справку и выйти\n"
      "  --version    показать версию и выйти\n"
      "  --           конец ключей: дальше идёт имя файла\n"
      "\n"
      "Ключи с одним дефисом принадлежат Qt: -platform ИМЯ, -style ИМЯ, -reverse и другие.\n";
  struct Case {
    const char* arguments;
    int status;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"--help", 0, usage, ""},
      {"--version", 0, "personnel " PERSONNEL_VERSION "\n", ""},
      // Answered before the windowing system would read its own options.
      {"-platform xcb --version", 0, "personnel " PERSONNEL_VERSION "\n", ""},
      {"staff.dat --help", 0, usage, ""},
      {"--bogus", 2, "", "personnel: неизвестный ключ --bogus\n" + usage},
      {"--version=1", 2, "", "personnel: неизвестный ключ --version=1\n" + usage},
      // Checked before the windowing system starts: no display is needed to refuse them.
      {"-platform offscreen -bogus", 2, "", "personnel: неизвестный ключ -bogus\n" + usage},
      {"-x", 2, "", "personnel: неизвестный ключ -x\n" + usage},
      {"a.dat b.dat", 2, "", "personnel: можно указать не больше одного файла\n" + usage},
      {"-style fusion a.dat -- b.dat", 2, "",
       "personnel: можно указать не больше одного файла\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunProgram(folder, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    // Qt, once started, may warn first.
    EXPECT_TRUE(run.err.ends_with(c.err)) << run.err;
    EXPECT_EQ(run.err.empty(), c.err.empty()) << run.err;
  }
}

// Without a display the program says so in one line, in Russian where the terminal's encoding
// shows it, and ends with status 1: no abort, no core dump.
TEST(ProgramCommandLineTest, WithoutADisplayTheProgramSaysSoInOneLineAndEndsWithStatusOne) {
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
  TempFolder folder;
  const std::string russian =
      "personnel: программе нужен графический дисплей (X11 или Wayland), а подключиться к нему не "
      "удалось\n";
  const std::string english =
      "personnel: the program needs a graphical display (X11 or Wayland) and could not connect to "
      "one\n";
  // A display that is named but not there: no X server has its socket.
  int absent = 97;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(absent))) ++absent;
  const std::string absentDisplay = "LC_ALL=ru_RU.UTF-8 DISPLAY=:" + std::to_string(absent);
  struct Case {
    const char* arguments;
    std::string environment;
    std::string err;
  };
  const Case cases[] = {
      {"", "LC_ALL=ru_RU.UTF-8", russian},
      {"staff.dat", "LC_ALL=ru_RU.UTF-8", russian},
      {"staff.dat", "LC_ALL=C", english},
      {"staff.dat", absentDisplay, russian},
      {"-platform xcb staff.dat", "LC_ALL=ru_RU.UTF-8", russian},
      // Names, not options: the command line is good, and only the display is missing.
      {"-", "LC_ALL=ru_RU.UTF-8", russian},
      {"-- -x", "LC_ALL=ru_RU.UTF-8", russian},
      {"-reverse -style=fusion staff.dat", "LC_ALL=ru_RU.UTF-8", russian},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + " personnel " + c.arguments);
    const ProgramRun run = RunProgram(folder, c.arguments, c.environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
