#pragma once

// Ways in for tests only; the program never calls these. Each stands in for a user or a limit of
// the machine (a modal box answered, a drawing that runs out of memory, the time before the
// progress window shows) and is defined beside the code it serves. Called with nothing (an empty
// value), each gives back what the program has; tests/support's SeamsRestored does so after
// every test.

#include <chrono>
#include <functional>
#include <optional>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"
#include "platform/widgets/dialogs.h"

// Answers the modal boxes in place of a user (dialogs.cpp). While a member is set, the box it
// stands for is not shown; the member receives what the box would have shown and answers.
struct DialogSeam {
  std::function<void(MessageKind kind, const AnsiString& text)> OnMessage;
  // Receives the dialog's title; returns the chosen file name as the file system holds it, or
  // nothing for Cancel. The dialog's filter stays the one it opened on.
  std::function<std::optional<FilePath>(const AnsiString& title)> OnFileDialog;
};
void SetDialogSeam(DialogSeam seam);

// Runs before each block of held lines is drawn, so that a test can make the drawing fail as an
// exhausted memory would (memo.cpp).
void SetMemoBlockSeam(std::function<void()> beforeBlock);

// How long a command works before its progress window shows, in place of
// ProgressWindow::kDefaultDelay (progress_window.cpp); zero shows it at the first report.
void SetProgressWindowDelay(std::optional<std::chrono::milliseconds> delay);
