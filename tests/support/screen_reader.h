#pragma once

#include <QAccessible>
#include <string>
#include <vector>

// What a screen reader is told while this lives. Orca speaks an object of the notification role
// when it comes into view, wherever the focus is; this keeps the name of each such object at the
// event that brings it into view, read through the event's accessible interface as the platform's
// bridge reads it; events of other objects it leaves unread. While it lives, Qt takes a screen
// reader for active. One at a time.
class ScreenReader {
 public:
  ScreenReader();
  ~ScreenReader();
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // The notifications told so far (UTF-8), and forgets them.
  std::vector<std::string> TakeTold();

 private:
  static void Hear(QAccessibleEvent* event);

  std::vector<std::string> told_;
};
