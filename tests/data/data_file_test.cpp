#include "data/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"
#include "support/fake_memory.h"
#include "support/fake_progress.h"
#include "support/fault_injection.h"
#include "support/file_size_limit.h"
#include "support/held_lock.h"
#include "support/records.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/watchdog.h"

namespace {

class DataFileTest : public ::testing::Test {
 protected:
  std::string FileWith(const std::string& bytes) { return folder_.WriteFile("staff.dat", bytes); }

  static std::vector<EmployeeRecord> ReadInSequence(const std::string& fileName) {
    DataFile file = DataFile::OpenForReading(fileName);
    std::vector<EmployeeRecord> records;
    EmployeeRecord record;
    while (file.ReadNext(record)) records.push_back(record);
    return records;
  }

  TempFolder folder_;
  const EmployeeRecord first_ = MakeRecord("Иванов", 1, 2, 3, 2004, "инженер");
  const EmployeeRecord second_ = MakeRecord("Петрова", 2.5, 10, 11, 1999, "бухгалтер");
};

TEST_F(DataFileTest, BothReadersSeeOnlyWholeRecords) {
  struct Case {
    std::size_t length;
    std::size_t records;
  };
  const std::string image = FileImage({first_, second_, first_});
  for (const Case c : {Case{0, 0}, Case{112, 1}, Case{250, 2}, Case{336, 3}}) {
    SCOPED_TRACE(c.length);
    const std::string fileName = FileWith(image.substr(0, c.length));
    const RecordArray loaded = LoadAllRecords(fileName);
    const std::vector<EmployeeRecord> read = ReadInSequence(fileName);
    ASSERT_EQ(loaded.size(), c.records);
    ASSERT_EQ(read.size(), c.records);
    for (std::size_t i = 0; i < c.records; ++i) {
      EXPECT_TRUE(SameBytes(loaded[i], i % 2 == 0 ? first_ : second_));
      EXPECT_TRUE(SameBytes(read[i], loaded[i]));
    }
  }
}

TEST_F(DataFileTest, SequentialReaderKeepsOrderAcrossItsBufferRefills) {
  std::vector<EmployeeRecord> records;
  for (int i = 0; i < 1500; ++i) records.push_back(DatedRecord(i % 28 + 1, i % 12 + 1, 1900 + i));
  const std::string fileName = FileWith(FileImage(records) + "torn");
  const std::vector<EmployeeRecord> read = ReadInSequence(fileName);
  ASSERT_EQ(read.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(SameBytes(read[i], records[i])) << i;
}

TEST_F(DataFileTest, AppendToMissingFileCreatesItWithOneRecord) {
  const std::string fileName = folder_.File("new.dat");
  DataFile::OpenForAppend(fileName).Append(first_);
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_}));
}

TEST_F(DataFileTest, AppendAddsAtTheEndInOrder) {
  const std::string fileName = FileWith(FileImage({first_}));
  DataFile::OpenForAppend(fileName).Append(second_);
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_, second_}));
}

