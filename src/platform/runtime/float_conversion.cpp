/*
 * Converts between text and double using one process-wide fraction separator, which every parse
 * and every non-whole finite result takes from the same atomic slot. Reading text goes in two
 * stages: a hand-written grammar check rewrites the input with '.' as the separator, then
 * std::from_chars, which ignores locales, computes the value. The check also records the sign and
 * magnitude, because from_chars does not say whether an out-of-range number was too small or too
 * large. Printing rounds to 15 significant digits first and only then picks fixed or exponent
 * notation, so the choice depends on the rounded value.
 */
#include "platform/runtime/float_conversion.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "platform/runtime/exception.h"
#include "platform/runtime/test_seams.h"

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed newlocale never reaches freelocale.
struct LocaleDeleter {
  void operator()(locale_t locale) const { freelocale(locale); }
};
using OwnedLocale = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

// The local static is initialised on the first call, safely even when threads race to it. A later
// change of the environment goes unnoticed until SetDecimalSeparator is given '\0'.
std::atomic<char>& SeparatorSlot() {
  static std::atomic<char> separator{DecimalSeparatorOfLocale("")};
  return separator;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the grammar check learns about an accepted text, enough to tell underflow from overflow.
struct NumberShape {
  // The text with the user's separator replaced by '.' and no leading '+', for std::from_chars.
  std::string normalized;
  bool negative = false;
  bool allDigitsZero = true;
  // The decimal exponent of the first nonzero digit, clamped far beyond binary64's range.
  long long leadingExponent = 0;
};

// Digits stop accumulating once the exponent reaches this bound, so it stays below 10^10 and
// cannot overflow long long, however many digits the text has.
constexpr long long kExponentClamp = 1'000'000'000;

// Checks the grammar: blanks, sign, digits [separator digits], [e|E [sign] digits], blanks.
bool ParseShape(std::string_view text, char separator, NumberShape& shape) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  std::size_t i = begin;

  if (i < end && (text[i] == '+' || text[i] == '-')) {
    shape.negative = text[i] == '-';
    if (shape.negative) shape.normalized.push_back('-');
    ++i;
  }

  // Counts digits on both sides of the separator, leading zeros included; firstNonzeroIndex is a
  // position in this same count, and -1 means only zeros so far.
  std::size_t mantissaDigits = 0;
  long long digitsBeforePoint = 0;
  long long firstNonzeroIndex = -1;
  bool afterPoint = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (c != '0' && firstNonzeroIndex < 0) {
        firstNonzeroIndex = static_cast<long long>(mantissaDigits);
      }
      ++mantissaDigits;
      if (!afterPoint) ++digitsBeforePoint;
      shape.normalized.push_back(c);
    } else if (c == separator && !afterPoint) {
      afterPoint = true;
      shape.normalized.push_back('.');
    } else {
      break;
    }
  }
  // Refuses an empty text, a lone sign and a lone separator, while ".5" and "5." pass with one
  // digit each.
  if (mantissaDigits == 0) return false;

  long long exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    shape.normalized.push_back('e');
    ++i;
    bool exponentNegative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      if (exponentNegative) shape.normalized.push_back('-');
      ++i;
    }
    const std::size_t exponentStart = i;
    for (; i < end && IsDigit(text[i]); ++i) {
      if (exponent < kExponentClamp) exponent = exponent * 10 + (text[i] - '0');
      // The digits are copied in full even when the clamp has stopped `exponent`, so from_chars
      // judges the range on the real text.
      shape.normalized.push_back(text[i]);
    }
    // An "e" must be followed by a digit: "5e" and "5e-" are refused.
    if (i == exponentStart) return false;
    if (exponentNegative) exponent = -exponent;
  }
  if (i != end) return false;

  if (firstNonzeroIndex >= 0) {
    shape.allDigitsZero = false;
    // For "0.00123" one digit precedes the point and the first nonzero digit has index 3, giving 1
    // - 1 - 3 = -3; for "123e400" it gives 3 - 1 - 0 + 400 = 402.
    shape.leadingExponent = digitsBeforePoint - 1 - firstNonzeroIndex + exponent;
  }
  return true;
}

[[noreturn]] void ThrowNotANumber(const AnsiString& text) {
  throw EConvertError("\"" + text + Ansi("\" не является числом"));
}

[[noreturn]] void ThrowTooLarge(const AnsiString& text) {
  throw EConvertError(Ansi("Число \"") + text + Ansi("\" слишком велико"));
}

// The parts of a finite nonzero value rounded to 15 significant digits.
struct Rounded {
  bool negative = false;
  std::string digits;  // no trailing zeros, at least one digit
  int exponent = 0;    // decimal exponent of the first digit
};

