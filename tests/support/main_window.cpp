/*
 * Creates the main window for a test and reads its listing back as UTF-8 lines. The window is
 * looked up by object name among the top-level widgets, so the old forms are destroyed before a
 * new one is created; otherwise the search could find the earlier window.
 */
#include "support/main_window.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <stdexcept>

#include "platform/widgets/application.h"
#include "window/unit1.h"

namespace {

QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1") return widget;
  }
  return nullptr;
}

}  // namespace

QWidget* ShowFreshMainWindow() {
  Application->DestroyForms();
  Application->CreateForm(Form1);
  QWidget* window = MainWindow();
  if (window != nullptr) window->show();
  return window;
}

std::vector<std::string> MainWindowListing() {
  const QWidget* window = MainWindow();
  const auto* memo = window != nullptr ? window->findChild<QPlainTextEdit*>("Memo1") : nullptr;
  if (memo == nullptr) throw std::logic_error("no main window with a listing box");
  std::vector<std::string> lines;
  // Splitting an empty text would give one empty line, not none.
  if (memo->toPlainText().isEmpty()) return lines;
  for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) {
    lines.push_back(line.toStdString());
  }
  return lines;
}

std::string ListedLine(const std::string& name, const std::string& department,
                       const std::string& date, const std::string& position) {
  // Spacing counts when compared with a listed line: two spaces precede "№" and "Дата", and none
  // follows the colon.
  return name + "  № отдела:" + department + "  Дата начала работы " + date + " Должность " +
         position;
}
