/*
 * Converts the program's own literals to Windows-1251 and joins counts to the matching Russian
 * noun form.
 */
#include "platform/runtime/ansi_string.h"

#include <stdexcept>
#include <string>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/exception.h"

AnsiString Ansi(std::string_view utf8) {
  try {
    return Utf8ToCp1251(utf8);
  } catch (const EConvertError&) {
    throw std::logic_error(
        "Ansi(): literal is not UTF-8 or has a character that Windows-1251 "
        "lacks: \"" +
        std::string(utf8) + "\"");
  }
}

AnsiString CountedNoun(std::uint64_t count, const AnsiString& one, const AnsiString& few,
                       const AnsiString& many) {
  // The teens are tested first: 112 gives 12 and takes `many` although it ends in 2, while 122
  // gives 22 and takes `few`.
  const std::uint64_t lastTwo = count % 100;
  const std::uint64_t last = count % 10;
  const bool teen = lastTwo >= 11 && lastTwo <= 19;
  const AnsiString& noun = teen ? many : last == 1 ? one : last >= 2 && last <= 4 ? few : many;
  return std::to_string(count) + ' ' + noun;
}
