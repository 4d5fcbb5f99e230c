#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts inside the program are 8-bit Windows-1251 strings, as the data file holds them.
// Conversion to and from Unicode happens only where a widget's text is read or set.
using AnsiString = std::string;

// The Windows-1251 form of one of the program's own UTF-8 literals (captions, messages).
// Throws std::logic_error for a character Windows-1251 lacks: that is a fault in the source.
AnsiString Ansi(std::string_view utf8);

// A count and the noun it counts, in the form Russian gives the noun after that count: `one`
// after 1, 21, 101..., `few` after 2 to 4, 22 to 24..., `many` after 0, 5 to 20, 25... (so
// "21 запись", "22 записи", "25 записей").
AnsiString CountedNoun(std::uint64_t count, const AnsiString& one, const AnsiString& few,
                       const AnsiString& many);
