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

#include "platform/widgets/application.h"
#include "support/dialog_answers.h"
#include "support/fake_memory.h"
#include "support/main_window.h"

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
  answers.fileAnswers.push_back(FilePath(fileName));
  window->findChild<QAbstractButton*>("Button5")->click();
}

}  // namespace

// The window's "Открыть" under an address-space limit some megabytes above what the program
// takes once it shows a listing: opens SMALL, caps itself, opens LARGE, then SMALL again. With
// "blind", the memory guard sees no limit, so the listing itself runs into it. Prints each
// message and whether each listing came out as it must; exits 0 if it got that far.
//   memory_limit_child SMALL LARGE MEGABYTES [blind]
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
  const std::uint64_t headroom = std::stoull(argv[3]) << 20;
  struct rlimit limit {};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = AddressSpaceInUse() + headroom;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;

  Open(window, answers, argv[2]);
  for (const DialogAnswers::Message& message : answers.messages) {
    std::cout << "message: " << message.text << '\n';
  }
  std::cout << "listing as before: " << (MainWindowListing() == before ? "yes" : "no") << '\n';
  answers.messages.clear();
  Open(window, answers, argv[1]);
  std::vector<std::string> twice = before;
  twice.insert(twice.end(), before.begin(), before.end());
  std::cout << "next open lists: "
            << (answers.messages.empty() && MainWindowListing() == twice ? "yes" : "no") << '\n';
  std::cout.flush();
  Application->Shutdown();
  return 0;
}
