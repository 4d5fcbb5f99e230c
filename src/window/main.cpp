/*
 * Passes the command line, standard streams and event loop to RunPersonnel, returning its exit
 * status.
 */
#include <iostream>

#include "platform/widgets/application.h"
#include "window/start_up.h"

int main(int argc, char** argv) {
  return RunPersonnel(
      argc, argv, std::cout, std::cerr,
      [](const std::function<void()>& firstCommand) { Application->Run(firstCommand); });
}
