#include "platform/runtime/posix_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/exception.h"
#include "support/fault_injection.h"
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
