#include "platform/runtime/posix_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"
#include "support/fault_injection.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/watchdog.h"

namespace {

TEST(DisplayFileNameTest, ShowsWhatWindows1251HoldsAndAQuestionMarkForTheRest) {
  struct Case {
    const char* what;
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "/tmp/staff.dat", "/tmp/staff.dat"},
      {"Cyrillic", "/tmp/Отдел кадров/сотрудники.dat", Ansi("/tmp/Отдел кадров/сотрудники.dat")},
      {"accented Latin in Windows-1251", "/tmp/Café «№1»", Ansi("/tmp/Caf") + "?" + Ansi(" «№1»")},
      {"umlaut", "Müller.dat", "M?ller.dat"},
      {"emoji, one character of four bytes", "отчёт 📁.txt", Ansi("отчёт ") + "?.txt"},
      {"CJK", "社員.dat", "??.dat"},
      {"bytes that are not UTF-8", "a\xFF\xC0z\xE2\x82", "a??z??"},
      {"overlong slash", "a\xC0\xAF", "a??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DisplayFileName(c.name), c.shown);
  }
}

// The process's locale, as setlocale sets it, for the life of the object.
class ScopedProcessLocale {
 public:
  explicit ScopedProcessLocale(const char* name) : saved_(setlocale(LC_ALL, nullptr)) {
    setlocale(LC_ALL, name);
  }
  ~ScopedProcessLocale() { setlocale(LC_ALL, saved_.c_str()); }
  ScopedProcessLocale(const ScopedProcessLocale&) = delete;
  ScopedProcessLocale& operator=(const ScopedProcessLocale&) = delete;

 private:
  std::string saved_;
};

// Every reason the file calls can meet, as a message shows it after the file's name. The window
// runs in the user's locale (Qt sets it from the environment), so the table is read in a Russian
// one: a reason no file call meets keeps the system's English words, never the system's UTF-8
// translation, which is no Windows-1251 text.
TEST(SystemErrorTextTest, EveryReasonTheFileCallsMeetHasItsRussianWords) {
  if (!LocaleInstalled("ru_RU.UTF-8")) GTEST_SKIP() << "locale ru_RU.UTF-8 is not installed";
  const ScopedProcessLocale russian("ru_RU.UTF-8");
  struct Case {
    int errorNumber;
    const char* words;
  };
  const Case cases[] = {
      {ENOENT, "файл или папка не найдены"},
      {EACCES, "нет прав доступа"},
      {EPERM, "нет прав доступа"},
      {EISDIR, "это папка, а не файл"},
      {ENOTDIR, "часть пути не является папкой"},
      {ENOSPC, "нет места на диске"},
      {EDQUOT, "исчерпана дисковая квота"},
      {EFBIG, "превышен допустимый размер файла"},
      {EROFS, "файловая система только для чтения"},
      {EIO, "ошибка ввода-вывода"},
      {ENAMETOOLONG, "слишком длинное имя файла"},
      {ENOMEM, "недостаточно памяти"},
      {ENXIO, "канал или устройство не готовы"},
      {ENODEV, "устройство не найдено"},
      {EAGAIN, "файл занят другой программой"},
      {ENOLCK, "блокировки файлов недоступны"},
      {ELOOP, "ссылки на файл замкнуты в круг"},
      {EMFILE, "открыто слишком много файлов"},
      {ENFILE, "открыто слишком много файлов"},
      {ETXTBSY, "файл занят: это запущенная программа"},
      {EBUSY, "файл или устройство заняты системой"},
      {EEXIST, "файл с таким именем уже есть"},
      {EINVAL, "недопустимое имя файла для этой файловой системы"},
      {ESTALE, "файл на сетевом диске больше не доступен"},
      {EOPNOTSUPP, "файловая система не поддерживает это действие"},
      {ENOEXEC, "Exec format error"},
      {4095, "ошибка системы 4095"},
  };
  for (const Case& c : cases) {
    const char* name = strerrorname_np(c.errorNumber);
    SCOPED_TRACE(name != nullptr ? name : std::to_string(c.errorNumber));
    EXPECT_EQ(SystemErrorText(c.errorNumber), Ansi(c.words));
  }
}

// EINVAL blames the name only where a call took one: a file system that refuses a sync or a
// truncation says so.
TEST(PosixFileTest, AnInvalidArgumentIsBlamedOnTheNameOnlyWhereTheCallTookOne) {
  TempFolder folder;
  const std::string fileName = folder.File("data");
  const AnsiString name = DisplayFileName(fileName);
  struct Case {
    FileCall call;
    std::function<void()> run;
    const char* message;  // before and after the file's name
    const char* reason;
  };
  const auto openWritable = [&] {
    return PosixFile(fileName, O_RDWR | O_CREAT, Ansi("Не удалось открыть файл"));
  };
  const Case cases[] = {
      {FileCall::Open, openWritable, "Не удалось открыть файл",
       "недопустимое имя файла для этой файловой системы"},
      {FileCall::Sync, [&] { openWritable().Sync(); }, "Ошибка записи на диск файла",
       "файловая система не поддерживает это действие"},
      {FileCall::SyncAll, [&] { openWritable().SyncAll(); }, "Ошибка записи на диск файла",
       "файловая система не поддерживает это действие"},
      {FileCall::Truncate, [&] { openWritable().Truncate(0); }, "Не удалось изменить длину файла",
       "файловая система не поддерживает это действие"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FileCallName(c.call));
    FailEveryCall fail(c.call, EINVAL);
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(),
                Ansi(c.message) + Ansi(" «") + name + Ansi("»: ") + Ansi(c.reason));
    }
  }
}

