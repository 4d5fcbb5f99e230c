/*
 * Runs a program in a forked child whose standard output is a pipe. The parent reads that pipe to
 * its end before it waits for the child, so output larger than the pipe holds cannot leave the two
 * waiting for each other.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged.
std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& string : strings) pointers.push_back(string.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildRun RunChild(std::vector<std::string> arguments,
                  std::optional<std::vector<std::string>> environment,
                  const std::string& cgroupProcs) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, "no pipe"};
  // Built before the fork: the child only calls what is safe there.
  const std::vector<char*> argv = NullTerminated(arguments);
  const std::vector<char*> envp = environment ? NullTerminated(*environment) : std::vector<char*>{};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    if (!cgroupProcs.empty()) {
      // "0" is the process that writes it.
      const int procs = open(cgroupProcs.c_str(), O_WRONLY);
      // _exit leaves the parent's exit handlers and copied stdio buffers alone. Code 120 means the
      // cgroup was not joined, 121 below that execve failed.
      if (procs < 0 || write(procs, "0", 1) != 1) _exit(120);
      close(procs);
    }
    execve(argv[0], argv.data(), environment ? envp.data() : environ);
    _exit(121);
  }
  // While the parent held a write end, read would never report the end of output.
  close(pipeEnds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  if (child < 0) return {-1, "not started"};
  waitpid(child, &run.status, 0);
  return run;
}
