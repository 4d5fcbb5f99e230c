#pragma once

#include <functional>
#include <optional>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"

// Lets tests answer the modal boxes in place of a user. While a member is set, the box it
// stands for is not shown; the member receives what the box would have shown and answers.
struct DialogSeam {
  enum class MessageKind { Message, Error };
  std::function<void(MessageKind kind, const AnsiString& text)> OnMessage;
  // Receives the dialog's title; returns the chosen file name as the file system holds it, or
  // nothing for Cancel. The dialog's filter stays the one it opened on.
  std::function<std::optional<FilePath>(const AnsiString& title)> OnFileDialog;
};

void SetDialogSeam(DialogSeam seam);
