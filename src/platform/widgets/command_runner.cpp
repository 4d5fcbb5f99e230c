#include "platform/widgets/command_runner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "announcer.h"
#include "command_events.h"
#include "memo_listing.h"
#include "native_widgets.h"
#include "platform/runtime/progress.h"
#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/progress_window.h"
#include "qt_support.h"

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    // A move with a button held selects text in a box.
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // A drag over a box moves its caret to where the text would go.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Swallows the user's input to the forms' windows while a command runs; dialogs that the command
// opens (message boxes, file dialogs, the progress window) are windows of their own and keep
// theirs.
class FormInputBlocker : public QObject {
 public:
  FormInputBlocker() : focus_(QApplication::focusWidget()) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~FormInputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
  FormInputBlocker(const FormInputBlocker&) = delete;
  FormInputBlocker& operator=(const FormInputBlocker&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (dynamic_cast<TForm::Native*>(window) == nullptr) return false;
    // Only the window system's close button: Close() called by the command itself still closes.
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      return true;
    }
    // QApplication gives a clicked control the focus before any filter sees the click.
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        !focus_.isNull() && focus_->window() == window) {
      focus_->setFocus(Qt::OtherFocusReason);
    }
    return IsUserInput(event->type());
  }

 private:
  // Where the keyboard's focus was when the command began.
  QPointer<QWidget> focus_;
};

enum class CommandState { Idle, Running, HandlingEvents };

// The program runs one command at a time; this is its state, and what hangs on it.
CommandState commandState = CommandState::Idle;
// What a cancel of the running command undoes besides its listing.
std::vector<std::function<void()>> undoSteps;
// Set when a nested handler was cancelled: the cancel belongs to the whole command.
bool nestedCancel = false;
// Handlers set off by events inside a command, to run after it.
std::deque<std::function<void()>> waitingHandlers;
// The running command's progress window.
ProgressWindow* commandProgress = nullptr;

// Shown when not even an error box can be afforded; made before any command runs out of memory.
const Exception& OutOfMemoryError() {
  static const Exception error(Ansi("Недостаточно памяти"));
  return error;
}

const Exception& UnexpectedError() {
  static const Exception error(Ansi("Непредвиденная ошибка"));
  return error;
}

// Everything a command holds while it runs, released on every path out of it.
class CommandScope {
 public:
  CommandScope() {
    MarkListing();
    commandState = CommandState::Running;
  }
  ~CommandScope() {
    commandState = CommandState::Idle;
    undoSteps.clear();
    nestedCancel = false;
  }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  void Cancel() {
    if (TForm* form = Application->MainForm()) form->Announce(Ansi("Команда отменена"));
    WithdrawListing();
    std::for_each(undoSteps.rbegin(), undoSteps.rend(), [](const auto& step) { step(); });
  }

  // A failed command says nothing but its error.
  void DropAnnouncement() { announcement_.Drop(); }

  // Memory ran out: the held lines go first, which gives their memory back.
  void WithdrawForWantOfMemory() {
    DropHeldLines();
    WithdrawListing();
  }

 private:
  AnnouncementHold announcement_;  // told last, once the cursor and the input are back
  ActiveWindowScope active_;       // after the progress window
  CursorScope cursor_{Qt::WaitCursor};
  FormInputBlocker blocker_;
};

// Makes `progress` the running command's progress window while it lives.
class RunningProgress {
 public:
  explicit RunningProgress(ProgressWindow& progress) { commandProgress = &progress; }
  ~RunningProgress() { commandProgress = nullptr; }
  RunningProgress(const RunningProgress&) = delete;
  RunningProgress& operator=(const RunningProgress&) = delete;
};

// The last line of defence: whatever happens here stays here.
void ShowError(const Exception& error) noexcept {
  try {
    Application->ShowException(error);
    return;
  } catch (...) {
  }
  try {
    Application->ShowException(OutOfMemoryError());
  } catch (...) {
    // Without memory for a message box nothing can be shown; the program goes on.
  }
}

