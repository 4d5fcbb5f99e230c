#pragma once

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/box_text.h"

// Numbers in the user's decimal notation: the separator comes from the LC_NUMERIC locale of the
// environment ("." in the C locale, "," in ru_RU), read once on first use.
char DecimalSeparator();

// The decimal separator of a named locale, "." when the locale is unknown or its separator is not
// one byte. An empty name means the locale that the environment selects.
char DecimalSeparatorOfLocale(const char* localeName);

// Accepts optional blanks around the number, an optional sign, digits with an optional fraction
// after DecimalSeparator() (".5" and "5." alike) and an optional exponent (e/E, optional sign).
// Anything else, and a value beyond binary64, raises EConvertError quoting the text.
double StrToFloat(const AnsiString& text);

// StrToFloat for the text of a box: a refusal begins with BoxRefusalPrefix.
double StrToFloatInBox(const BoxText& box);

// The shortest general form with at most 15 significant digits and no trailing zeros: fixed
// notation when 1e-5 <= |x| < 1e15 after rounding to 15 digits, otherwise mantissa, "E" and
// exponent (1E20, 1.5E-10). NaN prints "NAN", infinities "INF" and "-INF", -0 prints "0".
AnsiString FloatToStr(double value);
