#include "platform/widgets/memo.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialog_seam.h"
#include "platform/widgets/progress_window.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/temp_folder.h"
#include "support/type_text.h"

namespace {

class MemoTest : public ProbeFormTest {};

class MemoSaveToFileTest : public MemoTest {
 protected:
  void FillMemo() {
    form_->Memo->Lines->Add(
        "\xC8\xE2\xE0\xED\xEE\xE2 \xB9"
        "1");  // Иванов №1
    form_->Memo->Lines->Add("");
    form_->Memo->Lines->Add("end");
  }
  FilePath Target(const char* utf8Name) const { return folder_.File(utf8Name); }

  static constexpr const char* kExpected =
      "\xC8\xE2\xE0\xED\xEE\xE2 \xB9"
      "1\r\n\r\nend\r\n";
  TempFolder folder_;
};

// Drawing a long listing inside a command.
class MemoDrawingTest : public LongCommandTest {};

TEST_F(MemoTest, DeleteRemovesTheRightLineWhetherShownOrPending) {
  struct Case {
    std::vector<AnsiString> shown;
    std::vector<AnsiString> pending;
    int index;
    AnsiString text;
  };
  const Case cases[] = {
      {{"1", "2", "3"}, {"4", "5"}, 0, "2\r\n3\r\n4\r\n5\r\n"},
      {{"1", "2", "3"}, {"4", "5"}, 1, "1\r\n3\r\n4\r\n5\r\n"},
      {{"1", "2", "3"}, {"4", "5"}, 2, "1\r\n2\r\n4\r\n5\r\n"},
      {{"1", "2", "3"}, {"4", "5"}, 3, "1\r\n2\r\n3\r\n5\r\n"},
      {{"1", "2", "3"}, {"4", "5"}, 4, "1\r\n2\r\n3\r\n4\r\n"},
      {{"1", "2", "3"}, {}, 2, "1\r\n2\r\n"},
      {{"1"}, {}, 0, ""},
      {{}, {"1", "2"}, 0, "2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shown.size() << " shown, " << c.pending.size()
                                    << " pending, delete " << c.index);
    TStrings* lines = form_->Memo->Lines;
    lines->Clear();
    for (const AnsiString& line : c.shown) lines->Add(line);
    FlushPendingLines();
    for (const AnsiString& line : c.pending) lines->Add(line);
    lines->Delete(c.index);
    EXPECT_EQ(lines->Count(), static_cast<int>(c.shown.size() + c.pending.size()) - 1);
    EXPECT_EQ(lines->Text(), c.text);
  }
}

TEST_F(MemoTest, LinesCountAndTextCoverShownPendingAndTypedLines) {
  TStrings* lines = form_->Memo->Lines;
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(lines->Text(), "");

  TypeText(plainEdit_, FromUtf8("ab"));
  QTest::keyClick(plainEdit_, Qt::Key_Return);
  TypeText(plainEdit_, FromUtf8("вг"));
  lines->Add("\xE4");  // д
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Strings(0), "ab");
  EXPECT_EQ(lines->Strings(1), "\xE2\xE3");
  EXPECT_EQ(lines->Text(), "ab\r\n\xE2\xE3\r\n\xE4\r\n");
  EXPECT_EQ(Shown(), FromUtf8("ab\nвг\nд"));
  EXPECT_EQ(form_->Memo->GetText(), "ab\n\xE2\xE3\n\xE4");

  lines->Add("pending");
  form_->Memo->SetText("new");
  EXPECT_EQ(lines->Text(), "new\r\n");

  lines->Add("pending");
  lines->Clear();
  FlushPendingLines();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(lines->Text(), "");
  EXPECT_EQ(Shown(), "");
}

// Listed lines are no edit of the user's: Ctrl+Z takes back typing, never a listing.
TEST_F(MemoTest, UndoTakesBackTypingButNotListedLines) {
  TStrings* lines = form_->Memo->Lines;
  lines->Add("first");
  FlushPendingLines();
  lines->Add("second");
  FlushPendingLines();
  plainEdit_->setFocus();
  QTest::keyClick(plainEdit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), "first\nsecond");

  plainEdit_->moveCursor(QTextCursor::End);
  TypeText(plainEdit_, FromUtf8("x"));
  EXPECT_EQ(Shown(), "first\nsecondx");
  QTest::keyClick(plainEdit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), "first\nsecond");
}

