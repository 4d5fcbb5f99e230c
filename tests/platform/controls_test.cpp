/*
 * Drives a form's controls mostly through Qt events and compares what the Qt widgets show with
 * what the form's own interface reads back in Windows-1251. The base fixture builds a new form for
 * each test, finds the Qt widgets behind it by object name, and turns message boxes into list
 * entries through the dialog seam. Memo lines added in code can be pending or drawn, so tests look
 * at the screen text and at the line list separately. Derived fixtures add a temporary folder for
 * saving, and timed work with progress and cancellation. Where a real modal box is wanted, its
 * answer must be set up before the call that blocks on it.
 */
#include "platform/controls.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/command_runner.h"
#include "platform/dialog_seam.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/form.h"
#include "platform/memo.h"
#include "platform/progress.h"
#include "platform/progress_window.h"
#include "support/modal_answer.h"
#include "support/temp_folder.h"
#include "support/type_text.h"

namespace {

// The caption is also expected as the title of the message box and of the progress window, so
// changing it here means changing those tests too.
const FormDesign kProbeDesign = {.Name = "ProbeForm",
                                 .Left = 10,
                                 .Top = 10,
                                 .Width = 500,
                                 .Height = 400,
                                 .Caption = "Проверка элементов"};

// The Name given to each control is what the tests later pass to findChild to reach the Qt widget,
// so renaming a control here breaks those lookups.
class ProbeForm : public TForm {
 public:
  ProbeForm() : TForm(kProbeDesign) {
    Edit = Insert<TEdit>(
        {.Name = "Edit", .Left = 8, .Top = 8, .Width = 200, .Height = 24, .Text = ""});
    Memo = Insert<TMemo>(
        {.Name = "Memo", .Left = 8, .Top = 40, .Width = 300, .Height = 200, .Text = ""});
    Button = Insert<TButton>(
        {.Name = "Button", .Left = 320, .Top = 8, .Width = 100, .Height = 30, .Text = "Выполнить"});
    Check = Insert<TCheckBox>(
        {.Name = "Check", .Left = 320, .Top = 48, .Width = 100, .Height = 24, .Text = "Флажок"});
    // Item order fixes the indices: the first caption is index 0 and the third is index 2.
    Radio = Insert<TRadioGroup>({.Name = "Radio",
                                 .Left = 320,
                                 .Top = 80,
                                 .Width = 160,
                                 .Height = 120,
                                 .Text = "Порядок",
                                 .Items = {"Первый", "Второй", "Третий"}});
  }

  // Set once by the constructor and not deleted by this class. The fixture's code uses them
  // between CreateForm and DestroyForms.
  TEdit* Edit;
  TMemo* Memo;
  TButton* Button;
  TCheckBox* Check;
  TRadioGroup* Radio;
};

QString FromUtf8(const char* utf8) { return QString::fromUtf8(utf8); }

// One box that the seam answered in place of a real one, with the text still in Windows-1251.
struct ShownMessage {
  DialogSeam::MessageKind kind;
  AnsiString text;
};

class ControlsTest : public ::testing::Test {
 protected:
  // Old forms go first because the window is then searched for by object name among all top-level
  // widgets, where a leftover ProbeForm could be taken for the new one. CreateForm sets form_
  // through its argument, so form_ is usable from the next line on.
  void SetUp() override {
    Application->DestroyForms();
    Application->CreateForm(form_);
    form_->Show();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == "ProbeForm") window_ = widget;
    }
    // GoogleTest skips the test body after a fatal failure in SetUp, which is why the tests use
    // these three pointers without checking them again.
    ASSERT_NE(window_, nullptr);
    lineEdit_ = window_->findChild<QLineEdit*>("Edit");
    plainEdit_ = window_->findChild<QPlainTextEdit*>("Memo");
    ASSERT_NE(lineEdit_, nullptr);
    ASSERT_NE(plainEdit_, nullptr);
    // From here on an error box becomes an entry in messages_ instead of a modal box that would
    // wait for a click nobody makes.
    RecordMessages();
  }

  // Answers message boxes through the seam, keeping what they would have shown; `also` runs at
  // each box.
  void RecordMessages(std::function<void()> also = {}) {
    DialogSeam seam;
    // The seam holds this fixture's address and a copy of `also`, whose own captures may refer to
    // locals of the test. Neither may be called once those are gone, so TearDown drops the seam
    // first.
    seam.OnMessage = [this, also](DialogSeam::MessageKind kind, const AnsiString& text) {
      // Recording comes before `also` so that a callback that throws, as in the out-of-memory
      // test, still leaves its entry.
      messages_.push_back({kind, text});
      if (also) also();
    };
    // Installing a new seam takes the place of the former one, so a test may call RecordMessages
    // again with another callback.
    SetDialogSeam(std::move(seam));
  }

  void TearDown() override {
    SetDialogSeam({});
    Application->DestroyForms();
  }

  // The memo's lines as they stand on the screen, without flushing pending ones.
  QString Shown() const { return plainEdit_->toPlainText(); }

  // Valid from SetUp until DestroyForms in TearDown. The three widget pointers are borrowed from
  // the form's window.
  ProbeForm* form_ = nullptr;
  QWidget* window_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QPlainTextEdit* plainEdit_ = nullptr;
  // Kept in the order the boxes came up. Tests that loop over cases and expect a box clear it
  // themselves, or a former case's message would be counted again.
  std::vector<ShownMessage> messages_;
};

