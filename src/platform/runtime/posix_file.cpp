#include "platform/runtime/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"

namespace {

FileCallHook* installedHook = nullptr;

// Runs one system call through the test hook: an injected error comes back as -1 with errno set,
// as from the call itself. `call` gets the share of `size` it may transfer.
template <class Call>
auto InvokeHere(FileCall kind, std::size_t size, Call call) -> decltype(call(size)) {
  if (installedHook != nullptr) {
    if (const std::optional<InjectedFault> fault = installedHook->Before(kind)) {
      if (fault->errorNumber != 0) {
        errno = fault->errorNumber;
        return -1;
      }
      if (fault->shortTransfer && size > 1) return call(size / 2);
    }
  }
  return call(size);
}

// The one thread that makes the file calls, so that the thread that asks for them (the window's)
// never waits inside the kernel: it waits in short slices and keeps the windows live between
// them through the progress reports. A call that lasts (a sync on a slow disk, a network file
// system) then costs the user a wait, never a window that stops answering.
class CallThread {
 public:
  CallThread() : thread_([this] { Serve(); }) {
    pthread_atfork(nullptr, nullptr, [] { forkedChild = true; });
  }
  ~CallThread() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  // Runs `job(context)` on the thread; returns once it has returned, whether the user cancelled
  // meanwhile. A call asked for on the thread itself, from inside the wait (by a window event
  // handled there), or in a child forked without exec, which has no such thread, runs where it is
  // asked.
  bool Run(void (*job)(void*), void* context) {
    if (forkedChild || std::this_thread::get_id() == thread_.get_id() || waiting_) {
      job(context);
      return false;
    }
    waiting_ = true;
    std::unique_lock lock(mutex_);
    job_ = job;
    context_ = context;
    wake_.notify_one();
    bool cancelled = false;
    // The call uses the caller's memory until it returns: whatever the reports raise waits for it.
    std::exception_ptr failure;
    while (!done_.wait_for(lock, kWaitSlice, [this] { return job_ == nullptr; })) {
      lock.unlock();
      try {
        cancelled = (!failure && ReportWaiting()) || cancelled;
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
    }
    waiting_ = false;
    if (failure) std::rethrow_exception(failure);
    return cancelled;
  }

 private:
  // Well below the 100 ms a user takes for a window that stops answering.
  static constexpr auto kWaitSlice = std::chrono::milliseconds(10);

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ != nullptr || stopping_; });
      if (job_ == nullptr) return;
      lock.unlock();
      job_(context_);
      lock.lock();
      job_ = nullptr;
      done_.notify_one();
    }
  }

  static inline bool forkedChild = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  void (*job_)(void*) = nullptr;
  void* context_ = nullptr;
  bool stopping_ = false;
  // Touched by the asking thread only.
  bool waiting_ = false;
  std::thread thread_;
};

// Calls whose descriptor or file has no owner yet when they return (an open, a temporary file),
// and the clean-up calls of a command already on its way out, go on to their end however the
// user answered: a cancel meanwhile is honoured by the command's next call or report.
bool HonoursCancel(FileCall kind) {
  switch (kind) {
    case FileCall::Open:
    case FileCall::MakeTemporary:
    case FileCall::OpenFolder:
    case FileCall::Unlock:
    case FileCall::Close:
    case FileCall::Remove:
      return false;
    default:
      return true;
  }
}

// Every file call comes through here: it runs on the call thread, and errno comes back with its
// result. A cancel pressed while it ran raises EAbort once it has returned.
template <class Call>
auto Invoke(FileCall kind, std::size_t size, Call call) -> decltype(call(size)) {
  static CallThread callThread;
  struct Job {
    FileCall kind;
    std::size_t size;
    Call& call;
    decltype(call(size)) result = -1;
    int errorNumber = 0;
    std::exception_ptr failure;
  } job{kind, size, call, -1, 0, nullptr};
  const bool cancelled = callThread.Run(
      [](void* context) {
        auto& asked = *static_cast<Job*>(context);
        try {
          asked.result = InvokeHere(asked.kind, asked.size, asked.call);
          asked.errorNumber = errno;
        } catch (...) {
          asked.failure = std::current_exception();
        }
      },
      &job);
  if (job.failure) std::rethrow_exception(job.failure);
  if (cancelled && HonoursCancel(kind)) throw EAbort();
  errno = job.errorNumber;
  return job.result;
}

