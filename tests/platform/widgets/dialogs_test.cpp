#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/widgets/dialog_seam.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/temp_folder.h"
#include "support/type_text.h"

namespace {

class DialogsTest : public ProbeFormTest {};

TEST_F(DialogsTest, ShowMessageOpensAModalBoxWithTheTextUnderTheWindowCaption) {
  SetDialogSeam({});
  QString text;
  QString title;
  bool hadIcon = true;
  const ModalAnswer answer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    text = box->text();
    title = box->windowTitle();
    hadIcon = box->icon() != QMessageBox::NoIcon;
    box->button(QMessageBox::Ok)->click();
  });
  ShowMessage(Ansi("Запись №1 добавлена"));
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(text, FromUtf8("Запись №1 добавлена"));
  EXPECT_EQ(title, FromUtf8("Проверка элементов"));
  EXPECT_FALSE(hadIcon);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogsTest, OpenDialogAddsTheDefaultExtensionAndCancelKeepsTheFormerName) {
  SetDialogSeam({});
  TempFolder folder;
  TOpenDialog dialog;
  dialog.Title = Ansi("Создать новый файл");
  dialog.DefaultExt = "dat";
  dialog.Filter = Ansi("Файл данных|*.dat|Все файлы|*.*");

  QString title;
  const ModalAnswer typeName([&](QWidget* modal) {
    auto* fileDialog = qobject_cast<QFileDialog*>(modal);
    auto* nameEdit =
        fileDialog != nullptr ? fileDialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (nameEdit == nullptr) {
      modal->close();
      return;
    }
    title = fileDialog->windowTitle();
    fileDialog->setDirectory(QString::fromStdString(folder.Path().string()));
    nameEdit->clear();
    TypeText(nameEdit, FromUtf8("штат"));
    static_cast<QDialog*>(fileDialog)->accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(title, FromUtf8("Создать новый файл"));
  EXPECT_EQ(dialog.FileName, folder.File("штат.dat"));

  const ModalAnswer cancel([](QWidget* modal) {
    EXPECT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
    modal->close();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(dialog.FileName, folder.File("штат.dat"));
}

// A modal window opened by a command that has listed lines shows beside them: they are on the
// screen before the window opens, not only once the command has ended.
TEST_F(DialogsTest, EveryModalWindowOpensWithTheLinesListedBeforeItOnTheScreen) {
  QString shownAtTheWindow;
  SetDialogSeam(
      {.OnMessage = [&](DialogSeam::MessageKind, const AnsiString&) { shownAtTheWindow = Shown(); },
       .OnFileDialog = [&](const AnsiString&) -> std::optional<FilePath> {
         shownAtTheWindow = Shown();
         return std::nullopt;
       }});
  TOpenDialog openDialog;
  TSaveDialog saveDialog;
  const struct {
    const char* window;
    std::function<void()> open;
  } cases[] = {
      {"message", [] { ShowMessage(Ansi("Готово")); }},
      {"error", [] { ShowMessageBox(DialogSeam::MessageKind::Error, Ansi("Ошибка")); }},
      {"open dialog", [&] { openDialog.Execute(); }},
      {"save dialog", [&] { saveDialog.Execute(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    form_->Memo->Clear();
    shownAtTheWindow.clear();
    form_->Memo->Lines->Add(Ansi("строка до окна"));
    c.open();
    EXPECT_EQ(shownAtTheWindow, FromUtf8("строка до окна"));
  }
  SetDialogSeam({});
}

}  // namespace
