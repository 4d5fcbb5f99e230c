#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>

#include "bare_window.h"
#include "start_up_steps.h"

// bare_window's start one step at a time, for start_up_bench; see start_up_steps.h. Two steps
// come first here that would otherwise be taken later: the font database, which the editor's
// first layout fills, and the accessibility bridge to AT-SPI, which showing the window starts.
int main(int argc, char** argv) {
  StepEnded("loading");
  QApplication application(argc, argv);
  StepEnded("application");
  QFontDatabase::families();
  StepEnded("fonts");
  QAccessible::isActive();
  StepEnded("accessibility");
  BareWindow bare;
  StepEnded("window");
  bare.window.show();
  StepEnded("show");
  if (AwaitFirstPaint()) StepEnded("first_paint");
  return 0;
}