// An add returns only once its record is synced, and a file it had to make (the data file was
// deleted since "Открыть") has its folder synced too, so that the new entry survives a power
// loss: a kill leaves the page cache, so only the order of calls shows this.
TEST_F(DataFileTest, AddSyncsItsRecordBeforeItReturnsAndTheFolderOfAFileItMade) {
  const std::vector<FileCall> opened = {FileCall::Open, FileCall::Stat, FileCall::SetFlags};
  const std::vector<FileCall> added = {FileCall::Lock, FileCall::Stat, FileCall::Write,
                                       FileCall::Sync};
  struct Case {
    const char* what;
    bool fileExists;
    std::vector<FileCall> afterTheAdd;
  };
  const Case cases[] = {
      {"to a file of records", true, {}},
      {"to a missing file, which it makes (deleted since it was opened)",
       false,
       {FileCall::OpenFolder, FileCall::SyncFolder, FileCall::Close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fileName = folder_.File("staff.dat");
    std::filesystem::remove(fileName);
    if (c.fileExists) FileWith(FileImage({first_}));
    std::vector<FileCall> expected = opened;
    expected.insert(expected.end(), added.begin(), added.end());
    expected.insert(expected.end(), c.afterTheAdd.begin(), c.afterTheAdd.end());
    expected.insert(expected.end(), {FileCall::Unlock, FileCall::Close});
    FileCallLog log;
    DataFile::OpenForAppend(fileName).Append(second_);
    EXPECT_EQ(log.calls, expected);
  }
}

// A data file that "Создать" or "Добавить" makes gets what the user's umask leaves of 0666, as
// every program's new files do: under 002 the user's group may add to it too. One that is there
// keeps its mode, also when "Создать" empties it.
TEST_F(DataFileTest, ANewDataFileFollowsTheUmaskAndAnOldOneKeepsItsMode) {
  struct Case {
    mode_t umask;
    mode_t made;
  };
  const Case cases[] = {{022, 0644}, {002, 0664}, {027, 0640}, {077, 0600}};
  const auto modeOf = [](const std::string& fileName) {
    struct stat status {};
    EXPECT_EQ(stat(fileName.c_str(), &status), 0) << fileName;
    return status.st_mode & 07777;
  };
  for (const Case& c : cases) {
    char trace[32];
    std::snprintf(trace, sizeof trace, "umask %03o", static_cast<unsigned>(c.umask));
    SCOPED_TRACE(trace);
    const std::string created = folder_.File("created.dat");
    const std::string added = folder_.File("added.dat");
    const std::string kept = FileWith(FileImage({first_}));
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    std::filesystem::remove(created);
    std::filesystem::remove(added);
    {
      const ScopedUmask mask(c.umask);
      DataFile::CreateEmpty(created);
      DataFile::OpenForAppend(added).Append(first_);
      DataFile::OpenForAppend(kept).Append(second_);
      DataFile::CreateEmpty(kept);
    }
    EXPECT_EQ(modeOf(created), c.made);
    EXPECT_EQ(modeOf(added), c.made);
    EXPECT_EQ(modeOf(kept), 0604u);
  }
}

TEST_F(DataFileTest, AppendAfterTornTailReplacesTheFragment) {
  const std::string fileName = FileWith(FileImage({first_}) + std::string(8, '\x7F'));
  DataFile::OpenForAppend(fileName).Append(second_);
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_, second_}));
  EXPECT_EQ(LoadAllRecords(fileName).size(), 2u);
}

TEST_F(DataFileTest, CreateEmptyCutsAnExistingFile) {
  const std::string fileName = FileWith(FileImage({first_, second_}));
  DataFile::CreateEmpty(fileName);
  EXPECT_EQ(ReadBytes(fileName), "");
}

TEST_F(DataFileTest, FailedWriteIsReportedAndLeavesNoPartialRecord) {
  const std::string former = FileImage({first_}) + "frag";
  const std::string fileName = FileWith(former);
  {
    FileSizeLimit limit(former.size() + 50);
    DataFile file = DataFile::OpenForAppend(fileName);
    try {
      file.Append(second_);
      FAIL() << "the write past the limit was reported as done";
    } catch (const EInOutError& error) {
      EXPECT_NE(error.Message().find(Ansi("превышен допустимый размер файла")), std::string::npos)
          << error.what();
      EXPECT_NE(error.Message().find(fileName), std::string::npos);
    }
  }
  EXPECT_EQ(ReadBytes(fileName).size(), former.size());
  EXPECT_EQ(LoadAllRecords(fileName).size(), 1u);
}

