#include "platform/strings.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/cp1251.h"
#include "platform/exception.h"
#include "platform/posix_file.h"

AnsiString TStrings::Text() const {
  AnsiString text;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    text += Strings(i);
    text += "\r\n";
  }
  return text;
}

namespace {

EInOutError SaveError(const AnsiString& fileName, int reason) {
  return EInOutError(Ansi("Не удалось сохранить файл «") + fileName + Ansi("»: ") +
                     SystemErrorText(reason));
}

// A replaced file keeps its permissions; a new one gets the usual ones for the user's umask.
mode_t ModeForSavedFile(const std::string& systemName) {
  struct stat status {};
  if (::stat(systemName.c_str(), &status) == 0) return status.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// The text goes to a new file beside the target, which replaces the target only once it is
// whole and synced: a failed save leaves the former file as it was.
void TStrings::SaveToFile(const AnsiString& fileName) const {
  const AnsiString text = Text();
  const std::string systemName = Cp1251ToUtf8(fileName);
  std::string temporaryName = systemName + ".XXXXXX";
  const int fd = ::mkstemp(temporaryName.data());
  if (fd < 0) throw SaveError(fileName, errno);
  ::close(fd);
  try {
    PosixFile file(Utf8ToCp1251(temporaryName), O_WRONLY, Ansi("Не удалось сохранить файл"));
    file.WriteAt(text.data(), text.size(), 0);
    file.Sync();
    file.SetMode(ModeForSavedFile(systemName));
  } catch (...) {
    ::unlink(temporaryName.c_str());
    throw;
  }
  if (std::rename(temporaryName.c_str(), systemName.c_str()) != 0) {
    const int reason = errno;
    ::unlink(temporaryName.c_str());
    throw SaveError(fileName, reason);
  }
  SyncParentFolder(fileName);
}

void TStringList::Add(const AnsiString& line) { lines_.push_back(line); }

void TStringList::Delete(int index) { lines_.erase(lines_.begin() + index); }

void TStringList::Clear() { lines_.clear(); }

int TStringList::Count() const { return static_cast<int>(lines_.size()); }

AnsiString TStringList::Strings(int index) const { return lines_.at(index); }
