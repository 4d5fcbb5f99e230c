/*
 * Joins a record's texts and numbers into its listing line, and hands that line to a list.
 */
#include "data/record_line.h"

#include "platform/runtime/float_conversion.h"

AnsiString RecordLine(const EmployeeRecord& record) {
  static const AnsiString kDepartment = Ansi("  № отдела:");
  static const AnsiString kStartDate = Ansi("  Дата начала работы ");
  static const AnsiString kPosition = Ansi(" Должность ");

  AnsiString line = FullNameText(record);
  line += kDepartment;
  line += FloatToStr(record.Department);
  line += kStartDate;
  line += FloatToStr(record.Day);
  // The dots in the date are fixed characters, whatever decimal separator FloatToStr uses for the
  // department.
  line += '.';
  line += FloatToStr(record.Month);
  line += '.';
  line += FloatToStr(record.Year);
  line += kPosition;
  line += PositionText(record);
  return line;
}

void ShowRecord(EmployeeRecord record, TStrings* lines) { lines->Add(RecordLine(record)); }
