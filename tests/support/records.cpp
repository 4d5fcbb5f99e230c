#include "support/records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ansi_string.h"

namespace {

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

EmployeeRecord DatedRecord(int day, int month, int year, double department) {
  const std::string name = std::to_string(day) + "." + std::to_string(month) + "." +
                           std::to_string(year) + " #" + std::to_string(department);
  return MakeRecord(name, department, day, month, year, "x");
}

bool SameBytes(const EmployeeRecord& a, const EmployeeRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string FileImage(const std::vector<EmployeeRecord>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()),
                     records.size() * sizeof(EmployeeRecord));
}
