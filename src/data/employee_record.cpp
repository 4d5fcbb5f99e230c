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
void CopyToSlot(char (&slot)[N], const AnsiString& text, const char* fieldName) {
  if (text.size() > N - 1) {
    throw ETextError(Ansi("Поле «") + Ansi(fieldName) + Ansi("» длиннее ") + std::to_string(N - 1) +
                     Ansi(" символов"));
  }
  std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = '\0';
}

std::int32_t TruncatedInteger(const AnsiString& text, const char* boxName) {
  const double value = std::trunc(StrToFloatInBox(text, Ansi(boxName)));
  if (!(value >= -2147483648.0 && value <= 2147483647.0)) {
    throw EConvertError(BoxRefusalPrefix(Ansi(boxName)) + "\"" + text +
                        Ansi("\" — число вне допустимого диапазона"));
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

AnsiString FullNameText(const EmployeeRecord& record) { return SlotText(record.FullName); }

AnsiString PositionText(const EmployeeRecord& record) { return SlotText(record.Position); }

void RecordFromTexts(EmployeeRecord& record, const AnsiString& fullName, const AnsiString& position,
                     const AnsiString& day, const AnsiString& month, const AnsiString& year,
                     const AnsiString& department) {
  CopyToSlot(record.FullName, fullName, "Ф.И.О.");
  CopyToSlot(record.Position, position, "Должность");
  record.Day = TruncatedInteger(day, "Дата начала работы: день");
  record.Month = TruncatedInteger(month, "Дата начала работы: месяц");
  record.Year = TruncatedInteger(year, "Дата начала работы: год");
  record.Department = StrToFloatInBox(department, Ansi("№ отдела"));
}
