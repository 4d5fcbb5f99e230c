/*
 * Drives the main window as a user would, by typing, clicking, pressing shortcuts and dropping
 * files on controls found by object name. SetUp gives each test a fresh window and TearDown
 * destroys it. File dialogs take their answers from a queue, so an answer has to be queued before
 * the click that opens the dialog.
 */
#include "support/form1_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "platform/runtime/float_conversion.h"
#include "platform/runtime/test_seams.h"
#include "support/drop.h"
#include "support/main_window.h"
#include "support/records.h"
#include "support/type_text.h"
#include "window/unit1.h"

void Form1Test::SetUp() {
  SetDecimalSeparator('.');
  // These outlive the window, so without the reset a test would start with the file and record of
  // the one before.
  DataFileName.clear();
  CurrentRecord = {};
  window_ = ShowFreshMainWindow();
  ASSERT_NE(window_, nullptr);
}

void Form1Test::TearDown() { Application->DestroyForms(); }

QLineEdit* Form1Test::Box(const char* name) const { return Find<QLineEdit>(name); }

QString Form1Test::BoxText(const char* name) const { return Box(name)->text(); }

void Form1Test::Type(const char* name, const char* utf8) {
  TypeText(Box(name), QString::fromUtf8(utf8));
}

void Form1Test::Click(const char* name) {
  QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton);
}

bool Form1Test::ShowActive() {
  window_->show();
  window_->activateWindow();
  return QTest::qWaitForWindowActive(window_);
}

void Form1Test::PressCtrl(const char* focus, Qt::Key key) {
  QWidget* widget = Find(focus);
  widget->setFocus();
  QTest::keyClick(widget, key, Qt::ControlModifier);
  // qWaitFor handles events while it waits, which lets the pressed button come up and its command
  // run before the test looks at the result.
  EXPECT_TRUE(QTest::qWaitFor([this] {
    for (QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
      if (button->isDown()) return false;
    }
    return true;
  }));
}

void Form1Test::AnswerFileDialog(std::optional<std::string> fileName) {
  dialogs_.fileAnswers.push_back(fileName);
}

void Form1Test::ClickChoosing(const char* button, const std::string& fileName) {
  // Goes to the back of the queue: an answer left over from earlier would be taken first.
  AnswerFileDialog(fileName);
  Click(button);
}

void Form1Test::CreateDataFile(const std::string& fileName) { ClickChoosing("Button2", fileName); }

void Form1Test::OpenDataFile(const std::string& fileName) { ClickChoosing("Button5", fileName); }

void Form1Test::TypeRecord(const TypedRecord& record) {
  // Only the record's boxes are emptied; the search key in Edit5, Edit8 and Edit9 stays.
  for (const char* box : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit6", "Edit7"}) Box(box)->clear();
  Type("Edit1", record.name);
  Type("Edit2", record.department);
  Type("Edit3", record.day);
  Type("Edit6", record.month);
  Type("Edit7", record.year);
  Type("Edit4", record.position);
}

void Form1Test::AddRecord(const TypedRecord& record) {
  TypeRecord(record);
  Click("Button1");
}

void Form1Test::OpenFileOf(const std::vector<EmployeeRecord>& records) {
  OpenDataFile(folder_.WriteFile("staff.dat", FileImage(records)));
  Click("Button3");
}

Qt::DropAction Form1Test::DropFiles(const char* control,
                                    const std::vector<std::string>& fileNames) {
  QList<QUrl> urls;
  for (const std::string& name : fileNames) {
    // Encodes the name's bytes except "/", so "/tmp/a #1.dat" becomes "/tmp/a%20%231.dat" and the
    // "#" does not begin a fragment.
    const QByteArray path = QByteArray::fromStdString(name).toPercentEncoding("/");
    urls.append(QUrl::fromEncoded("file://" + path, QUrl::StrictMode));
  }
  QMimeData data;
  // front() needs at least one name in the list.
  data.setUrls(urls);
  // File managers offer the names as text too, which a text box would take.
  data.setText(QString::fromUtf8(fileNames.front()));
  return DropOn(control, data);
}

Qt::DropAction Form1Test::DropOn(const char* control, const QMimeData& data) {
  // The window's bottom right corner is free of controls.
  const QPoint where = control == nullptr ? QPoint(window_->width() - 10, window_->height() - 10)
                                          : Find(control)->geometry().center();
  return DropOnWindow(*window_, where, data);
}

void Form1Test::SetSearchKey(const char* day, const char* month, const char* year) {
  // setText replaces the text at once, with no key events and no textEdited signal.
  Box("Edit5")->setText(QString::fromUtf8(day));
  Box("Edit8")->setText(QString::fromUtf8(month));
  Box("Edit9")->setText(QString::fromUtf8(year));
}
