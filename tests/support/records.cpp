/*
 * Makes employee records for tests and turns them into the forms that tests compare: raw bytes,
 * file images and typed texts. MakeRecord is the base that DatedRecord and RandomRecords build on.
 */
#include "support/records.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "platform/runtime/ansi_string.h"

namespace {

// Clears the whole slot, then copies at most N - 1 bytes, so a longer text is cut and a zero
// always ends it: a slot of 8 keeps 7 bytes of a 10-byte text. The length is counted after
// conversion to Windows-1251.
template <std::size_t N>
void CopyText(char (&slot)[N], std::string_view utf8) {
  const AnsiString text = Ansi(utf8);
  std::memset(slot, 0, N);
  std::memcpy(slot, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

EmployeeRecord MakeRecord(std::string_view fullName, double department, int day, int month,
                          int year, std::string_view position) {
  EmployeeRecord record{};
  CopyText(record.FullName, fullName);
  record.Department = department;
  record.Day = day;
  record.Month = month;
  record.Year = year;
  CopyText(record.Position, position);
  return record;
}

// The name spells out the date and department, so a listing shows which record is which: 5, 6,
// 2001 with the default department gives "5.6.2001 #1.000000".
EmployeeRecord DatedRecord(int day, int month, int year, double department) {
  const std::string name = std::to_string(day) + "." + std::to_string(month) + "." +
                           std::to_string(year) + " #" + std::to_string(department);
  return MakeRecord(name, department, day, month, year, "x");
}

std::vector<EmployeeRecord> RandomRecords(std::size_t count) {
  std::mt19937 engine(20240611);
  // Stopping at 28 keeps every drawn date valid, February included.
  std::uniform_int_distribution<int> day(1, 28);
  std::uniform_int_distribution<int> month(1, 12);
  std::uniform_int_distribution<int> year(1990, 2024);
  std::uniform_int_distribution<int> department(1, 40);
  const EmployeeRecord prototype =
      MakeRecord("Иванов Иван Иванович", 1, 1, 1, 2000, "старший инженер");
  std::vector<EmployeeRecord> records(count, prototype);
  for (EmployeeRecord& record : records) {
    // The order of the draws is part of the result: swapping two of them gives other records from
    // the same seed.
    record.Day = day(engine);
    record.Month = month(engine);
    record.Year = year(engine);
    record.Department = department(engine);
  }
  return records;
}

// Compares the whole object, including text bytes after the terminating zero, so the clearing in
// CopyText matters here.
bool SameBytes(const EmployeeRecord& a, const EmployeeRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string FileImage(const std::vector<EmployeeRecord>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()),
                     records.size() * sizeof(EmployeeRecord));
}

// The texts are kept as typed, with no check, so a department of "x" can be passed to test a
// refusal.
RecordTexts TypedRecordTexts(const AnsiString& fullName, const AnsiString& department,
                             const AnsiString& day, const AnsiString& month, const AnsiString& year,
                             const AnsiString& position) {
  return {.FullName = {fullName, "Ф.И.О."},
          .Department = {department, "№ отдела"},
          .Day = {day, "Дата начала работы: день"},
          .Month = {month, "Дата начала работы: месяц"},
          .Year = {year, "Дата начала работы: год"},
          .Position = {position, "Должность"}};
}