TEST_F(DataFileTest, FilesThatCannotBeOpenedRaiseClearErrors) {
  struct Case {
    const char* what;
    std::string fileName;
    const char* expectedText;
  };
  const std::string folder = folder_.File("folder");
  std::filesystem::create_directory(folder);
  const Case cases[] = {
      {"no file chosen yet", "", "ещё не выбран"},
      {"missing file", folder_.File("missing.dat"), "не найден"},
      {"a folder", folder, "папка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = Ansi(c.expectedText);
    for (const auto& open : std::vector<std::function<void()>>{
             [&] { LoadAllRecords(c.fileName); },
             [&] { DataFile::OpenForReading(c.fileName); },
         }) {
      try {
        open();
        ADD_FAILURE() << "opened";
      } catch (const EInOutError& error) {
        EXPECT_NE(error.Message().find(expected), std::string::npos) << error.what();
        EXPECT_NE(error.Message().find(c.fileName), std::string::npos);
      }
    }
  }
  EXPECT_THROW(DataFile::OpenForAppend(""), EInOutError);
  EXPECT_THROW(DataFile::OpenForAppend(folder), EInOutError);
  EXPECT_THROW(DataFile::OpenForAppend(folder_.File("no/such/folder.dat")), EInOutError);
}

// What a user reads when a command meets its data file failing: what was being done, the file
// and the system's reason, word for word. `atCall` counts the file layer's calls from 1 (an
// opening is open, fstat, fcntl), so that each row fails the call it names; 0 injects nothing.
TEST_F(DataFileTest, EachFailureReadsAsWhatWasBeingDone) {
  const std::string fileName = FileWith(FileImage({first_}));
  const std::string folder = folder_.File("folder.dat");
  std::filesystem::create_directory(folder);
  const std::string fifo = folder_.File("pipe.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto list = [](const std::string& name) { return [name] { LoadAllRecords(name); }; };
  const auto add = [this](const std::string& name) {
    return [this, name] { DataFile::OpenForAppend(name).Append(second_); };
  };
  const auto create = [](const std::string& name) {
    return [name] { DataFile::CreateEmpty(name); };
  };
  const std::string notChosen =
      "Файл данных ещё не выбран: создайте его кнопкой «Создать» или откройте кнопкой «Открыть»";
  struct Case {
    const char* what;
    std::function<void()> run;
    long atCall;
    FileCall failing;
    int errorNumber;
    std::string message;  // "%" stands for the file's name
  };
  const Case cases[] = {
      {"listing, no file chosen", list(""), 0, {}, 0, notChosen},
      {"adding, no file chosen", add(""), 0, {}, 0, notChosen},
      {"listing a missing file",
       list(folder_.File("missing.dat")),
       0,
       {},
       0,
       "Не удалось открыть файл данных «" + folder_.File("missing.dat") +
           "»: файл или папка не найдены"},
      {"adding to a folder",
       add(folder),
       0,
       {},
       0,
       "Не удалось открыть файл данных «" + folder + "»: это папка, а не файл"},
      {"listing a pipe",
       list(fifo),
       0,
       {},
       0,
       "Не удалось открыть файл данных «" + fifo +
           "»: это не обычный файл (канал, сокет или устройство)"},
      {"opening to list", list(fileName), 1, FileCall::Open, EACCES,
       "Не удалось открыть файл данных «%»: нет прав доступа"},
      {"telling the kind of file", list(fileName), 2, FileCall::Stat, ENOMEM,
       "Не удалось открыть файл данных «%»: недостаточно памяти"},
      {"taking the length", list(fileName), 4, FileCall::Stat, EIO,
       "Не удалось прочитать файл «%»: ошибка ввода-вывода"},
      {"reading the records", list(fileName), 5, FileCall::Read, EIO,
       "Ошибка чтения файла «%»: ошибка ввода-вывода"},
      {"opening to add", add(fileName), 1, FileCall::Open, EROFS,
       "Не удалось открыть файл данных «%»: файловая система только для чтения"},
      {"locking to add", add(fileName), 4, FileCall::Lock, ENOLCK,
       "Не удалось заблокировать файл «%»: блокировки файлов недоступны"},
      {"writing the record", add(fileName), 6, FileCall::Write, ENOSPC,
       "Ошибка записи в файл «%»: нет места на диске"},
      {"syncing the record", add(fileName), 7, FileCall::Sync, EDQUOT,
       "Ошибка записи на диск файла «%»: исчерпана дисковая квота"},
      {"cutting the file to create it", create(fileName), 4, FileCall::Truncate, EPERM,
       "Не удалось изменить длину файла «%»: нет прав доступа"},
      {"syncing the created file", create(fileName), 5, FileCall::Sync, EIO,
       "Ошибка записи на диск файла «%»: ошибка ввода-вывода"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watchdog limit(10);
    std::string expected = Ansi(c.message);
    if (const std::size_t name = expected.find('%'); name != std::string::npos) {
      expected.replace(name, 1, fileName);
    }
    std::optional<FaultAtCall> fault;
    if (c.atCall != 0) fault.emplace(c.atCall, InjectedFault{c.errorNumber, false});
    try {
      c.run();
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), expected);
    }
    if (fault) {
      EXPECT_EQ(fault->Hit(), c.failing);
    }
  }
}

TEST_F(DataFileTest, UnreadableFileIsRefused) {
  const std::string fileName = FileWith(FileImage({first_}));
  FaultAtCall denied(1, {EACCES, false});
  try {
    LoadAllRecords(fileName);
    ADD_FAILURE() << "an unreadable file was read";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Message().find(Ansi("нет прав доступа")), std::string::npos) << error.what();
    EXPECT_NE(error.Message().find(fileName), std::string::npos);
  }
  EXPECT_EQ(denied.Hit(), FileCall::Open);
}