// Sends every sample to both boxes and reads it back as bytes. A character with no Windows-1251
// byte disappears alone and its neighbours stay, so a中b reads back as ab.
TEST_F(ControlsTest, TypedTextReachesTheProgramAsWindows1251AndUnstorableCharactersAreRefused) {
  struct Case {
    const char* typed;
    const char* bytes;
  };
  // Some byte literals are split after \xB9 because a hex escape swallows all hex digits that
  // follow: \xB95 would be a single escape too large for a char.
  const Case cases[] = {
      {"Иванов Ёж", "\xC8\xE2\xE0\xED\xEE\xE2 \xA8\xE6"},
      {"№5 — «ок» €",
       "\xB9"
       "5 \x97 \xAB\xEE\xEA\xBB \x88"},
      {"a中b", "ab"},
      {"x😀y", "xy"},
      {"Ґ\u200Dґ", "\xA5\xB4"},  // a format character: Qt takes it even where it takes no text
  };
  for (const bool inMemo : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(inMemo ? "memo: " : "edit: ") + c.typed);
      // Both boxes are emptied before each sample, so the text read back comes from this sample
      // alone.
      form_->Edit->SetText("");
      form_->Memo->Clear();
      TypeText(inMemo ? static_cast<QWidget*>(plainEdit_) : lineEdit_, FromUtf8(c.typed));
      const AnsiString read = inMemo ? form_->Memo->Lines->Strings(0) : form_->Edit->GetText();
      EXPECT_EQ(read, c.bytes);
    }
  }
}

// Puts 222 bytes, the 224 from 0x20 to 0xFF less two, into a box at once. Comparing with the
// widget's own text as well as reading back catches a wrong table that happens to be wrong the
// same way in both directions.
TEST_F(ControlsTest, EveryPrintableWindows1251ByteShowsAsItsUnicodeAndReadsBackUnchanged) {
  AnsiString bytes;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    // DEL and 0x98 (U+0098) are control characters, which no one-line box takes.
    if (byte != 0x7F && byte != 0x98) bytes.push_back(static_cast<char>(byte));
  }

  form_->Edit->SetText(bytes);
  const QString shown = lineEdit_->text();
  // One UTF-16 unit per byte is what makes the index arithmetic below hold, so a mismatch has to
  // stop the test here.
  ASSERT_EQ(shown.size(), static_cast<qsizetype>(bytes.size()));
  // A byte's position is its value less 0x20 and less one more for each skipped byte below it.
  // Both 0x7F and 0x98 lie below 0xC0, giving 0xC0 - 0x22 = 158; just 0x7F lies below 0x88, giving
  // 0x88 - 0x21 = 103.
  EXPECT_EQ(shown[0xC0 - 0x22], QChar(0x0410));  // А
  EXPECT_EQ(shown[0xB9 - 0x22], QChar(0x2116));  // №
  EXPECT_EQ(shown[0x88 - 0x21], QChar(0x20AC));  // €
  EXPECT_EQ(form_->Edit->GetText(), bytes);

  form_->Memo->SetText(bytes);
  // With no line break among the bytes the whole text has to sit in the first block, and GetText
  // returns it without any line ending added.
  EXPECT_EQ(plainEdit_->document()->firstBlock().text(), shown);
  EXPECT_EQ(form_->Memo->Lines->Strings(0), bytes);
  EXPECT_EQ(form_->Memo->GetText(), bytes);
}

