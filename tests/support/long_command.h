#pragma once

#include <QWidget>

#include "platform/widgets/memo.h"
#include "platform/widgets/progress_window.h"
#include "support/modal_answer.h"

// A form test whose commands run long: puts the progress window's delay and the memo's block seam
// back after each test, and finds the progress window while it shows. `FormTest` is the fixture
// that shows the form (the probe form, or the program's main window).
template <class FormTest>
class LongCommandFixture : public FormTest {
 protected:
  void TearDown() override {
    ProgressWindow::SetDelay(ProgressWindow::kDefaultDelay);
    SetMemoBlockSeam({});
    FormTest::TearDown();
  }

  static QWidget* ProgressBox() { return ModalAnswer::TopLevelNamed("ProgressWindow")(); }
};
