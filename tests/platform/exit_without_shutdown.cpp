#include <stdlib.h>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/memo.h"

// A start-up that fails once the main form exists returns from main without Shutdown, as this
// program does. The application object's static destructor then releases the form; its memo box,
// with lines drawn and lines held back, must go without touching anything already destroyed (run
// under AddressSanitizer, which would report it).
namespace {

const FormDesign kDesign = {.Name = "ExitForm",
                            .Left = 0,
                            .Top = 0,
                            .Width = 300,
                            .Height = 200,
                            .Caption = "Выход без завершения"};

class MemoForm : public TForm {
 public:
  MemoForm() : TForm(kDesign) {
    Memo = Insert<TMemo>(
        {.Name = "Memo", .Left = 8, .Top = 8, .Width = 280, .Height = 180, .Text = ""});
  }
  TMemo* Memo;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(argc, argv);
  MemoForm* form = nullptr;
  Application->CreateForm(form);
  form->Memo->Lines->Add("drawn");
  FlushPendingLines();
  form->Memo->Lines->Add("held back");
  return 0;
}
