#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/test_seams.h"

// Answers the program's message boxes and file dialogs in place of a user while it lives: keeps
// every message (as UTF-8) and every file dialog's title, and answers each file dialog with the
// next queued name (Cancel once the queue is empty). Takes the seam away when it goes.
class DialogAnswers {
 public:
  struct Message {
    MessageKind kind;
    std::string text;  // UTF-8
  };

  DialogAnswers();
  ~DialogAnswers();
  DialogAnswers(const DialogAnswers&) = delete;
  DialogAnswers& operator=(const DialogAnswers&) = delete;

  // Lets the real file dialogs come up from now on; messages are still kept.
  void UseRealFileDialogs();

  // The text of the last error message, or empty.
  std::string LastError() const;

  std::vector<Message> messages;
  std::vector<std::string> fileDialogTitles;
  // Names the next file dialogs choose, in order; nothing stands for Cancel.
  std::deque<std::optional<FilePath>> fileAnswers;

 private:
  void Install(bool answerFileDialogs);
};
