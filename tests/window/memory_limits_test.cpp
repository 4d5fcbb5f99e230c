#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/records.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

struct ChildRun {
  int status = 0;
  std::string output;
};

// Runs a program with these arguments and gathers what it prints.
ChildRun RunChild(std::vector<std::string> arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, "no pipe"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (spawned != 0) return {-1, "not started"};
  waitpid(child, &run.status, 0);
  return run;
}

std::string Outcome(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// The program under an address-space limit a little above what it takes while showing a short
// listing, opening a file whose listing needs far more. Qt's text document does not survive a
// failed allocation, so what counts is that the program, not Qt, meets the limit: it says so,
// withdraws what it listed, and the next command works.
TEST(MemoryLimitsTest, AnAddressSpaceLimitEndsTheOpenWithAMessageNotACrash) {
  struct Case {
    const char* what;
    const char* headroomMegabytes;
    bool blind;
    const char* message;
  };
  const Case cases[] = {
      {"the guard refuses up front", "160", false, "» слишком велик: на 400000 записей нужно"},
      // Blind to the limit, the guard lets the open through; where it runs out depends on the
      // room: in our own lines, or before handing a slice to the editor.
      {"listing with the guard blind, little room", "96", true, "Недостаточно памяти"},
      {"listing with the guard blind, more room", "192", true, "Недостаточно памяти"},
      {"listing with the guard blind, much room", "320", true, "Недостаточно памяти"},
  };
  TempFolder folder;
  const std::string small = folder.WriteFile("small.dat", FileImage(RandomRecords(3)));
  const std::string large = folder.WriteFile("large.dat", FileImage(RandomRecords(400'000)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {MEMORY_LIMIT_CHILD, small, large, c.headroomMegabytes};
    if (c.blind) arguments.push_back("blind");
    const ChildRun run = RunChild(arguments);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << Outcome(run.status) << "\n"
        << run.output;
    EXPECT_NE(run.output.find("message: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("listing as before: yes"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("next open lists: yes"), std::string::npos) << run.output;
  }
}

}  // namespace