// The same, retried while the call is interrupted; false with errno set on failure.
template <class Call>
bool Retry(FileCall kind, Call call) {
  for (;;) {
    if (Invoke(kind, 0, [&](std::size_t) { return call(); }) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

// How long an add waits for another program's add to the same file, and how often it looks.
constexpr std::chrono::milliseconds kLockPatience = std::chrono::seconds(10);
constexpr auto kLockRetry = std::chrono::milliseconds(1);
std::chrono::milliseconds lockPatience = kLockPatience;

// Sets or clears (F_UNLCK) a lock on the whole file without waiting for it.
int SetWholeFileLock(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &whole);
}

// Runs a clean-up call, which must happen on every way out of a command, and once only: where
// the call thread cannot take it (it could not be started), here; a failure raised by a report
// while it ran comes after it, and must not run it twice (a descriptor closed twice may be
// another file's by then).
template <class Call>
void CleanUp(FileCall kind, Call call) noexcept {
  bool ran = false;
  try {
    Invoke(kind, 0, [&](std::size_t) {
      ran = true;
      return call();
    });
  } catch (...) {
    if (!ran) call();
  }
}

// close(2) is not retried on EINTR: the descriptor is gone either way on Linux, and may already
// be another file's.
void CloseDescriptor(int fd) noexcept {
  CleanUp(FileCall::Close, [fd] { return ::close(fd); });
}

AnsiString NamedError(const AnsiString& what, const FilePath& fileName, const AnsiString& reason) {
  return what + Ansi(" «") + DisplayFileName(fileName) + Ansi("»: ") + reason;
}

// O_NONBLOCK keeps the open itself from waiting on a pipe without a writer or on a device, and
// O_TRUNC waits until the file is known to be a regular one.
int OpenDescriptor(const FilePath& fileName, int flags, const AnsiString& failureText) {
  const int openFlags = (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC;
  int fd = -1;
  if (!Retry(FileCall::Open, [&] { return fd = ::open(fileName.c_str(), openFlags, 0666); })) {
    const int reason = errno;
    throw EInOutError(NamedError(failureText, fileName, SystemErrorText(reason)));
  }
  return fd;
}

}  // namespace

void SetFileCallHook(FileCallHook* hook) { installedHook = hook; }

void SetLockPatience(std::chrono::milliseconds patience) {
  lockPatience = patience.count() > 0 ? patience : kLockPatience;
}

AnsiString DisplayFileName(const FilePath& fileName) { return Utf8ToCp1251Lossy(fileName); }

AnsiString NotRegularFileText(mode_t mode) {
  if (S_ISDIR(mode)) return SystemErrorText(EISDIR);
  return Ansi("это не обычный файл (канал, сокет или устройство)");
}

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
    case ENXIO:
      return Ansi("канал или устройство не готовы");
    case ENODEV:
      return Ansi("устройство не найдено");
    case EAGAIN:
      return Ansi("файл занят другой программой");
    case ENOLCK:
      return Ansi("блокировки файлов недоступны");
    case ELOOP:
      return Ansi("ссылки на файл замкнуты в круг");
    case EMFILE:
    case ENFILE:
      return Ansi("открыто слишком много файлов");
    case ETXTBSY:
      return Ansi("файл занят: это запущенная программа");
    case EBUSY:
      return Ansi("файл или устройство заняты системой");
    case EEXIST:
      return Ansi("файл с таким именем уже есть");
    case EINVAL:
      // What a file system that forbids some characters in names (FAT, NTFS) gives to a call
      // that takes a name; PosixFile::ErrorText reads it otherwise.
      return Ansi("недопустимое имя файла для этой файловой системы");
    case ESTALE:
      return Ansi("файл на сетевом диске больше не доступен");
    case EOPNOTSUPP:
      return Ansi("файловая система не поддерживает это действие");
    default:
      // Untranslated: strerror speaks the locale the window set, in UTF-8, no Windows-1251 text.
      if (const char* words = strerrordesc_np(errorNumber)) return words;
      return Ansi("ошибка системы ") + std::to_string(errorNumber);
  }
}

