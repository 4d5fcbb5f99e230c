/*
 * Turns the fixed-size text slots of a record into strings and fills a record from the texts of
 * its boxes. Each conversion checks its box before writing the field, so a refused text leaves
 * that field as it was.
 */
#include "data/employee_record.h"

#include <cmath>
#include <cstring>

#include "platform/runtime/exception.h"
#include "platform/runtime/float_conversion.h"

namespace {

template <std::size_t N>
AnsiString SlotText(const char (&slot)[N]) {
  return AnsiString(slot, ::strnlen(slot, N));
}

// A slot always ends with a zero byte; the old tail after it is left as it was.
template <std::size_t N>
void CopyToSlot(char (&slot)[N], const BoxText& box) {
  const AnsiString& text = box.Text;
  // One byte is kept for the closing zero: a 56-byte slot takes at most 55 characters.
  if (text.size() > N - 1) {
    throw ETextError(BoxRefusalPrefix(box) + Ansi("длиннее ") + std::to_string(N - 1) +
                     Ansi(" символов"));
  }
  std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = '\0';
}

std::int32_t TruncatedInteger(const BoxText& box) {
  const double value = std::trunc(StrToFloatInBox(box));
  // Written as a negation so that a NaN would be refused too; the check follows the truncation, so
  // 2147483647.9 passes as 2147483647.
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
    throw EConvertError(BoxRefusalPrefix(box) + "\"" + box.Text +
                        Ansi("\" — число вне допустимого диапазона"));
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

AnsiString FullNameText(const EmployeeRecord& record) { return SlotText(record.FullName); }

AnsiString PositionText(const EmployeeRecord& record) { return SlotText(record.Position); }

void RecordFromTexts(EmployeeRecord& record, const RecordTexts& texts) {
  CopyToSlot(record.FullName, texts.FullName);
  CopyToSlot(record.Position, texts.Position);
  record.Day = TruncatedInteger(texts.Day);
  record.Month = TruncatedInteger(texts.Month);
  record.Year = TruncatedInteger(texts.Year);
  record.Department = StrToFloatInBox(texts.Department);
}
