/*
 * Checks the conversions between Windows-1251, UTF-16 and UTF-8 byte by byte and at the points
 * where they must refuse. Round trips show that the directions agree with each other, and a
 * comparison with iconv shows that the table itself is right. The refusal tests read the error's
 * message, because it has to name the offending character as a code point. Helpers convert a
 * single byte or character so that a failure points to one entry.
 */
#include "platform/runtime/cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"

namespace {

// Starts with a NUL, so the result has to be handled with its length and not as a C string.
std::string AllBytes() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// Every byte decodes to one UTF-16 code unit: the code page holds nothing beyond the BMP.
char32_t DecodedByte(unsigned char byte) {
  const std::u16string decoded = Cp1251ToUtf16(std::string(1, static_cast<char>(byte)));
  EXPECT_EQ(decoded.size(), 1u);
  // An empty result has already been recorded as a failure; returning NUL avoids indexing past the
  // end.
  return decoded.empty() ? U'\0' : decoded[0];
}

// Takes code points up to U+FFFF, as the cast would cut off the upper bits of anything larger.
std::string EncodedCharacter(char32_t codePoint) {
  return Utf16ToCp1251(std::u16string(1, static_cast<char16_t>(codePoint)));
}

// The message of the EConvertError that `convert` raises; fails the test if none is raised.
template <typename Convert>
std::string ConvertErrorMessage(Convert convert) {
  // Other exception types pass through and fail the test on their own.
  try {
    convert();
  } catch (const EConvertError& error) {
    return error.Message();
  }
  ADD_FAILURE() << "no EConvertError raised";
  return {};
}

TEST(Cp1251Test, EveryByteRoundTripsThroughUtf16AndUtf8) {
  const std::string bytes = AllBytes();
  const std::u16string utf16 = Cp1251ToUtf16(bytes);
  // The loop below indexes all 256 positions, so a shorter result must stop the test.
  ASSERT_EQ(utf16.size(), 256u);
  EXPECT_EQ(Utf16ToCp1251(utf16), bytes);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(bytes)), bytes);

  std::set<char32_t> codePoints;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t codePoint = utf16[byte];
    EXPECT_EQ(EncodedCharacter(codePoint), std::string(1, static_cast<char>(byte)));
    EXPECT_TRUE(IsCp1251Character(codePoint));
    codePoints.insert(codePoint);
  }
  EXPECT_EQ(codePoints.size(), 256u);
}

// The C library's own code page table is an independent check of ours; it leaves 0x98
// unassigned, which we map to U+0098.
TEST(Cp1251Test, DecodingAgreesWithTheCLibraryTable) {
  const iconv_t opened = iconv_open("UTF-32LE", "CP1251");
  if (opened == reinterpret_cast<iconv_t>(-1)) {
    GTEST_SKIP() << "iconv has no CP1251 converter here";
  }
  // The owner closes the converter even when an assertion below leaves the test early.
  const std::unique_ptr<void, int (*)(iconv_t)> converter(opened, iconv_close);
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    SCOPED_TRACE(byte);
    // iconv moves both pointers and lowers both counts, so they are set up afresh for each byte.
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* inPointer = &in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter.get(), &inPointer, &inLeft, &outPointer, &outLeft),
              static_cast<std::size_t>(-1));
    // Joins the four bytes lowest first: for 0xC0 they are 10 04 00 00, giving U+0410. The top
    // byte is widened before its shift to stay clear of an int's sign bit.
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
    EXPECT_EQ(DecodedByte(static_cast<unsigned char>(byte)), expected);
  }
  EXPECT_EQ(DecodedByte(0x98), U'\u0098');
}

