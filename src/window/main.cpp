#include <iostream>

#include "platform/runtime/heap_pages.h"
#include "platform/widgets/application.h"
#include "window/start_up.h"

int main(int argc, char** argv) {
  RestartWithHugePageHeap(argv);
  return RunPersonnel(
      argc, argv, std::cout, std::cerr,
      [](const std::function<void()>& firstCommand) { Application->Run(firstCommand); });
}
