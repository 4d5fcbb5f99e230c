#include "support/main_window.h"

#include <QApplication>
#include <QWidget>

#include "platform/application.h"
#include "window/unit1.h"

QWidget* ShowFreshMainWindow() {
  Application->DestroyForms();
  Application->CreateForm(Form1);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") {
      widget->show();
      return widget;
    }
  }
  return nullptr;
}
