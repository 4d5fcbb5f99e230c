#include "data/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "support/file_size_limit.h"
#include "support/records.h"
#include "support/temp_folder.h"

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
    const std::vector<EmployeeRecord> loaded = LoadAllRecords(fileName);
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

TEST_F(DataFileTest, UnreadableFileIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string fileName = FileWith(FileImage({first_}));
  chmod(fileName.c_str(), 0);
  EXPECT_THROW(LoadAllRecords(fileName), EInOutError);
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
      EXPECT_NE(refused.Message().find(Ansi("слишком велик")), std::string::npos);
      EXPECT_NE(refused.Message().find(fileName), std::string::npos);
    }
  }
}

}  // namespace
