// StrToFloat on arbitrary text under either separator; the first input byte picks ',' when it is
// ',' and '.' otherwise, the rest is the text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/float_conversion.h"
#include "platform/runtime/test_seams.h"

namespace {

// The references come from glibc, not from the code under test. The process never calls
// setlocale, so printf and strtod work in the C locale with '.'.

// The correctly rounded double of a text StrToFloat accepted (such a text holds no zero byte).
double ReferenceValue(AnsiString text, char separator) {
  for (char& c : text) {
    if (c == separator) c = '.';
  }
  return std::strtod(text.c_str(), nullptr);
}

// The value rounded to 15 significant digits and read back: infinite when the rounding carries
// it past the largest double.
double RoundedTo15Digits(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.14e", value);
  return std::strtod(text, nullptr);
}

bool SameDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] == ',' ? ',' : '.';
  SetDecimalSeparator(separator);
  const AnsiString text(reinterpret_cast<const char*>(data) + 1, size - 1);

  double value = 0;
  try {
    value = StrToFloat(text);
  } catch (const EConvertError&) {
    return 0;
  }
  // Any other exception escapes, and libFuzzer reports the abort that follows as a crash.
  FUZZ_CHECK(std::isfinite(value));
  FUZZ_CHECK(SameDouble(value, ReferenceValue(text, separator)));

  // FloatToStr keeps 15 significant digits, so its text must read back as exactly the double
  // nearest to the value rounded to 15 digits (which also makes a second print of it the same
  // text), or be refused as too large when that rounding passes the largest double.
  const AnsiString printed = FloatToStr(value);
  const double expected = RoundedTo15Digits(value);
  try {
    const double reread = StrToFloat(printed);
    FUZZ_CHECK(std::isfinite(expected));
    FUZZ_CHECK(reread == expected);
    FUZZ_CHECK(FloatToStr(reread) == printed);
  } catch (const EConvertError&) {
    FUZZ_CHECK(std::isinf(expected));
  }
  return 0;
}
