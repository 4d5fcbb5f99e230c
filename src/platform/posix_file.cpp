/*
 * Wraps one file descriptor and turns each system failure it reports into an EInOutError with a
 * Russian message. The constructor opens the file, the other methods work on that descriptor, and
 * the destructor closes it. A failing call leaves its reason in errno, which ErrorText reads and
 * joins with the stored file name, so nothing may disturb errno between the two. Read moves the
 * file position, while WriteAt takes its own offset and leaves the position alone.
 */
#include "platform/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/cp1251.h"
#include "platform/exception.h"

namespace {

std::string SystemPath(const AnsiString& fileName) { return Cp1251ToUtf8(fileName); }

}  // namespace

AnsiString SystemErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return Ansi("файл или папка не найдены");
    case EACCES:
    case EPERM:
      return Ansi("нет прав доступа");
    case EISDIR:
      return Ansi("это папка, а не файл");
    case ENOTDIR:
      return Ansi("часть пути не является папкой");
    case ENOSPC:
      return Ansi("нет места на диске");
    case EDQUOT:
      return Ansi("исчерпана дисковая квота");
    case EFBIG:
      return Ansi("превышен допустимый размер файла");
    case EROFS:
      return Ansi("файловая система только для чтения");
    case EIO:
      return Ansi("ошибка ввода-вывода");
    case ENAMETOOLONG:
      return Ansi("слишком длинное имя файла");
    case ENOMEM:
      return Ansi("недостаточно памяти");
    default:
      // Other reasons keep the system's own (ASCII) wording, which Windows-1251 holds as is.
      return strerror(errorNumber);
  }
}

PosixFile::PosixFile(const AnsiString& fileName, int flags, const AnsiString& failureText)
    : fileName_(fileName), fd_(-1) {
  // The message uses the Windows-1251 name; only this UTF-8 copy goes to the system.
  const std::string path = SystemPath(fileName);
  do {
    // The mode counts only when the flags create a file, and the umask narrows it. O_CLOEXEC keeps
    // the descriptor out of programs started by exec.
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw EInOutError(ErrorText(failureText));
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : fileName_(std::move(other.fileName_)), fd_(other.fd_) {
  // Without this both destructors would close the same number, which may by then belong to another
  // file.
  other.fd_ = -1;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ::close(fd_);
}

AnsiString PosixFile::ErrorText(const AnsiString& what) const {
  // Taken first because building the strings below may change errno.
  const int savedErrno = errno;
  return what + Ansi(" «") + fileName_ + Ansi("»: ") + SystemErrorText(savedErrno);
}

void PosixFile::RequireRegularFile() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) throw EInOutError(ErrorText(Ansi("Не удалось прочитать файл")));
  if (S_ISDIR(status.st_mode)) {
    // A folder can be opened for reading without an error, so the reason is set by hand for
    // ErrorText to find.
    errno = EISDIR;
    throw EInOutError(ErrorText(Ansi("Не удалось открыть файл")));
  }
  if (!S_ISREG(status.st_mode)) {
    throw EInOutError(Ansi("Не удалось открыть файл «") + fileName_ +
                      Ansi("»: это не обычный файл"));
  }
}

off_t PosixFile::Size() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) throw EInOutError(ErrorText(Ansi("Не удалось прочитать файл")));
  return status.st_size;
}

std::size_t PosixFile::Read(void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // If 10 bytes are asked for and 4 arrive, the next call asks for 6 after them. Zero means the
    // end of the file and leaves a short count.
    const ssize_t got = ::read(fd_, bytes + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(ErrorText(Ansi("Ошибка чтения файла")));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void PosixFile::WriteAt(const void* data, std::size_t size, off_t offset) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // With 30 of 50 bytes written at offset 100, the next round writes 20 at 130.
    const ssize_t put = ::pwrite(fd_, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(ErrorText(Ansi("Ошибка записи в файл")));
    }
    done += static_cast<std::size_t>(put);
  }
}

void PosixFile::Truncate(off_t length) {
  int result;
  do {
    // A length beyond the present end extends the file with zero bytes.
    result = ::ftruncate(fd_, length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throw EInOutError(ErrorText(Ansi("Не удалось изменить длину файла")));
}

void PosixFile::SetMode(mode_t mode) {
  if (::fchmod(fd_, mode) != 0) throw EInOutError(ErrorText(Ansi("Не удалось сохранить файл")));
}

void PosixFile::Sync() {
  if (::fdatasync(fd_) != 0) throw EInOutError(ErrorText(Ansi("Ошибка записи на диск файла")));
}

void SyncParentFolder(const AnsiString& fileName) {
  std::filesystem::path folder = std::filesystem::path(SystemPath(fileName)).parent_path();
  // A bare file name has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
