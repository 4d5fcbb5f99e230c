#include "platform/runtime/strings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/cp1251.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/posix_file.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"
#include "support/fake_progress.h"
#include "support/fault_injection.h"
#include "support/scoped_environment.h"
#include "support/strings_contract.h"
#include "support/temp_folder.h"
#include "support/watchdog.h"

namespace {

class SaveTest : public ::testing::Test {
 protected:
  // A listing of `lines` lines of 99 characters and CR LF: 101 bytes each.
  void Fill(int lines) {
    for (int i = 0; i < lines; ++i) list_.Add(std::string(99, static_cast<char>('a' + i % 26)));
  }

  TempFolder folder_;
  TStringList list_;
};

// The mode is set before the data and synced with it by a full fsync (fdatasync need not write
// a mode), so that a crash after the rename cannot leave the file at mkstemp's 0600.
TEST_F(SaveTest, OneDescriptorFromTheTemporaryFileToTheRenameAndTheModeSetBeforeTheData) {
  Fill(3);
  FileCallLog log;
  list_.SaveToFile(folder_.File("r.txt"));
  const std::vector<FileCall> expected = {
      FileCall::Stat,    FileCall::MakeTemporary, FileCall::SetMode,    FileCall::Write,
      FileCall::SyncAll, FileCall::Rename,        FileCall::OpenFolder, FileCall::SyncFolder,
      FileCall::Close,   FileCall::Close};
  EXPECT_EQ(log.calls, expected);
}

// A replaced results file keeps its permissions; a new one gets what the user's umask leaves of
// 0666, as every program's new files do: under 002 the user's group may write it too.
TEST_F(SaveTest, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  Fill(1);
  struct Case {
    mode_t umask;
    mode_t fresh;   // a new file's
    mode_t former;  // the replaced file's, which it keeps
  };
  const Case cases[] = {
      {022, 0644, 0600},
      {002, 0664, 0644},
      {027, 0640, 0664},
      {077, 0600, 0640},
  };
  for (const Case& c : cases) {
    char trace[32];
    std::snprintf(trace, sizeof trace, "umask %03o", static_cast<unsigned>(c.umask));
    SCOPED_TRACE(trace);
    const std::string existing = folder_.WriteFile("old.txt", "old");
    ASSERT_EQ(chmod(existing.c_str(), c.former), 0);
    const std::string fresh = folder_.File("new.txt");
    std::filesystem::remove(fresh);
    {
      const ScopedUmask mask(c.umask);
      list_.SaveToFile(existing);
      list_.SaveToFile(fresh);
      // The save reads the umask and leaves it as it was for every later new file.
      EXPECT_EQ(umask(c.umask), c.umask);
    }
    struct stat status {};
    ASSERT_EQ(stat(existing.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.former);
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.fresh);
    EXPECT_EQ(ReadBytes(fresh), ReadBytes(existing));
  }
}

// A failed save names the file the user chose, never the temporary one that stood in for it, and
// says what was being done and why.
TEST_F(SaveTest, EachFailedCallOfASaveReadsAsWhatWasBeingDone) {
  Fill(1);
  const std::string target = folder_.WriteFile("r.txt", "former");
  struct Case {
    FileCall failing;
    int errorNumber;
    const char* message;  // before and after the file's name
  };
  const Case cases[] = {
      {FileCall::Stat, EACCES, "Не удалось сохранить файл «%»: нет прав доступа"},
      {FileCall::MakeTemporary, EROFS,
       "Не удалось сохранить файл «%»: файловая система только для чтения"},
      {FileCall::SetMode, EPERM, "Не удалось сохранить файл «%»: нет прав доступа"},
      {FileCall::Write, ENOSPC, "Ошибка записи в файл «%»: нет места на диске"},
      {FileCall::SyncAll, EIO, "Ошибка записи на диск файла «%»: ошибка ввода-вывода"},
      {FileCall::Rename, EBUSY,
       "Не удалось сохранить файл «%»: файл или устройство заняты системой"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FileCallName(c.failing));
    const FailEveryCall fault(c.failing, c.errorNumber);
    const std::string message = Ansi(c.message);
    const std::size_t name = message.find('%');
    try {
      list_.SaveToFile(target);
      ADD_FAILURE() << "saved";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), message.substr(0, name) + target + message.substr(name + 1));
    }
  }
  EXPECT_EQ(ReadBytes(target), "former");
}

