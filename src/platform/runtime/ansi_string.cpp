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
