/*
 * Drives the form's sort and search commands as a user would, by clicks and typed keys, and checks
 * the lines listed in the window, the messages shown and the bytes left in the data file. Most
 * tests prepare a file of records, make it the open one, choose a method or tick a check box,
 * press the command's button and compare the whole listing. Lines pile up from command to command
 * until Button3 empties the listing, so the expected lists depend on the order of the clicks.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets/test_seams.h"
#include "support/form1_fixture.h"
#include "support/main_window.h"
#include "support/records.h"
#include "window/unit1.h"

namespace {

using MessageKind = MessageKind;

// The steps build on each other, since each click toggles a box from the state the previous step
// left. In the third step CheckBox1 goes off while CheckBox2 stays on: Edit5 disappears although
// Button9 remains, so Edit5 follows the latest click and not the two boxes together.
TEST_F(Form1Test, CheckBoxesShowAndHideTheSearchControls) {
  struct Step {
    const char* box;
    bool checked;
    bool edit5, button8, button9;
  };
  const Step steps[] = {
      {"CheckBox1", true, true, true, false},    {"CheckBox2", true, true, true, true},
      {"CheckBox1", false, false, false, true},  // the shared day box goes with either
      {"CheckBox2", false, false, false, false}, {"CheckBox2", true, true, false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.box) + (step.checked ? " on" : " off"));
    Click(step.box);
    ASSERT_EQ(Find<QCheckBox>(step.box)->isChecked(), step.checked);
    // isHidden() reports the control's own state, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_EQ(!Find("Edit5")->isHidden(), step.edit5);
    EXPECT_EQ(!Find("Button8")->isHidden(), step.button8);
    EXPECT_EQ(!Find("Button9")->isHidden(), step.button9);
  }
}

TEST_F(Form1Test, RunWithoutChosenMethodDoesNothing) {
  // The name belongs to a file that is never created, so the command has nothing it could read.
  DataFileName = folder_.File("absent.dat");
  Click("Button6");
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, EachRadioItemRunsItsOwnSortAndLeavesTheFileUnchanged) {
  // Departments ascend as dates do, so the two methods list these in opposite orders.
  const EmployeeRecord ivanov = MakeRecord("Иванов", 1, 1, 1, 2000, "инженер");
  const EmployeeRecord petrov = MakeRecord("Петров", 2, 2, 2, 2001, "техник");
  const EmployeeRecord sidorov = MakeRecord("Сидоров", 3, 3, 3, 2002, "мастер");
  const std::string lineA = ListedLine("Иванов", "1", "1.1.2000", "инженер");
  const std::string lineB = ListedLine("Петров", "2", "2.2.2001", "техник");
  const std::string lineC = ListedLine("Сидоров", "3", "3.3.2002", "мастер");
  const std::string fileName = folder_.File("staff.dat");
  // The stored order, 2-3-1, is neither of the expected ones, so a command that merely listed the
  // file would fail both cases.
  const std::string image = FileImage({petrov, sidorov, ivanov});
  WriteBytes(fileName, image);
  OpenDataFile(fileName);
  struct Case {
    const char* item;
    std::vector<std::string> listing;
  };
  const Case cases[] = {
      {"Метод прямого выбора", {lineA, lineB, lineC}},
      {"QuickSort", {lineC, lineB, lineA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Empties the listing left by opening the file or by the previous case, so that the comparison
    // below sees the lines of one sort alone.
    Click("Button3");
    bool chosen = false;
    for (auto* item : Find("RadioGroup1")->findChildren<QRadioButton*>()) {
      if (item->text() != QString::fromUtf8(c.item)) continue;
      // On the indicator: a row is wider than its caption, and a click past the caption misses.
      QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->height() / 2, item->height() / 2));
      chosen = item->isChecked();
    }
    // Stays false when no item has the caption or when the click did not select it; either way the
    // run below would prove nothing about this method.
    ASSERT_TRUE(chosen);
    Click("Button6");
    EXPECT_EQ(MainWindowListing(), c.listing);
    EXPECT_EQ(ReadBytes(fileName), image);
  }
}

TEST_F(Form1Test, LinearSearchListsMatchesAndStopsAtABadKeyKeepingWhatItListed) {
  OpenFileOf({MakeRecord("A", 1, 5, 6, 2001, "x"), MakeRecord("B", 1, 7, 6, 2001, "x"),
              MakeRecord("C", 1, 5, 6, 2001, "x")});
  Click("CheckBox1");
  SetSearchKey("5", "6", "2001");
  Click("Button8");
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"Искомый работник:", ListedLine("A", "1", "5.6.2001", "x"),
                                      ListedLine("C", "1", "5.6.2001", "x")}));

  // No record has the date 8.6.2001, so the heading is followed by the line that says nobody was
  // found.
  Click("Button3");
  SetSearchKey("8", "6", "2001");
  Click("Button8");
  EXPECT_EQ(
      MainWindowListing(),
      (std::vector<std::string>{"Искомый работник:", "Такого человека нет в Вашей корпорации"}));

  Click("Button3");
  // The month is text that is no number. The heading is already listed when the key is refused, so
  // it stays, but no line about a missing person follows.
  SetSearchKey("5", "Edit8", "2001");
  Click("Button8");
  EXPECT_EQ(dialogs_.LastError(), "Поле «Поиск: месяц»: \"Edit8\" не является числом");
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Искомый работник:"});
}

// A, B and C share the wanted date, yet only B and C are expected. Halving the indexes 0..3 probes
// 1 (B) first, and going right from there probes 2 (C); index 0 (A) is off that path. Unlike the
// linear search, this one lists no heading.
TEST_F(Form1Test, BinarySearchListsWhatItsPathFinds) {
  OpenFileOf({MakeRecord("A", 1, 5, 6, 2001, "x"), MakeRecord("B", 1, 5, 6, 2001, "x"),
              MakeRecord("C", 1, 5, 6, 2001, "x"), MakeRecord("D", 1, 9, 9, 2009, "x")});
  Click("CheckBox2");
  SetSearchKey("5", "6", "2001");
  Click("Button9");
  EXPECT_EQ(MainWindowListing(), (std::vector<std::string>{ListedLine("B", "1", "5.6.2001", "x"),
                                                           ListedLine("C", "1", "5.6.2001", "x")}));
}

TEST_F(Form1Test, FileCutToAFragmentBetweenCommandsListsNothingAndTakesTheNextAddWhole) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  // A record takes 112 bytes, so 50 bytes hold no whole one.
  std::filesystem::resize_file(fileName, 50);
  Click("Button3");

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(1);
  Click("Button6");
  Click("CheckBox1");
  SetSearchKey("2", "3", "2004");
  Click("Button8");
  // The first line comes from opening the file and the other two from the search; the sort between
  // them adds nothing.
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"--------- Все сведения ---------", "Искомый работник:",
                                      "Такого человека нет в Вашей корпорации"}));

  AddRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
  // Exactly one record: had the new one been appended after the fragment, the size would be 50 +
  // 112 = 162.
  EXPECT_EQ(ReadBytes(fileName).size(), 112u);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, RecordsWithoutTerminatorsOrWithOddDepartmentsAreListedAsTheyStand) {
  EmployeeRecord unterminated = MakeRecord("", 0, 1, 2, 2003, "");
  // Filling the whole array leaves no terminating zero, so the listing has to stop at the field's
  // size: 56 letters here and 36 for the position.
  std::memset(unterminated.FullName, 'N', sizeof unterminated.FullName);
  std::memset(unterminated.Position, 'P', sizeof unterminated.Position);
  // Comparisons of order or equality with NaN are false, so a sort cannot place this record by its
  // department.
  unterminated.Department = std::numeric_limits<double>::quiet_NaN();
  const EmployeeRecord infinite =
      MakeRecord("Бесконечный", -std::numeric_limits<double>::infinity(), 4, 5, 2006, "x");
  const std::string fileName = folder_.File("damaged.dat");
  WriteBytes(fileName, FileImage({unterminated, infinite}));

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(0);
  Click("Button6");
  const std::string first =
      ListedLine(std::string(56, 'N'), "NAN", "1.2.2003", std::string(36, 'P'));
  const std::string second = ListedLine("Бесконечный", "-INF", "4.5.2006", "x");
  // The later start date comes forward; no department comparison with NaN puts it back.
  EXPECT_EQ(MainWindowListing(), (std::vector<std::string>{"--------- Все сведения ---------",
                                                           first, second, second, first}));
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form1Test, FileLargerThanMemoryIsRefusedWithAClearMessage) {
  // A sparse file reports its full size while taking up little disk space; without a value here
  // the test is skipped.
  const std::optional<std::string> huge = folder_.HugeSparseFile();
  if (!huge) GTEST_SKIP() << "this file system holds no sparse 4 TiB file";
  const std::string& fileName = *huge;

  OpenDataFile(fileName);
  Form1->RadioGroup1->SetItemIndex(1);
  Click("Button6");
  Click("CheckBox2");
  Click("Button9");
  // One message for each of the three commands: open, sort and binary search. Ticking CheckBox2
  // only brings up Button9.
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  for (const DialogAnswers::Message& message : dialogs_.messages) {
    EXPECT_EQ(message.kind, MessageKind::Error);
    EXPECT_NE(message.text.find("слишком велик"), std::string::npos) << message.text;
  }
  // Even the heading that opening a file normally lists is absent, so the refusal comes before any
  // output.
  EXPECT_TRUE(MainWindowListing().empty());
}

}  // namespace
