/*
 * Converts text between Windows-1251, UTF-16 and UTF-8. Decode maps a byte to its character, and
 * the two tables that Encode searches are computed from Decode at compile time, so a change to the
 * code page is made in one place. The public converters are loops over these two functions, with
 * UTF-8 sequences taken apart and built by helpers. Text that cannot be converted to Windows-1251
 * raises EConvertError, except in the lossy converter, which puts a question mark instead.
 */
#include "platform/runtime/cp1251.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "platform/runtime/exception.h"

namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are А..я in Unicode order.
constexpr std::array<char16_t, 64> kUpperHalfStart = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u0098', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};

// Takes 0 to 0xFF and has a character for each, so decoding cannot fail. Byte 0xE0 gives 0x0410 +
// 0x20 = U+0430, the letter а.
constexpr char16_t Decode(std::size_t byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kUpperHalfStart[byte - 0x80];
  return static_cast<char16_t>(0x0410 + (byte - 0xC0));
}

// Encoding looks characters up in two tables, which make saving a long listing markedly quicker
// than a search of the code page would (docs/developers.md). Most of the upper half lies in
// U+0400..U+045F; a direct index serves those. Byte 0 marks a gap, which is safe because no
// character of that block maps to byte 0.
constexpr char32_t kCyrillicFirst = 0x0400;
// Covers U+0400 to U+045F; Ґ and ґ (U+0490, U+0491) lie beyond it and go to the sorted table.
constexpr std::size_t kCyrillicCount = 0x60;

// Inverts Decode for the block: byte 0xA8 decodes to U+0401, so entry 1 holds 0xA8. Entries that
// no byte decodes to, such as the one for U+040D, stay 0.
constexpr std::array<unsigned char, kCyrillicCount> MakeCyrillicEncodeTable() {
  std::array<unsigned char, kCyrillicCount> table{};
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
    const char32_t codePoint = Decode(byte);
    if (codePoint >= kCyrillicFirst && codePoint < kCyrillicFirst + kCyrillicCount) {
      table[codePoint - kCyrillicFirst] = static_cast<unsigned char>(byte);
    }
  }
  return table;
}

constexpr std::array<unsigned char, kCyrillicCount> kCyrillicEncode = MakeCyrillicEncodeTable();

struct CodePointByte {
  char16_t codePoint;
  unsigned char byte;
};

constexpr bool InCyrillicBlock(char32_t codePoint) {
  return codePoint >= kCyrillicFirst && codePoint < kCyrillicFirst + kCyrillicCount;
}

// Gives the sorted table its exact size. It must use the same test as the filling loop, or entries
// would be left blank or run past the end.
constexpr std::size_t CountOtherCharacters() {
  std::size_t count = 0;
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
    if (!InCyrillicBlock(Decode(byte))) ++count;
  }
  return count;
}

// The rest of the upper half (punctuation, signs, Ґ ґ), sorted for a binary search.
constexpr std::array<CodePointByte, CountOtherCharacters()> MakeOtherEncodeTable() {
  std::array<CodePointByte, CountOtherCharacters()> table{};
  std::size_t next = 0;
  for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
    if (!InCyrillicBlock(Decode(byte))) {
      table[next++] = {Decode(byte), static_cast<unsigned char>(byte)};
    }
  }
  // The table is filled in byte order, but Encode's binary search needs code point order.
  std::sort(table.begin(), table.end(),
            [](CodePointByte a, CodePointByte b) { return a.codePoint < b.codePoint; });
  return table;
}

constexpr auto kOtherEncode = MakeOtherEncodeTable();

// Takes a full 32-bit code point, so a character past U+FFFF is not cut down to one that the page
// has. Surrogate halves are in neither table and give nothing.
constexpr std::optional<unsigned char> Encode(char32_t codePoint) {
  if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
  if (InCyrillicBlock(codePoint)) {
    const unsigned char byte = kCyrillicEncode[codePoint - kCyrillicFirst];
    if (byte != 0) return byte;
    return std::nullopt;
  }
  const auto found =
      std::lower_bound(kOtherEncode.begin(), kOtherEncode.end(), codePoint,
                       [](CodePointByte entry, char32_t key) { return entry.codePoint < key; });
  // lower_bound stops at the first entry not below the key, which may be a different character or
  // the end.
  if (found != kOtherEncode.end() && found->codePoint == codePoint) return found->byte;
  return std::nullopt;
}

// If two bytes shared a character, Encode could return only one of them, and the other would fail
// the comparison.
constexpr bool EncodesEveryByteBack() {
  for (std::size_t byte = 0; byte < 0x100; ++byte) {
    const auto encoded = Encode(Decode(byte));
    if (!encoded || *encoded != byte) return false;
  }
  return true;
}
static_assert(EncodesEveryByteBack(), "the code page table maps two bytes to one character");

// The error texts are built from the table itself, never through Ansi() or the throwing
// converters, so reporting a conversion error cannot fail in turn.
constexpr bool IsEncodable(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t unit) { return Encode(unit).has_value(); });
}

constexpr std::u16string_view kCharacterPrefix = u"Символ ";
constexpr std::u16string_view kCannotStoreSuffix = u" нельзя сохранить в кодировке Windows-1251";
constexpr std::u16string_view kBadUtf8Prefix = u"Неверная последовательность UTF-8 в позиции ";
static_assert(IsEncodable(kCharacterPrefix) && IsEncodable(kCannotStoreSuffix) &&
              IsEncodable(kBadUtf8Prefix));

// Dereferences without a check, so a text passed here must be covered by the static_assert above.
void AppendOwnText(AnsiString& out, std::u16string_view text) {
  for (const char16_t unit : text) out.push_back(static_cast<char>(*Encode(unit)));
}

