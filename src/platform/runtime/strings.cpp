#include "platform/runtime/strings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/progress.h"

AnsiString TStrings::Text() const {
  AnsiString text;
  const int count = Count();
  for (int i = 0; i < count; ++i) {
    text += Strings(i);
    text += "\r\n";
  }
  return text;
}

void TStrings::CheckIndex(int index, int count) {
  if (index < 0 || index >= count) throw EListError(Ansi("Индекс строки вне списка"));
}

namespace {

// Bytes written between two progress reports of a save.
constexpr std::size_t kSaveChunk = std::size_t{1} << 20;

const char* const kSaveFailed = "Не удалось сохранить файл";

// A piece of Text() in UTF-8 with its CR LF line ends made LF. `lineFeedFollows` says whether the
// text goes on with a LF after the piece, so that a CR LF split between two pieces is one too.
// Neither byte occurs inside a UTF-8 sequence, so the line ends can be found after encoding.
std::string Utf8WithLineFeeds(std::string_view piece, bool lineFeedFollows) {
  std::string text = Cp1251ToUtf8(piece);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool nextIsLineFeed = i + 1 < text.size() ? text[i + 1] == '\n' : lineFeedFollows;
    if (text[i] != '\r' || !nextIsLineFeed) text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

// A replaced file keeps its permissions; a new one gets the usual ones for the user's umask.
mode_t ModeForSavedFile(const std::optional<struct stat>& former) {
  if (former) return former->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// The text goes to a new file beside the target, which replaces the target only once it is
// whole and synced: a failed or cancelled save leaves the former file as it was. The one
// descriptor from mkstemp is used up to the rename, so nothing else can slip in under the
// temporary name. A name that is a symbolic link is saved to the file it finally points to, so
// that the rename replaces that file and leaves the link (a shared or synced folder kept at hand)
// as it was.
void TStrings::SaveToFile(const FilePath& chosenName, TextFileEncoding encoding) {
  const AnsiString text = TextToSave();
  const FinalTarget target = FollowLinks(chosenName, Ansi(kSaveFailed));
  const FilePath& fileName = target.name;
  const std::optional<struct stat>& former = target.status;
  // Replacing a pipe or device node by a regular file would silently break whatever uses it.
  if (former && !S_ISREG(former->st_mode)) {
    throw EInOutError(Ansi(kSaveFailed) + Ansi(" «") + DisplayFileName(fileName) + Ansi("»: ") +
                      NotRegularFileText(former->st_mode));
  }
  PosixFile file = PosixFile::CreateTemporaryBeside(fileName, Ansi(kSaveFailed));
  // From the rename on, the former file is gone: the save is finished, not cancelled.
  std::optional<FinishingStep> finishing;
  try {
    file.SetMode(ModeForSavedFile(former), Ansi(kSaveFailed));
    // Progress counts the bytes of the text; UTF-8 is made a piece at a time, as it is written.
    BeginProgress(Ansi("Сохранение результатов"), text.size());
    off_t written = 0;
    for (std::size_t done = 0; done < text.size(); done += kSaveChunk) {
      ReportProgress(done);
      const std::size_t end = std::min(done + kSaveChunk, text.size());
      std::string_view piece(text.data() + done, end - done);
      std::string encoded;
      if (encoding == TextFileEncoding::Utf8) {
        encoded = Utf8WithLineFeeds(piece, end < text.size() && text[end] == '\n');
        piece = encoded;
      }
      file.WriteAt(piece.data(), piece.size(), written);
      written += static_cast<off_t>(piece.size());
    }
    // The mode set above is metadata that fdatasync need not write: after a crash the renamed
    // file could keep mkstemp's 0600.
    file.SyncAll();
    finishing.emplace(Ansi("Завершается сохранение результатов"));
    RenameFile(file.FileName(), fileName, Ansi(kSaveFailed));
  } catch (...) {
    RemoveFile(file.FileName());
    throw;
  }
  SyncParentFolder(fileName);
}

void TStringList::Add(const AnsiString& line) { lines_.push_back(line); }

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  lines_.erase(lines_.begin() + index);
}

void TStringList::Clear() { lines_.clear(); }

int TStringList::Count() const { return static_cast<int>(lines_.size()); }

AnsiString TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<std::size_t>(index)];
}