TEST_F(ControlsTest, PasteDropsOnlyTheCharactersWindows1251Lacks) {
  QApplication::clipboard()->setText(FromUtf8("Пётр中 😀Иванов"));
  lineEdit_->paste();
  EXPECT_EQ(form_->Edit->GetText(), "\xCF\xB8\xF2\xF0 \xC8\xE2\xE0\xED\xEE\xE2");

  // CR and LF together must count as one break. Were they taken as two, Count would be 3 with an
  // empty line between the names.
  QApplication::clipboard()->setText(FromUtf8("Пётр中\r\n😀Иванов"));
  plainEdit_->paste();
  ASSERT_EQ(form_->Memo->Lines->Count(), 2);
  EXPECT_EQ(form_->Memo->Lines->Strings(0), "\xCF\xB8\xF2\xF0");
  EXPECT_EQ(form_->Memo->Lines->Strings(1), "\xC8\xE2\xE0\xED\xEE\xE2");
}

// Runs five texts through four ways of entry, since paste, insert, an input method's commit and
// key presses reach a QLineEdit by different routes and a filter on one would not cover the
// others.
TEST_F(ControlsTest, OneLineBoxTakesNoLineBreaksOrControlCharactersHoweverTheyCome) {
  struct Way {
    const char* name;
    std::function<void(QLineEdit*, const QString&)> enter;
  };
  const Way ways[] = {
      {"paste",
       [](QLineEdit* edit, const QString& text) {
         QApplication::clipboard()->setText(text);
         edit->paste();
       }},
      {"insert", [](QLineEdit* edit, const QString& text) { edit->insert(text); }},
      {"input method",
       [](QLineEdit* edit, const QString& text) {
         // An input method delivers finished text as a commit string in one event, with no key
         // presses for a key filter to see.
         QInputMethodEvent event;
         event.setCommitString(text);
         QApplication::sendEvent(edit, &event);
       }},
      {"typed", [](QLineEdit* edit, const QString& text) { TypeText(edit, text); }},
  };
  const char16_t* const texts[] = {u"Пётр\nИванов", u"Пётр\r\nИванов", u"Пётр\tИванов",
                                   u"Пётр\u2028Иванов", u"Пётр\x1bИванов\x7f"};
  for (const Way& way : ways) {
    for (const char16_t* text : texts) {
      const QString entered = QString::fromUtf16(text);
      // The trace prints the text as hex, because the control characters that tell the cases apart
      // would not be visible in a log.
      SCOPED_TRACE(testing::Message()
                   << way.name << " " << entered.toUtf8().toHex(' ').toStdString());
      lineEdit_->clear();
      way.enter(lineEdit_, entered);
      // Breaks and controls are dropped, not turned into spaces, so the two halves join directly.
      EXPECT_EQ(lineEdit_->text(), FromUtf8("ПётрИванов"));
    }
  }
}

// Indices run through the drawn lines and on into the pending ones. With three drawn and two
// pending, index 2 is the last drawn line and index 3 the first pending one, so the cases cover
// both sides of the boundary.
TEST_F(ControlsTest, DeleteRemovesTheRightLineWhetherShownOrPending) {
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
    // This flush makes the split: lines added before it go to the screen, and those added after it
    // are held back when Delete runs.
    FlushPendingLines();
    for (const AnsiString& line : c.pending) lines->Add(line);
    lines->Delete(c.index);
    EXPECT_EQ(lines->Count(), static_cast<int>(c.shown.size() + c.pending.size()) - 1);
    // Text is compared as a whole, so deleting the wrong line or reordering the rest fails even
    // though Count would still be right.
    EXPECT_EQ(lines->Text(), c.text);
  }
}

