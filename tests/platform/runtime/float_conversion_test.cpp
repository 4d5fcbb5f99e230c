/*
 * Checks how texts become doubles and doubles become texts under either decimal separator, and how
 * that separator is picked from the locale. The parameterised tests set the separator before each
 * body, keep their tables in '.' form and pass texts through InSeparator, so one table serves both
 * runs. Parsing and printing are first tested apart, against fixed tables, then together on random
 * decimals. The separator outlives a single call, so the last test needs a fresh process for each
 * row, where nothing has chosen it yet.
 */
#include "platform/runtime/float_conversion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/test_seams.h"
#include "support/scoped_environment.h"

namespace {

// Every test runs once with '.' and once with ',' as the separator. Texts in the tables are
// written for '.'; under ',' the two characters swap, so "1,5" always means the wrong separator.
class SeparatorTest : public ::testing::TestWithParam<char> {
 protected:
  // The setting is not put back afterwards. Each parameterised test makes its own, so their order
  // does not matter, but a plain TEST that converts numbers in this process could not count on
  // '.'.
  void SetUp() override { SetDecimalSeparator(GetParam()); }

  // Swaps both characters in one pass, so a character already changed is not changed back: under
  // ',' the text "1,000.5" becomes "1.000,5". Two replacements over the whole text, one after the
  // other, would merge the separators.
  std::string InSeparator(std::string text) const {
    if (GetParam() == '.') return text;
    for (char& c : text) {
      if (c == '.') {
        c = ',';
      } else if (c == ',') {
        c = '.';
      }
    }
    return text;
  }
};

INSTANTIATE_TEST_SUITE_P(BothSeparators, SeparatorTest, ::testing::Values('.', ','),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // characters themselves cannot serve as names.
                           return std::string(info.param == '.' ? "Point" : "Comma");
                         });

// Gives the text of the conversion error, or "no error" when the text was accepted, so that a
// wrongly accepted text shows up as a mismatch with the expected message. An exception of another
// type passes through and fails the test.
std::string ConvertMessage(const std::string& text) {
  try {
    StrToFloat(text);
  } catch (const EConvertError& error) {
    return error.Message();
  }
  return "no error";
}

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kSmallest = std::numeric_limits<double>::denorm_min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST_P(SeparatorTest, StrToFloatAcceptsTheNumberGrammar) {
  struct Case {
    const char* text;
    double expected;
  };
  // The last rows sit at the edges of binary64. 2.5e-324 lies just above half of the smallest
  // double (about 2.47e-324) and so rounds up to it, while 1e-400 goes to zero and keeps its sign.
  // Exponents too long for an integer type must still give a result: zero for a negative one, and
  // zero again for a zero mantissa with a huge positive one.
  const Case cases[] = {
      {"0", 0.0},
      {"12", 12.0},
      {"-4", -4.0},
      {"+7", 7.0},
      {"007", 7.0},
      {"12.5", 12.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.5", -0.5},
      {"0.1", 0.1},
      {" \t 3.25 \t", 3.25},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"2e+2", 200.0},
      {"1.5e-3", 0.0015},
      {"-1.5E+10", -1.5e10},
      {".5e1", 5.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"1.7976931348623157e308", kMax},
      {"4.9e-324", kSmallest},
      {"2.5e-324", kSmallest},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0.0000000000000000000001e-400", 0.0},
      {"1e-99999999999999999999", 0.0},
      {"0e99999999999999999999", 0.0},
  };
  for (const Case& c : cases) {
    const std::string text = InSeparator(c.text);
    SCOPED_TRACE(text);
    const double value = StrToFloat(text);
    EXPECT_EQ(value, c.expected);
    // 0.0 and -0.0 compare equal, so the sign of a zero needs this check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
  }
}

