/*
 * Checks how RecordFromTexts turns six typed texts into a fixed-layout EmployeeRecord, and how
 * FullNameText and PositionText read the two character slots back. The tests start from records
 * with known old contents, so a byte the call writes can be told from one it leaves alone.
 * Together they pin the byte layout, number truncation and range limits, the order in which fields
 * are stored, and the wording of refusals. Numbers are parsed with the current decimal separator,
 * which the fixture sets first.
 */
#include "data/employee_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/runtime/exception.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/test_seams.h"
#include "support/records.h"

namespace {

// The separator is set by a free function rather than passed in, so a value left by another test
// could carry over. Texts such as "12.5" and "7.9" need the point.
class DecimalPoint : public ::testing::Test {
 protected:
  void SetUp() override { SetDecimalSeparator('.'); }
};

using RecordFromTextsTest = DecimalPoint;

TEST_F(RecordFromTextsTest, ExampleRecordHasTheExactByteImage) {
  EmployeeRecord record;
  // Filling with 0xAA means the zero bytes checked below must have been written by the call.
  std::memset(&record, 0xAA, sizeof record);
  RecordFromTexts(record, TypedRecordTexts(Ansi("А"), "1", "2", "3", "2004", Ansi("Б")));

  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  EXPECT_EQ(bytes[0], 0xC0);
  EXPECT_EQ(bytes[1], 0x00);
  // Department is a double at offset 56, right after the 56-byte name slot; 1.0 is 3F F0 followed
  // by zeros, stored low byte first.
  const unsigned char department[] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(bytes + 56, department, 8), 0);
  // Day, month and year are 32-bit integers in that order: 2004 is 0x07D4, hence D4 07. The
  // position slot follows at 64 + 12 = 76.
  const unsigned char date[] = {2, 0, 0, 0, 3, 0, 0, 0, 0xD4, 0x07, 0, 0};
  EXPECT_EQ(std::memcmp(bytes + 64, date, 12), 0);
  EXPECT_EQ(bytes[76], 0xC1);
  EXPECT_EQ(bytes[77], 0x00);
}

TEST_F(RecordFromTextsTest, NumbersAreTruncatedTowardsZeroButDepartmentKeepsItsFraction) {
  EmployeeRecord record{};
  // "-2.5" tells truncation from rounding down, which would give -3. The blanks around 2010 are
  // accepted.
  RecordFromTexts(record, TypedRecordTexts("n", "12.5", "7.9", "-2.5", " 2010 ", "p"));
  EXPECT_EQ(record.Day, 7);
  EXPECT_EQ(record.Month, -2);
  EXPECT_EQ(record.Year, 2010);
  EXPECT_EQ(record.Department, 12.5);
}

TEST_F(RecordFromTextsTest, UnusualDatesAreStoredUnchanged) {
  EmployeeRecord record{};
  RecordFromTexts(record, TypedRecordTexts("n", "3", "45", "0", "-3", "p"));
  EXPECT_EQ(record.Day, 45);
  EXPECT_EQ(record.Month, 0);
  EXPECT_EQ(record.Year, -3);
}

TEST_F(RecordFromTextsTest, FailingFieldLeavesEarlierFieldsOverwrittenAndLaterOnesAlone) {
  // The old numbers are all 9, so a surviving 9 marks a field not reached. The month fails after
  // both texts and the day are stored, though the position is the last argument; year and
  // department come after it.
  EmployeeRecord record = MakeRecord("Старое имя", 9, 9, 9, 9, "старая должность");
  EXPECT_THROW(RecordFromTexts(
                   record, TypedRecordTexts(Ansi("Новое"), "1", "5", "май", "2001", Ansi("новая"))),
               EConvertError);
  EXPECT_EQ(FullNameText(record), Ansi("Новое"));
  EXPECT_EQ(PositionText(record), Ansi("новая"));
  EXPECT_EQ(record.Day, 5);
  EXPECT_EQ(record.Month, 9);
  EXPECT_EQ(record.Year, 9);
  EXPECT_EQ(record.Department, 9);
}

