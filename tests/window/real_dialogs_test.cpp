#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/cp1251.h"
#include "support/form1_fixture.h"
#include "support/main_window.h"
#include "support/modal_answer.h"
#include "support/records.h"
#include "support/type_text.h"
#include "window/unit1.h"

namespace {

// The save dialog's second filter saves the same text as UTF-8 with LF line ends: Cyrillic, "Ё",
// "№" and a line typed into the listing read back as the listing shows them. The user picks it
// in the real dialog, which opens on it the next time; the first filter stays Windows-1251.
TEST_F(Form1Test, SaveResultsInTheUtf8FilterWritesTheListingAsUtf8WithLineFeeds) {
  CreateDataFile(folder_.File("staff.dat"));
  AddRecord({"Ёлкин Пётр", "1", "2", "3", "2004", "инженер №1"});
  QPlainTextEdit* memo = Find<QPlainTextEdit>("Memo1");
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  TypeText(memo, QString::fromUtf8("примечание: Ёжиков, пропуск №7"));
  std::string listing;
  for (const std::string& line : MainWindowListing()) listing += line + "\n";
  ASSERT_NE(listing.find("Ёлкин Пётр  № отдела:1"), std::string::npos) << listing;

  // The dialog opens on the first filter: Windows-1251 with CR LF.
  std::string crlf;
  for (const std::string& line : MainWindowListing()) crlf += line + "\r\n";
  AnswerFileDialog(folder_.File("cp1251.txt"));
  Click("Button4");
  EXPECT_EQ(ReadBytes(folder_.File("cp1251.txt")), Utf8ToCp1251(crlf));

  dialogs_.UseRealFileDialogs();
  Form1->SaveDialog1->FileName = folder_.File("placeholder");
  QString firstFilter;
  const ModalAnswer answer(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(types, nullptr);
        ASSERT_NE(name, nullptr);
        firstFilter = types->currentText();
        QTest::keyClick(types, Qt::Key_Down);
        name->setText(QString::fromUtf8("результаты"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  Click("Button4");
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(firstFilter, QString::fromUtf8("Текстовый файл (*.txt)"));
  EXPECT_EQ(Form1->SaveDialog1->FilterIndex, 2);
  EXPECT_EQ(ReadBytes(folder_.File("результаты.txt")), listing);

  // The next time it offers the UTF-8 filter, and replaces the file without asking.
  Form1->Memo1->Lines->Add(Ansi("ещё строка"));
  QString offered;
  bool asked = false;
  const ModalAnswer again(
      [&](QWidget* modal) {
        offered = modal->findChild<QComboBox*>("fileTypeCombo")->currentText();
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromUtf8("результаты"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  const ModalAnswer question(
      [&](QWidget* box) {
        asked = true;
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
      },
      [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
  Click("Button4");
  ASSERT_TRUE(again.Answered());
  EXPECT_EQ(offered, QString::fromUtf8("Текстовый файл UTF-8 (*.txt)"));
  EXPECT_FALSE(asked);
  EXPECT_EQ(ReadBytes(folder_.File("результаты.txt")), listing + "ещё строка\n");
}

// What each file command's dialog shows as it comes up: its title, whether it saves or opens,
// its types and their patterns, the extension a bare name gets, the folder and name it starts on
// (those of the file last chosen), and the window it comes up over.
TEST_F(Form1Test, EachFileCommandsDialogComesUpOverTheWindowWithItsTitleTypesAndFolder) {
  struct Case {
    const char* button;
    const char* title;
    QFileDialog::AcceptMode mode;
    QStringList types;
    const char* suffix;
    const char* lastChosen;
  };
  const QStringList dataTypes = {QString::fromUtf8("Файл данных (*.dat)"),
                                 QString::fromUtf8("Все файлы (*)")};
  const Case cases[] = {
      {"Button2", "Создать новый файл", QFileDialog::AcceptOpen, dataTypes, "dat", "staff.dat"},
      {"Button5", "Открыть файл", QFileDialog::AcceptOpen, dataTypes, "dat", "staff.dat"},
      {"Button4",
       "Сохранить файл результатов",
       QFileDialog::AcceptSave,
       {QString::fromUtf8("Текстовый файл (*.txt)"),
        QString::fromUtf8("Текстовый файл UTF-8 (*.txt)"), QString::fromUtf8("Все файлы (*)")},
       "txt",
       "результаты.txt"},
  };
  std::filesystem::create_directory(folder_.Path() / "last");
  dialogs_.UseRealFileDialogs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    const std::string lastChosen = (folder_.Path() / "last" / c.lastChosen).string();
    Form1->OpenDialog1->FileName = lastChosen;
    Form1->SaveDialog1->FileName = lastChosen;
    QString title;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QStringList types;
    QString suffix;
    QString folder;
    QString name;
    QWidget* over = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    const ModalAnswer answer(
        [&](QWidget* modal) {
          auto* dialog = qobject_cast<QFileDialog*>(modal);
          title = dialog->windowTitle();
          mode = dialog->acceptMode();
          auto* typeBox = dialog->findChild<QComboBox*>("fileTypeCombo");
          for (int i = 0; i < typeBox->count(); ++i) types.append(typeBox->itemText(i));
          suffix = dialog->defaultSuffix();
          folder = dialog->directory().absolutePath();
          name = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
          over = dialog->parentWidget();
          modality = dialog->windowModality();
          dialog->reject();
        },
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
    Click(c.button);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(title, QString::fromUtf8(c.title));
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(suffix, QString::fromUtf8(c.suffix));
    EXPECT_EQ(folder, QString::fromStdString((folder_.Path() / "last").string()));
    EXPECT_EQ(name, QString::fromUtf8(c.lastChosen));
    EXPECT_EQ(over, window_);
    EXPECT_EQ(modality, Qt::ApplicationModal);
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
  }
}

TEST_F(Form1Test, RealCreateDialogGivesATypedNameTheDataExtension) {
  dialogs_.UseRealFileDialogs();
  Form1->OpenDialog1->FileName = folder_.File("placeholder");
  const ModalAnswer answer(
      [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Создать новый файл"));
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromUtf8("сотрудники"));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  // A dialog that wants an existing file refuses the new name with a box of its own and stays
  // open; both are closed here, so that the test fails at once instead of hanging.
  const ModalAnswer refusal(
      [](QWidget* box) {
        ADD_FAILURE() << "the create dialog refused a new name: "
                      << qobject_cast<QMessageBox*>(box)->text().toStdString();
        QWidget* fileDialog =
            box->parentWidget() != nullptr ? box->parentWidget()->window() : nullptr;
        box->close();
        if (fileDialog != nullptr) QTimer::singleShot(0, fileDialog, &QWidget::close);
      },
      [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
  Click("Button2");

  ASSERT_TRUE(answer.Answered());
  const std::string expected = folder_.File("сотрудники.dat");
  EXPECT_EQ(DataFileName, expected);
  EXPECT_TRUE(std::filesystem::exists(expected));
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Создали новый файл: " + expected});
}

// The names the real file dialog lists in its folder once it has read them, or what it lists
// after ten seconds.
QStringList ListedInFileDialog(QWidget* dialog, const QStringList& awaited) {
  auto* view = dialog->findChild<QAbstractItemView*>("listView");
  EXPECT_NE(view, nullptr);
  QStringList listed;
  if (view == nullptr) return listed;
  // Whether all came in time shows in what the caller finds listed.
  static_cast<void>(QTest::qWaitFor([&] {
    listed.clear();
    const QModelIndex folder = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(folder); ++row) {
      listed.append(view->model()->index(row, 0, folder).data().toString());
    }
    listed.sort();
    return std::all_of(awaited.begin(), awaited.end(),
                       [&](const QString& name) { return listed.contains(name); });
  }));
  return listed;
}

// The open dialog lists only data files under its first filter and every file under its second,
// those without an extension among them; one of those, chosen in the list, opens by its own name.
TEST_F(Form1Test, RealOpenDialogListsDataFilesOrAllAndOpensAFileWithoutAnExtension) {
  const std::string bare =
      folder_.WriteFile("staff", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  folder_.WriteFile("staff.dat", "");
  folder_.WriteFile("notes.txt", "");
  dialogs_.UseRealFileDialogs();
  Form1->OpenDialog1->FileName = folder_.File("placeholder");
  QStringList dataFiles;
  QStringList allFiles;
  const ModalAnswer answer(
      [&](QWidget* modal) {
        dataFiles = ListedInFileDialog(modal, {"staff.dat"});
        QTest::keyClick(modal->findChild<QComboBox*>("fileTypeCombo"), Qt::Key_Down);
        allFiles = ListedInFileDialog(modal, {"notes.txt", "staff", "staff.dat"});
        auto* view = modal->findChild<QAbstractItemView*>("listView");
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
          const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
          if (item.data().toString() == "staff") view->setCurrentIndex(item);
        }
        QTest::keyClick(modal->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  Click("Button5");
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(dataFiles, QStringList{"staff.dat"});
  EXPECT_EQ(allFiles, (QStringList{"notes.txt", "staff", "staff.dat"}));
  EXPECT_EQ(DataFileName, bare);
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"--------- Все сведения ---------",
                                      ListedLine("Сидоров", "7", "1.2.2003", "техник")}));
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
}

// Answers the real file dialog that comes up next by typing `fileName` into it.
ModalAnswer TypeIntoFileDialog(const std::string& fileName) {
  return ModalAnswer(
      [fileName](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QString::fromStdString(fileName));
        QTest::keyClick(name, Qt::Key_Return);
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
}

// The file dialogs are one dialog, but each command's dialog starts from its own file name: a save
// with none chosen yet offers no name, whatever was typed into the dialog before.
TEST_F(Form1Test, ASaveWithNoNameChosenYetOffersNoneAfterAnOpenChoseOne) {
  const std::string staff = folder_.WriteFile("staff.dat", "");
  dialogs_.UseRealFileDialogs();
  {
    const ModalAnswer open = TypeIntoFileDialog(staff);
    Click("Button5");
    ASSERT_TRUE(open.Answered());
  }
  ASSERT_EQ(DataFileName, staff);
  ASSERT_TRUE(Form1->SaveDialog1->FileName.empty());
  QString offered = QStringLiteral("not seen");
  const ModalAnswer save(
      [&](QWidget* modal) {
        offered = modal->findChild<QLineEdit*>("fileNameEdit")->text();
        modal->close();
      },
      [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
  Click("Button4");
  ASSERT_TRUE(save.Answered());
  EXPECT_EQ(offered, QString());
}

// The name box completes a typed name from its folder in every use of the dialog. (Between uses
// its completer is let go, so that a folder read late cannot show the completer's list over the
// window after the dialog has gone.)
TEST_F(Form1Test, TheFileDialogsNameBoxCompletesATypedNameInEveryUse) {
  folder_.WriteFile("staff.dat", "");
  dialogs_.UseRealFileDialogs();
  for (const char* button : {"Button5", "Button4", "Button5"}) {
    SCOPED_TRACE(button);
    Form1->OpenDialog1->FileName = folder_.File("placeholder");
    Form1->SaveDialog1->FileName = folder_.File("placeholder");
    QStringList offered;
    const ModalAnswer answer(
        [&](QWidget* modal) {
          auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
          name->clear();
          TypeText(name, QString::fromStdString(folder_.File("st")));
          if (QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
            auto* list = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
            for (int row = 0; list != nullptr && row < list->model()->rowCount(); ++row) {
              offered.append(list->model()->index(row, 0).data().toString());
            }
          }
          modal->close();
        },
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
    Click(button);
    ASSERT_TRUE(answer.Answered());
    EXPECT_EQ(offered, QStringList{"staff.dat"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  }
}

// A session with the real file dialogs in a home folder of its own: creates a data file, adds a
// record, saves the listing, then ends the process printing every file left in that home and in
// the folder the dialogs chose. Qt finds the configuration folder once per process, so this runs
// in a child process.
[[noreturn]] void SessionInAFreshHome() {
  std::ostringstream left;
  {
    const TempFolder home;
    const TempFolder work;
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ShowFreshMainWindow();
    DialogAnswers dialogs;
    dialogs.UseRealFileDialogs();
    {
      const ModalAnswer create = TypeIntoFileDialog(work.File("staff.dat"));
      Form1->Button2Click();
    }
    Form1->Edit1->SetText(Ansi("Иванов"));
    for (TEdit* box : {Form1->Edit2, Form1->Edit3, Form1->Edit6, Form1->Edit7}) box->SetText("1");
    Form1->Button1Click();
    {
      const ModalAnswer save = TypeIntoFileDialog(work.File("results.txt"));
      Form1->Button4Click();
    }
    Application->DestroyForms();
    left << "files left in the home folder:";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
      if (!entry.is_directory())
        left << " " << entry.path().lexically_relative(home.Path()).string();
    }
    left << "; in the chosen folder:";
    for (const std::string& name : work.Entries()) left << " " << name;
  }
  std::fprintf(stderr, "%s\n", left.str().c_str());
  std::_Exit(0);
}

// The program keeps no settings of its own; Qt's file dialog keeps its last folder, history and
// view in QtProject.conf in the user's configuration folder, as the user guide says.
TEST(ProgramFilesTest, ASessionLeavesOnlyTheChosenFilesAndQtsFileDialogSettings) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SessionInAFreshHome(), ::testing::ExitedWithCode(0),
              "files left in the home folder: .config/QtProject.conf; in the chosen folder: "
              "results.txt staff.dat\n");
}

// Each file dialog's accept button says what its command does, though all of them are one dialog
// set up anew for each use.
TEST_F(Form1Test, EachFileDialogsAcceptButtonSaysWhatTheCommandDoes) {
  dialogs_.UseRealFileDialogs();
  struct Case {
    const char* button;
    const char* title;
    const char* accept;
  };
  const Case cases[] = {
      {"Button2", "Создать новый файл", "Создать"},
      {"Button5", "Открыть файл", "Открыть"},
      {"Button4", "Сохранить файл результатов", "Сохранить"},
      {"Button2", "Создать новый файл", "Создать"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + c.title);
    QString title;
    QStringList accept;
    const ModalAnswer look(
        [&](QWidget* modal) {
          title = modal->windowTitle();
          auto* buttons = modal->findChild<QDialogButtonBox*>("buttonBox");
          for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
              accept.append(button->text());
            }
          }
          modal->close();
        },
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
    Click(c.button);
    ASSERT_TRUE(look.Answered());
    EXPECT_EQ(title.toStdString(), c.title);
    EXPECT_EQ(accept.join(QLatin1Char('|')).toStdString(), c.accept);
  }
}

}  // namespace
