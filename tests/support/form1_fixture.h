#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "data/employee_record.h"
#include "support/dialog_answers.h"
#include "support/temp_folder.h"

class QLineEdit;
class QMimeData;

// The real window, offscreen, with its message boxes and file dialogs answered by the test.
class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  template <class Widget = QWidget>
  Widget* Find(const char* name) const {
    auto* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QLineEdit* Box(const char* name) const;
  QString BoxText(const char* name) const;
  void Type(const char* name, const char* utf8);

  void Click(const char* name);

  // Shortcut keys reach the active window only.
  bool ShowActive();

  // Presses Ctrl and the key where the named control has the focus, and lets the button the key
  // stands for come up again: a shortcut clicks it as the mouse does, after a short press.
  void PressCtrl(const char* focus, Qt::Key key);

  void AnswerFileDialog(std::optional<std::string> fileName);
  // Runs a command whose file dialog is answered with `fileName`.
  void ClickChoosing(const char* button, const std::string& fileName);
  void CreateDataFile(const std::string& fileName);
  void OpenDataFile(const std::string& fileName);

  struct TypedRecord {
    const char* name;
    const char* department;
    const char* day;
    const char* month;
    const char* year;
    const char* position;
  };

  void TypeRecord(const TypedRecord& record);
  void AddRecord(const TypedRecord& record);

  // Opens a data file of these records and starts from an empty listing.
  void OpenFileOf(const std::vector<EmployeeRecord>& records);

  // Drops local files on the window where the named control is (the bare window for null).
  Qt::DropAction DropFiles(const char* control, const std::vector<std::string>& fileNames);
  Qt::DropAction DropOn(const char* control, const QMimeData& data);

  void SetSearchKey(const char* day, const char* month, const char* year);

  QWidget* window_ = nullptr;
  TempFolder folder_;
  DialogAnswers dialogs_;
};
