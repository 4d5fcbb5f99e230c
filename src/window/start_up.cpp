#include "window/start_up.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/widgets/application.h"
#include "window/unit1.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kStartFailed = 1;

void PrintUsage(std::ostream& stream) {
  // The terminal takes UTF-8, as the program's own literals are written.
  stream << "Использование: personnel [КЛЮЧ-QT]... [--] [ФАЙЛ]\n"
            "Картотека сотрудников в одном окне. ФАЙЛ, если он указан, становится файлом\n"
            "данных и сразу выводится, как его выводит кнопка «Открыть».\n"
            "\n"
            "  --help       показать эту справку и выйти\n"
            "  --version    показать версию и выйти\n"
            "  --           конец ключей: дальше идёт имя файла\n"
            "\n"
            "Ключи с одним дефисом принадлежат Qt: -platform ИМЯ, -style ИМЯ, -reverse и другие.\n";
}

int BadUsage(std::ostream& err, const std::string& problem) {
  err << "personnel: " << problem << '\n';
  PrintUsage(err);
  return kBadUsage;
}

bool IsOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// Qt's own options that take the next argument as their value: those of every Qt program and
// those of its X11 plug-in. Knowing them, the whole command line is checked before the windowing
// system starts, which needs a display.
bool TakesQtValue(std::string_view option) {
  constexpr std::string_view kWithValue[] = {
      "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
      "-qwindowicon", "-qwindowtitle",       "-session",       "-style",  "-stylesheet",
      "-display",     "-geometry",           "-title",         "-icon",   "-name",
      "-visual"};
  return std::find(std::begin(kWithValue), std::end(kWithValue), option) != std::end(kWithValue);
}

bool IsQtOption(std::string_view option) {
  constexpr std::string_view kFlags[] = {"-reverse", "-widgetcount", "-nograb", "-dograb"};
  constexpr std::string_view kWithAttachedValue[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};
  return TakesQtValue(option) ||
         std::find(std::begin(kFlags), std::end(kFlags), option) != std::end(kFlags) ||
         std::any_of(std::begin(kWithAttachedValue), std::end(kWithAttachedValue),
                     [option](std::string_view prefix) { return option.starts_with(prefix); });
}

}  // namespace

int RunPersonnel(int argc, char** argv, std::ostream& out, std::ostream& err,
                 const MessageLoop& loop) {
  // Qt is given its own options (and their values) alone: it would take an option's name after
  // "--" for its own, since it does not stop there.
  std::vector<char*> windowing{argv, argv + 1};
  std::vector<const char*> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || !IsOption(argument)) {
      files.push_back(argv[i]);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help") {
      PrintUsage(out);
      return 0;
    } else if (argument == "--version") {
      out << "personnel " << PERSONNEL_VERSION << '\n';
      return 0;
    } else if (!IsQtOption(argument)) {
      // Any other option of two dashes too: Qt's are given with one here.
      return BadUsage(err, "неизвестный ключ " + std::string(argument));
    } else {
      windowing.push_back(argv[i]);
      if (TakesQtValue(argument) && i + 1 < argc) windowing.push_back(argv[++i]);
    }
  }
  if (files.size() > 1) return BadUsage(err, "можно указать не больше одного файла");
  windowing.push_back(nullptr);
  // Qt keeps referring to these for as long as it runs, error boxes after a failure included.
  int windowingCount = static_cast<int>(windowing.size()) - 1;

  try {
    Application->Initialize(windowingCount, windowing.data(), PERSONNEL_APP_ID);
    // What this platform's Qt did not take of the options given to it (-geometry outside X11).
    if (windowingCount > 1) {
      return BadUsage(err, "неизвестный ключ " + std::string(windowing[1]));
    }

    Application->CreateForm(Form1);
    std::function<void()> openFile;
    if (!files.empty()) {
      openFile = [fileName = FilePath(files.front())] { Form1->OpenDataFile(fileName); };
    }
    loop(openFile);
  } catch (const Exception& error) {
    Application->ShowException(error);
    return kStartFailed;
  } catch (const std::bad_alloc&) {
    Application->ShowException(Exception(Ansi("Недостаточно памяти для запуска программы")));
    return kStartFailed;
  } catch (...) {
    Application->ShowException(Exception(Ansi("Программа не смогла запуститься")));
    return kStartFailed;
  }
  return 0;
}