TEST_F(DataFileTest, FileThatIsNoRegularFileIsRefusedAtOnceAndLeftAsItWas) {
  const std::string fifo = folder_.File("pipe.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketName = folder_.File("socket.dat");
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketName.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string folder = folder_.File("folder.dat");
  std::filesystem::create_directory(folder);

  struct Case {
    std::string fileName;
    std::filesystem::file_type kind;
  };
  const Case cases[] = {
      {fifo, std::filesystem::file_type::fifo},
      {socketName, std::filesystem::file_type::socket},
      {"/dev/null", std::filesystem::file_type::character},
      {folder, std::filesystem::file_type::directory},
  };
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> commands = {
      {"create", [](const std::string& name) { DataFile::CreateEmpty(name); }},
      {"append", [this](const std::string& name) { DataFile::OpenForAppend(name).Append(first_); }},
      {"read", [](const std::string& name) { DataFile::OpenForReading(name); }},
      {"load", [](const std::string& name) { LoadAllRecords(name); }},
  };
  for (const Case& c : cases) {
    for (const auto& [command, run] : commands) {
      SCOPED_TRACE(c.fileName + " " + command);
      Watchdog limit(10);
      EXPECT_THROW(run(c.fileName), EInOutError);
      EXPECT_EQ(std::filesystem::status(c.fileName).type(), c.kind);
    }
  }
  close(listening);
}

TEST_F(DataFileTest, ErrorNamesTheSystemReasonOfTheFailedCall) {
  const std::string fileName = FileWith(FileImage({first_}));
  for (const int reason : {ENOSPC, EIO, EACCES}) {
    SCOPED_TRACE(reason);
    DataFile file = DataFile::OpenForAppend(fileName);
    FaultAtCall fault(3, {reason, false});  // lock, fstat, then the write
    try {
      file.Append(second_);
      ADD_FAILURE() << "the failed write was reported as done";
    } catch (const EInOutError& error) {
      EXPECT_EQ(fault.Hit(), FileCall::Write);
      EXPECT_NE(error.Message().find(SystemErrorText(reason)), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_}));
}

// The refusal counts the records with the noun each count takes.
TEST_F(DataFileTest, MemoryGuardsRefusalCountsTheRecordsInTheNounsFormForTheCount) {
  struct Case {
    std::size_t records;
    const char* count;
  };
  const Case cases[] = {{1, "1 запись"},    {2, "2 записи"},     {5, "5 записей"},
                        {11, "11 записей"}, {21, "21 запись"},   {22, "22 записи"},
                        {25, "25 записей"}, {111, "111 записей"}};
  const FakeMemory none(FakeMemory::MachineWithAvailable(0), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    const std::string fileName =
        FileWith(FileImage(std::vector<EmployeeRecord>(c.records, first_)));
    try {
      LoadAllRecords(fileName);
      ADD_FAILURE() << "loaded";
    } catch (const EOutOfMemory& refused) {
      EXPECT_EQ(refused.Message(), Ansi("Файл данных «") + fileName + Ansi("» слишком велик: на ") +
                                       Ansi(c.count) + Ansi(" нужно 1 МБ памяти, свободно 0 МБ"));
    }
  }
}

TEST_F(DataFileTest, MemoryGuardRefusesWhatTheListingCouldNotHold) {
  struct Case {
    const char* what;
    std::uint64_t available;
    bool refused;
  };
  std::vector<EmployeeRecord> records(1000, first_);
  const std::string fileName = FileWith(FileImage(records));
  // The two rows of 546 and 547 kB pin the cost of a record at 560 bytes (1,000 records need
  // 560,000 bytes): a change to it must change them.
  const Case cases[] = {
      {"plenty", std::uint64_t{1} << 30, false},
      {"just enough", 547 * 1024, false},
      {"just short", 546 * 1024, true},
      {"the records alone", 1000 * 112, true},
      {"none", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeMemory memory(FakeMemory::MachineWithAvailable(c.available), {});
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { LoadAllRecords(fileName); },
             [&] { DataFile::OpenForReading(fileName); },
         }) {
      try {
        read();
        EXPECT_FALSE(c.refused) << "accepted";
      } catch (const EOutOfMemory& refused) {
        EXPECT_TRUE(c.refused) << refused.what();
        EXPECT_EQ(refused.Message(),
                  Ansi("Файл данных «") + fileName +
                      Ansi("» слишком велик: на 1000 записей нужно 1 МБ памяти, свободно 0 МБ"));
      }
    }
    // The guard is for reading: adding to a file never needs it in memory.
    EXPECT_NO_THROW(DataFile::OpenForAppend(fileName));
  }
}

