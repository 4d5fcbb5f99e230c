#pragma once

#include <optional>
#include <string>
#include <vector>

struct ChildRun {
  int status = 0;  // as waitpid gives it; -1 when the program could not be started
  std::string output;
};

// Runs the program arguments[0] (a path) with these arguments and gathers what it prints on its
// standard output. It starts with `environment` ("NAME=value" entries) or else this process's, and
// with `cgroupProcs`, the cgroup.procs file of a cgroup, in that cgroup from before it starts.
ChildRun RunChild(std::vector<std::string> arguments,
                  std::optional<std::vector<std::string>> environment = std::nullopt,
                  const std::string& cgroupProcs = "");
