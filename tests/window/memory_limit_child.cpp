#include <stdlib.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/cp1251.h"
#include "platform/widgets/application.h"
#include "support/dialog_answers.h"
#include "support/fake_memory.h"
#include "support/main_window.h"
#include "window/unit1.h"

namespace {

std::uint64_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    std::uint64_t kilobytes = 0;
    if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
  }
  return 0;
}

void Open(QWidget* window, DialogAnswers& answers, const char* fileName) {
  answers.fileAnswers.emplace_back(FilePath(fileName));
  window->findChild<QAbstractButton*>("Button5")->click();
}

// Whether the listing's last lines are these. Read a line at a time: a copy of a long listing
// would take the memory the test is about.
bool EndsWith(int count, const std::vector<std::string>& lines) {
  if (count < std::ssize(lines)) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int index = count - static_cast<int>(lines.size()) + static_cast<int>(i);
    if (Cp1251ToUtf8(Form1->Memo1->Lines->Strings(index)) != lines[i]) return false;
  }
  return true;
}

}  // namespace

// The window's "Открыть" under an address-space limit some megabytes above what the program
// takes once it shows a listing ("none": under whatever limits it was started in): opens SMALL,
// caps itself, opens LARGE, then SMALL again. With "blind", the memory guard sees no limit, so
// the listing itself runs into it. Prints each message and whether each listing came out as it
// must; exits 0 if it got that far.
//   memory_limit_child SMALL LARGE MEGABYTES|none [blind]
int main(int argc, char** argv) {
  if (argc < 4) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(argc, argv);
  QWidget* window = ShowFreshMainWindow();
  DialogAnswers answers;
  Open(window, answers, argv[1]);
  const std::vector<std::string> before = MainWindowListing();

  std::optional<FakeMemory> blind;
  if (argc > 4 && std::string(argv[4]) == "blind")
    blind.emplace(std::map<std::string, std::string>{}, std::map<int, std::uint64_t>{});
  if (std::string(argv[3]) != "none") {
    struct rlimit limit {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = AddressSpaceInUse() + (std::stoull(argv[3]) << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  }

  Open(window, answers, argv[2]);
  for (const DialogAnswers::Message& message : answers.messages) {
    std::cout << "message: " << message.text << '\n';
  }
  const int listed = Form1->Memo1->Lines->Count();
  std::cout << "listing as before: "
            << (EndsWith(listed, before) && listed == std::ssize(before) ? "yes" : "no") << '\n';
  std::cout << "lines listed: " << listed << '\n';
  answers.messages.clear();
  Open(window, answers, argv[1]);
  const int relisted = Form1->Memo1->Lines->Count();
  std::cout << "next open lists: "
            << (answers.messages.empty() && relisted == listed + std::ssize(before) &&
                        EndsWith(relisted, before)
                    ? "yes"
                    : "no")
            << '\n';
  std::cout.flush();
  Application->Shutdown();
  return 0;
}