// However much memory there is, a reader takes at most kMostRecords records (the sorts tell them
// apart by 32-bit positions): a file of one more is refused before anything is read.
TEST_F(DataFileTest, MemoryGuardRefusesMoreRecordsThanAReaderTakes) {
  struct Case {
    std::uint64_t records;
    bool refused;
  };
  const FakeMemory noCap({}, {});
  for (const Case& c : {Case{kMostRecords, false}, Case{kMostRecords + 1, true}}) {
    SCOPED_TRACE(c.records);
    const std::string fileName = folder_.WriteFile("sparse.dat", "");
    std::error_code error;
    std::filesystem::resize_file(fileName, c.records * RecordSize, error);
    if (error) {
      GTEST_SKIP() << "this file system holds no sparse file of " << c.records << " records";
    }
    try {
      DataFile::OpenForReading(fileName);
      EXPECT_FALSE(c.refused) << "accepted";
    } catch (const EOutOfMemory& refused) {
      EXPECT_TRUE(c.refused) << refused.what();
      EXPECT_EQ(refused.Message(),
                Ansi("Файл данных «") + fileName +
                    Ansi("» слишком велик: на 2147483647 записей не хватит свободной памяти"));
    }
  }
}

TEST_F(DataFileTest, ReadingReportsRecordsReadAndStopsWhenCancelled) {
  const std::vector<EmployeeRecord> records = RandomRecords(2000);
  const std::string fileName = FileWith(FileImage(records) + "torn");
  {
    RecordingSink sink;
    ProgressScope scope(sink);
    EXPECT_EQ(LoadAllRecords(fileName).size(), records.size());
    ASSERT_EQ(sink.Stages().size(), 1u);
    const RecordingSink::Stage& stage = sink.Stages().front();
    EXPECT_EQ(stage.what, Ansi("Чтение файла данных"));
    EXPECT_EQ(stage.total, records.size());
    ASSERT_FALSE(stage.done.empty());
    EXPECT_TRUE(std::is_sorted(stage.done.begin(), stage.done.end()));
    EXPECT_LE(stage.done.back(), records.size());
  }
  {
    CancellingSink sink;
    ProgressScope scope(sink);
    EXPECT_THROW(LoadAllRecords(fileName), EAbort);
    EXPECT_EQ(sink.reported.size(), 1u);
  }
}

TEST_F(DataFileTest, FileLargerThanMemoryIsRefusedByBothReaders) {
  const std::optional<std::string> huge = folder_.HugeSparseFile();
  if (!huge) GTEST_SKIP() << "this file system holds no sparse 4 TiB file";
  const std::string& fileName = *huge;

  for (const auto& read : std::vector<std::function<void()>>{
           [&] { LoadAllRecords(fileName); },
           [&] { DataFile::OpenForReading(fileName); },
       }) {
    try {
      read();
      ADD_FAILURE() << "a file larger than memory was accepted";
    } catch (const EOutOfMemory& refused) {
      // 4 TiB hold 39,268,272,420 records.
      EXPECT_EQ(refused.Message(),
                Ansi("Файл данных «") + fileName +
                    Ansi("» слишком велик: на 39268272420 записей не хватит свободной памяти"));
    }
  }
}

// A record that carries who wrote it and its place in that writer's sequence.
EmployeeRecord NumberedRecord(int writer, int sequence) {
  EmployeeRecord record = MakeRecord("Номер", writer, 1, 1, sequence, "проверка");
  std::snprintf(record.FullName, sizeof record.FullName, "writer %d record %d", writer, sequence);
  return record;
}

// Runs `body` in a child process that ends with it; returns the child's id.
template <class Body>
pid_t Spawn(Body body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  return child;
}

