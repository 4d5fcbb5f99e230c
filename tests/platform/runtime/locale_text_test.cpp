/*
 * Checks that InLocaleEncoding gives a text in the encoding of the locale set through LC_ALL, or
 * no value when that encoding lacks one of its characters.
 */
#include "platform/runtime/locale_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_environment.h"

namespace {

TEST(LocaleTextTest, TextComesInTheLocalesEncodingOrNotAtAll) {
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
  const std::string russian = "нужен дисплей";
  struct Case {
    const char* locale;
    std::string text;
    std::optional<std::string> expected;
  };
  // An unknown locale is treated like "C", so Cyrillic has no result there either.
  const Case cases[] = {
      {"ru_RU.UTF-8", russian, russian},
      {"C.UTF-8", russian, russian},
      // ASCII has no Cyrillic: nothing, rather than question marks or a cut line.
      {"C", russian, std::nullopt},
      {"C", "display " + russian, std::nullopt},
      {"C", "no display", "no display"},
      {"no_SUCH.locale", russian, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ": " + c.text);
    // Changes with each row, so the locale must be looked up on each call, not remembered from the
    // first.
    const ScopedEnvironment environment("LC_ALL", c.locale);
    EXPECT_EQ(InLocaleEncoding(c.text), c.expected);
  }
}

}  // namespace
