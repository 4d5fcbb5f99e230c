#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/ansi_string.h"

// Windows-1251 <-> Unicode. Byte 0x98, unassigned in the code page, maps to U+0098 and back,
// so that every byte string survives a round trip through a widget unchanged.

bool IsCp1251Character(char32_t codePoint);

std::u16string Cp1251ToUtf16(std::string_view text);

// Decodes into `out`, which has room for text.size() code units; returns the end of what it wrote.
char16_t* Cp1251ToUtf16(std::string_view text, char16_t* out);

// Throws EConvertError naming the first character that Windows-1251 lacks as U+XXXX; a surrogate
// pair is named as the one character it encodes, a lone surrogate as it stands.
AnsiString Utf16ToCp1251(std::u16string_view text);

std::string Cp1251ToUtf8(std::string_view text);

// Throws EConvertError naming the first character that Windows-1251 lacks, or on bad UTF-8.
AnsiString Utf8ToCp1251(std::string_view text);

// For showing text that need not fit Windows-1251, such as a file name: each character that
// Windows-1251 lacks, and each byte that is not part of well-formed UTF-8, becomes "?".
AnsiString Utf8ToCp1251Lossy(std::string_view text);
