#pragma once

#include <QWidget>

#include "support/modal_answer.h"

// A form test whose commands run long: finds the progress window while it shows. `FormTest` is
// the fixture that shows the form (the probe form, or the program's main window).
template <class FormTest>
class LongCommandFixture : public FormTest {
 protected:
  static QWidget* ProgressBox() { return ModalAnswer::TopLevelNamed("ProgressWindow")(); }
};