// Adds in a child that is killed at a random moment, again and again. The readers' rule holds
// after each kill: length / 112 whole records, each the next in sequence, at most a torn tail
// shorter than a record (which every reader ignores and the next add replaces), and every add
// the child saw return is among them.
TEST_F(DataFileTest, AddsThatReturnedSurviveTheProcessBeingKilledAtAnyMoment) {
  // The file exists before the first child, which may be killed before it gets to open it.
  const std::string fileName = folder_.WriteFile("killed.dat", "");
  std::mt19937 random(1977);
  std::uniform_int_distribution<int> lifetime(0, 15000);
  constexpr int kRuns = 200;
  std::size_t tornTails = 0;
  std::size_t confirmed = 0;
  RecordArray records;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const int first = static_cast<int>(records.size());
    const pid_t child = Spawn([&] {
      close(reports[0]);
      DataFile file = DataFile::OpenForAppend(fileName);
      for (int sequence = first;; ++sequence) {
        file.Append(NumberedRecord(0, sequence));
        if (write(reports[1], &sequence, sizeof sequence) != sizeof sequence) _exit(1);
      }
    });
    close(reports[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(lifetime(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the adding child ended on its own: " << status;
    int lastReturned = first - 1;
    for (int sequence; read(reports[0], &sequence, sizeof sequence) == sizeof sequence;) {
      lastReturned = sequence;
    }
    close(reports[0]);

    const std::string image = ReadBytes(fileName);
    if (image.size() % RecordSize != 0) ++tornTails;
    records = LoadAllRecords(fileName);
    ASSERT_GT(static_cast<int>(records.size()), lastReturned) << "a returned add was lost";
    ASSERT_GE(static_cast<int>(records.size()), first);
    for (std::size_t i = first; i < records.size(); ++i) {
      ASSERT_TRUE(SameBytes(records[i], NumberedRecord(0, static_cast<int>(i)))) << i;
    }
    confirmed += static_cast<std::size_t>(lastReturned + 1 - first);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_TRUE(SameBytes(records[i], NumberedRecord(0, static_cast<int>(i)))) << i;
  }
  std::printf(
      "crash runs: %d, whole records checked: %zu, adds confirmed before a kill: %zu, "
      "torn tails seen: %zu, returned adds lost: 0\n",
      kRuns, records.size(), confirmed, tornTails);
  RecordProperty("runs", kRuns);
  RecordProperty("records", static_cast<int>(records.size()));
}

// Another program's add holds the file's lock: an add waits without freezing the window, can be
// cancelled meanwhile, gives up after its patience, and goes through once the holder lets go.
TEST_F(DataFileTest, AddWaitsForAnotherHolderOfTheLockAndCanBeCancelledOrGiveUp) {
  const std::string fileName = FileWith(FileImage({first_}));
  HeldLock holder(fileName);
  ASSERT_TRUE(holder.Held());
  const Watchdog watchdog(30);

  {
    CancellingSink cancel;
    ProgressScope scope(cancel);
    EXPECT_THROW(DataFile::OpenForAppend(fileName).Append(second_), EAbort);
    EXPECT_EQ(cancel.stage, Ansi("Ожидание доступа к файлу"));
  }
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_}));

  constexpr std::chrono::milliseconds kPatience(50);
  SetLockPatience(kPatience);
  const auto start = std::chrono::steady_clock::now();
  try {
    DataFile::OpenForAppend(fileName).Append(second_);
    ADD_FAILURE() << "the add wrote past another holder's lock";
  } catch (const EInOutError& error) {
    EXPECT_NE(error.Message().find(Ansi("файл занят другой программой")), std::string::npos)
        << error.what();
    EXPECT_NE(error.Message().find(fileName), std::string::npos) << error.what();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, kPatience);
  SetLockPatience(std::chrono::milliseconds(0));
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_}));

  // The wait looks at the lock every millisecond or so: the window hears of it at every update
  // meanwhile, and the add goes through as soon as the holder lets go.
  std::chrono::steady_clock::time_point letGoAt;
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    letGoAt = std::chrono::steady_clock::now();
    holder.Release();
  });
  RecordingSink waiting(0);
  {
    const ProgressScope scope(waiting);
    DataFile::OpenForAppend(fileName).Append(second_);
  }
  const auto added = std::chrono::steady_clock::now();
  letGo.join();
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_, second_}));
  EXPECT_LT(added - letGoAt, std::chrono::milliseconds(500));
  const RecordingSink::Stage* wait = waiting.Find(Ansi("Ожидание доступа к файлу"));
  ASSERT_NE(wait, nullptr);
  EXPECT_GE(wait->done.size(), 4u);
}