[[noreturn]] void ThrowCannotStore(char32_t codePoint) {
  // Eight digits hold any 32-bit value; to_chars adds no terminating zero, hence the end pointer
  // below.
  char hex[8];
  const auto end =
      std::to_chars(std::begin(hex), std::end(hex), static_cast<std::uint32_t>(codePoint), 16);
  const std::string digits(std::begin(hex), end.ptr);
  AnsiString message;
  AppendOwnText(message, kCharacterPrefix);
  message += "U+";
  // Pads to at least four digits: 0xE9 is shown as U+00E9, while 0x1F600 keeps its five.
  message.append(digits.size() < 4 ? 4 - digits.size() : 0, '0');
  for (const char digit : digits) {
    message.push_back(digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit);
  }
  AppendOwnText(message, kCannotStoreSuffix);
  throw EConvertError(message);
}

// `position` counts from 0; the text shows it counted from 1.
[[noreturn]] void ThrowBadUtf8(std::size_t position) {
  AnsiString message;
  AppendOwnText(message, kBadUtf8Prefix);
  message += std::to_string(position + 1);
  throw EConvertError(message);
}

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Three bytes are enough because the callers pass only what Decode returns, which fits 16 bits.
// U+0410 becomes 0xD0 0x90.
void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// Decodes the well-formed UTF-8 sequence that starts at `position` (not ASCII) and advances past
// it; nothing, with `position` unmoved, for overlong forms, surrogates, values past U+10FFFF and
// cut sequences.
std::optional<char32_t> DecodeUtf8Sequence(std::string_view text, std::size_t& position) {
  const auto lead = static_cast<unsigned char>(text[position]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  char32_t smallest = 0;
  // 0xC0 and 0xC1 could start only overlong forms, and 0x80 to 0xBF are continuation bytes, so
  // none of them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
    smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which reads `length` bytes without looking at the end of the text.
  if (text.size() - position < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[position + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  // The lead alone does not rule these out: E0 82 90 gives 0x90, below 0x800, ED A0 80 gives the
  // surrogate 0xD800, and F4 90 80 80 gives 0x110000.
  if (codePoint < smallest || codePoint > 0x10FFFF || IsSurrogate(codePoint)) return std::nullopt;
  position += length;
  return codePoint;
}

}  // namespace

bool IsCp1251Character(char32_t codePoint) { return Encode(codePoint).has_value(); }

// Writes one unit for each byte and no terminator, so `out` needs room for text.size() units. The
// returned pointer is just past the last one.
char16_t* Cp1251ToUtf16(std::string_view text, char16_t* out) {
  for (const char byte : text) *out++ = Decode(static_cast<unsigned char>(byte));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view text) {
  std::u16string result(text.size(), u'\0');
  Cp1251ToUtf16(text, result.data());
  return result;
}

AnsiString Utf16ToCp1251(std::u16string_view text) {
  // Each unit yields one byte or ends in an exception, so this size is enough.
  AnsiString result(text.size(), '\0');
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x80) {
      result[length++] = static_cast<char>(unit);
      continue;
    }
    if (const auto byte = Encode(unit)) {
      result[length++] = static_cast<char>(*byte);
      continue;
    }
    // A whole pair is named as the one character it encodes; a lone half is named as it stands.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = U+1F600.
      ThrowCannotStore(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
    }
    ThrowCannotStore(unit);
  }
  result.resize(length);
  return result;
}

std::string Cp1251ToUtf8(std::string_view text) {
  std::string result;
  // Exact for ASCII only; Cyrillic letters take two bytes each, and the string grows as needed.
  result.reserve(text.size());
  for (const char byte : text) AppendUtf8(result, Decode(static_cast<unsigned char>(byte)));
  return result;
}

namespace {

// What cannot be encoded gets the byte that `badSequence(position)` or `missing(codePoint)` give,
// or the exception they raise.
template <class BadSequence, class Missing>
AnsiString EncodeUtf8(std::string_view text, BadSequence badSequence, Missing missing) {
  AnsiString result;
  // A sequence or a bad byte gives one byte of output, so the result is never longer than the
  // input.
  result.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const auto lead = static_cast<unsigned char>(text[position]);
    if (lead < 0x80) {
      result.push_back(static_cast<char>(lead));
      ++position;
      continue;
    }
    const std::optional<char32_t> codePoint = DecodeUtf8Sequence(text, position);
    if (!codePoint) {
      result.push_back(badSequence(position));
      // Skips only the offending byte, since the next may start a good character: in E2 28 the
      // first is bad and the bracket is kept.
      ++position;
      continue;
    }
    const auto byte = Encode(*codePoint);
    // DecodeUtf8Sequence has already moved `position` past the character.
    result.push_back(byte ? static_cast<char>(*byte) : missing(*codePoint));
  }
  return result;
}

}  // namespace

AnsiString Utf8ToCp1251(std::string_view text) {
  // Both handlers throw, so the first fault ends the conversion. They declare char because
  // EncodeUtf8 uses their result as a byte.
  return EncodeUtf8(
      text, [](std::size_t position) -> char { ThrowBadUtf8(position); },
      [](char32_t codePoint) -> char { ThrowCannotStore(codePoint); });
}

AnsiString Utf8ToCp1251Lossy(std::string_view text) {
  // A well-formed character that the page lacks becomes one question mark, however many bytes it
  // took; malformed input gets one for each byte rejected.
  return EncodeUtf8(
      text, [](std::size_t) { return '?'; }, [](char32_t) { return '?'; });
}
