/*
 * Checks the one-line text RecordLine builds from an EmployeeRecord, and that ShowRecord appends
 * such a line to a string list. The department is printed with the current decimal separator,
 * which is shared state, so tests that depend on it set it before formatting. Expected lines are
 * compared whole, which fixes the labels and the spacing between pieces as well as the values.
 */
#include "data/record_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/runtime/float_conversion.h"
#include "platform/runtime/test_seams.h"
#include "support/records.h"

namespace {

TEST(RecordLineTest, PiecesAreJoinedExactly) {
  struct Case {
    const char* what;
    EmployeeRecord record;
    char separator;
    const char* expected;
  };
  // The dots in the date are fixed text: with a comma as separator the department reads 12,5 but
  // the date stays 1.1.2000. Day and month get no leading zeros, and empty texts leave their
  // labels and spaces in place.
  const Case cases[] = {
      {"plain record", MakeRecord("Иванов И.И.", 12, 3, 9, 2010, "инженер"), '.',
       "Иванов И.И.  № отдела:12  Дата начала работы 3.9.2010 Должность инженер"},
      {"empty name", MakeRecord("", 1, 1, 1, 2000, "x"), '.',
       "  № отдела:1  Дата начала работы 1.1.2000 Должность x"},
      {"empty title", MakeRecord("A", 1, 1, 1, 2000, ""), '.',
       "A  № отдела:1  Дата начала работы 1.1.2000 Должность "},
      {"fractional department, comma", MakeRecord("A", 12.5, 1, 1, 2000, "x"), ',',
       "A  № отдела:12,5  Дата начала работы 1.1.2000 Должность x"},
      {"fractional department, point", MakeRecord("A", 12.5, 1, 1, 2000, "x"), '.',
       "A  № отдела:12.5  Дата начала работы 1.1.2000 Должность x"},
      {"negative department, zero day, negative year", MakeRecord("A", -4, 0, 1, -5, "x"), ',',
       "A  № отдела:-4  Дата начала работы 0.1.-5 Должность x"},
      {"NaN department", MakeRecord("A", std::numeric_limits<double>::quiet_NaN(), 1, 1, 1, "x"),
       '.', "A  № отдела:NAN  Дата начала работы 1.1.1 Должность x"},
      {"trailing spaces kept", MakeRecord("A  ", 1, 1, 1, 1, "x  "), '.',
       "A    № отдела:1  Дата начала работы 1.1.1 Должность x  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDecimalSeparator(c.separator);
    EXPECT_EQ(RecordLine(c.record), Ansi(c.expected));
  }
}

TEST(RecordLineTest, SlotsWithoutZeroByteAreCutAtTheirEnds) {
  EmployeeRecord record = MakeRecord("", 1, 1, 1, 1, "");
  std::memset(record.FullName, 'N', sizeof record.FullName);
  std::memset(record.Position, 'P', sizeof record.Position);
  const AnsiString line = RecordLine(record);
  // 56 bytes of name plus the first blank before the department label. Reading past the slot would
  // put bytes of the department here.
  EXPECT_EQ(line.substr(0, 57), std::string(56, 'N') + ' ');
  // The last 37 characters are the blank after the position label and the 36 bytes of the slot, so
  // nothing may follow them.
  EXPECT_EQ(line.substr(line.size() - 37), ' ' + std::string(36, 'P'));
}

TEST(ShowRecordTest, AppendsOneLineAtTheEnd) {
  TStringList lines;
  lines.Add("before");
  SetDecimalSeparator(',');
  // The list is passed by pointer and stays owned by the test. The earlier entry must keep index
  // 0.
  ShowRecord(MakeRecord("Б", 2.5, 1, 1, 2000, "x"), &lines);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Strings(0), "before");
  EXPECT_EQ(lines.Strings(1), Ansi("Б  № отдела:2,5  Дата начала работы 1.1.2000 Должность x"));
}

}  // namespace
