#pragma once

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/posix_file.h"

// A modal file dialog. Filter is "Description|pattern|Description|pattern...", DefaultExt the
// extension (without the point) given to a name typed without one. FileName is the name as the
// file system holds it, not Windows-1251. FilterIndex counts the filters from 1: the dialog opens
// on that filter, and a confirmed dialog leaves there the one the user chose last.
class TFileDialog {
 public:
  virtual ~TFileDialog() = default;

  AnsiString Title;
  FilePath FileName;
  AnsiString DefaultExt;
  AnsiString Filter;
  int FilterIndex = 1;

  // True when the user confirmed a name, which is then in FileName.
  bool Execute();

 protected:
  enum class Purpose { Open, Save };
  explicit TFileDialog(Purpose purpose) : purpose_(purpose) {}

 private:
  Purpose purpose_;
};

// Accepts the name of a file that does not exist yet.
class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(Purpose::Open) {}
};

// Does not ask before an existing file is replaced.
class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(Purpose::Save) {}
};

enum class MessageKind { Message, Error };

// A modal message box with one text and an OK button, titled with the main form's caption; an
// error box shows the error sign.
void ShowMessageBox(MessageKind kind, const AnsiString& text);

// A plain message box.
void ShowMessage(const AnsiString& text);
