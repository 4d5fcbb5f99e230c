#pragma once

#include <string>
#include <string_view>

// Texts inside the program are 8-bit Windows-1251 strings, as the data file holds them.
// Conversion to and from Unicode happens only where a widget's text is read or set.
using AnsiString = std::string;

// The Windows-1251 form of one of the program's own UTF-8 literals (captions, messages).
// Throws std::logic_error for a character Windows-1251 lacks: that is a fault in the source.
AnsiString Ansi(std::string_view utf8);
