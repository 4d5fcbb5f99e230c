#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/form.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/test_seams.h"
#include "support/long_command.h"

// A small form with one control of each kind, for the platform's GUI tests.
class ProbeForm : public TForm {
 public:
  ProbeForm();

  TEdit* Edit;
  TMemo* Memo;
  TButton* Button;
  TCheckBox* Check;
  TRadioGroup* Radio;
  TLabel* Label;
};

QString FromUtf8(const char* utf8);

struct ShownMessage {
  MessageKind kind;
  AnsiString text;
};

// Shows a fresh ProbeForm for each test and keeps the message boxes it would show.
class ProbeFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Answers message boxes through the seam, keeping what they would have shown; `also` runs at
  // each box.
  void RecordMessages(std::function<void()> also = {});

  // The memo's lines as they stand on the screen, without the held ones.
  QString Shown() const { return plainEdit_->toPlainText(); }

  ProbeForm* form_ = nullptr;
  QWidget* window_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QPlainTextEdit* plainEdit_ = nullptr;
  std::vector<ShownMessage> messages_;
};

using Milliseconds = std::chrono::milliseconds;

// A ProbeForm whose button runs long work.
class LongCommandTest : public LongCommandFixture<ProbeFormTest> {
 protected:
  // Long work as the algorithms do it: one stage, a report at every loop head, a line listed every
  // so often. Ends when `span` has passed or `stop` says so.
  void Work(
      Milliseconds span, const std::function<bool()>& stop = [] { return false; });
};
