#pragma once

#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"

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
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  virtual AnsiString Strings(int index) const = 0;

  // Every line followed by CR LF, the last one included; empty for no lines.
  virtual AnsiString Text() const;

  // Writes the text Text() reads to the named file, replacing a regular file of that name; a
  // folder, pipe or device there is refused. A symbolic link (or a chain of them) is saved through:
  // the file it finally points to is replaced (or made, where it points nowhere), the link stays.
  // Raises EInOutError naming the file and the system's reason, or EAbort when the user cancels
  // through the progress report: either way the former file stays as it was and nothing is left
  // half written. The encoding decides only the bytes the text becomes.
  void SaveToFile(const FilePath& fileName,
                  TextFileEncoding encoding = TextFileEncoding::Windows1251);

 protected:
  // Text() as saving gathers it. A list that takes a while to gather reports progress, which
  // keeps the window live and may raise EAbort; a read never does.
  virtual AnsiString TextToSave() { return Text(); }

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