TEST_F(SaveTest, PipeOrDeviceInPlaceOfTheResultsIsRefusedAndKept) {
  Fill(2);
  const std::string fifo = folder_.File("pipe.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string target;
    std::filesystem::file_type kind;
  };
  for (const Case& c : {Case{fifo, std::filesystem::file_type::fifo},
                        Case{"/dev/null", std::filesystem::file_type::character}}) {
    SCOPED_TRACE(c.target);
    Watchdog limit(10);
    try {
      list_.SaveToFile(c.target);
      ADD_FAILURE() << "saved over a pipe or device";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), Ansi("Не удалось сохранить файл «") + c.target +
                                     Ansi("»: это не обычный файл (канал, сокет или устройство)"));
    }
    EXPECT_EQ(std::filesystem::status(c.target).type(), c.kind);
  }
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"pipe.txt"});
}

TEST_F(SaveTest, CancelledSaveLeavesTheFormerFileAndNoTemporaryFile) {
  Fill(30000);  // about 3 MB, several chunks
  const std::string target = folder_.WriteFile("r.txt", "former");
  // Cancels once part of the text is written.
  CancellingSink sink(2);
  {
    ProgressScope scope(sink);
    EXPECT_THROW(list_.SaveToFile(target), EAbort);
  }
  EXPECT_EQ(sink.stage, Ansi("Сохранение результатов"));
  EXPECT_EQ(sink.total, 30000u * 101);
  EXPECT_EQ(sink.reported, (std::vector<std::uint64_t>{0, 1 << 20}));
  EXPECT_EQ(ReadBytes(target), "former");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"r.txt"});

  list_.SaveToFile(target);
  EXPECT_EQ(ReadBytes(target).size(), 30000u * 101);
}

// Where the save's temporary file lies while the text is written: every regular file under
// `folder` but `target`, as paths relative to it.
class TemporaryPlaces : public InstalledFileCallHook {
 public:
  TemporaryPlaces(std::filesystem::path folder, std::string target)
      : folder_(std::move(folder)), target_(std::move(target)) {}

  std::optional<InjectedFault> Before(FileCall call) override {
    if (call != FileCall::Write || !places.empty()) return std::nullopt;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      const std::string place = entry.path().lexically_relative(folder_).string();
      if (!entry.is_symlink() && entry.is_regular_file() && place != target_) {
        places.push_back(place);
      }
    }
    return std::nullopt;
  }

  std::vector<std::string> places;

 private:
  std::filesystem::path folder_;
  std::string target_;
};

// As UTF-8 the save writes the same text with each CR LF a LF, also where a line end falls between
// two written pieces; as Windows-1251 it writes Text() byte for byte.
TEST_F(SaveTest, Utf8SaveWritesTheSameTextWithLineFeedsAndWindows1251SaveTheTextAsItStands) {
  std::string everyCharacter;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n') everyCharacter.push_back(static_cast<char>(byte));
  }
  struct Case {
    const char* what;
    std::vector<AnsiString> lines;
  };
  const Case cases[] = {
      {"every character", {everyCharacter, Ansi("Ёлкин  № отдела:1")}},
      // The first piece of 1 MiB ends with the CR, the next begins with the LF.
      {"a line end across two pieces", {std::string((1 << 20) - 1, 'x'), Ansi("ё")}},
      {"a CR inside a line", {"a\rb", "c\r"}},
      {"no lines", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    list_.Clear();
    std::string withLineFeeds;
    for (const AnsiString& line : c.lines) {
      list_.Add(line);
      withLineFeeds += line + "\n";
    }
    list_.SaveToFile(folder_.File("utf8.txt"), TextFileEncoding::Utf8);
    list_.SaveToFile(folder_.File("cp1251.txt"));
    EXPECT_EQ(ReadBytes(folder_.File("utf8.txt")), Cp1251ToUtf8(withLineFeeds));
    EXPECT_EQ(ReadBytes(folder_.File("cp1251.txt")), list_.Text());
  }
}