// Mixes typed lines with lines added in code and checks that one numbering covers both. The second
// half checks that replacing or clearing the text also discards lines not yet drawn.
TEST_F(ControlsTest, LinesCountAndTextCoverShownPendingAndTypedLines) {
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
  // Text ends each line with CR LF, the last one included, while GetText below puts a bare LF
  // between lines and nothing after the last.
  EXPECT_EQ(lines->Text(), "ab\r\n\xE2\xE3\r\n\xE4\r\n");
  // No explicit flush has run, yet the line added in code must be on the screen by now, after the
  // reads above.
  EXPECT_EQ(Shown(), FromUtf8("ab\nвг\nд"));
  EXPECT_EQ(form_->Memo->GetText(), "ab\n\xE2\xE3\n\xE4");

  // Left pending on purpose: SetText must discard it, or it would turn up after "new".
  lines->Add("pending");
  form_->Memo->SetText("new");
  EXPECT_EQ(lines->Text(), "new\r\n");

  lines->Add("pending");
  lines->Clear();
  // The flush after Clear would bring the held-back line to the screen if Clear had emptied just
  // the drawn text.
  FlushPendingLines();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_EQ(lines->Text(), "");
  EXPECT_EQ(Shown(), "");
}

TEST_F(ControlsTest, HandlerRunsUnderABusyCursorAndItsLinesReachTheScreenTogetherWhenItReturns) {
  form_->Memo->Lines->Add("before");
  FlushPendingLines();
  QString shownInside;
  const QCursor* cursorInside = nullptr;
  Qt::CursorShape shapeInside = Qt::ArrowCursor;
  RunHandler([&] {
    form_->Memo->Lines->Add("one");
    form_->Memo->Lines->Add("two");
    shownInside = Shown();
    cursorInside = QGuiApplication::overrideCursor();
    // The shape is copied while the handler runs, since Qt's pointer need not outlive the
    // override. Afterwards the pointer is compared with null and not followed.
    if (cursorInside != nullptr) shapeInside = cursorInside->shape();
  });
  // Lines added inside the handler are not on the screen while it runs; both appear once
  // RunHandler has returned.
  EXPECT_EQ(shownInside, "before");
  EXPECT_EQ(Shown(), "before\none\ntwo");
  ASSERT_NE(cursorInside, nullptr);
  EXPECT_EQ(shapeInside, Qt::WaitCursor);
  // Null means the override stack is empty again, so the busy cursor was popped as often as it was
  // pushed.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(messages_.empty());
}

class SaveToFileTest : public ControlsTest {
 protected:
  // The empty middle line checks that a blank line is written out and not skipped.
  void FillMemo() {
    form_->Memo->Lines->Add(
        "\xC8\xE2\xE0\xED\xEE\xE2 \xB9"
        "1");  // Иванов №1
    form_->Memo->Lines->Add("");
    form_->Memo->Lines->Add("end");
  }
  FilePath Target(const char* utf8Name) const { return folder_.File(utf8Name); }

  // Three lines with CR LF after each: the blank one shows as the doubled \r\n\r\n, and the last
  // line has its ending too.
  static constexpr const char* kExpected =
      "\xC8\xE2\xE0\xED\xEE\xE2 \xB9"
      "1\r\n\r\nend\r\n";
  TempFolder folder_;
};

TEST_F(SaveToFileTest, WritesWindows1251LinesEndedByCrLfReplacingAnOlderFile) {
  FillMemo();
  const std::string path = folder_.File("список.txt");
  // The old content is 200 bytes and the new 18, so a save that wrote over the start without
  // shortening the file would leave a visible tail.
  WriteBytes(path, std::string(200, 'x'));
  form_->Memo->Lines->SaveToFile(Target("список.txt"));
  EXPECT_EQ(ReadBytes(path), kExpected);
}

// Tries two targets that cannot be written, an existing folder and a name inside a missing one,
// then checks that neither attempt changed anything on disk.
TEST_F(SaveToFileTest, FailureNamesTheFileAndLeavesTheFolderAsItWas) {
  FillMemo();
  const std::filesystem::path existingFolder = folder_.Path() / "отчёт";
  std::filesystem::create_directory(existingFolder);
  // A file inside the folder would reveal a save that removed or replaced the folder to make room
  // for its output.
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
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    left.push_back(entry.path().filename().string());
  }
  // One entry is left, so no partial or temporary file stayed behind and the missing folder was
  // not created.
  EXPECT_EQ(left, std::vector<std::string>{"отчёт"});
}