TEST(Cp1251Test, NamedCharactersConvertBothWays) {
  struct Case {
    unsigned char byte;
    char32_t codePoint;
    const char* utf8;
  };
  const Case cases[] = {
      {0xA8, U'\u0401', "Ё"}, {0xB8, U'\u0451', "ё"},      {0xB9, U'\u2116', "№"},
      {0x88, U'\u20AC', "€"}, {0xC0, U'\u0410', "А"},      {0xFF, U'\u044F', "я"},
      {0xA5, U'\u0490', "Ґ"}, {0x98, U'\u0098', "\u0098"}, {0x41, U'A', "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(DecodedByte(c.byte), c.codePoint);
    EXPECT_EQ(EncodedCharacter(c.codePoint), byte);
    EXPECT_EQ(Cp1251ToUtf8(byte), c.utf8);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), byte);
    EXPECT_EQ(Cp1251ToUtf16(byte), std::u16string(1, static_cast<char16_t>(c.codePoint)));
  }
}

// Ѐ, ѐ and ѝ sit inside the Cyrillic block but outside the code page; C1 controls other than
// U+0098 and characters beyond the BMP are absent too.
TEST(Cp1251Test, CharactersOutsideTheCodePageHaveNoByte) {
  // U+00C0 would fit in a byte, but byte 0xC0 stands for U+0410, so testing the value's size would
  // accept it wrongly.
  for (const char32_t codePoint : {U'\u0400', U'\u0450', U'\u045D', U'\u0460', U'\u0080', U'\u0099',
                                   U'\u00C0', U'\u4E2D', U'\U0001F600'}) {
    SCOPED_TRACE(static_cast<unsigned>(codePoint));
    EXPECT_FALSE(IsCp1251Character(codePoint));
  }
}

TEST(Cp1251Test, Utf16RefusalNamesTheWholeCharacter) {
  struct Case {
    std::u16string text;
    const char* named;
  };
  // A valid pair is named as one character, D83D DE00 being U+1F600, while a half without its
  // partner is named by its own value, be it in mid-text or at the end.
  const Case cases[] = {
      {u"Иван 中", "U+4E2D"},
      {u"smile \U0001F600 end", "U+1F600"},
      {std::u16string(u"a") + char16_t{0xD83D} + u"b", "U+D83D"},
      {std::u16string(u"a") + char16_t{0xD83D}, "U+D83D"},
      {std::u16string(u"a") + char16_t{0xDE00} + u"b", "U+DE00"},
      {u"\u0081", "U+0081"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const std::string message = ConvertErrorMessage([&] { Utf16ToCp1251(c.text); });
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
  }
  EXPECT_EQ(ConvertErrorMessage([] { Utf16ToCp1251(u"中"); }),
            Ansi("Символ U+4E2D нельзя сохранить в кодировке Windows-1251"));
}

TEST(Cp1251Test, Utf8RefusesCharactersOutsideTheCodePage) {
  EXPECT_NE(ConvertErrorMessage([] { Utf8ToCp1251("Иван 中"); }).find("U+4E2D"), std::string::npos);
  EXPECT_NE(ConvertErrorMessage([] { Utf8ToCp1251("\U0001F600"); }).find("U+1F600"),
            std::string::npos);
}

TEST(Cp1251Test, Utf8RefusesMalformedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Several of these would yield a number if decoded carelessly: E0 80 AF gives U+002F, ED A0 80
  // gives U+D800 and F4 90 80 80 gives U+110000.
  const Case cases[] = {
      {"stray continuation byte", "a\x80"},
      {"invalid lead byte", "\xFF"},
      {"sequence cut by the end", "\xD0"},
      {"sequence cut by ASCII", "\xD0\x41"},
      {"overlong two-byte NUL", std::string("\xC0\x80", 2)},
      {"overlong three-byte form", "\xE0\x80\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Utf8ToCp1251(c.bytes), EConvertError);
  }
}

TEST(AnsiTest, ConvertsLiteralsAndRejectsOnesTheCodePageLacks) {
  EXPECT_EQ(Ansi("Ёж №"), "\xA8\xE6 \xB9");
  EXPECT_EQ(Ansi(""), "");
  EXPECT_THROW(Ansi("中"), std::logic_error);
  // FF cannot occur in UTF-8, so malformed text raises the same type as a character that has no
  // byte.
  EXPECT_THROW(Ansi("\xFF"), std::logic_error);
}

}  // namespace