TEST(PosixFileTest, NameReachesTheSystemAsItsBytesStand) {
  TempFolder folder;
  for (const std::string name : {"Müller 📁.dat", "Café.dat", "не UTF-8 \xFF.dat"}) {
    SCOPED_TRACE(name);
    const std::string fileName = folder.File(name);
    {
      PosixFile file(fileName, O_WRONLY | O_CREAT, Ansi("Не удалось открыть файл"));
      file.WriteAt("abc", 3, 0);
    }
    EXPECT_EQ(ReadBytes(fileName), "abc");
  }
}

TEST(PosixFileTest, OpeningTruncatesOnlyARegularFile) {
  TempFolder folder;
  const std::string fifo = folder.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const int flags : {O_RDONLY, O_WRONLY, O_RDWR, O_WRONLY | O_CREAT | O_TRUNC}) {
    SCOPED_TRACE(flags);
    Watchdog limit(10);
    try {
      PosixFile file(fifo, flags, Ansi("Не удалось открыть файл"));
      ADD_FAILURE() << "a pipe was taken for a file";
    } catch (const EInOutError& error) {
      // A writer's open of a pipe nobody reads fails already (ENXIO); any other is refused by
      // its kind.
      EXPECT_NE(error.Message().find(fifo), std::string::npos) << error.what();
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }

  const std::string regular = folder.WriteFile("data", "0123456789");
  PosixFile file(regular, O_WRONLY | O_CREAT | O_TRUNC, Ansi("Не удалось открыть файл"));
  EXPECT_EQ(ReadBytes(regular), "");
  // The descriptor kept is the truncated file's.
  EXPECT_EQ(file.Size(), 0);
}

// A close whose wait a failing report interrupts still closes once only. Run again, it would close
// whatever file has taken the descriptor's number meanwhile: here one the report opens as soon as
// the number is free.
TEST(PosixFileTest, ACloseThatAFailingReportInterruptsIsNotRunTwice) {
  const TempFolder folder;
  const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  std::optional<PosixFile> file(std::in_place, folder.WriteFile("a.dat", "a"), O_RDONLY,
                                Ansi("Не удалось открыть файл"));
  ASSERT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(lowestFree)),
            folder.File("a.dat"));
  // The close waits long enough for a report to come while it runs.
  struct SlowClose : InstalledFileCallHook {
    std::optional<InjectedFault> Before(FileCall call) override {
      if (call == FileCall::Close) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      return std::nullopt;
    }
  } slowClose;
  struct TakesTheNumberAndFails : ProgressSink {
    void Begin(const AnsiString&, std::uint64_t) override {}
    void Update(std::uint64_t) override {}
    bool Wait() override {
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (taken < 0 && std::chrono::steady_clock::now() < giveUp) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd == number) {
          taken = fd;
        } else {
          ::close(fd);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      throw std::bad_alloc();
    }
    int number = -1;
    int taken = -1;
  } sink;
  sink.number = lowestFree;
  {
    const ProgressScope reports(sink);
    file.reset();
  }
  ASSERT_EQ(sink.taken, lowestFree) << "the close never freed the descriptor";
  EXPECT_NE(::fcntl(sink.taken, F_GETFD), -1) << "the close ran a second time";
  ::close(sink.taken);
}

TEST(PosixFileTest, InterruptedCallsAndShortTransfersAreCarriedThrough) {
  TempFolder folder;
  const std::string fileName = folder.File("data");
  const std::string text(1000, 'x');
  for (const FaultKind& kind : kFaultKinds) {
    if (!kind.absorbed) continue;
    for (long n = 1;; ++n) {
      SCOPED_TRACE(std::string(kind.name) + " at call " + std::to_string(n));
      // Room for more than the file holds: a read comes up short only at the end of the file.
      std::string read(text.size() + 10, '\0');
      FaultAtCall fault(n, kind.fault);
      {
        PosixFile file(fileName, O_RDWR | O_CREAT | O_TRUNC, Ansi("Не удалось открыть файл"));
        file.WriteAt(text.data(), text.size(), 0);
        file.Sync();
      }
      PosixFile file(fileName, O_RDONLY, Ansi("Не удалось открыть файл"));
      EXPECT_EQ(file.Read(read.data(), read.size()), text.size());
      EXPECT_EQ(read.substr(0, text.size()), text);
      if (!fault.Reached()) break;
    }
  }
}

}  // namespace
