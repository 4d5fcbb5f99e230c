#include "platform/widgets/memo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/widgets/application.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/progress_window.h"
#include "platform/widgets/test_seams.h"
#include "support/fake_memory.h"
#include "support/fake_progress.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/strings_contract.h"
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

TEST_F(MemoTest, DeleteRemovesTheRightLineWhetherShownOrHeld) {
  struct Case {
    std::vector<AnsiString> shown;
    std::vector<AnsiString> held;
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
    SCOPED_TRACE(testing::Message()
                 << c.shown.size() << " shown, " << c.held.size() << " held, delete " << c.index);
    TStrings* lines = form_->Memo->Lines;
    lines->Clear();
    for (const AnsiString& line : c.shown) lines->Add(line);
    DrawHeldLines();
    for (const AnsiString& line : c.held) lines->Add(line);
    lines->Delete(c.index);
    EXPECT_EQ(lines->Count(), static_cast<int>(c.shown.size() + c.held.size()) - 1);
    EXPECT_EQ(lines->Text(), c.text);
  }
}

// The memo's lines keep the index contract of every TStrings (support/strings_contract.h), with
// "a" drawn and the later lines held back.
TEST_F(MemoTest, IndexOutsideTheListRaisesEListErrorAndLeavesTheLinesAsTheyWere) {
  ExpectIndexOutsideTheListRaisesEListError(*form_->Memo->Lines, DrawHeldLines);
}

TEST_F(MemoTest, IndexUpToCountLessOneIsReadAndDeleted) {
  ExpectIndexUpToCountLessOneIsReadAndDeleted(*form_->Memo->Lines, DrawHeldLines);
}

// Reads are plain reads: held lines are read where they are held, and no read draws, reports
// progress (the sink here would cancel at once) or handles an event.
TEST_F(MemoTest, LinesCountAndTextCoverShownHeldAndTypedLinesWithoutDrawing) {
  TStrings* lines = form_->Memo->Lines;
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(lines->Text(), "");

  TypeText(plainEdit_, FromUtf8("ab"));
  QTest::keyClick(plainEdit_, Qt::Key_Return);
  TypeText(plainEdit_, FromUtf8("вг"));
  lines->Add("\xE4");  // д
  {
    CancellingSink cancelAtOnce;
    const ProgressScope reports(cancelAtOnce);
    ASSERT_EQ(lines->Count(), 3);
    EXPECT_EQ(lines->Strings(0), "ab");
    EXPECT_EQ(lines->Strings(1), "\xE2\xE3");
    EXPECT_EQ(lines->Strings(2), "\xE4");
    EXPECT_EQ(lines->Text(), "ab\r\n\xE2\xE3\r\n\xE4\r\n");
    EXPECT_EQ(form_->Memo->GetText(), "ab\n\xE2\xE3\n\xE4");
    EXPECT_TRUE(cancelAtOnce.reported.empty());
  }
  EXPECT_EQ(Shown(), FromUtf8("ab\nвг"));
  DrawHeldLines();
  EXPECT_EQ(Shown(), FromUtf8("ab\nвг\nд"));

  lines->Add("held");
  form_->Memo->SetText("new");
  EXPECT_EQ(lines->Text(), "new\r\n");
  DrawHeldLines();
  EXPECT_EQ(Shown(), "new");

  lines->Add("held");
  lines->Clear();
  DrawHeldLines();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(lines->Text(), "");
  EXPECT_EQ(Shown(), "");

  lines->Add("only held");
  EXPECT_EQ(form_->Memo->GetText(), "only held");
}

// Listed lines are no edit of the user's: Ctrl+Z takes back typing, never a listing.
TEST_F(MemoTest, UndoTakesBackTypingButNotListedLines) {
  TStrings* lines = form_->Memo->Lines;
  lines->Add("first");
  DrawHeldLines();
  lines->Add("second");
  DrawHeldLines();
  plainEdit_->setFocus();
  QTest::keyClick(plainEdit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), "first\nsecond");

  plainEdit_->moveCursor(QTextCursor::End);
  TypeText(plainEdit_, FromUtf8("x"));
  EXPECT_EQ(Shown(), "first\nsecondx");
  QTest::keyClick(plainEdit_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Shown(), "first\nsecond");
}