// Clicks a button whose handler lists a line and then throws. An exception of the program's own
// family keeps its text and a lack of memory has a fixed one, while other types, even a thrown
// int, get a general message, so "boom" is not shown.
TEST_F(ControlsTest, AnyExceptionFromAButtonHandlerIsShownAsAnErrorAndTheWindowLivesOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* shown;
  };
  const Case cases[] = {
      {"Exception", [] { throw EConvertError(Ansi("\"x\" не является числом")); },
       "\"x\" не является числом"},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, "Недостаточно памяти"},
      {"std::runtime_error", [] { throw std::runtime_error("boom"); }, "Непредвиденная ошибка"},
      {"int", [] { throw 42; }, "Непредвиденная ошибка"},
  };
  auto* button = window_->findChild<QPushButton*>("Button");
  ASSERT_NE(button, nullptr);
  // QPointer becomes null if the window is destroyed, so the test can tell a closed window from a
  // dead one without following a stale pointer.
  const QPointer<QWidget> window = window_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    QString shownAtMessage;
    // Installed again for each case because the callback writes to a variable that lives for one
    // round of the loop.
    RecordMessages([&] { shownAtMessage = Shown(); });
    form_->Memo->Clear();
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("started");
      c.fail();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, DialogSeam::MessageKind::Error);
    EXPECT_EQ(messages_[0].text, Ansi(c.shown));
    // The box must not hide what the handler listed before it failed.
    EXPECT_EQ(shownAtMessage, "started");
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

TEST_F(ControlsTest, ShowMessageOpensAModalBoxWithTheTextUnderTheWindowCaption) {
  // Removing the recording seam lets a real QMessageBox open.
  SetDialogSeam({});
  QString text;
  QString title;
  bool hadIcon = true;
  // Has to exist before ShowMessage, which does not return until the box closes. All values are
  // copied out inside the callback, while the box is still there.
  const ModalAnswer answer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // An unexpected kind of modal window is closed, so the test fails on its checks below instead
    // of hanging.
    if (box == nullptr) {
      modal->close();
      return;
    }
    text = box->text();
    title = box->windowTitle();
    hadIcon = box->icon() != QMessageBox::NoIcon;
    box->button(QMessageBox::Ok)->click();
  });
  ShowMessage(Ansi("Запись №1 добавлена"));
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(text, FromUtf8("Запись №1 добавлена"));
  EXPECT_EQ(title, FromUtf8("Проверка элементов"));
  EXPECT_FALSE(hadIcon);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ControlsTest, RadioGroupItemIndexFollowsTheChosenButtonAndCanBeCleared) {
  // The test takes the order of the buttons found here as the item order, which lets it compare
  // buttons[index] with ItemIndex.
  const auto buttons = window_->findChild<QWidget*>("Radio")->findChildren<QRadioButton*>();
  ASSERT_EQ(buttons.size(), 3);
  const auto checkedCount = [&] {
    return std::count_if(buttons.begin(), buttons.end(),
                         [](const QRadioButton* b) { return b->isChecked(); });
  };
  EXPECT_EQ(form_->Radio->ItemIndex(), -1);
  EXPECT_EQ(checkedCount(), 0);

  // The order 2, 0, 1 moves the choice both down and up, and the count of one shows that the
  // former button was released.
  for (const int index : {2, 0, 1}) {
    form_->Radio->SetItemIndex(index);
    EXPECT_EQ(form_->Radio->ItemIndex(), index);
    EXPECT_TRUE(buttons[index]->isChecked());
    EXPECT_EQ(checkedCount(), 1);
  }
  // Clearing deserves its own check because Qt does not let the chosen button of an exclusive
  // group be unchecked directly.
  form_->Radio->SetItemIndex(-1);
  EXPECT_EQ(form_->Radio->ItemIndex(), -1);
  EXPECT_EQ(checkedCount(), 0);

  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(form_->Radio->ItemIndex(), 2);
}