// Takes the digits from scientific output with 14 places after the point: 1234.5 prints as
// 1.23450000000000e+03 and becomes digits "12345" with exponent 3. The value must be finite, since
// the parsing relies on finding an 'e'.
Rounded RoundTo15Digits(double value) {
  char buffer[32];
  const auto result =
      std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::scientific, 14);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Rounded rounded;
  std::size_t i = 0;
  if (text[i] == '-') {
    rounded.negative = true;
    ++i;
  }
  const std::size_t exponentMark = text.find('e');
  for (; i < exponentMark; ++i) {
    if (text[i] != '.') rounded.digits.push_back(text[i]);
  }
  while (rounded.digits.size() > 1 && rounded.digits.back() == '0') rounded.digits.pop_back();
  std::string_view exponentText = text.substr(exponentMark + 1);
  // to_chars writes "+" before a nonnegative exponent, but from_chars does not accept one.
  if (exponentText.front() == '+') exponentText.remove_prefix(1);
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), rounded.exponent);
  return rounded;
}

}  // namespace

char DecimalSeparator() { return SeparatorSlot().load(std::memory_order_relaxed); }

// '\0' reads the environment's locale anew instead of being stored as a separator.
void SetDecimalSeparator(char separator) {
  SeparatorSlot().store(separator != '\0' ? separator : DecimalSeparatorOfLocale(""),
                        std::memory_order_relaxed);
}

char DecimalSeparatorOfLocale(const char* localeName) {
  // newlocale/nl_langinfo_l read the named locale without touching the process-wide one.
  const OwnedLocale locale(newlocale(LC_NUMERIC_MASK, localeName ? localeName : "", locale_t{}));
  if (!locale) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, locale.get());
  // The separator is held in a single char, so a longer one, such as a multibyte UTF-8 character,
  // falls back to '.'.
  if (radix == nullptr || radix[0] == '\0' || radix[1] != '\0') return '.';
  return radix[0];
}

double StrToFloat(const AnsiString& text) {
  NumberShape shape;
  if (!ParseShape(text, DecimalSeparator(), shape)) ThrowNotANumber(text);
  const char* first = shape.normalized.data();
  const char* last = first + shape.normalized.size();
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    // from_chars reports underflow and overflow alike and leaves `value` untouched.
    if (shape.allDigitsZero || shape.leadingExponent < 0) return shape.negative ? -0.0 : 0.0;
    ThrowTooLarge(text);
  }
  if (error != std::errc{} || end != last) ThrowNotANumber(text);
  return value;
}

double StrToFloatInBox(const BoxText& box) {
  // Only conversion errors are caught; they are thrown again as the same type, so callers need no
  // separate handler for boxes.
  try {
    return StrToFloat(box.Text);
  } catch (const EConvertError& error) {
    throw EConvertError(BoxRefusalPrefix(box) + error.Message());
  }
}

AnsiString FloatToStr(double value) {
  // These words do not read back: StrToFloat requires at least one digit.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // A whole number below 10^15 has at most 15 digits, so it prints as itself: the usual case (a
  // department, a day, a month, a year), at a fraction of the cost of rounding.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    char digits[24];
    // The bound of 10^15 makes the cast to int64 exact, and the buffer has ample room for a sign
    // and 15 digits.
    const auto end =
        std::to_chars(std::begin(digits), std::end(digits), static_cast<std::int64_t>(value)).ptr;
    return AnsiString(digits, end);
  }

  const Rounded rounded = RoundTo15Digits(value);
  const std::string& digits = rounded.digits;
  const int count = static_cast<int>(digits.size());
  const char separator = DecimalSeparator();
  AnsiString result;
  if (rounded.negative) result.push_back('-');

  // The test uses the rounded exponent: 999999999999999.9 is below 10^15, but rounds to 1 with
  // exponent 15 and so prints as "1E15".
  if (rounded.exponent >= -5 && rounded.exponent < 15) {
    if (rounded.exponent < 0) {
      result += '0';
      result += separator;
      // The "0" before the separator stands for the units, so 0.00123 with exponent -3 needs two
      // more zeros before "123".
      result.append(static_cast<std::size_t>(-rounded.exponent - 1), '0');
      result += digits;
    } else {
      const int integerDigits = rounded.exponent + 1;
      // A fractional value can still round to a whole one: 99999999999999.99 becomes digit "1"
      // with exponent 14, and 14 zeros restore the stripped places.
      if (count <= integerDigits) {
        result += digits;
        result.append(static_cast<std::size_t>(integerDigits - count), '0');
      } else {
        result.append(digits, 0, static_cast<std::size_t>(integerDigits));
        result += separator;
        result.append(digits, static_cast<std::size_t>(integerDigits));
      }
    }
    return result;
  }

  result += digits[0];
  // A single digit takes no separator, hence "1E20" rather than "1.E20".
  if (count > 1) {
    result += separator;
    result.append(digits, 1);
  }
  result += 'E';
  result += std::to_string(rounded.exponent);
  return result;
}