// A text that is no number is called no number; a number beyond binary64 is called too large.
TEST_P(SeparatorTest, StrToFloatRejectsOtherTextsQuotingThem) {
  // Grouping marks are refused along with the wrong separator, and so are the hexadecimal,
  // infinity and NaN spellings that strtod would take. Spaces and tabs around a number are
  // allowed, but a line feed is not. The last text is written as two literals because "\xA05"
  // would be read as one escape.
  const char* const notNumbers[] = {
      "",
      "   ",
      "abc",
      ".",
      "-",
      "+",
      "e5",
      "1e",
      "1e+",
      "1,5",
      "1,000",
      "1 000",
      "1,000.5",
      "1.2.3",
      "--1",
      "+-1",
      "1-",
      "1e5.5",
      "1.5 e3",
      "12abc",
      "0x10",
      "inf",
      "INF",
      "-inf",
      "nan",
      "5\n",
      "\xA0"
      "5",  // a no-break space is not a blank
  };
  // 1.8e308 is just past the largest double, about 1.7977e308. "0.1e310" equals 1e309, so the
  // value decides and not the exponent as written.
  const char* const tooLarge[] = {
      "1e309", "-1e309", "1.8e308", "1e99999999999999999999", "0.1e310",
  };
  for (const char* pattern : notNumbers) {
    const std::string text = InSeparator(pattern);
    SCOPED_TRACE(text);
    // Only the fixed wording goes through Ansi. The text is joined on byte for byte, so the
    // message must quote it unchanged, including the lone 0xA0 byte.
    EXPECT_EQ(ConvertMessage(text), "\"" + text + Ansi("\" не является числом"));
  }
  for (const char* pattern : tooLarge) {
    const std::string text = InSeparator(pattern);
    SCOPED_TRACE(text);
    EXPECT_EQ(ConvertMessage(text), Ansi("Число \"") + text + Ansi("\" слишком велико"));
  }
}