// Keys in the listing: Tab and Shift+Tab move the focus, as in the other boxes, and leave no tab
// in the text; Return and Enter, with Shift or without, start a plain new line. (Qt's own
// Shift+Return puts in a line separator, which Windows-1251 lacks.)
TEST_F(MemoTest, TabMovesTheFocusAndEveryReturnStartsAPlainLine) {
  struct Case {
    const char* keys;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* focused;
    QStringList lines;
  };
  const QStringList same = {"ab"};
  const QStringList split = {"a", "b"};
  const Case cases[] = {
      {"Tab", Qt::Key_Tab, Qt::NoModifier, "Button", same},
      {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "Edit", same},
      {"Return", Qt::Key_Return, Qt::NoModifier, "Memo", split},
      {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, "Memo", split},
      {"Enter", Qt::Key_Enter, Qt::KeypadModifier, "Memo", split},
      {"Shift+Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, "Memo", split},
  };
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    form_->Memo->SetText("ab");
    plainEdit_->setFocus();
    QTextCursor cursor = plainEdit_->textCursor();
    cursor.setPosition(1);
    plainEdit_->setTextCursor(cursor);
    QTest::keyClick(plainEdit_, c.key, c.modifiers);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focused);
    QStringList lines;
    for (QTextBlock block = plainEdit_->document()->begin(); block.isValid();
         block = block.next()) {
      lines.append(block.text());
    }
    EXPECT_EQ(lines, c.lines);
  }
}

// The listing's look: a line wider than the box goes on below it, not off to the right, and no
// scroll bar shows, however many lines there are.
TEST_F(MemoTest, ALongLineWrapsAndNoScrollBarShowsHoweverManyLines) {
  AnsiString text;
  for (int i = 0; i < 40; ++i) text += "word ";
  for (int i = 0; i < 40; ++i) text.append("\n").append(std::to_string(i));
  form_->Memo->SetText(text);
  QApplication::processEvents();
  EXPECT_GT(plainEdit_->document()->firstBlock().layout()->lineCount(), 1);
  EXPECT_FALSE(plainEdit_->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(plainEdit_->verticalScrollBar()->isVisible());
}

// The listing has no scroll bars, so the caret is all that tells the user where the keys act:
// whatever key moves it, the view follows it, also onto a line the key has just made.
TEST_F(MemoTest, TheViewFollowsTheCaretWhateverKeyMovesIt) {
  QTextDocument* document = plainEdit_->document();
  const auto inView = [this](const QTextCursor& cursor) {
    return plainEdit_->viewport()->rect().contains(plainEdit_->cursorRect(cursor));
  };
  const auto placeCaret = [this](int position) {
    QTextCursor cursor = plainEdit_->textCursor();
    cursor.setPosition(position);
    plainEdit_->setTextCursor(cursor);
  };
  // Lists the lines as a command does, which leaves the caret at their end, in view.
  const auto list = [this](int lines) {
    form_->Memo->Clear();
    RunHandler([&] {
      for (int i = 0; i < lines; ++i) form_->Memo->Lines->Add(std::to_string(i));
    });
  };
  const auto fillTheViewExactly = [&] {
    int lines = 1;
    for (list(lines); inView(QTextCursor(document->begin())); list(++lines)) {
    }
    list(lines - 1);
  };
  const auto lastLineInViewFromTheTop = [&] {
    list(40);
    plainEdit_->moveCursor(QTextCursor::Start);
    QTextCursor lineEnd(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      QTextCursor end(block);
      end.movePosition(QTextCursor::EndOfBlock);
      if (!inView(end)) break;
      lineEnd = end;
    }
    placeCaret(lineEnd.position());
  };
  const auto firstLineInViewAtTheEnd = [&] {
    list(40);
    placeCaret(plainEdit_->cursorForPosition(QPoint(0, 0)).block().position());
  };
  const auto topOfAListing = [&] {
    list(40);
    plainEdit_->moveCursor(QTextCursor::Start);
  };
  const auto endOfAListing = [&] { list(40); };
  const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [this, key, modifiers] { QTest::keyClick(plainEdit_, key, modifiers); };
  };
  struct Case {
    const char* what;
    std::function<void()> place;
    std::function<void()> keys;
  };
  const Case cases[] = {
      {"Return on a listing that just fills the view", fillTheViewExactly, press(Qt::Key_Return)},
      {"Enter on a listing that just fills the view", fillTheViewExactly,
       press(Qt::Key_Enter, Qt::KeypadModifier)},
      {"Return on the last line in view", lastLineInViewFromTheTop, press(Qt::Key_Return)},
      {"Shift+Return on the last line in view", lastLineInViewFromTheTop,
       press(Qt::Key_Return, Qt::ShiftModifier)},
      {"Return at the listing's end", endOfAListing, press(Qt::Key_Return)},
      {"Down on the last line in view", lastLineInViewFromTheTop, press(Qt::Key_Down)},
      {"typing that wraps the last line in view", lastLineInViewFromTheTop,
       [this] { TypeText(plainEdit_, QString(80, QLatin1Char('x'))); }},
      {"PageDown at the top", topOfAListing, press(Qt::Key_PageDown)},
      {"Ctrl+End at the top", topOfAListing, press(Qt::Key_End, Qt::ControlModifier)},
      {"Backspace on the first line in view", firstLineInViewAtTheEnd, press(Qt::Key_Backspace)},
      {"Up on the first line in view", firstLineInViewAtTheEnd, press(Qt::Key_Up)},
      {"PageUp at the end", endOfAListing, press(Qt::Key_PageUp)},
      {"Ctrl+Home at the end", endOfAListing, press(Qt::Key_Home, Qt::ControlModifier)},
  };
  plainEdit_->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.place();
    ASSERT_TRUE(inView(plainEdit_->textCursor()));
    const int before = plainEdit_->textCursor().position();
    c.keys();
    EXPECT_NE(plainEdit_->textCursor().position(), before);
    EXPECT_TRUE(inView(plainEdit_->textCursor()));
  }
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