// The clock of long work, which measures the lock's wait, while it lives: each look at it finds the
// next of `looks`, counted from a fixed start, and an hour past the last once they are used up.
class ScriptedLockClock {
 public:
  explicit ScriptedLockClock(std::vector<std::chrono::milliseconds> looks) {
    looks_ = std::move(looks);
    taken_ = 0;
    SetProgressClock(&Look);
  }
  ~ScriptedLockClock() { SetProgressClock(nullptr); }
  ScriptedLockClock(const ScriptedLockClock&) = delete;
  ScriptedLockClock& operator=(const ScriptedLockClock&) = delete;

  std::size_t Taken() const { return taken_; }

 private:
  static std::chrono::steady_clock::time_point Look() {
    const std::chrono::steady_clock::time_point start{};
    const std::size_t look = taken_++;
    if (look < looks_.size()) return start + looks_[look];
    return start + looks_.back() + std::chrono::hours(1);
  }

  static inline std::vector<std::chrono::milliseconds> looks_;
  static inline std::size_t taken_ = 0;
};

// Unless a test shortens it, an add waits ten seconds for another holder, not less, and then
// gives up: it starts the wait at the first look, tries again at a look a millisecond short of
// ten seconds and gives up at the look that finds them passed.
TEST_F(DataFileTest, AddGivesUpOnAHeldLockAfterTenSeconds) {
  const std::string fileName = FileWith(FileImage({first_}));
  const HeldLock holder(fileName);
  ASSERT_TRUE(holder.Held());
  const Watchdog watchdog(10);
  using std::chrono::milliseconds;
  const ScriptedLockClock clock({milliseconds(0), milliseconds(9999), milliseconds(10000)});
  EXPECT_THROW(DataFile::OpenForAppend(fileName).Append(second_), EInOutError);
  EXPECT_EQ(clock.Taken(), 3u);
  EXPECT_EQ(ReadBytes(fileName), FileImage({first_}));
}

// Two processes add at full speed, each up to a number of records or until a time is up, so that
// a slow disk (each add is synced) shortens the run instead of outlasting the test's timeout.
// Each child tells how many of its adds returned; every one of them must be in the file.
TEST_F(DataFileTest, TwoProcessesAddingToOneFileLoseNoRecord) {
  const std::string fileName = folder_.File("shared.dat");
  DataFile::CreateEmpty(fileName);
  constexpr int kAddsEach = 3000;
  const auto stopAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int reports[2];
  ASSERT_EQ(pipe(reports), 0);
  std::vector<pid_t> writers;
  for (int writer = 1; writer <= 2; ++writer) {
    writers.push_back(Spawn([&, writer] {
      close(reports[0]);
      int added = 0;
      // Each add opens the file anew, as the window's add command does.
      while (added < kAddsEach && std::chrono::steady_clock::now() < stopAt) {
        DataFile::OpenForAppend(fileName).Append(NumberedRecord(writer, added));
        ++added;
      }
      const int report[2] = {writer, added};
      if (write(reports[1], report, sizeof report) != sizeof report) _exit(1);
    }));
  }
  close(reports[1]);
  int added[3] = {0, 0, 0};
  for (int report[2]; read(reports[0], report, sizeof report) == sizeof report;) {
    added[report[0]] = report[1];
  }
  close(reports[0]);
  for (const pid_t writer : writers) {
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_GT(added[1], 0);
  ASSERT_GT(added[2], 0);

  ASSERT_EQ(ReadBytes(fileName).size(), static_cast<std::size_t>(added[1] + added[2]) * RecordSize);
  int next[3] = {0, 0, 0};
  std::size_t interleavings = 0;
  int previousWriter = 0;
  for (const EmployeeRecord& record : LoadAllRecords(fileName)) {
    const int writer = static_cast<int>(record.Department);
    ASSERT_TRUE(writer == 1 || writer == 2);
    ASSERT_TRUE(SameBytes(record, NumberedRecord(writer, next[writer]))) << writer;
    ++next[writer];
    if (writer != previousWriter) ++interleavings;
    previousWriter = writer;
  }
  EXPECT_EQ(next[1], added[1]);
  EXPECT_EQ(next[2], added[2]);
  std::printf("two writers: %d and %d records, all whole and in order, writer changed %zu times\n",
              added[1], added[2], interleavings);
}

}  // namespace
