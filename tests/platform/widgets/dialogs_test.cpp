#include "platform/widgets/dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/widgets/application.h"
#include "platform/widgets/test_seams.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/type_text.h"

namespace {

class DialogsTest : public ProbeFormTest {};

// A message and an error each come in a box of their own over the whole program, titled with the
// window's caption, with the text, an OK button alone, the error sign on an error only, and the
// arrow cursor while it waits for the click.
TEST_F(DialogsTest, MessageAndErrorBoxesAreModalWithTheTextUnderTheWindowCaption) {
  SetDialogSeam({});
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  struct Case {
    const char* kind;
    std::function<void()> show;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {
      {"ShowMessage", [] { ShowMessage(Ansi("Запись №1 добавлена")); }, QMessageBox::NoIcon},
      {"an error", [] { ShowMessageBox(MessageKind::Error, Ansi("Запись №1 добавлена")); },
       QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::CursorShape cursor = Qt::BlankCursor;
    QWidget* over = nullptr;
    const ModalAnswer answer([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (box == nullptr) {
        modal->close();
        return;
      }
      text = box->text();
      title = box->windowTitle();
      icon = box->icon();
      buttons = box->buttons();
      if (buttons.size() == 1) button = box->standardButton(buttons.first());
      modality = box->windowModality();
      over = box->parentWidget();
      if (const QCursor* shown = QGuiApplication::overrideCursor()) cursor = shown->shape();
      box->button(QMessageBox::Ok)->click();
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);  // a command's busy cursor
    c.show();
    QGuiApplication::restoreOverrideCursor();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(text, FromUtf8("Запись №1 добавлена"));
    EXPECT_EQ(title, FromUtf8("Проверка элементов"));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(button, QMessageBox::Ok);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    // Centred over the window, not on the screen.
    EXPECT_EQ(over, window_);
    EXPECT_EQ(cursor, Qt::ArrowCursor);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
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
  SetDialogSeam({.OnMessage = [&](MessageKind, const AnsiString&) { shownAtTheWindow = Shown(); },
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
      {"error", [] { ShowMessageBox(MessageKind::Error, Ansi("Ошибка")); }},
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

// Prints what the open dialog's Cancel button, its folder label and its file name label say, and
// ends the process: the application's translations are loaded once, as it starts.
[[noreturn]] void PrintOpenDialogWords() {
  SetDialogSeam({});
  QString words;
  const ModalAnswer read([&](QWidget* modal) {
    if (auto* fileDialog = qobject_cast<QFileDialog*>(modal)) {
      words = fileDialog->findChild<QDialogButtonBox*>("buttonBox")
                  ->button(QDialogButtonBox::Cancel)
                  ->text() +
              " / " + fileDialog->findChild<QLabel*>("lookInLabel")->text() + " / " +
              fileDialog->findChild<QLabel*>("fileNameLabel")->text();
    }
    modal->close();
  });
  TOpenDialog dialog;
  dialog.Title = Ansi("Открыть файл");
  dialog.Execute();
  std::fprintf(stderr, "[%s]\n", words.toUtf8().constData());
  std::_Exit(0);
}

// Qt's own dialogs speak the user's language where Qt is translated into it, and stay as Qt writes
// them in any other. Each locale needs an application of its own: a child process.
TEST_F(DialogsTest, QtsOwnDialogWordsFollowTheUsersLanguage) {
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
  ASSERT_TRUE(std::filesystem::exists(
      QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString() + "/qtbase_ru.qm"))
      << "Qt's translations are missing: scripts/setup installs qt6-translations-l10n";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* locale;
    const char* words;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "Отмена / Перейти к: / &Имя файла:"},
      {"C", "Cancel / Look in: / File &name:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const ScopedEnvironment locale("LC_ALL", c.locale);
    EXPECT_EXIT(PrintOpenDialogWords(), ::testing::ExitedWithCode(0),
                std::string("\\[") + c.words + "\\]");
  }
}

// Uses a file dialog twice, then shuts the application down as the program does once its window
// has closed, and prints after each step whether Qt's settings file is there; ends the process.
[[noreturn]] void PrintWhenTheDialogSettingsAreWritten(const std::string& settingsFile) {
  SetDialogSeam({});
  std::string seen;
  const auto look = [&] { seen += std::filesystem::exists(settingsFile) ? " written" : " none"; };
  for (int use = 1; use <= 2; ++use) {
    const ModalAnswer cancel([](QWidget* modal) { modal->close(); });
    TOpenDialog dialog;
    dialog.Title = Ansi("Открыть файл");
    dialog.Execute();
    look();
  }
  Application->Shutdown();
  look();
  std::fprintf(stderr, "[%s]\n", seen.c_str());
  std::_Exit(0);
}

// Qt's file dialog writes its settings file (the last folder, the history) as it goes, through a
// lock file and two syncs: the program keeps one dialog for the session, so the file is written
// once, after the window has closed, never between two uses. A fresh home folder, in a process of
// its own.
TEST_F(DialogsTest, TheFileDialogsSettingsAreWrittenOnceAtTheEndOfTheSession) {
  TempFolder home;
  const ScopedEnvironment fresh("HOME", home.Path().c_str());
  const ScopedEnvironment config("XDG_CONFIG_HOME", (home.Path() / ".config").c_str());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(PrintWhenTheDialogSettingsAreWritten(home.File(".config/QtProject.conf")),
              ::testing::ExitedWithCode(0), "\\[ none none written\\]");
}

}  // namespace
