#pragma once

// For the widgets library's own .cpp files: the Qt side of texts and the cursor.

#include <QGuiApplication>
#include <QString>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/cp1251.h"

inline QString ToQString(const AnsiString& text) {
  return QString::fromStdU16String(Cp1251ToUtf16(text));
}

// Raises EConvertError for a character Windows-1251 lacks.
inline AnsiString FromQString(const QString& text) {
  return Utf16ToCp1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                           static_cast<std::size_t>(text.size())));
}

// A cursor over every window of the program while it lives, the former one again after: the
// busy cursor while a command runs, the arrow while a modal box waits for the user inside one.
class CursorScope {
 public:
  explicit CursorScope(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(shape); }
  ~CursorScope() { QGuiApplication::restoreOverrideCursor(); }
  CursorScope(const CursorScope&) = delete;
  CursorScope& operator=(const CursorScope&) = delete;
};
