#include "platform/widgets/command_runner.h"

#include <QApplication>
#include <QCloseEvent>
#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "memory_reserve.h"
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
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// Swallows the user's input to the forms' windows while a command runs; dialogs that the command
// opens (message boxes, file dialogs, the progress window) are windows of their own and keep
// theirs. Events are handled inside a command only while it reports progress, and a handler
// reached from one of them would run inside the command it interrupts.
class FormInputBlocker : public QObject {
 public:
  explicit FormInputBlocker(std::vector<QWidget*> windows) : windows_(std::move(windows)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~FormInputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    QWidget* window = static_cast<QWidget*>(watched)->window();
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) return false;
    // Only the window system's close button: Close() called by the command itself still closes.
    if (event->type() == QEvent::Close && event->spontaneous()) {
      event->ignore();
      return true;
    }
    return IsUserInput(event->type());
  }

 private:
  std::vector<QWidget*> windows_;
};

enum class CommandState { Idle, Running };
CommandState commandState = CommandState::Idle;

// How many lines each memo box showed when the command began.
using ListingCheckpoint = std::vector<std::pair<TMemo*, int>>;

// Shown when not even an error box can be afforded; made before any command runs out of memory.
const Exception& OutOfMemoryError() {
  static const Exception error(Ansi("Недостаточно памяти"));
  return error;
}

const Exception& UnexpectedError() {
  static const Exception error(Ansi("Непредвиденная ошибка"));
  return error;
}

}  // namespace

// Everything a command holds while it runs, released on every path out of it.
class CommandScope {
 public:
  CommandScope() {
    std::vector<QWidget*> windows;
    for (const auto& form : Application->forms_) {
      windows.push_back(form->Window().window.get());
      for (TMemo* memo : form->Memos()) {
        // Lines added outside any command belong to the listing before this one.
        memo->FlushPendingLines();
        checkpoint_.emplace_back(memo, memo->ShownLineCount());
      }
    }
    blocker_.emplace(std::move(windows));
    commandState = CommandState::Running;
  }
  ~CommandScope() { commandState = CommandState::Idle; }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  void WithdrawListing() {
    for (const auto& [memo, count] : checkpoint_) memo->TruncateShownLines(count);
  }

  // Memory ran out: the reserve makes room for Qt to withdraw the command's lines and, after
  // them, to show the message.
  void WithdrawForWantOfMemory() {
    DropPendingLines();
    reserve_.Release();
    WithdrawListing();
  }

  // Lines that could not be drawn for want of memory are given up, which frees that memory.
  static void DropPendingLines() {
    for (const auto& form : Application->forms_) {
      for (TMemo* memo : form->Memos()) memo->DropPendingLines();
    }
  }

 private:
  CursorScope cursor_{Qt::WaitCursor};
  MemoryReserve reserve_;
  ListingCheckpoint checkpoint_;
  std::optional<FormInputBlocker> blocker_;
};

namespace {

// The last line of defence: whatever happens here stays here.
void ShowError(const Exception& error) noexcept {
  try {
    Application->ShowException(error);
    return;
  } catch (...) {
  }
  try {
    CommandScope::DropPendingLines();
    Application->ShowException(OutOfMemoryError());
  } catch (...) {
    // Without memory for a message box nothing can be shown; the program goes on.
  }
}

// Shows the exception being handled. A cancel is no error.
void ShowCurrentException() noexcept {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& error) {
    ShowError(error);
  } catch (const std::bad_alloc&) {
    ShowError(OutOfMemoryError());
  } catch (...) {
    ShowError(UnexpectedError());
  }
}

}  // namespace

void RunHandler(const std::function<void()>& handler) {
  if (!handler) return;
  static_cast<void>(OutOfMemoryError());
  static_cast<void>(UnexpectedError());
  if (commandState == CommandState::Running) {
    if (ProgressWindow::HandlingEvents()) return;
    // A handler run by the running one: its failure must not cross Qt's signal frames. A cancel
    // it swallows is raised again by the running command's next report.
    try {
      handler();
    } catch (...) {
      ShowCurrentException();
    }
    return;
  }
  std::optional<CommandScope> scope;
  try {
    scope.emplace();
    ProgressWindow progress(Application->MainForm());
    {
      ProgressScope reports(progress);
      try {
        handler();
        // Inside the reports' scope: drawing a long listing reports progress and may be cancelled.
        Application->FlushPendingLines();
      } catch (const EAbort&) {
        scope->WithdrawListing();
      } catch (const std::bad_alloc&) {
        scope->WithdrawForWantOfMemory();
        throw;
      }
    }
    // Input that came during the last stretch of work is swallowed here, not taken as new commands.
    if (progress.HandledEvents()) QCoreApplication::processEvents();
  } catch (...) {
    ShowCurrentException();
  }
}