// A results file kept at hand through links: the save goes to the file at the end of the chain,
// the links stay as they were. The temporary file lies beside that file, not beside the link: a
// link's folder may be read-only or on another file system, where the rename could not follow.
TEST_F(SaveTest, SavingThroughALinkWritesItsFinalTargetAndKeepsTheLink) {
  Fill(3);
  const std::string listing =
      std::string(99, 'a') + "\r\n" + std::string(99, 'b') + "\r\n" + std::string(99, 'c') + "\r\n";
  struct Link {
    std::string name;    // in the folder
    std::string points;  // as the link holds it
  };
  struct Case {
    const char* what;
    std::vector<Link> links;  // the first is the one chosen
    std::string target;       // in the folder
    bool targetExists;
  };
  const std::string folder = folder_.Path().string();
  const Case cases[] = {
      {"a link", {{"r.txt", "shared/results.txt"}}, "shared/results.txt", true},
      {"a link by its full name",
       {{"r.txt", folder + "/shared/results.txt"}},
       "shared/results.txt",
       true},
      {"a chain of links across folders",
       {{"r.txt", "shared/step.txt"}, {"shared/step.txt", "../synced/results.txt"}},
       "synced/results.txt",
       true},
      {"a link that points nowhere", {{"r.txt", "shared/new.txt"}}, "shared/new.txt", false},
      {"a chain that ends nowhere",
       {{"r.txt", "shared/step.txt"}, {"shared/step.txt", "../synced/new.txt"}},
       "synced/new.txt",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directories(folder_.Path() / "shared");
    std::filesystem::create_directories(folder_.Path() / "synced");
    const std::string target = folder_.File(c.target);
    if (c.targetExists) {
      WriteBytes(target, "former");
      chmod(target.c_str(), 0604);
    }
    for (const Link& link : c.links) {
      ASSERT_EQ(symlink(link.points.c_str(), folder_.File(link.name).c_str()), 0) << link.name;
    }
    {
      TemporaryPlaces temporary(folder_.Path(), c.target);
      list_.SaveToFile(folder_.File(c.links.front().name));
      ASSERT_EQ(temporary.places.size(), 1u) << testing::PrintToString(temporary.places);
      EXPECT_EQ(std::filesystem::path(temporary.places[0]).parent_path(),
                std::filesystem::path(c.target).parent_path());
    }
    for (const Link& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(folder_.File(link.name))) << link.name;
      EXPECT_EQ(std::filesystem::read_symlink(folder_.File(link.name)), link.points) << link.name;
    }
    EXPECT_EQ(ReadBytes(target), listing);
    struct stat status {};
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    if (c.targetExists) {
      EXPECT_EQ(status.st_mode & 07777, 0604u);
    }
    // Nothing else in any of the folders: no temporary file left behind.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Path())) {
      if (!entry.is_directory()) {
        entries.push_back(entry.path().lexically_relative(folder_.Path()).string());
      }
    }
    std::vector<std::string> expected = {c.target};
    for (const Link& link : c.links) expected.push_back(link.name);
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
  }
}

TEST_F(SaveTest, ALoopOfLinksIsRefusedAndLeftAsItWas) {
  Fill(1);
  const std::string first = folder_.File("a.txt");
  ASSERT_EQ(symlink("b.txt", first.c_str()), 0);
  ASSERT_EQ(symlink("a.txt", folder_.File("b.txt").c_str()), 0);
  try {
    list_.SaveToFile(first);
    ADD_FAILURE() << "saved through a loop of links";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Message(), Ansi("Не удалось сохранить файл «") + first +
                                   Ansi("»: ссылки на файл замкнуты в круг"));
  }
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(std::filesystem::read_symlink(first), "b.txt");
}

// A save follows as many links as the system follows in one name, 40, and refuses a longer
// chain as it refuses a loop.
TEST_F(SaveTest, ASaveFollowsAChainOfFortyLinksAndRefusesALongerOne) {
  Fill(1);
  struct Case {
    int links;
    bool saved;
  };
  for (const Case& c : {Case{40, true}, Case{41, false}}) {
    SCOPED_TRACE(c.links);
    std::filesystem::remove_all(folder_.Path());
    std::filesystem::create_directories(folder_.Path());
    for (int link = 0; link < c.links; ++link) {
      const std::string next =
          link + 1 < c.links ? "link" + std::to_string(link + 1) : std::string("results.txt");
      ASSERT_EQ(symlink(next.c_str(), folder_.File("link" + std::to_string(link)).c_str()), 0);
    }
    const std::string first = folder_.File("link0");
    try {
      list_.SaveToFile(first);
      EXPECT_TRUE(c.saved) << "saved through " << c.links << " links";
      EXPECT_EQ(ReadBytes(folder_.File("results.txt")), std::string(99, 'a') + "\r\n");
    } catch (const EInOutError& error) {
      EXPECT_FALSE(c.saved) << error.what();
      EXPECT_EQ(error.Message(), Ansi("Не удалось сохранить файл «") + first +
                                     Ansi("»: ссылки на файл замкнуты в круг"));
      EXPECT_FALSE(std::filesystem::exists(folder_.File("results.txt")));
    }
  }
}

// TStringList keeps the index contract every TStrings keeps (support/strings_contract.h); the
// memo's lines are held to it in memo_test.
TEST(StringsIndexTest, IndexOutsideTheListRaisesEListErrorAndLeavesTheLinesAsTheyWere) {
  TStringList lines;
  ExpectIndexOutsideTheListRaisesEListError(lines, [] {});
}

TEST(StringsIndexTest, IndexUpToCountLessOneIsReadAndDeleted) {
  TStringList lines;
  ExpectIndexUpToCountLessOneIsReadAndDeleted(lines, [] {});
}

}  // namespace
