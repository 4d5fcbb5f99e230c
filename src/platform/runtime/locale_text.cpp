#include "platform/runtime/locale_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <memory>

namespace {

// The locale's own encoding, without setting the process's locale.
std::string LocaleCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
  if (locale == locale_t{}) locale = newlocale(LC_CTYPE_MASK, "C", locale_t{});
  if (locale == locale_t{}) return "ASCII";
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

struct ConverterClose {
  void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

}  // namespace

std::optional<std::string> InLocaleEncoding(std::string_view utf8) {
  const std::string codeset = LocaleCodeset();
  const iconv_t opened = iconv_open(codeset.c_str(), "UTF-8");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): POSIX's failure value of iconv_open.
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, ConverterClose> converter(opened);
  // No encoding takes more than four bytes for a character that UTF-8 writes in one, shifts
  // included.
  const std::size_t room = 4 * utf8.size() + 16;
  std::string converted(room, '\0');
  // iconv takes its input through a pointer to non-const, but does not write through it.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* out = converted.data();
  std::size_t outLeft = room;
  std::size_t result = iconv(opened, &in, &inLeft, &out, &outLeft);
  // The closing shift sequence of a stateful encoding.
  if (result == 0) result = iconv(opened, nullptr, nullptr, &out, &outLeft);
  // Above zero: characters the encoding lacks, which iconv replaced; a loss too.
  if (result != 0) return std::nullopt;
  converted.resize(room - outLeft);
  return converted;
}
