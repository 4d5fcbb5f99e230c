#pragma once

#include <optional>
#include <string>
#include <string_view>

// `utf8` in the character encoding of the user's locale (LC_ALL, LC_CTYPE or LANG, as the
// environment sets them), the encoding the user's terminal shows; nothing when that encoding has
// no place for one of its characters (Cyrillic in the C locale's ASCII). A locale that is not
// installed counts as the C locale.
std::optional<std::string> InLocaleEncoding(std::string_view utf8);