TEST_P(SeparatorTest, FloatToStrGivesTheShortestFormUpTo15Digits) {
  struct Case {
    double value;
    const char* expected;
  };
  // Values are rounded to 15 significant digits first, and the rounded value picks the form: plain
  // from 0.00001 up to below 1E15, with an exponent outside that. So 999999999999999.9 becomes
  // 1E15, and 9.999999999999999e-6, with 16 digits, rounds up to 0.00001, while
  // 9.99999999999999e-6 has just 15 and keeps its exponent. A negative zero loses its sign.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {12.0, "12"},
      {-4.0, "-4"},
      {2010.0, "2010"},
      {100.0, "100"},
      {12.5, "12.5"},
      {0.5, "0.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {1234.5678, "1234.5678"},
      {0.00012345, "0.00012345"},
      {1e14, "100000000000000"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {250000000000000.25, "250000000000000"},
      {-123456789012345.6, "-123456789012346"},
      {999999999999999.9, "1E15"},
      {1e15, "1E15"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {-1e100, "-1E100"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {-1e-5, "-0.00001"},
      {9.999999999999999e-6, "0.00001"},
      {9.99999999999999e-6, "9.99999999999999E-6"},
      {1.5e-10, "1.5E-10"},
      {-2.5e-7, "-2.5E-7"},
      {kMax, "1.79769313486232E308"},
      {kSmallest, "4.94065645841247E-324"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {kInfinity, "INF"},
      {-kInfinity, "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FloatToStr(c.value), InSeparator(c.expected));
  }
}

// Any double nearest to a decimal of at most 15 significant digits prints as that decimal, so
// it reads back as the same double.
TEST_P(SeparatorTest, FloatToStrReadsBackForFifteenDigitDecimals) {
  // The fixed seed gives the same decimals on each run, so a failure can be repeated.
  std::mt19937_64 random(20100101);
  std::uniform_int_distribution<long long> mantissa(100'000'000'000'000, 999'999'999'999'999);
  // Stays clear of both ends of the range: near the bottom, subnormal doubles hold fewer than 15
  // digits and would not read back.
  std::uniform_int_distribution<int> wideExponent(-290, 290);
  // Crosses both points where the printed form changes, 1e-5 and 1e15, which the wide range would
  // seldom hit.
  std::uniform_int_distribution<int> narrowExponent(-8, 17);
  std::uniform_int_distribution<int> significantDigits(1, 15);
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(mantissa(random));
    // Cuts digits from the right, so the first one stays non-zero: "123456789012345" cut to 3 is
    // "123".
    digits.resize(static_cast<std::size_t>(significantDigits(random)));
    const int exponent = i % 2 == 0 ? wideExponent(random) : narrowExponent(random);
    std::string decimal = i % 3 == 0 ? "-" : "";
    decimal += digits.front();
    decimal += '.' + digits.substr(1) + 'e' + std::to_string(exponent);
    double value = 0;
    // from_chars ignores locale and separator, so the reference value does not depend on the code
    // under test. It also takes a mantissa such as "7." when only one digit is left.
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    const std::string printed = FloatToStr(value);
    SCOPED_TRACE(decimal + " printed as " + printed);
    ASSERT_EQ(StrToFloat(printed), value);
  }
}

// An unknown locale falls back to '.', and an empty name stands for the locale the environment
// sets.
TEST(DecimalSeparatorTest, FollowsTheLocale) {
  EXPECT_EQ(DecimalSeparatorOfLocale("C"), '.');
  EXPECT_EQ(DecimalSeparatorOfLocale("no_SUCH.locale"), '.');
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
  EXPECT_EQ(DecimalSeparatorOfLocale("ru_RU.UTF-8"), ',');

  {
    const ScopedEnvironment environment("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(DecimalSeparatorOfLocale(""), ',');
  }
  const ScopedEnvironment environment("LC_ALL", "C");
  EXPECT_EQ(DecimalSeparatorOfLocale(""), '.');
}

// The decimal mark is the one the environment's LC_NUMERIC gives, taken when the program first
// reads or writes a number. Each row starts a process of its own, with only these settings.
TEST(DecimalSeparatorTest, TheFirstNumberFollowsTheLocaleTheEnvironmentSets) {
  // The rows need all four locales, so one that is absent skips the whole test.
  for (const char* locale : {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ps_AF.UTF-8"}) {
    if (!LocaleInstalled(locale)) GTEST_SKIP() << "locale " << locale << " is not installed";
  }
  // This style runs the test binary anew for each death test. A plain fork would inherit a
  // separator that an earlier test had already set.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::vector<std::pair<const char*, const char*>> environment;
    const char* shown;  // 12.5 as the listing shows it
    const char* typed;  // how a user types 0.25
  };
  // LC_ALL wins over LC_NUMERIC, which wins over LANG; LC_CTYPE has no say in the mark. Unknown
  // locales and an empty environment end at '.'.
  const Case cases[] = {
      {{{"LC_ALL", "ru_RU.UTF-8"}}, "12,5", "0,25"},
      {{{"LANG", "ru_RU.UTF-8"}}, "12,5", "0,25"},
      {{{"LANG", "de_DE.UTF-8"}}, "12,5", "0,25"},
      {{{"LANG", "en_US.UTF-8"}}, "12.5", "0.25"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "ru_RU.UTF-8"}}, "12,5", "0,25"},
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_NUMERIC", "en_US.UTF-8"}}, "12.5", "0.25"},
      {{{"LANG", "ru_RU.UTF-8"}, {"LC_CTYPE", "C"}}, "12,5", "0,25"},
      {{{"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "12.5", "0.25"},
      // A mark of more than one byte (U+066B) has no place in a Windows-1251 text.
      {{{"LANG", "ps_AF.UTF-8"}}, "12.5", "0.25"},
      {{{"LANG", "C.UTF-8"}}, "12.5", "0.25"},
      {{{"LANG", "POSIX"}}, "12.5", "0.25"},
      {{{"LANG", "xx_XX.UTF-8"}}, "12.5", "0.25"},
      {{}, "12.5", "0.25"},
  };
  for (const Case& c : cases) {
    std::string settings;
    for (const auto& [name, value] : c.environment)
      settings += std::string(name) + "=" + value + " ";
    SCOPED_TRACE(settings);
    // The child clears the variables before setting its own, since it inherits those of the test
    // run. FloatToStr comes first and so makes the choice, which StrToFloat must then share. The
    // line on stderr appears in the failure report.
    EXPECT_EXIT(
        {
          for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_CTYPE", "LANG"}) unsetenv(name);
          for (const auto& [name, value] : c.environment) setenv(name, value, 1);
          const std::string shown = FloatToStr(12.5);
          const double typed = StrToFloat(c.typed);
          std::fprintf(stderr, "shown %s, typed %s read as %g\n", shown.c_str(), c.typed, typed);
          std::_Exit(shown == c.shown && typed == 0.25 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