// Shows the exception being handled.
void ShowCurrentException() noexcept {
  try {
    throw;
  } catch (const Exception& error) {
    ShowError(error);
  } catch (const std::bad_alloc&) {
    ShowError(OutOfMemoryError());
  } catch (...) {
    ShowError(UnexpectedError());
  }
}

// A handler run by the running one: its failure must not cross Qt's signal frames, so an error is
// shown here and a cancel is passed on to the command once its handler returns.
void RunNested(const std::function<void()>& handler) noexcept {
  try {
    handler();
  } catch (const EAbort&) {
    nestedCancel = true;
  } catch (...) {
    ShowCurrentException();
  }
}

bool RanOutOfMemory(const std::exception_ptr& failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Runs the handler and draws what it listed, both with reports. Returns the failure to show, if
// any; a cancel raises EAbort.
std::exception_ptr RunAndDraw(const std::function<void()>& handler) {
  std::exception_ptr failure;
  try {
    handler();
    if (nestedCancel) throw EAbort();
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  // A command that ran out of memory is withdrawn whole: nothing of it is drawn.
  if (RanOutOfMemory(failure)) return failure;
  // After an error too: the lines listed before it stay, and reach the screen before its message,
  // with reports that keep the window live and let the user cancel. Drawing fails only for want
  // of room, and the lines not drawn are then given up, which frees their memory.
  try {
    DrawHeldLines();
    ShowListingEnds();
  } catch (const EAbort&) {
    throw;
  } catch (...) {
    DropHeldLines();
    if (!failure) failure = std::current_exception();
  }
  return failure;
}

void RunCommand(const std::function<void()>& handler) noexcept {
  try {
    CommandScope command;
    std::exception_ptr failure;
    {
      ProgressWindow progress(Application->MainForm());
      const RunningProgress running(progress);
      {
        ProgressScope reports(progress);
        try {
          failure = RunAndDraw(handler);
          if (RanOutOfMemory(failure)) command.WithdrawForWantOfMemory();
        } catch (const EAbort&) {
          command.Cancel();
        }
      }
      // Input that came during the last stretch of work is swallowed here, not taken as new
      // commands.
      if (progress.EventsHandled()) {
        const CommandEventsScope events;
        QCoreApplication::processEvents();
      }
    }
    if (failure) {
      command.DropAnnouncement();
      std::rethrow_exception(failure);
    }
  } catch (...) {
    ShowCurrentException();
  }
}

}  // namespace

CommandEventsScope::CommandEventsScope() : entered_(commandState == CommandState::Running) {
  if (entered_) commandState = CommandState::HandlingEvents;
}

CommandEventsScope::~CommandEventsScope() {
  if (entered_) commandState = CommandState::Running;
}

ActiveWindowScope::ActiveWindowScope() : window_(QApplication::activeWindow()) {}

ActiveWindowScope::~ActiveWindowScope() {
  if (!window_.isNull() && window_->isVisible() && !window_->isActiveWindow()) {
    window_->activateWindow();
  }
}

ModalWindowScope::ModalWindowScope() { DrawHeldLines(); }

ModalWindowScope::~ModalWindowScope() {
  if (commandProgress != nullptr) commandProgress->StartClock();
}

void RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  static_cast<void>(OutOfMemoryError());
  static_cast<void>(UnexpectedError());
  switch (commandState) {
    case CommandState::Running:
      RunNested(handler);
      return;
    case CommandState::HandlingEvents:
      try {
        waitingHandlers.push_back(handler);
      } catch (...) {
        ShowCurrentException();
      }
      return;
    case CommandState::Idle:
      break;
  }
  RunCommand(handler);
  while (!waitingHandlers.empty()) {
    const std::function<void()> next = std::move(waitingHandlers.front());
    waitingHandlers.pop_front();
    RunCommand(next);
  }
}

void OnCommandCancelled(std::function<void()> undo) {
  if (commandState != CommandState::Idle) undoSteps.push_back(std::move(undo));
}
