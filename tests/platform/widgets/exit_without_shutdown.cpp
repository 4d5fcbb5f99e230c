#include <stdlib.h>

#include "platform/widgets/application.h"
#include "platform/widgets/memo.h"
#include "support/probe_form.h"

// A start-up that fails once the main form exists returns from main without Shutdown, as this
// program does. The application object's static destructor then releases the form; its controls,
// and its memo box with lines drawn and lines held back, must go without touching anything
// already destroyed (run under AddressSanitizer, which would report it).
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize(argc, argv);
  ProbeForm* form = nullptr;
  Application->CreateForm(form);
  form->Memo->Lines->Add("drawn");
  DrawHeldLines();
  form->Memo->Lines->Add("held back");
  return 0;
}
