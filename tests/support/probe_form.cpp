/*
 * Builds the probe form and the fixtures around it. SetUp replaces any earlier forms, shows a new
 * one, finds the Qt widgets behind it by object name and installs a dialog seam that records
 * messages; TearDown takes the seam out and destroys the forms. Work imitates a long command on
 * that form, reporting progress as time passes.
 */
#include "support/probe_form.h"

#include <QApplication>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/runtime/progress.h"
#include "platform/widgets/application.h"
#include "platform/widgets/test_seams.h"

namespace {

const FormDesign kProbeDesign = {.Name = "ProbeForm",
                                 .Left = 10,
                                 .Top = 10,
                                 .Width = 500,
                                 .Height = 400,
                                 .Caption = "Проверка элементов"};

}  // namespace

ProbeForm::ProbeForm() : TForm(kProbeDesign) {
  // SetUp finds the Qt widgets by the names "Edit" and "Memo", so a name changed here must change
  // there too.
  Edit =
      Insert<TEdit>({.Name = "Edit", .Left = 8, .Top = 8, .Width = 200, .Height = 24, .Text = ""});
  Memo = Insert<TMemo>(
      {.Name = "Memo", .Left = 8, .Top = 40, .Width = 300, .Height = 200, .Text = ""});
  Button = Insert<TButton>({.Name = "Button",
                            .Left = 320,
                            .Top = 8,
                            .Width = 100,
                            .Height = 30,
                            .Text = "Выполнить",
                            .Shortcut = StandardShortcut::Save});
  Check = Insert<TCheckBox>(
      {.Name = "Check", .Left = 320, .Top = 48, .Width = 100, .Height = 24, .Text = "Флажок"});
  Radio = Insert<TRadioGroup>({.Name = "Radio",
                               .Left = 320,
                               .Top = 80,
                               .Width = 160,
                               .Height = 120,
                               .Text = "Порядок",
                               .Items = {"Первый", "Второй", "Третий"}});
  Label = Insert<TLabel>(
      {.Name = "Label", .Left = 8, .Top = 250, .Width = 300, .Height = 24, .Text = "Метка"});
}

QString FromUtf8(const char* utf8) { return QString::fromUtf8(utf8); }

void ProbeFormTest::SetUp() {
  Application->DestroyForms();
  Application->CreateForm(form_);
  form_->Show();
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "ProbeForm") window_ = widget;
  }
  // A fatal failure here ends SetUp and skips the test body, so tests can use these pointers
  // without checking them; TearDown still runs.
  ASSERT_NE(window_, nullptr);
  lineEdit_ = window_->findChild<QLineEdit*>("Edit");
  plainEdit_ = window_->findChild<QPlainTextEdit*>("Memo");
  ASSERT_NE(lineEdit_, nullptr);
  ASSERT_NE(plainEdit_, nullptr);
  RecordMessages();
}

// Calling this again replaces the handler but keeps the messages gathered so far. The handler
// holds this fixture's pointer, so it must be taken out before the fixture goes, as TearDown does.
void ProbeFormTest::RecordMessages(std::function<void()> also) {
  DialogSeam seam;
  seam.OnMessage = [this, also](MessageKind kind, const AnsiString& text) {
    // Stored before `also` runs, so that `also` already sees this box's message.
    messages_.push_back({kind, text});
    if (also) also();
  };
  SetDialogSeam(std::move(seam));
}

void ProbeFormTest::TearDown() {
  SetDialogSeam({});
  Application->DestroyForms();
}

void LongCommandTest::Work(Milliseconds span, const std::function<bool()>& stop) {
  const auto start = std::chrono::steady_clock::now();
  BeginProgress(Ansi("Проверка"), 1000);
  for (std::uint64_t i = 0;; ++i) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Time is checked first, so `stop` is not asked once the span is over. A zero span returns
    // here on the first pass, before the division below.
    if (elapsed >= span || stop()) return;
    // Passes 0, 4096, 8192 and so on add a line, so even a short run that gets past the check
    // lists one.
    if (i % 4096 == 0) form_->Memo->Lines->Add("listed " + std::to_string(i));
    // The share of the span that has passed, out of the 1000 given to BeginProgress: 50 ms of a
    // 200 ms span reports 250.
    ReportProgress(
        static_cast<std::uint64_t>(1000 * (elapsed / std::chrono::duration<double>(span))));
  }
}