TEST_F(ControlsTest, CheckBoxOnClickRunsOnEveryChangeOfTheMarkOnly) {
  std::vector<bool> seen;
  // Reading the mark inside the handler checks that the new state is already set when OnClick
  // runs.
  form_->Check->OnClick = [&] { seen.push_back(form_->Check->Checked()); };
  form_->Check->SetChecked(true);
  form_->Check->SetChecked(true);
  form_->Check->SetChecked(false);
  QTest::mouseClick(window_->findChild<QCheckBox*>("Check"), Qt::LeftButton);
  // Four actions give three entries: the second SetChecked(true) changes nothing, so no handler
  // runs for it.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ControlsTest, OpenDialogAddsTheDefaultExtensionAndCancelKeepsTheFormerName) {
  SetDialogSeam({});
  TempFolder folder;
  TOpenDialog dialog;
  dialog.Title = Ansi("Создать новый файл");
  dialog.DefaultExt = "dat";
  dialog.Filter = Ansi("Файл данных|*.dat|Все файлы|*.*");

  QString title;
  const ModalAnswer typeName([&](QWidget* modal) {
    auto* fileDialog = qobject_cast<QFileDialog*>(modal);
    // "fileNameEdit" is the object name of the name field in Qt's own file dialog. If it is not
    // found, closing the dialog makes Execute fail instead of leaving the test waiting.
    auto* nameEdit =
        fileDialog != nullptr ? fileDialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (nameEdit == nullptr) {
      modal->close();
      return;
    }
    title = fileDialog->windowTitle();
    fileDialog->setDirectory(QString::fromStdString(folder.Path().string()));
    nameEdit->clear();
    TypeText(nameEdit, FromUtf8("штат"));
    // QFileDialog::accept is protected but QDialog::accept is public, so the call goes through the
    // base type; being virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(fileDialog)->accept();
  });
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(title, FromUtf8("Создать новый файл"));
  // The typed name has no extension, so штат comes back as штат.dat. The file does not exist, and
  // the dialog has to accept it all the same.
  EXPECT_EQ(dialog.FileName, folder.File("штат.dat"));

  const ModalAnswer cancel([](QWidget* modal) {
    EXPECT_NE(qobject_cast<QFileDialog*>(modal), nullptr);
    modal->close();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(cancel.Answered());
  EXPECT_EQ(dialog.FileName, folder.File("штат.dat"));
}

// --- long commands ---

using Milliseconds = std::chrono::milliseconds;

// Adds work that can be made to last as long as a test needs. The display delay and the slice
// callback are set outside the fixture object, so TearDown has to put both back or they would
// carry over into later tests.
class LongCommandTest : public ControlsTest {
 protected:
  void TearDown() override {
    ProgressWindow::SetDelay(ProgressWindow::kDefaultDelay);
    SetMemoSliceSeam({});
    ControlsTest::TearDown();
  }

  // Looks the window up anew at each call and gives null when there is none. Tests poll it
  // directly and also hand it to ModalAnswer as the way to find the window to act on.
  static QWidget* ProgressBox() { return ModalAnswer::TopLevelNamed("ProgressWindow")(); }

  // Long work as the algorithms do it: one stage, a report at every loop head, a line listed every
  // so often. Ends when `span` has passed or `stop` says so.
  void Work(
      Milliseconds span, const std::function<bool()>& stop = [] { return false; }) {
    const auto start = std::chrono::steady_clock::now();
    BeginProgress(Ansi("Проверка"), 1000);
    for (std::uint64_t i = 0;; ++i) {
      const auto elapsed = std::chrono::steady_clock::now() - start;
      // Checked before the report, so the reported value stays below the total of 1000.
      if (elapsed >= span || stop()) return;
      if (i % 4096 == 0) form_->Memo->Lines->Add("listed " + std::to_string(i));
      // Dividing by a floating-point duration keeps the fraction: 750 ms of a 1500 ms span reports
      // 500. Whole-number division would report 0 until the end.
      ReportProgress(
          static_cast<std::uint64_t>(1000 * (elapsed / std::chrono::duration<double>(span))));
    }
  }
};

// Cancels in three ways and checks that the memo returns to its state before the command,
// including lines the command had already drawn.
TEST_F(LongCommandTest, CancelStopsTheCommandAndWithdrawsEveryLineItListed) {
  struct Case {
    const char* way;
    std::function<void(QWidget*)> cancel;
  };
  const Case cases[] = {
      {"button",
       [](QWidget* box) {
         QTest::mouseClick(box->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
       }},
      {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }},
      {"close button", [](QWidget* box) { box->close(); }},
  };
  ProgressWindow::SetDelay(Milliseconds(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    FlushPendingLines();
    // Still pending when the command starts, though not part of it, so cancelling has to keep this
    // line while it withdraws the others.
    form_->Memo->Lines->Add("added outside any command");
    bool finished = false;
    const auto start = std::chrono::steady_clock::now();
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("drawn");
      FlushPendingLines();  // as before a modal box: these lines reach the screen mid-command
      form_->Memo->Lines->Add("held back");
      // The work ends by itself after 30 seconds, so a cancel that does nothing fails the
      // 20-second limit below instead of hanging.
      Work(Milliseconds(30'000));
      finished = true;
    };
    const ModalAnswer answer(c.cancel, ProgressBox);
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    // The flag is set right after Work, so its staying false shows that cancelling unwinds the
    // handler and does not merely end Work early.
    EXPECT_FALSE(finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Shown(), "before\nadded outside any command");
    EXPECT_EQ(form_->Memo->Lines->Count(), 2);
    // Cancelling leaves the handler without being reported as an error.
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // Ready for the next command.
  form_->Button->OnClick = [&] { form_->Memo->Lines->Add("next"); };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(Shown(), "before\nadded outside any command\nnext");
}

TEST_F(LongCommandTest, ProgressWindowShowsTheStageUnderTheCaptionWithABarThatFollowsTheWork) {
  ProgressWindow::SetDelay(Milliseconds(0));
  QString title;
  QString stage;
  int bar = -1;
  bool windowModal = false;
  bool overForm = false;
  form_->Button->OnClick = [&] {
    BeginProgress(Ansi("Чтение записей"), 200);
    const auto start = std::chrono::steady_clock::now();
    // Keeps reporting the same position until the window is up, with a 10-second limit so that a
    // window that fails to appear cannot block the run.
    while (ProgressBox() == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      ReportProgress(100);
    }
    QWidget* box = ProgressBox();
    // Inside a lambda this assertion leaves just the handler. The outer checks then run against
    // the initial values, which is why bar starts at -1.
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    stage = box->findChild<QLabel*>()->text();
    bar = box->findChild<QProgressBar*>()->value();
    windowModal = box->windowModality() == Qt::WindowModal;
    overForm = box->parentWidget() == window_;
    form_->Memo->Lines->Add("done");
  };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(title, FromUtf8("Проверка элементов"));
  EXPECT_EQ(stage, FromUtf8("Чтение записей"));
  // 100 of 200 is half the stage and the bar is expected at 500, so its value counts thousandths
  // whatever total the stage was given.
  EXPECT_EQ(bar, 500);
  EXPECT_TRUE(windowModal);
  EXPECT_TRUE(overForm);
  EXPECT_EQ(ProgressBox(), nullptr);
  EXPECT_EQ(Shown(), "done");
  EXPECT_TRUE(messages_.empty());
}

// Leaves the default delay in force and runs work of 200 ms and 1500 ms, well to either side of
// it.
TEST_F(LongCommandTest, ProgressWindowAppearsOnlyOnceTheCommandHasWorkedHalfASecond) {
  struct Case {
    Milliseconds work;
    bool shows;
  };
  for (const Case& c : {Case{Milliseconds(200), false}, Case{Milliseconds(1500), true}}) {
    SCOPED_TRACE(c.work.count());
    std::optional<std::chrono::steady_clock::duration> firstSeen;
    form_->Button->OnClick = [&] {
      const auto start = std::chrono::steady_clock::now();
      int looks = 0;
      Work(c.work, [&] {
        // Looking at one report in 256 keeps the search through the top-level widgets out of most
        // rounds of the loop. The first sighting is kept and later ones are ignored.
        if (++looks % 256 == 0 && !firstSeen && ProgressBox() != nullptr) {
          firstSeen = std::chrono::steady_clock::now() - start;
        }
        return false;
      });
    };
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_EQ(firstSeen.has_value(), c.shows);
    if (firstSeen) {
      // Just the lower limit is checked, since a slow machine may show the window later.
      EXPECT_GE(*firstSeen, ProgressWindow::kDefaultDelay);
    }
    EXPECT_EQ(ProgressBox(), nullptr);
  }
}

TEST_F(LongCommandTest, InputToTheFormDuringACommandDoesNothing) {
  struct Case {
    const char* when;
    Milliseconds delay;
  };
  // With a delay of 60 seconds and work of at most 20, the second case stays in the time before
  // the window appears.
  for (const Case& c : {Case{"progress window up", Milliseconds(0)},
                        Case{"before it shows", Milliseconds(60'000)}}) {
    SCOPED_TRACE(c.when);
    ProgressWindow::SetDelay(c.delay);
    form_->Memo->Clear();
    form_->Edit->SetText("");
    int commands = 0;
    int checkClicks = 0;
    bool interfered = false;
    form_->Check->OnClick = [&] { ++checkClicks; };
    form_->Button->OnClick = [&] {
      ++commands;
      Work(Milliseconds(20'000), [&] { return interfered; });
    };
    // As the timer's context object, guard cancels the callback if it is destroyed first, so the
    // references to this round's locals cannot be used after they end.
    QObject guard;
    // A zero timer fires when events are processed. For this input to land inside the command,
    // reporting progress has to process events even while no window is shown.
    QTimer::singleShot(0, &guard, [&] {
      QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
      QTest::mouseClick(window_->findChild<QCheckBox*>("Check"), Qt::LeftButton);
      TypeText(lineEdit_, FromUtf8("текст"));
      QCloseEvent closeBox;
      QSpontaneKeyEvent::setSpontaneous(&closeBox);
      QApplication::sendEvent(window_, &closeBox);
      // A timer that sets a box in code: its handler would run inside the command.
      form_->Check->SetChecked(true);
      interfered = true;
    });
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_TRUE(interfered);
    EXPECT_EQ(commands, 1);
    // Covers both attempts on the check box, the mouse click and the SetChecked made from the
    // timer.
    EXPECT_EQ(checkClicks, 0);
    EXPECT_EQ(form_->Edit->GetText(), "");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(messages_.empty());
    // Unmarks the box for the next round, where SetChecked(true) would otherwise change nothing
    // and prove nothing. Its own OnClick call comes after the counts were checked.
    form_->Check->SetChecked(false);
  }
}

// The counterpart of the former test: a change made by the running handler itself does run
// OnClick, while one made from a timer during the command does not.
TEST_F(LongCommandTest, CheckBoxSetByTheRunningHandlerStillRunsItsOnClick) {
  int checkClicks = 0;
  form_->Check->OnClick = [&] { ++checkClicks; };
  form_->Button->OnClick = [&] { form_->Check->SetChecked(true); };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(checkClicks, 1);
}

// The handler reports no progress itself, so the stage text seen here has to come from drawing the
// 200,000 lines it listed.
TEST_F(LongCommandTest, LongListingIsDrawnInSlicesThatReportProgressAndCanBeCancelled) {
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
      // Slices already drawn are withdrawn along with the rest.
      EXPECT_EQ(Shown(), "before");
    } else {
      // "before" is block 0, so the listing fills blocks 1 to 200,000 and the last one reads
      // 199999.
      ASSERT_EQ(plainEdit_->blockCount(), kLines + 1);
      EXPECT_EQ(plainEdit_->document()->findBlockByNumber(1).text(), "0");
      EXPECT_EQ(plainEdit_->document()->lastBlock().text(), QString::number(kLines - 1));
    }
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(LongCommandTest, MemoryRunningOutWhileDrawingTheListingIsShownAndNothingEscapes) {
  struct Case {
    // The counters say how many slices and how many message boxes throw before the rest succeed; a
    // million stands for failure throughout.
    const char* name;
    int failingSlices;
    int failingDisplays;
    const char* shownAfter;
  };
  const Case cases[] = {
      // The error box draws the lines once memory is back.
      {"drawing fails once", 1, 0, "before\none\ntwo"},
      // The error box's own drawing fails too: the lines are given up.
      {"drawing keeps failing", 1'000'000, 0, "before"},
      {"the error box fails once", 1, 1, "before\none\ntwo"},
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
    // Set after "before" has been flushed, so that line is drawn without a failure and remains in
    // all three cases.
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
    // An exception must not travel through Qt's event delivery, so the whole click has to end
    // without one.
    EXPECT_NO_THROW(QTest::mouseClick(button, Qt::LeftButton));
    // The callback refers to this round's counters, so it is removed before they go out of scope.
    SetMemoSliceSeam({});
    ASSERT_FALSE(messages_.empty());
    // A case may record more than one box, as a box that fails is recorded before it throws, so
    // the last entry is the one compared.
    EXPECT_EQ(messages_.back().kind, DialogSeam::MessageKind::Error);
    EXPECT_EQ(messages_.back().text, Ansi("Недостаточно памяти"));
    EXPECT_EQ(Shown(), c.shownAfter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window_->isVisible());
  }
}

}  // namespace
