#pragma once

#include "data/employee_record.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/strings.h"

// The one-line text in which every record is shown:
// <name>  № отдела:<department>  Дата начала работы <day>.<month>.<year> Должность <title>
// Numbers go through FloatToStr; texts are used as they stand (Windows-1251).
AnsiString RecordLine(const EmployeeRecord& record);

// Appends the record's line to the lines of a memo box.
void ShowRecord(EmployeeRecord record, TStrings* lines);
