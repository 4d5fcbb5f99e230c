#pragma once

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/posix_file.h"

// A modal file dialog. Filter is "Description|pattern|Description|pattern...", DefaultExt the
// extension (without the point) given to a name typed without one. FileName is the name as the
// file system holds it, not Windows-1251. FilterIndex counts the filters from 1: the dialog opens
// on that filter, and a confirmed dialog leaves there the one the user chose last. AcceptCaption
// is the text of the button that confirms the name.
//
// Every file dialog of the program shows one and the same Qt dialog, made at the first use and
// set up anew for each, and released with the main form: Qt reads its settings file
// (~/.config/QtProject.conf: the last folder, the history, the view) as it makes the dialog and
// writes it as it releases it, so once each in a session, never while a command runs.
class TFileDialog {
 public:
  virtual ~TFileDialog() = default;

  AnsiString Title;
  AnsiString AcceptCaption;
  FilePath FileName;
  AnsiString DefaultExt;
  AnsiString Filter;
  int FilterIndex = 1;

  // True when the user confirmed a name, which is then in FileName.
  bool Execute();

 protected:
  enum class Purpose { Open, Save };
  TFileDialog(Purpose purpose, AnsiString acceptCaption)
      : AcceptCaption(std::move(acceptCaption)), purpose_(purpose) {}

 private:
  Purpose purpose_;
};

// Accepts the name of a file that does not exist yet.
class TOpenDialog : public TFileDialog {
 public:
  TOpenDialog() : TFileDialog(Purpose::Open, Ansi("Открыть")) {}
};

// Does not ask before an existing file is replaced.
class TSaveDialog : public TFileDialog {
 public:
  TSaveDialog() : TFileDialog(Purpose::Save, Ansi("Сохранить")) {}
};

enum class MessageKind { Message, Error };

// A modal message box with one text and an OK button, titled with the main form's caption; an
// error box shows the error sign.
void ShowMessageBox(MessageKind kind, const AnsiString& text);

// A plain message box.
void ShowMessage(const AnsiString& text);
