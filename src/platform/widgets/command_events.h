#pragma once

#include <QPointer>
#include <QWidget>

// For the widgets library's own .cpp files: the places where a running command lets the event
// loop run (a progress report, a modal box, the event handling after its work). A handler that
// an event sets off there waits for the command to end (see RunHandler); outside a command the
// scope does nothing. The bodies are in command_runner.cpp, beside the command state they read.
class CommandEventsScope {
 public:
  CommandEventsScope();
  ~CommandEventsScope();
  CommandEventsScope(const CommandEventsScope&) = delete;
  CommandEventsScope& operator=(const CommandEventsScope&) = delete;

 private:
  bool entered_;
};

// The window active when this began, if any, is active again when it ends and takes the keys. A
// closing dialog, message box or progress window leaves that to the window manager, and without
// one no window of the program would be active.
class ActiveWindowScope {
 public:
  ActiveWindowScope();
  ~ActiveWindowScope();
  ActiveWindowScope(const ActiveWindowScope&) = delete;
  ActiveWindowScope& operator=(const ActiveWindowScope&) = delete;

 private:
  QPointer<QWidget> window_;
};

// A modal window of the running command (a message box, a file dialog) is open while this lives.
// The lines listed so far are drawn first, so that the user reads them beside the window; the
// drawing reports progress, and so may raise EAbort, or bad_alloc when the editor lacks room.
// The time the window is open does not count towards the progress window's delay.
class ModalWindowScope : public CommandEventsScope {
 public:
  ModalWindowScope();
  ~ModalWindowScope();
  ModalWindowScope(const ModalWindowScope&) = delete;
  ModalWindowScope& operator=(const ModalWindowScope&) = delete;

 private:
  ActiveWindowScope active_;
};