// Each refusal as the user reads it: a text names its box and its limit, a number names its box,
// is quoted and is called what is wrong with it.
TEST_F(RecordFromTextsTest, RefusedTextsRaiseTheRightErrorInItsOwnWords) {
  struct Case {
    const char* what;
    std::string fullName, position, day, month, year, department;
    bool textError;  // otherwise a conversion error
    const char* message;
  };
  // Two limits apply to date parts. "1e12" fits a double but not 32 bits, so it is out of range,
  // while "1e400" exceeds a double and fails during conversion with a different message.
  // Department has only the second limit.
  const Case cases[] = {
      {"empty day", "n", "p", "", "1", "1", "1", false,
       "Поле «Дата начала работы: день»: \"\" не является числом"},
      {"day beyond 32 bits", "n", "p", "1e12", "1", "1", "1", false,
       "Поле «Дата начала работы: день»: \"1e12\" — число вне допустимого диапазона"},
      {"day just beyond 32 bits", "n", "p", "2147483648", "1", "1", "1", false,
       "Поле «Дата начала работы: день»: \"2147483648\" — число вне допустимого диапазона"},
      {"day just below 32 bits", "n", "p", "-2147483649", "1", "1", "1", false,
       "Поле «Дата начала работы: день»: \"-2147483649\" — число вне допустимого диапазона"},
      {"day beyond any number", "n", "p", "1e400", "1", "1", "1", false,
       "Поле «Дата начала работы: день»: Число \"1e400\" слишком велико"},
      {"month not a number", "n", "p", "1", "май", "1", "1", false,
       "Поле «Дата начала работы: месяц»: \"май\" не является числом"},
      {"year beyond 32 bits", "n", "p", "1", "1", "3e9", "1", false,
       "Поле «Дата начала работы: год»: \"3e9\" — число вне допустимого диапазона"},
      {"department not a number", "n", "p", "1", "1", "1", "x", false,
       "Поле «№ отдела»: \"x\" не является числом"},
      {"department beyond any number", "n", "p", "1", "1", "1", "-1e999", false,
       "Поле «№ отдела»: Число \"-1e999\" слишком велико"},
      {"name of 56 characters", std::string(56, 'x'), "p", "1", "1", "1", "1", true,
       "Поле «Ф.И.О.»: длиннее 55 символов"},
      {"title of 36 characters", "n", std::string(36, 'x'), "1", "1", "1", "1", true,
       "Поле «Должность»: длиннее 35 символов"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord record{};
    try {
      // The arguments go in the order name, department, day, month, year, position, which differs
      // from the order of the fields in Case. Only the month goes through Ansi, being the one
      // input with Cyrillic letters.
      RecordFromTexts(record, TypedRecordTexts(c.fullName, c.department, c.day, Ansi(c.month),
                                               c.year, c.position));
      ADD_FAILURE() << "accepted";
    } catch (const ETextError& error) {
      EXPECT_TRUE(c.textError);
      EXPECT_EQ(error.Message(), Ansi(c.message));
    } catch (const EConvertError& error) {
      EXPECT_FALSE(c.textError);
      EXPECT_EQ(error.Message(), Ansi(c.message));
    }
  }
}

TEST_F(RecordFromTextsTest, TextsThatFillTheirSlotsExactlyAreKept) {
  EmployeeRecord record;
  // With no zero byte in the old contents, the texts read back at the right length only if the
  // call writes a terminator after them.
  std::memset(&record, 'z', sizeof record);
  const std::string name(kFullNameLimit, 'n');
  const std::string position(kPositionLimit, 'p');
  RecordFromTexts(record,
                  TypedRecordTexts(name, "1", "-2147483648.9", "2147483647", "1", position));
  EXPECT_EQ(FullNameText(record), name);
  EXPECT_EQ(PositionText(record), position);
  // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
  EXPECT_EQ(record.Day, -2147483647 - 1);
  EXPECT_EQ(record.Month, 2147483647);
}

TEST(SlotTextTest, ShorterTextLeavesOldTailBehindItsTerminator) {
  EmployeeRecord record = MakeRecord("Длинное имя сотрудника", 1, 1, 1, 1, "p");
  RecordFromTexts(record, TypedRecordTexts(Ansi("Ан"), "1", "1", "1", "1", "p"));
  EXPECT_EQ(FullNameText(record), Ansi("Ан"));
  // The new name takes bytes 0 and 1 and its terminator byte 2, so byte 3 still holds part of the
  // old name.
  EXPECT_NE(record.FullName[3], '\0');
}

TEST(SlotTextTest, SlotWithoutZeroByteIsCutAtItsEnd) {
  EmployeeRecord record;
  std::memset(&record, 'x', sizeof record);
  EXPECT_EQ(FullNameText(record), std::string(56, 'x'));
  EXPECT_EQ(PositionText(record), std::string(36, 'x'));
}

}  // namespace