// Held lines keep their order across blocks; a block that fails to draw stays held with every
// line after it, so that the next drawing shows each of them once.
TEST_F(MemoTest, HeldLinesAreDrawnInOrderAndAFailedBlockStaysHeld) {
  struct Case {
    const char* name;
    int lines;
    int failingBlock;  // 0 for none
  };
  const Case cases[] = {
      {"one block", 100, 0},
      {"many blocks", 100'000, 0},
      {"the first block fails", 100'000, 1},
      {"a later block fails", 100'000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrings* lines = form_->Memo->Lines;
    lines->Clear();
    lines->Add("before");
    DrawHeldLines();
    for (int i = 0; i < c.lines; ++i) lines->Add(std::to_string(i));
    int block = 0;
    SetMemoBlockSeam([&] {
      if (++block == c.failingBlock) throw std::bad_alloc();
    });
    if (c.failingBlock > 0) {
      EXPECT_THROW(DrawHeldLines(), std::bad_alloc);
      const int shown = plainEdit_->blockCount() - 1;
      EXPECT_LT(shown, c.lines);
      EXPECT_TRUE(NumbersInOrder(plainEdit_->document(), shown));
    }
    DrawHeldLines();
    SetMemoBlockSeam({});
    EXPECT_EQ(lines->Count(), c.lines + 1);
    EXPECT_TRUE(NumbersInOrder(plainEdit_->document(), c.lines));
  }
}

// A line added while a long listing is drawn (by an event handled between blocks) waits behind
// it; when a later block fails, the undrawn lines stay held first and the added line after them,
// so that the next drawing keeps the order in which the lines came.
TEST_F(MemoTest, ALineAddedWhileAListingFailsToDrawFollowsItsUndrawnLines) {
  constexpr int kLines = 200'000;
  TStrings* lines = form_->Memo->Lines;
  for (int i = 0; i < kLines; ++i) lines->Add(std::to_string(i));
  int block = 0;
  SetMemoBlockSeam([&] {
    ++block;
    if (block == 2) lines->Add("late");
    if (block == 3) throw std::bad_alloc();
  });
  EXPECT_THROW(DrawHeldLines(), std::bad_alloc);
  SetMemoBlockSeam({});
  AnsiString expected;
  for (int i = 0; i < kLines; ++i) expected += std::to_string(i) + "\r\n";
  expected += "late\r\n";
  ASSERT_EQ(lines->Count(), kLines + 1);
  EXPECT_EQ(lines->Text(), expected);
  DrawHeldLines();
  EXPECT_EQ(lines->Text(), expected);
  EXPECT_EQ(plainEdit_->document()->lastBlock().text(), "late");
}

// A line longer than a block, among lines that fill several, is held, read and drawn whole and in
// its place; held lines are deleted from the middle of a block and from a block's start. (The
// long line is words: the editor lays out a line without a break in a time that grows with its
// square.)
TEST_F(MemoTest, ALineLongerThanABlockIsHeldAndDrawnWholeInItsPlace) {
  AnsiString longLine;
  while (longLine.size() < 1'000'000) longLine += "word ";
  TStrings* lines = form_->Memo->Lines;
  for (int i = 0; i < 40'000; ++i) lines->Add(std::to_string(i));
  lines->Add(longLine);
  lines->Add("");
  for (int i = 0; i < 1'000; ++i) lines->Add("after");
  lines->Delete(20'000);
  lines->Delete(40'000);
  ASSERT_EQ(lines->Count(), 41'000);
  EXPECT_EQ(lines->Strings(19'999), "19999");
  EXPECT_EQ(lines->Strings(20'000), "20001");
  EXPECT_EQ(lines->Strings(39'998), "39999");
  EXPECT_EQ(lines->Strings(39'999), longLine);
  EXPECT_EQ(lines->Strings(40'000), "after");
  const AnsiString held = lines->Text();
  DrawHeldLines();
  EXPECT_EQ(lines->Count(), 41'000);
  EXPECT_EQ(lines->Strings(39'999), longLine);
  EXPECT_EQ(lines->Text(), held);
}

TEST_F(MemoSaveToFileTest, WritesWindows1251LinesEndedByCrLfReplacingAnOlderFile) {
  FillMemo();
  const std::string path = folder_.File("список.txt");
  WriteBytes(path, std::string(200, 'x'));
  form_->Memo->Lines->SaveToFile(Target("список.txt"));
  EXPECT_EQ(ReadBytes(path), kExpected);
}

// A save gathers the shown lines a run at a time; each run must start where the last ended.
TEST_F(MemoSaveToFileTest, AListingOfManyDrawnLinesIsSavedWholeAndInOrder) {
  std::string expected;
  for (int i = 0; i < 10'000; ++i) {
    const std::string line = "line " + std::to_string(i);
    form_->Memo->Lines->Add(line);
    expected += line + "\r\n";
  }
  DrawHeldLines();
  RecordingSink sink;
  {
    const ProgressScope reports(sink);
    form_->Memo->Lines->SaveToFile(Target("many.txt"));
  }
  EXPECT_EQ(ReadBytes(folder_.File("many.txt")), expected);
  // Gathering the shown lines reports every 4096 lines, which keeps the window live and open to
  // a cancel while a long listing is saved.
  const RecordingSink::Stage* gathering = sink.Find(Ansi("Подготовка списка к сохранению"));
  ASSERT_NE(gathering, nullptr);
  EXPECT_EQ(gathering->total, 10'000u);
  EXPECT_EQ(gathering->done, (std::vector<std::uint64_t>{0, 4096, 8192}));
}

// A refused save, word for word, and the folder as it was.
TEST_F(MemoSaveToFileTest, FailureNamesTheFileAndLeavesTheFolderAsItWas) {
  FillMemo();
  const std::filesystem::path existingFolder = folder_.Path() / "отчёт";
  std::filesystem::create_directory(existingFolder);
  WriteBytes((existingFolder / "old.txt").string(), "old");

  struct Case {
    const char* name;
    std::optional<std::uint64_t> memory;  // what the budget holds; nothing: the machine's
    std::string message;
  };
  const Case cases[] = {
      {"отчёт", std::nullopt,
       "Не удалось сохранить файл «" + Target("отчёт") + "»: это папка, а не файл"},
      {"нет такой папки/отчёт.txt", std::nullopt,
       "Не удалось сохранить файл «" + Target("нет такой папки/отчёт.txt") +
           "»: файл или папка не найдены"},
      {"отчёт.txt", 0, "Список слишком велик: на 3 строки нужно 1 МБ памяти, свободно 0 МБ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FakeMemory> memory;
    if (c.memory)
      memory.emplace(FakeMemory::MachineWithAvailable(*c.memory), std::map<int, std::uint64_t>{});
    try {
      form_->Memo->Lines->SaveToFile(Target(c.name));
      ADD_FAILURE() << "saved";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), Ansi(c.message));
    }
  }
  EXPECT_EQ(ReadBytes((existingFolder / "old.txt").string()), "old");
  EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"отчёт"});
}

// The refusal counts the lines with the noun each count takes.
TEST_F(MemoSaveToFileTest, RefusalForMemoryCountsTheLinesInTheNounsFormForTheCount) {
  struct Case {
    int lines;
    const char* count;
  };
  const Case cases[] = {{1, "1 строку"},   {2, "2 строки"},   {5, "5 строк"},   {11, "11 строк"},
                        {21, "21 строку"}, {22, "22 строки"}, {25, "25 строк"}, {111, "111 строк"}};
  const FakeMemory none(FakeMemory::MachineWithAvailable(0), std::map<int, std::uint64_t>{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    form_->Memo->Clear();
    for (int i = 0; i < c.lines; ++i) form_->Memo->Lines->Add("line");
    try {
      form_->Memo->Lines->SaveToFile(Target("отчёт.txt"));
      ADD_FAILURE() << "saved";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), Ansi(std::string("Список слишком велик: на ") + c.count +
                                      " нужно 1 МБ памяти, свободно 0 МБ"));
    }
  }
}

// The drawing stage counts lines, as its reports do: the bar fills block by block and is full
// only once the last block is on the screen.
TEST_F(MemoDrawingTest, DrawingReportsTheLinesDrawnOutOfAllItHolds) {
  constexpr std::uint64_t kLines = 100'000;
  for (std::uint64_t i = 0; i < kLines; ++i) form_->Memo->Lines->Add(std::to_string(i));
  RecordingSink sink(std::numeric_limits<std::size_t>::max());
  {
    const ProgressScope scope(sink);
    DrawHeldLines();
  }
  const RecordingSink::Stage* drawing = sink.Find(Ansi("Вывод строк в список"));
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(drawing->total, kLines);
  ASSERT_GE(drawing->done.size(), 2u);
  EXPECT_LT(drawing->done.front(), kLines);
  EXPECT_TRUE(std::is_sorted(drawing->done.begin(), drawing->done.end()));
  EXPECT_EQ(drawing->done.back(), kLines);
}

TEST_F(MemoDrawingTest, LongListingIsDrawnInBlocksThatReportProgressAndCanBeCancelled) {
  constexpr int kLines = 200'000;
  SetProgressWindowDelay(Milliseconds(0));
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "let finish");
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    DrawHeldLines();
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
    int failingBlocks;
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
    int blocksLeft = c.failingBlocks;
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
    DrawHeldLines();
    SetMemoBlockSeam([&] {
      if (blocksLeft > 0) {
        --blocksLeft;
        throw std::bad_alloc();
      }
    });
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("one");
      form_->Memo->Lines->Add("two");
    };
    EXPECT_NO_THROW(QTest::mouseClick(button, Qt::LeftButton));
    SetMemoBlockSeam({});
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.back().kind, MessageKind::Error);
    EXPECT_EQ(messages_.back().text, Ansi("Недостаточно памяти"));
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window_->isVisible());
  }
}

}  // namespace
