#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/box_text.h"

// One employee: the same 112 bytes in memory and in the data file, little-endian, no gaps.
// Texts are Windows-1251 and end at the first zero byte of their slot; bytes after it carry
// no meaning.
struct EmployeeRecord {
  char FullName[56];
  double Department;
  std::int32_t Day;
  std::int32_t Month;
  std::int32_t Year;
  char Position[36];
};

constexpr int RecordSize = 112;

static_assert(std::endian::native == std::endian::little, "the data file is little-endian");
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
static_assert(sizeof(EmployeeRecord) == RecordSize);
static_assert(offsetof(EmployeeRecord, FullName) == 0);
static_assert(offsetof(EmployeeRecord, Department) == 56);
static_assert(offsetof(EmployeeRecord, Day) == 64);
static_assert(offsetof(EmployeeRecord, Month) == 68);
static_assert(offsetof(EmployeeRecord, Year) == 72);
static_assert(offsetof(EmployeeRecord, Position) == 76);

constexpr std::size_t kFullNameLimit = sizeof(EmployeeRecord::FullName) - 1;
constexpr std::size_t kPositionLimit = sizeof(EmployeeRecord::Position) - 1;

// The text of a slot up to its zero byte; a slot with no zero byte (a damaged file) is cut at
// the slot's end.
AnsiString FullNameText(const EmployeeRecord& record);
AnsiString PositionText(const EmployeeRecord& record);

// The boxes of one record as the user filled them.
struct RecordTexts {
  BoxText FullName;
  BoxText Department;
  BoxText Day;
  BoxText Month;
  BoxText Year;
  BoxText Position;
};

// Fills `record` from the texts, taken in this order: full name, job title, day, month, year,
// department. Numbers go through StrToFloat; day, month and year are truncated towards zero.
// A failing field raises, naming its box (EConvertError for a number, or one beyond 32 bits;
// ETextError for a text longer than its slot), and leaves the fields before it already
// overwritten.
void RecordFromTexts(EmployeeRecord& record, const RecordTexts& texts);
