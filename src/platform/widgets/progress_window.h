#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/runtime/progress.h"

class TForm;

// What the user sees of a long command: a window-modal box over `owner`, titled with its caption,
// with the stage's text above a bar and a button "Отмена". It appears only once the command has
// worked for the delay (short commands never flash one), timed from the command's start by the
// clock that paces the reports (ProgressClockNow); time the user spends in a modal window of the
// command (its file dialog) does not count. Every Update and Wait handles the pending window
// events, so the windows repaint and the box takes its input; once the user has cancelled (a
// click on the button or Tab to it and Space, Escape, or the box's close button; other keys typed
// into the box do nothing), Update raises EAbort. While a step that cannot be undone runs, the
// box says what it finishes and takes no cancel: the button is disabled, Escape and the close
// button do nothing. The box holds the keyboard focus itself, and tells a screen reader the stage
// as its accessible description.
class ProgressWindow : public ProgressSink {
 public:
  explicit ProgressWindow(TForm* owner);
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Begin(const AnsiString& what, std::uint64_t total) override;
  void Update(std::uint64_t done) override;
  bool Wait() override;
  void BeginFinishing(const AnsiString& what) override;
  void EndFinishing() override;

  // The command's work starts, or starts again after a modal window of the command: the box
  // shows once it has lasted the delay from now, unless it shows already.
  void StartClock();

  // True once an Update has handled window events.
  bool EventsHandled() const { return eventsHandled_; }

  // How long a command works before the box shows.
  static constexpr std::chrono::milliseconds kDefaultDelay{500};

  struct Native;

 private:
  void ShowWhenDue();
  void HandleEvents();
  // Shows the stage, or what is being finished, and whether a cancel is taken.
  void ShowState();

  TForm* owner_;
  std::unique_ptr<Native> native_;
  AnsiString what_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  bool eventsHandled_ = false;
  // What a step that cannot be undone finishes; empty outside one.
  AnsiString finishing_;
  std::chrono::steady_clock::time_point start_;
};
