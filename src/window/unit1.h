#pragma once

#include <span>
#include <variant>
#include <vector>

#include "data/employee_record.h"
#include "platform/widgets/application.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"

// The main window: the boxes of one employee record, the listing in Memo1, the file, sort and
// search commands.
class TForm1 : public TForm {
 public:
  TForm1();

  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TLabel* Label1;
  TEdit* Edit1;
  TLabel* Label2;
  TEdit* Edit2;
  TLabel* Label3;
  TEdit* Edit3;
  TButton* Button1;
  TMemo* Memo1;
  TButton* Button2;
  TButton* Button3;
  TButton* Button4;
  TButton* Button5;
  TButton* Button6;
  TButton* Button7;
  TEdit* Edit4;
  TLabel* Label5;
  TCheckBox* CheckBox1;
  TEdit* Edit5;
  TButton* Button8;
  TRadioGroup* RadioGroup1;
  TEdit* Edit6;
  TEdit* Edit7;
  TLabel* Label4;
  TLabel* Label6;
  TCheckBox* CheckBox2;
  TButton* Button9;
  TEdit* Edit8;
  TEdit* Edit9;

  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void CheckBox1Click();
  void CheckBox2Click();

  // Makes the named file the data file and lists it, as "Открыть" does with the chosen name.
  void OpenDataFile(const FilePath& fileName);
  // Files dropped on the window: one is opened as "Открыть" opens it; of several, none.
  void FormFilesDropped(const std::vector<FilePath>& files);

 private:
  TOpenDialog openDialog_;
  TSaveDialog saveDialog_;
};

// The window's design: one row per control, in the order the window creates them.
using ControlSlot = std::variant<TLabel * TForm1::*, TEdit * TForm1::*, TButton * TForm1::*,
                                 TMemo * TForm1::*, TCheckBox * TForm1::*, TRadioGroup * TForm1::*>;

struct ControlRow {
  ControlSlot Slot;
  ControlDesign Design;
  void (TForm1::*OnClick)() = nullptr;
};

struct FileDialogDesign {
  const char* DefaultExt;
  const char* Filter;
  // The filter (counted from 1) whose files are saved as UTF-8 with LF line ends; 0 for none.
  int Utf8FilterIndex = 0;
};

extern const FormDesign Form1Design;
extern const FileDialogDesign OpenDialog1Design;
extern const FileDialogDesign SaveDialog1Design;
std::span<const ControlRow> Form1Controls();

// Program-wide state: it exists before the window and outlives it.
extern TForm1* Form1;
extern FilePath DataFileName;
extern EmployeeRecord CurrentRecord;