// A numbered line made when drawn. The line numbered `failAt` fails the first `failures` times it
// is made, as formatting without memory would.
struct NumberLine {
  int number;
  int failAt;
  std::atomic<int>* failures;
};

AnsiString NumberLineText(const NumberLine& line) {
  if (line.number == line.failAt && line.failures->fetch_sub(1) > 0) throw std::bad_alloc();
  return std::to_string(line.number);
}

// The shown lines after the first, each the number of its place, or what broke that.
testing::AssertionResult NumbersInOrder(const QTextDocument* document, int count) {
  if (document->blockCount() != count + 1) {
    return testing::AssertionFailure() << document->blockCount() - 1 << " lines after the first";
  }
  int expected = 0;
  for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
    if (block.text() != QString::number(expected)) {
      return testing::AssertionFailure()
             << "line " << expected + 1 << " holds " << block.text().toStdString();
    }
    ++expected;
  }
  return testing::AssertionSuccess();
}

// A long listing is made a slice ahead of the one being drawn: plain and deferred lines keep their
// order across slices, and a line that cannot be made, in the first slice or in one made ahead,
// stops the drawing there with the lines after it held back, so that the next flush draws each of
// them once.
TEST_F(MemoTest, DeferredLinesAreDrawnInOrderAndAFailureHoldsTheRestBack) {
  struct Case {
    const char* name;
    int lines;
    int failAt;
  };
  const Case cases[] = {
      {"one slice", 100, -1},
      {"many slices", 100'000, -1},
      {"fails in the first slice", 100'000, 10},
      {"fails in a slice made ahead", 100'000, 90'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> failures = 1;
    TStrings* lines = form_->Memo->Lines;
    lines->Clear();
    lines->Add("before");
    FlushPendingLines();
    for (int i = 0; i < c.lines; ++i) {
      if (i % 2 == 0) {
        lines->AddMade<NumberLine, NumberLineText>({i, c.failAt, &failures});
      } else {
        lines->Add(std::to_string(i));
      }
    }
    if (c.failAt >= 0) {
      EXPECT_THROW(FlushPendingLines(), std::bad_alloc);
      const int shown = plainEdit_->blockCount() - 1;
      EXPECT_LE(shown, c.failAt);
      EXPECT_TRUE(NumbersInOrder(plainEdit_->document(), shown));
    }
    EXPECT_EQ(lines->Count(), c.lines + 1);
    EXPECT_TRUE(NumbersInOrder(plainEdit_->document(), c.lines));
  }
}

// A line added while a long listing is drawn (by an event handled between slices) waits behind
// it; when a later slice fails, the undrawn lines are held again first and the added line after
// them, so that the next flush keeps the order in which the lines came.
TEST_F(MemoTest, ALineAddedWhileAListingFailsToDrawFollowsItsUndrawnLines) {
  constexpr int kLines = 20'000;
  TStrings* lines = form_->Memo->Lines;
  for (int i = 0; i < kLines; ++i) lines->Add(std::to_string(i));
  int slice = 0;
  SetMemoSliceSeam([&] {
    ++slice;
    if (slice == 2) lines->Add("late");
    if (slice == 3) throw std::bad_alloc();
  });
  EXPECT_THROW(FlushPendingLines(), std::bad_alloc);
  SetMemoSliceSeam({});
  ASSERT_EQ(lines->Count(), kLines + 1);
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(lines->Strings(i), std::to_string(i));
  EXPECT_EQ(lines->Strings(kLines), "late");
}

// Held lines lie in blocks of a few megabytes: a line longer than a block, among lines that fill
// several, is held and drawn whole and in its place. (Lines follow it, so that the editor does not
// lay the long one out on the screen.)
TEST_F(MemoTest, ALineLongerThanABlockIsDrawnWholeInItsPlace) {
  const AnsiString longLine(2'200'000, 'x');
  std::atomic<int> failures = 0;
  TStrings* lines = form_->Memo->Lines;
  for (int i = 0; i < 40'000; ++i) lines->AddMade<NumberLine, NumberLineText>({i, -1, &failures});
  lines->Add(longLine);
  lines->Add("");
  for (int i = 0; i < 1'000; ++i) lines->Add("after");
  ASSERT_EQ(lines->Count(), 41'002);
  EXPECT_EQ(lines->Strings(39'999), "39999");
  EXPECT_EQ(lines->Strings(40'000), longLine);
  EXPECT_EQ(lines->Strings(40'001), "");
  EXPECT_EQ(lines->Strings(40'002), "after");
}

TEST_F(MemoSaveToFileTest, WritesWindows1251LinesEndedByCrLfReplacingAnOlderFile) {
  FillMemo();
  const std::string path = folder_.File("список.txt");
  WriteBytes(path, std::string(200, 'x'));
  form_->Memo->Lines->SaveToFile(Target("список.txt"));
  EXPECT_EQ(ReadBytes(path), kExpected);
}

TEST_F(MemoSaveToFileTest, FailureNamesTheFileAndLeavesTheFolderAsItWas) {
  FillMemo();
  const std::filesystem::path existingFolder = folder_.Path() / "отчёт";
  std::filesystem::create_directory(existingFolder);
  WriteBytes((existingFolder / "old.txt").string(), "old");

  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {
      {"отчёт", "это папка, а не файл"},
      {"нет такой папки/отчёт.txt", "файл или папка не найдены"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      form_->Memo->Lines->SaveToFile(Target(c.name));
      ADD_FAILURE() << "no EInOutError";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), Ansi("Не удалось сохранить файл «") + Ansi(Target(c.name)) +
                                     Ansi("»: ") + Ansi(c.reason));
    }
  }
  EXPECT_EQ(ReadBytes((existingFolder / "old.txt").string()), "old");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"отчёт"});
}

TEST_F(MemoDrawingTest, LongListingIsDrawnInSlicesThatReportProgressAndCanBeCancelled) {
  constexpr int kLines = 200'000;
  ProgressWindow::SetDelay(Milliseconds(0));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let finish");
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    FlushPendingLines();
    QString stage;
    const ModalAnswer answer(
        [&](QWidget* box) {
          stage = box->findChild<QLabel*>()->text();
          if (cancel) QTest::mouseClick(box->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
        },
        ProgressBox);
    form_->Button->OnClick = [&] {
      for (int i = 0; i < kLines; ++i) form_->Memo->Lines->Add(std::to_string(i));
    };
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(stage, FromUtf8("Вывод строк в список"));
    if (cancel) {
      EXPECT_EQ(Shown(), "before");
    } else {
      ASSERT_EQ(plainEdit_->blockCount(), kLines + 1);
      EXPECT_EQ(plainEdit_->document()->findBlockByNumber(1).text(), "0");
      EXPECT_EQ(plainEdit_->document()->lastBlock().text(), QString::number(kLines - 1));
    }
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(MemoDrawingTest, MemoryRunningOutWhileDrawingWithdrawsTheListingAndIsShown) {
  struct Case {
    const char* name;
    int failingSlices;
    int failingDisplays;
    const char* shownAfter;
  };
  // Whatever fails, the command's lines are withdrawn, which gives their memory back.
  const Case cases[] = {
      {"drawing fails once", 1, 0, "before"},
      {"drawing keeps failing", 1'000'000, 0, "before"},
      {"the error box fails once", 1, 1, "before"},
  };
  auto* button = window_->findChild<QPushButton*>("Button");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int slicesLeft = c.failingSlices;
    int displaysLeft = c.failingDisplays;
    messages_.clear();
    RecordMessages([&] {
      if (displaysLeft > 0) {
        --displaysLeft;
        throw std::bad_alloc();
      }
    });
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    FlushPendingLines();
    SetMemoSliceSeam([&] {
      if (slicesLeft > 0) {
        --slicesLeft;
        throw std::bad_alloc();
      }
    });
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("one");
      form_->Memo->Lines->Add("two");
    };
    EXPECT_NO_THROW(QTest::mouseClick(button, Qt::LeftButton));
    SetMemoSliceSeam({});
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().kind, DialogSeam::MessageKind::Error);
    EXPECT_EQ(messages_.back().text, Ansi("Недостаточно памяти"));
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window_->isVisible());
  }
}

}  // namespace