PosixFile::PosixFile(const FilePath& fileName, int flags, const AnsiString& failureText)
    : PosixFile(fileName, OpenDescriptor(fileName, flags, failureText)) {
  // Delegated: from here on the destructor closes the descriptor if the checks raise.
  struct stat status {};
  if (!Retry(FileCall::Stat, [&] { return ::fstat(fd_, &status); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(failureText, reason));
  }
  if (!S_ISREG(status.st_mode)) {
    throw EInOutError(NamedError(failureText, fileName, NotRegularFileText(status.st_mode)));
  }
  if (!Retry(FileCall::SetFlags, [&] { return ::fcntl(fd_, F_SETFL, flags & ~O_TRUNC); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(failureText, reason));
  }
  if ((flags & O_TRUNC) != 0) Truncate(0);
}

PosixFile PosixFile::CreateTemporaryBeside(const FilePath& target, const AnsiString& failureText) {
  FilePath name;
  int fd = -1;
  // mkostemp fills in the template, so each attempt starts from a fresh one.
  if (!Retry(FileCall::MakeTemporary, [&] {
        name = target + ".XXXXXX";
        return fd = ::mkostemp(name.data(), O_CLOEXEC);
      })) {
    const int reason = errno;
    throw EInOutError(NamedError(failureText, target, SystemErrorText(reason)));
  }
  PosixFile file(std::move(name), fd);
  file.namedInErrors_ = target;
  return file;
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      namedInErrors_(std::move(other.namedInErrors_)),
      fd_(other.fd_) {
  other.fd_ = -1;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) CloseDescriptor(fd_);
}

AnsiString PosixFile::ErrorText(const AnsiString& what, int errorNumber) const {
  // A call on an open file takes no name: EINVAL there is the file system refusing the call, as
  // some refuse a sync.
  const int reason = errorNumber == EINVAL ? EOPNOTSUPP : errorNumber;
  return NamedError(what, namedInErrors_, SystemErrorText(reason));
}

off_t PosixFile::Size() const {
  struct stat status {};
  if (!Retry(FileCall::Stat, [&] { return ::fstat(fd_, &status); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(Ansi("Не удалось прочитать файл"), reason));
  }
  return status.st_size;
}

std::size_t PosixFile::Read(void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = Invoke(FileCall::Read, size - done,
                               [&](std::size_t part) { return ::read(fd_, bytes + done, part); });
    if (got < 0) {
      if (errno == EINTR) continue;
      const int reason = errno;
      throw EInOutError(ErrorText(Ansi("Ошибка чтения файла"), reason));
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
    const ssize_t put = Invoke(FileCall::Write, size - done, [&](std::size_t part) {
      return ::pwrite(fd_, bytes + done, part, offset + static_cast<off_t>(done));
    });
    if (put < 0) {
      if (errno == EINTR) continue;
      const int reason = errno;
      throw EInOutError(ErrorText(Ansi("Ошибка записи в файл"), reason));
    }
    done += static_cast<std::size_t>(put);
  }
}

void PosixFile::Truncate(off_t length) {
  if (!Retry(FileCall::Truncate, [&] { return ::ftruncate(fd_, length); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(Ansi("Не удалось изменить длину файла"), reason));
  }
}

void PosixFile::SetMode(mode_t mode, const AnsiString& failureText) {
  if (!Retry(FileCall::SetMode, [&] { return ::fchmod(fd_, mode); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(failureText, reason));
  }
}

void PosixFile::Sync() {
  if (!Retry(FileCall::Sync, [&] { return ::fdatasync(fd_); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(Ansi("Ошибка записи на диск файла"), reason));
  }
}

void PosixFile::SyncAll() {
  if (!Retry(FileCall::SyncAll, [&] { return ::fsync(fd_); })) {
    const int reason = errno;
    throw EInOutError(ErrorText(Ansi("Ошибка записи на диск файла"), reason));
  }
}

void PosixFile::Lock() {
  const auto giveUp = ProgressClockNow() + lockPatience;
  bool waiting = false;
  // A lock held elsewhere is waited for in short steps, never in a call that could wait for good
  // (a holder that hangs, a lock on a network file system).
  while (!Retry(FileCall::Lock, [&] { return SetWholeFileLock(fd_, F_WRLCK); })) {
    const int reason = errno;
    const bool heldElsewhere = reason == EAGAIN || reason == EACCES;
    if (!heldElsewhere || ProgressClockNow() >= giveUp) {
      throw EInOutError(
          ErrorText(Ansi("Не удалось заблокировать файл"), heldElsewhere ? EAGAIN : reason));
    }
    if (!waiting) {
      BeginProgress(Ansi("Ожидание доступа к файлу"), 0);
      waiting = true;
    }
    ReportProgress(0);
    std::this_thread::sleep_for(kLockRetry);
  }
}

void PosixFile::Unlock() noexcept {
  // Closing the file lets go as well, so a failure here only delays the next writer until then.
  CleanUp(FileCall::Unlock, [this] { return SetWholeFileLock(fd_, F_UNLCK); });
}

FinalTarget FollowLinks(const FilePath& fileName, const AnsiString& failureText) {
  // As many links as the system itself follows in one name before it gives up with ELOOP.
  constexpr int kMostLinks = 40;
  FilePath name = fileName;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (!Retry(FileCall::Stat, [&] { return ::lstat(name.c_str(), &status); })) {
      const int reason = errno;
      if (reason == ENOENT) return {name, std::nullopt};
      throw EInOutError(NamedError(failureText, fileName, SystemErrorText(reason)));
    }
    if (!S_ISLNK(status.st_mode)) return {name, status};
    if (links == kMostLinks) {
      throw EInOutError(NamedError(failureText, fileName, SystemErrorText(ELOOP)));
    }
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    ssize_t length = -1;
    if (!Retry(FileCall::Stat,
               [&] { return length = ::readlink(name.c_str(), target.data(), target.size()); })) {
      const int reason = errno;
      throw EInOutError(NamedError(failureText, fileName, SystemErrorText(reason)));
    }
    // A link rewritten between the two calls may have grown; the next round reads it again.
    if (static_cast<std::size_t>(length) >= target.size()) continue;
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = name.rfind('/');
    name = target.starts_with('/') || slash == FilePath::npos
               ? target
               : name.substr(0, slash + 1).append(target);
  }
}

void RenameFile(const FilePath& from, const FilePath& to, const AnsiString& failureText) {
  if (!Retry(FileCall::Rename, [&] { return ::rename(from.c_str(), to.c_str()); })) {
    const int reason = errno;
    throw EInOutError(NamedError(failureText, to, SystemErrorText(reason)));
  }
}

void SyncParentFolder(const FilePath& fileName) {
  std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  if (folder.empty()) folder = ".";
  int fd = -1;
  if (!Retry(FileCall::OpenFolder, [&] {
        return fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
      })) {
    return;
  }
  Retry(FileCall::SyncFolder, [&] { return ::fsync(fd); });
  CloseDescriptor(fd);
}

void RemoveFile(const FilePath& fileName) noexcept {
  CleanUp(FileCall::Remove, [&] { return ::unlink(fileName.c_str()); });
}
