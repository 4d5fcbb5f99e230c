#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets/progress_window.h"
#include "platform/widgets/test_seams.h"
#include "support/form1_fixture.h"
#include "support/modal_answer.h"
#include "support/records.h"
#include "support/screen_reader.h"
#include "window/unit1.h"

namespace {

using Told = std::vector<std::string>;

// Run by tests/window/on_atspi, where Qt's accessibility bridge comes up on its own bus.
class AnnouncementsTest : public Form1Test {
 protected:
  void SetUp() override {
    Form1Test::SetUp();
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 10'000)) {
      GTEST_SKIP() << "no accessibility bridge is active: run it with tests/window/on_atspi";
    }
    ASSERT_TRUE(ShowActive());
  }

  // Three records, two of which start on 5.6.2001.
  void UseStaffFile() {
    DataFileName = folder_.WriteFile(
        "staff.dat", FileImage({MakeRecord("Ёлкин", 3, 5, 6, 2001, "инженер"),
                                MakeRecord("Петров", 1, 7, 9, 1999, "бухгалтер"),
                                MakeRecord("Сидоров", 2, 5, 6, 2001, "кладовщик")}));
  }

  // Clicks the button where a keyboard user would press it: the focus on i
  void Press(const char* button) {
    Find(button)->setFocus();
    Click(button);
  }

  void Search(const char* checkBox, const char* button, const char* day) {
    Find<QCheckBox>(checkBox)->setChecked(true);
    SetSearchKey(day, "6", "2001");
    Press(button);
  }
};

