/*
 * Stands in for the user by callbacks that record into this object and take answers from its
 * queue. They hold `this`, so the destructor replaces them with an empty seam.
 */
#include "support/dialog_answers.h"

#include <utility>

#include "platform/runtime/cp1251.h"
#include "platform/widgets/test_seams.h"

DialogAnswers::DialogAnswers() { Install(true); }

DialogAnswers::~DialogAnswers() { SetDialogSeam({}); }

// Replaces the whole seam, while kept messages and unused answers stay.
void DialogAnswers::UseRealFileDialogs() { Install(false); }

std::string DialogAnswers::LastError() const {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->kind == MessageKind::Error) return it->text;
  }
  return {};
}

void DialogAnswers::Install(bool answerFileDialogs) {
  DialogSeam seam;
  seam.OnMessage = [this](MessageKind kind, const AnsiString& text) {
    messages.push_back({kind, Cp1251ToUtf8(text)});
  };
  if (answerFileDialogs) {
    seam.OnFileDialog = [this](const AnsiString& title) -> std::optional<FilePath> {
      fileDialogTitles.push_back(Cp1251ToUtf8(title));
      // The title is kept even when the answer is Cancel.
      if (fileAnswers.empty()) return std::nullopt;
      std::optional<FilePath> answer = fileAnswers.front();
      fileAnswers.pop_front();
      return answer;
    };
  }
  SetDialogSeam(std::move(seam));
}
