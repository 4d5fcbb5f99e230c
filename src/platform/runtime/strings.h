#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"

// Makes a line's text from the bytes of a value copied when the line was added. A memo box makes
// the lines of a long listing on a second thread while it draws the ones before them, so a maker
// may run on any thread and must read only the value.
using LineMaker = AnsiString (*)(const std::byte* value);

// How a list of lines is saved as a text file.
enum class TextFileEncoding {
  Windows1251,  // the lines' own bytes, each line ended by CR LF
  Utf8,         // the same text in UTF-8, each line ended by LF
};

// A list of text lines, as a memo box or a plain list holds them. Strings and Delete take an
// index from 0 to Count() - 1 and raise EListError for any other.
class TStrings {
 public:
  virtual ~TStrings() = default;

  virtual void Add(const AnsiString& line) = 0;
  // Adds the line Make(value) makes; it takes the place of Add(Make(value)). This list makes it
  // at once; a memo box holding lines back keeps a copy of the value and makes the line when it
  // draws it.
  template <typename Value, AnsiString (*Make)(const Value&)>
  void AddMade(const Value& value) {
    static_assert(std::is_trivially_copyable_v<Value> &&
                  std::is_trivially_default_constructible_v<Value>);
    AddMadeLine(std::as_bytes(std::span(&value, 1)), [](const std::byte* bytes) {
      Value copy;
      std::memcpy(&copy, bytes, sizeof copy);
      return Make(copy);
    });
  }
  // Adds the line make(value.data()) makes, as AddMade does.
  virtual void AddMadeLine(std::span<const std::byte> value, LineMaker make);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  virtual AnsiString Strings(int index) const = 0;

  // Every line followed by CR LF, the last one included; empty for no lines.
  virtual AnsiString Text() const;

  // Writes Text() to the named file, replacing a regular file of that name; a folder, pipe or
  // device there is refused. A symbolic link (or a chain of them) is saved through: the file it
  // finally points to is replaced (or made, where it points nowhere), the link stays. Raises
  // EInOutError naming the file and the system's reason, or EAbort when the user cancels through
  // the progress report: either way the former file stays as it was and nothing is left half
  // written. The encoding decides only the bytes the text becomes.
  void SaveToFile(const FilePath& fileName,
                  TextFileEncoding encoding = TextFileEncoding::Windows1251) const;

 protected:
  // Raises EListError unless 0 <= index < count.
  static void CheckIndex(int index, int count);
};

// Lines held in memory, with no widget behind them.
class TStringList : public TStrings {
 public:
  void Add(const AnsiString& line) override;
  void Delete(int index) override;
  void Clear() override;
  int Count() const override;
  AnsiString Strings(int index) const override;

 private:
  std::vector<AnsiString> lines_;
};