// After each command a screen reader hears what it did, in the program's words, from an object
// of the notification role brought into view, and the focus stays on the control the user acted
// on. A command that was cancelled in its dialog says nothing; one that was refused says only its
// message, which its box speaks.
TEST_F(AnnouncementsTest, EachCommandTellsItsResultWithoutMovingTheFocus) {
  struct Case {
    const char* command;
    std::function<void()> act;
    const char* focus;  // where the focus is, before and after
    Told told;
    std::vector<std::string> messages = {};
  };
  const Case cases[] = {
      {"Создать",
       [this] {
         AnswerFileDialog((folder_.Path() / "новый.dat").string());
         Press("Button2");
       },
       "Button2",
       {"Создали новый файл: новый.dat"}},
      {"Создать, отменён",
       [this] {
         AnswerFileDialog(std::nullopt);
         Press("Button2");
       },
       "Button2",
       {}},
      {"Создать, отказ",
       [this] {
         AnswerFileDialog((folder_.Path() / "нет" / "a.dat").string());
         Press("Button2");
       },
       "Button2",
       {},
       {"Ошибка создания ФАЙЛА!"}},
      {"Добавить",
       [this] {
         UseStaffFile();
         TypeRecord({"Иванов И.И.", "3", "12", "5", "2001", "инженер"});
         Press("Button1");
       },
       "Button1",
       {"Добавлена запись: Иванов И.И."}},
      {"Добавить, без Ф.И.О.",
       [this] {
         UseStaffFile();
         TypeRecord({"", "3", "12", "5", "2001", "инженер"});
         Press("Button1");
       },
       "Button1",
       {"Добавлена запись"}},
      {"Добавить, Ф.И.О. из пробелов",
       [this] {
         UseStaffFile();
         TypeRecord({"   ", "3", "12", "5", "2001", "инженер"});
         Press("Button1");
       },
       "Button1",
       {"Добавлена запись"}},
      {"Добавить, отказ",
       [this] {
         UseStaffFile();
         TypeRecord({"Иванов И.И.", "x", "12", "5", "2001", "инженер"});
         Press("Button1");
       },
       "Button1",
       {},
       {"Поле «№ отдела»: \"x\" не является числом"}},
      {"Открыть",
       [this] {
         UseStaffFile();
         AnswerFileDialog(DataFileName);
         Press("Button5");
       },
       "Button5",
       {"Все сведения: 3 записи"}},
      {"Открыть, отменён",
       [this] {
         AnswerFileDialog(std::nullopt);
         Press("Button5");
       },
       "Button5",
       {}},
      {"Открыть, отказ",
       [this] {
         AnswerFileDialog((folder_.Path() / "нет.dat").string());
         Press("Button5");
       },
       "Button5",
       {},
       {"Ошибка открытия ФАЙЛА!"}},
      {"Выполнить, прямой выбор",
       [this] {
         UseStaffFile();
         Form1->RadioGroup1->SetItemIndex(0);
         Press("Button6");
       },
       "Button6",
       {"Отсортировано методом прямого выбора: 3 записи"}},
      {"Выполнить, QuickSort",
       [this] {
         UseStaffFile();
         Form1->RadioGroup1->SetItemIndex(1);
         Press("Button6");
       },
       "Button6",
       {"Отсортировано методом QuickSort: 3 записи"}},
      {"Выполнить, способ не выбран",
       [this] {
         UseStaffFile();
         Press("Button6");
       },
       "Button6",
       {"Способ сортировки не выбран"}},
      {"Найти, линейный поиск",
       [this] {
         UseStaffFile();
         Search("CheckBox1", "Button8", "5");
       },
       "Button8",
       {"Найдено: 2 записи"}},
      {"Найти, линейный поиск, никого",
       [this] {
         UseStaffFile();
         Search("CheckBox1", "Button8", "6");
       },
       "Button8",
       {"Такого человека нет в Вашей корпорации"}},
      {"Найти, линейный поиск, отказ",
       [this] {
         UseStaffFile();
         Search("CheckBox1", "Button8", "x");
       },
       "Button8",
       {},
       {"Поле «Поиск: день»: \"x\" не является числом"}},
      {"Найти, двоичный поиск",
       [this] {
         UseStaffFile();
         Search("CheckBox2", "Button9", "5");
       },
       "Button9",
       {"Найдено: 1 запись"}},
      {"Найти, двоичный поиск, никого",
       [this] {
         UseStaffFile();
         Search("CheckBox2", "Button9", "6");
       },
       "Button9",
       {"Такого человека нет в Вашей корпорации"}},
      {"Сохранить результаты",
       [this] {
         Form1->Memo1->Lines->Add(Ansi("первая"));
         Form1->Memo1->Lines->Add(Ansi("вторая"));
         AnswerFileDialog((folder_.Path() / "итог.txt").string());
         Press("Button4");
       },
       "Button4",
       {"Сохранено в итог.txt: 2 строки"}},
      {"Сохранить результаты, отменён",
       [this] {
         Form1->Memo1->Lines->Add(Ansi("первая"));
         AnswerFileDialog(std::nullopt);
         Press("Button4");
       },
       "Button4",
       {}},
      {"Сохранить результаты, отказ",
       [this] {
         Form1->Memo1->Lines->Add(Ansi("первая"));
         AnswerFileDialog((folder_.Path() / "нет" / "итог.txt").string());
         Press("Button4");
       },
       "Button4",
       {},
       {"Не удалось сохранить файл «" + (folder_.Path() / "нет" / "итог.txt").string() +
        "»: файл или папка не найдены"}},
      {"Очистить Memo",
       [this] {
         Form1->Memo1->Lines->Add(Ansi("первая"));
         Press("Button3");
       },
       "Button3",
       {"Результаты очищены"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DataFileName.clear();
    Form1->RadioGroup1->SetItemIndex(-1);
    Find<QCheckBox>("CheckBox1")->setChecked(false);
    Find<QCheckBox>("CheckBox2")->setChecked(false);
    Form1->Memo1->Clear();
    dialogs_.messages.clear();
    ScreenReader reader;
    c.act();
    EXPECT_EQ(reader.TakeTold(), c.told);
    EXPECT_EQ(QApplication::focusWidget(), Find(c.focus));
    std::vector<std::string> messages;
    for (const auto& message : dialogs_.messages) messages.push_back(message.text);
    EXPECT_EQ(messages, c.messages);
  }
}

// A text told while the window is not active (a dialog has just closed and the window manager has
// yet to give the focus back) waits until the window is active again, so that the screen reader
// speaks it after the focus, not cut short by it; the latest text of those told meanwhile.
TEST_F(AnnouncementsTest, TextWaitsUntilTheWindowIsActiveAgain) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ScreenReader reader;
  Form1->Announce(Ansi("первое"));
  Form1->Announce(Ansi("второе"));
  QTest::qWait(100);
  EXPECT_EQ(reader.TakeTold(), Told{});
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !reader.TakeTold().empty(); }, 2000));
  // Nothing is left to tell once it has been told.
  QTest::qWait(100);
  EXPECT_EQ(reader.TakeTold(), Told{});
}

// A long command (its progress window shown) tells that it ended, with its result, or that it
// was cancelled; the window is active again after the progress window closes.
TEST_F(AnnouncementsTest, LongCommandTellsItsResultOrItsCancel) {
  SetProgressWindowDelay(std::chrono::milliseconds(0));
  std::vector<EmployeeRecord> records = RandomRecords(50'000);
  const std::string fileName = folder_.WriteFile("many.dat", FileImage(records));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let finish");
    Form1->Memo1->Clear();
    bool shown = false;
    const ModalAnswer progress(
        [&](QWidget* box) {
          shown = true;
          if (cancel) {
            QTest::mouseClick(box->findChild<QAbstractButton*>("Cancel"), Qt::LeftButton);
          }
        },
        ModalAnswer::TopLevelNamed("ProgressWindow"));
    ScreenReader reader;
    AnswerFileDialog(fileName);
    Press("Button5");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Find("Button5"); }));
    QTest::qWait(50);
    EXPECT_EQ(reader.TakeTold(),
              cancel ? Told{"Команда отменена"} : Told{"Все сведения: 50000 записей"});
  }
  SetProgressWindowDelay(ProgressWindow::kDefaultDelay);
}

}  // namespace
