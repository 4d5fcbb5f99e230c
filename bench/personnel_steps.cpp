#include <QAccessible>
#include <QFontDatabase>

#include "platform/widgets/application.h"
#include "start_up_steps.h"
#include "window/unit1.h"

// The program's start (RunPersonnel without a file to list) one step at a time, for
// start_up_bench; see start_up_steps.h. Two steps come first here that the window would otherwise
// take at some point of its building: the font database, which its first font fills, and the
// accessibility bridge to AT-SPI, which the first control to tell assistive technology of a
// change starts.
int main(int argc, char** argv) {
  StepEnded("loading");
  Application->Initialize(argc, argv, PERSONNEL_APP_ID);
  StepEnded("application");
  QFontDatabase::families();
  StepEnded("fonts");
  QAccessible::isActive();
  StepEnded("accessibility");
  Application->CreateForm(Form1);
  StepEnded("window");
  Application->MainForm()->Show();
  StepEnded("show");
  if (AwaitFirstPaint()) StepEnded("first_paint");
  Application->Shutdown();
  return 0;
}
