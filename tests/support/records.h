#pragma once

#include <string_view>
#include <vector>

#include "data/employee_record.h"

// A record with the given fields; texts are UTF-8 here and stored as Windows-1251.
EmployeeRecord MakeRecord(std::string_view fullName, double department, int day, int month,
                          int year, std::string_view position = "");

// A record that differs from others only by its start date and department.
EmployeeRecord DatedRecord(int day, int month, int year, double department = 1);

// Records with start dates and departments spread over realistic ranges (seeded, so every run
// sees the same ones), and texts of typical length.
std::vector<EmployeeRecord> RandomRecords(std::size_t count);

// A record's texts (Windows-1251) as typed into the window's boxes, each named as the window
// names its box, in the window's order.
RecordTexts TypedRecordTexts(const AnsiString& fullName, const AnsiString& department,
                             const AnsiString& day, const AnsiString& month, const AnsiString& year,
                             const AnsiString& position);

bool SameBytes(const EmployeeRecord& a, const EmployeeRecord& b);

// The record images laid end to end, as a data file holds them.
std::string FileImage(const std::vector<EmployeeRecord>& records);
