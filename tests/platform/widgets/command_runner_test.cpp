#include "platform/widgets/command_runner.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/runtime/test_seams.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialogs.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/progress_window.h"
#include "platform/widgets/test_seams.h"
#include "support/context_menu.h"
#include "support/drop.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/type_text.h"

namespace {

class CommandRunnerTest : public ProbeFormTest {};

TEST_F(CommandRunnerTest,
       HandlerRunsUnderABusyCursorAndItsLinesReachTheScreenTogetherWhenItReturns) {
  form_->Memo->Lines->Add("before");
  DrawHeldLines();
  QString shownInside;
  const QCursor* cursorInside = nullptr;
  Qt::CursorShape shapeInside = Qt::ArrowCursor;
  RunHandler([&] {
    form_->Memo->Lines->Add("one");
    form_->Memo->Lines->Add("two");
    shownInside = Shown();
    cursorInside = QGuiApplication::overrideCursor();
    if (cursorInside != nullptr) shapeInside = cursorInside->shape();
  });
  EXPECT_EQ(shownInside, "before");
  EXPECT_EQ(Shown(), "before\none\ntwo");
  ASSERT_NE(cursorInside, nullptr);
  EXPECT_EQ(shapeInside, Qt::WaitCursor);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(CommandRunnerTest, AnyExceptionFromAButtonHandlerIsShownAsAnErrorAndTheWindowLivesOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* shown;
    const char* listedAtMessage;
  };
  // The box must not hide what the handler listed before it failed; running out of memory
  // withdraws it, which gives its memory back for the box.
  const Case cases[] = {
      {"Exception", [] { throw EConvertError(Ansi("\"x\" не является числом")); },
       "\"x\" не является числом", "started"},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, "Недостаточно памяти", ""},
      {"std::runtime_error", [] { throw std::runtime_error("boom"); }, "Непредвиденная ошибка",
       "started"},
      {"int", [] { throw 42; }, "Непредвиденная ошибка", "started"},
  };
  auto* button = window_->findChild<QPushButton*>("Button");
  ASSERT_NE(button, nullptr);
  const QPointer<QWidget> window = window_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.clear();
    QString shownAtMessage;
    RecordMessages([&] { shownAtMessage = Shown(); });
    form_->Memo->Clear();
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("started");
      c.fail();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].kind, MessageKind::Error);
    EXPECT_EQ(messages_[0].text, Ansi(c.shown));
    EXPECT_EQ(shownAtMessage, c.listedAtMessage);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// Keys reach the widget that holds the keyboard focus in the progress window (the window itself
// when none of its widgets does), as the window system hands them over once it has made the new
// window the active one.
void TypeKeys(QWidget* box, std::initializer_list<Qt::Key> keys) {
  box->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(box));
  for (const Qt::Key key : keys) {
    QWidget* focused = box->focusWidget();
    QTest::keyClick(focused != nullptr ? focused : box, key);
  }
}

// Only a deliberate cancel stops a command: the button clicked, or reached with Tab and pressed
// with Space, Escape, or the window's close button. Keys the user goes on typing while the
// progress window comes up (the next name, a Return) do nothing.
TEST_F(LongCommandTest, OnlyADeliberateCancelStopsTheCommandAndWithdrawsEveryLineItListed) {
  struct Case {
    const char* way;
    std::function<void(QWidget*)> act;
    bool cancels;
  };
  const Case cases[] = {
      {"button",
       [](QWidget* box) {
         QTest::mouseClick(box->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
       },
       true},
      {"Tab to the button, then Space",
       [](QWidget* box) {
         TypeKeys(box, {Qt::Key_Tab, Qt::Key_Space});
       },
       true},
      {"Escape", [](QWidget* box) { TypeKeys(box, {Qt::Key_Escape}); }, true},
      {"close button", [](QWidget* box) { box->close(); }, true},
      {"Space typed", [](QWidget* box) { TypeKeys(box, {Qt::Key_Space}); }, false},
      {"Return typed", [](QWidget* box) { TypeKeys(box, {Qt::Key_Return}); }, false},
      {"Enter typed", [](QWidget* box) { TypeKeys(box, {Qt::Key_Enter}); }, false},
      {"a name typed",
       [](QWidget* box) {
         TypeKeys(box, {Qt::Key_A, Qt::Key_Space, Qt::Key_B, Qt::Key_Return});
       },
       false},
  };
  SetProgressWindowDelay(Milliseconds(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    DrawHeldLines();
    form_->Memo->Lines->Add("added outside any command");
    bool finished = false;
    bool acted = false;
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("drawn");
      DrawHeldLines();  // as before a modal box: these lines reach the screen mid-command
      form_->Memo->Lines->Add("held back");
      // A cancel raises at the report that handled it; the work goes on past the act only when
      // the act did not cancel.
      Work(Milliseconds(30'000), [&] { return acted; });
      finished = true;
    };
    const ModalAnswer answer(
        [&](QWidget* box) {
          c.act(box);
          acted = true;
        },
        ProgressBox);
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    EXPECT_NE(finished, c.cancels);
    if (c.cancels) {
      EXPECT_EQ(Shown(), "before\nadded outside any command");
      EXPECT_EQ(form_->Memo->Lines->Count(), 2);
    } else {
      EXPECT_TRUE(Shown().startsWith("before\nadded outside any command\ndrawn\nheld back\n"))
          << Shown().toStdString();
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // Ready for the next command.
  form_->Memo->Clear();
  form_->Button->OnClick = [&] { form_->Memo->Lines->Add("next"); };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(Shown(), "next");
}

// What the user sees of the progress window, and how a screen reader meets it: as a dialog named
// by the window's caption, reading the stage from it as it changes.
TEST_F(LongCommandTest, ProgressWindowShowsTheStageUnderTheCaptionWithABarThatFollowsTheWork) {
  SetProgressWindowDelay(Milliseconds(0));
  QString title;
  QString stage;
  int bar = -1;
  int movedBar = -1;
  int nextStageBar = -1;
  int nextStageMovedBar = -1;
  bool windowModal = false;
  bool overForm = false;
  QString button;
  QRect stageArea;
  QRect barArea;
  QRect buttonArea;
  int width = 0;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  QAccessible::Role role = QAccessible::NoRole;
  QString readName;
  QString readStage;
  QString readNextStage;
  form_->Button->OnClick = [&] {
    BeginProgress(Ansi("Чтение записей"), 200);
    const auto start = std::chrono::steady_clock::now();
    while (ProgressBox() == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      ReportProgress(100);
    }
    QWidget* box = ProgressBox();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    stage = box->findChild<QLabel*>()->text();
    bar = box->findChild<QProgressBar*>()->value();
    auto* cancel = box->findChild<QPushButton*>("Cancel");
    ASSERT_NE(cancel, nullptr);
    button = cancel->text();
    stageArea = box->findChild<QLabel*>()->geometry();
    barArea = box->findChild<QProgressBar*>()->geometry();
    buttonArea = cancel->geometry();
    width = box->width();
    if (const QCursor* shown = QGuiApplication::overrideCursor()) cursor = shown->shape();
    windowModal = box->windowModality() == Qt::WindowModal;
    overForm = box->parentWidget() == window_;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(reader, nullptr);
    role = reader->role();
    readName = reader->text(QAccessible::Name);
    readStage = reader->text(QAccessible::Description);
    // The bar moves on once the box is up, and starts again from nothing at the next stage.
    const auto shownAt = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - shownAt < std::chrono::milliseconds(50)) {
      ReportProgress(150);
    }
    movedBar = box->findChild<QProgressBar*>()->value();
    BeginProgress(Ansi("Вывод строк в список"), 10);
    nextStageBar = box->findChild<QProgressBar*>()->value();
    ReportProgress(1);
    nextStageMovedBar = box->findChild<QProgressBar*>()->value();
    readNextStage = reader->text(QAccessible::Description);
    form_->Memo->Lines->Add("done");
  };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(title, FromUtf8("Проверка элементов"));
  EXPECT_EQ(stage, FromUtf8("Чтение записей"));
  EXPECT_EQ(bar, 500);
  EXPECT_EQ(movedBar, 750);
  EXPECT_EQ(nextStageBar, 0);
  EXPECT_EQ(nextStageMovedBar, 100);
  EXPECT_EQ(button, FromUtf8("Отмена"));
  // From the top: the stage, the bar, and the button at the bar's right end.
  EXPECT_LE(stageArea.bottom(), barArea.top());
  EXPECT_LE(barArea.bottom(), buttonArea.top());
  EXPECT_EQ(buttonArea.right(), barArea.right());
  EXPECT_LT(buttonArea.width(), barArea.width());
  EXPECT_EQ(width, 360);
  // The hourglass with an arrow: the box takes clicks while the command works.
  EXPECT_EQ(cursor, Qt::BusyCursor);
  EXPECT_TRUE(windowModal);
  EXPECT_TRUE(overForm);
  EXPECT_EQ(role, QAccessible::Dialog);
  EXPECT_EQ(readName, FromUtf8("Проверка элементов"));
  EXPECT_EQ(readStage, FromUtf8("Чтение записей"));
  EXPECT_EQ(readNextStage, FromUtf8("Вывод строк в список"));
  EXPECT_EQ(ProgressBox(), nullptr);
  EXPECT_EQ(Shown(), "done");
  EXPECT_TRUE(messages_.empty());
}

// A stage with nothing to count, as the wait for a lock, shows a busy bar, which moves by itself;
// a stage with a count shows its share, from nothing.
TEST_F(LongCommandTest, AStageWithNothingToCountShowsABusyBar) {
  SetProgressWindowDelay(Milliseconds(0));
  struct Seen {
    int maximum;
    int value;
  };
  std::vector<Seen> seen;
  form_->Button->OnClick = [&] {
    const auto look = [&] {
      const auto* bar = ProgressBox()->findChild<QProgressBar*>();
      seen.push_back({bar->maximum(), bar->value()});
    };
    BeginProgress(Ansi("Ожидание доступа к файлу"), 0);
    const auto start = std::chrono::steady_clock::now();
    while (ProgressBox() == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      ReportProgress(0);
    }
    ASSERT_NE(ProgressBox(), nullptr);
    look();
    BeginProgress(Ansi("Чтение записей"), 4);
    look();
    ReportProgress(1);
    look();
    BeginProgress(Ansi("Ожидание доступа к файлу"), 0);
    ReportProgress(0);
    look();
  };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[0].maximum, 0);
  EXPECT_EQ(seen[1].maximum, 1000);
  EXPECT_EQ(seen[1].value, 0);
  EXPECT_EQ(seen[2].value, 250);
  EXPECT_EQ(seen[3].maximum, 0);
}

TEST_F(LongCommandTest, ProgressWindowAppearsOnlyOnceTheCommandHasWorkedHalfASecond) {
  struct Case {
    Milliseconds work;
    bool shows;
  };
  // The longer work ends once the window is seen, so a slow machine makes it wait, not fail.
  for (const Case& c : {Case{Milliseconds(200), false}, Case{Milliseconds(30'000), true}}) {
    SCOPED_TRACE(c.work.count());
    std::optional<std::chrono::steady_clock::duration> firstSeen;
    form_->Button->OnClick = [&] {
      const auto start = std::chrono::steady_clock::now();
      int looks = 0;
      Work(c.work, [&] {
        if (++looks % 256 == 0 && !firstSeen && ProgressBox() != nullptr) {
          firstSeen = std::chrono::steady_clock::now() - start;
        }
        return firstSeen.has_value();
      });
    };
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_EQ(firstSeen.has_value(), c.shows);
    if (firstSeen) {
      EXPECT_GE(*firstSeen, ProgressWindow::kDefaultDelay);
    }
    EXPECT_EQ(ProgressBox(), nullptr);
  }
}

// The clock of long work while a test holds it: it moves only when the test moves it.
std::chrono::steady_clock::time_point handClock;

// The progress window's delay, by the clock that paces the reports, moved by hand: after 499 ms
// of work there is none, at 500 ms it shows.
TEST_F(LongCommandTest, ProgressWindowShowsAtHalfASecondOfWorkByTheReportsClock) {
  struct Case {
    Milliseconds worked;
    bool shows;
  };
  handClock = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  SetProgressClock([] { return handClock; });
  for (const Case& c : {Case{Milliseconds(499), false}, Case{Milliseconds(500), true}}) {
    SCOPED_TRACE(c.worked.count());
    bool shown = true;
    form_->Button->OnClick = [&] {
      BeginProgress(Ansi("Проверка"), 10);
      ReportProgress(1);
      handClock += c.worked;
      // The first report after a pause reads the clock by the second call at the latest.
      ReportProgress(2);
      ReportProgress(3);
      shown = ProgressBox() != nullptr;
    };
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_EQ(shown, c.shows);
  }
}

// Every way input reaches the form, sent while a command runs: none acts, then or after it.
TEST_F(LongCommandTest, InputToTheFormDuringACommandDoesNothing) {
  struct Case {
    const char* when;
    Milliseconds delay;
  };
  struct Interference {
    const char* what;
    std::function<void()> send;
  };
  auto* button = window_->findChild<QPushButton*>("Button");
  QWidget* memoView = plainEdit_->viewport();
  int scrolledBy = 0;
  bool menuCame = false;
  bool shortcutPressed = false;
  const Interference interferences[] = {
      {"click on the button", [&] { QTest::mouseClick(button, Qt::LeftButton); }},
      {"click on the check box",
       [&] { QTest::mouseClick(window_->findChild<QCheckBox*>("Check"), Qt::LeftButton); }},
      {"typing", [&] { TypeText(lineEdit_, FromUtf8("текст")); }},
      {"the button's shortcut",
       [&] {
         QTest::keyClick(lineEdit_, Qt::Key_S, Qt::ControlModifier);
         // A shortcut presses its button at once and clicks it a moment later.
         shortcutPressed = button->isDown();
       }},
      {"the wheel over the memo",
       [&] {
         const int before = plainEdit_->verticalScrollBar()->value();
         const QPointF at = memoView->rect().center();
         QWheelEvent wheel(at, memoView->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(memoView, &wheel);
         scrolledBy = plainEdit_->verticalScrollBar()->value() - before;
       }},
      {"the context menu's Paste in the box",
       [&] { menuCame = ChooseFromContextMenu(lineEdit_, QStringLiteral("Paste")) || menuCame; }},
      {"the context menu's Delete in the memo",
       [&] { menuCame = ChooseFromContextMenu(plainEdit_, QStringLiteral("Delete")) || menuCame; }},
      {"an input method's text",
       [&] {
         QInputMethodEvent event;
         event.setCommitString(FromUtf8("ввод"));
         QApplication::sendEvent(lineEdit_, &event);
       }},
      {"text dropped on the memo",
       [&] {
         QMimeData data;
         data.setText(FromUtf8("брошено"));
         DropOnWindow(*window_, plainEdit_->geometry().center(), data);
       }},
      {"the close box",
       [&] {
         QCloseEvent closeBox;
         QSpontaneKeyEvent::setSpontaneous(&closeBox);
         QApplication::sendEvent(window_, &closeBox);
       }},
  };
  QApplication::clipboard()->setText(FromUtf8("вставлено"));
  AnsiString before;
  for (int i = 0; i < 100; ++i) before += std::to_string(i) + "\n";
  before += "before";
  for (const Case& c : {Case{"progress window up", Milliseconds(0)},
                        Case{"before it shows", Milliseconds(60'000)}}) {
    SCOPED_TRACE(c.when);
    SetProgressWindowDelay(c.delay);
    // Shortcuts reach the active window only.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    form_->Memo->SetText(before);
    plainEdit_->selectAll();
    plainEdit_->verticalScrollBar()->setValue(0);
    form_->Edit->SetText("");
    lineEdit_->setFocus();
    int commands = 0;
    int checkClicks = 0;
    bool interfered = false;
    scrolledBy = 0;
    menuCame = false;
    shortcutPressed = false;
    form_->Check->OnClick = [&] { ++checkClicks; };
    form_->Button->OnClick = [&] {
      ++commands;
      Work(Milliseconds(20'000), [&] { return interfered; });
      // A click the window system queued during the last stretch of work, after the last report.
      auto* check = window_->findChild<QCheckBox*>("Check");
      const QPointF at = check->rect().center();
      for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(
            check, new QMouseEvent(type, at, check->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                   Qt::NoModifier));
      }
    };
    QObject guard;
    QWidget* focusAtStart = nullptr;
    QTimer::singleShot(0, &guard, [&] {
      focusAtStart = window_->focusWidget();
      for (const Interference& interference : interferences) interference.send();
      interfered = true;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(interfered);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(checkClicks, 0);
    EXPECT_FALSE(form_->Check->Checked());
    EXPECT_EQ(form_->Edit->GetText(), "");
    EXPECT_EQ(scrolledBy, 0);
    EXPECT_FALSE(menuCame);
    EXPECT_FALSE(shortcutPressed);
    EXPECT_EQ(window_->focusWidget(), focusAtStart);
    EXPECT_EQ(form_->Memo->GetText().substr(0, before.size()), before);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(messages_.empty());
  }
}

// What the form shows that input could change.
struct FormState {
  QString editText;
  int editCursor;
  QString editSelection;
  QString memoText;
  int memoCursor;
  int memoAnchor;
  int memoScroll;
  bool checked;
  bool checkDown;
  bool buttonDown;
  QWidget* focus;
  bool operator==(const FormState&) const = default;
};

void PrintTo(const FormState& state, std::ostream* out) {
  *out << "edit \"" << state.editText.toStdString() << "\" at " << state.editCursor
       << " selecting \"" << state.editSelection.toStdString() << "\", memo at " << state.memoCursor
       << " from " << state.memoAnchor << " scrolled " << state.memoScroll
       << (state.checked ? ", checked" : "") << (state.checkDown ? ", check down" : "")
       << (state.buttonDown ? ", button down" : "") << ", memo of " << state.memoText.size()
       << " characters, focus on "
       << (state.focus != nullptr ? state.focus->objectName().toStdString() : "nothing");
}

// Each kind of input Qt delivers to a widget, sent to the form while a command runs, one kind a
// command: the form shows the same before and after, and no handler runs, then or after it.
TEST_F(LongCommandTest, EveryKindOfInputDuringACommandIsSwallowed) {
  auto* check = window_->findChild<QCheckBox*>("Check");
  auto* button = window_->findChild<QPushButton*>("Button");
  QWidget* memoView = plainEdit_->viewport();
  const QPoint inCheck = check->rect().center();
  // Over the text in the box.
  const QPoint inEdit(lineEdit_->width() / 4, lineEdit_->height() / 2);
  const auto mouse = [](QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(widget, &event);
  };
  // The test owns the device it makes; Qt forgets it as it goes.
  const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
  struct Case {
    const char* input;
    std::function<void()> send;
  };
  const Case cases[] = {
      {"a press and a release",
       [&] {
         mouse(check, QEvent::MouseButtonPress, inCheck, Qt::LeftButton);
         mouse(check, QEvent::MouseButtonRelease, inCheck, Qt::NoButton);
       }},
      {"a press held", [&] { mouse(check, QEvent::MouseButtonPress, inCheck, Qt::LeftButton); }},
      {"a double-click on the box's word",
       [&] { mouse(lineEdit_, QEvent::MouseButtonDblClick, inEdit, Qt::LeftButton); }},
      {"a double-click on the check box",
       [&] { mouse(check, QEvent::MouseButtonDblClick, inCheck, Qt::LeftButton); }},
      {"a move with the button held over the box",
       [&] { mouse(lineEdit_, QEvent::MouseMove, inEdit, Qt::LeftButton); }},
      {"the wheel",
       [&] {
         const QPointF at = memoView->rect().center();
         QWheelEvent wheel(at, memoView->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(memoView, &wheel);
       }},
      {"keys", [&] { QTest::keyClicks(lineEdit_, QStringLiteral("xy")); }},
      {"Backspace", [&] { QTest::keyClick(lineEdit_, Qt::Key_Backspace); }},
      {"the button's shortcut",
       [&] { QTest::keyClick(lineEdit_, Qt::Key_S, Qt::ControlModifier); }},
      {"an input method's text",
       [&] {
         QInputMethodEvent event;
         event.setCommitString(FromUtf8("ввод"));
         QApplication::sendEvent(lineEdit_, &event);
       }},
      {"the context menu's Paste",
       [&] { ChooseFromContextMenu(lineEdit_, QStringLiteral("Paste")); }},
      {"a drag over the box",
       [&] {
         QMimeData data;
         data.setText(FromUtf8("брошено"));
         QDragEnterEvent enter(inEdit, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(lineEdit_, &enter);
         QDragMoveEvent move(inEdit, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(lineEdit_, &move);
       }},
      {"a drop on the box",
       [&] {
         QMimeData data;
         data.setText(FromUtf8("брошено"));
         DropOnWindow(*window_, lineEdit_->geometry().center(), data);
       }},
      {"a touch on the check box",
       [&] {
         const QPoint at = check->mapTo(window_, inCheck);
         QTest::touchEvent(window_, touchScreen.get()).press(0, at, window_);
         QTest::touchEvent(window_, touchScreen.get()).release(0, at, window_);
       }},
  };
  QApplication::clipboard()->setText(FromUtf8("вставлено"));
  SetProgressWindowDelay(Milliseconds(60'000));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    AnsiString lines;
    for (int i = 0; i < 100; ++i) lines += std::to_string(i) + "\n";
    form_->Memo->SetText(lines);
    plainEdit_->verticalScrollBar()->setValue(0);
    form_->Edit->SetText(Ansi("один два"));
    lineEdit_->setCursorPosition(0);
    lineEdit_->setFocus();
    form_->Check->SetChecked(false);
    DrawHeldLines();
    int checkClicks = 0;
    int commands = 0;
    form_->Check->OnClick = [&] { ++checkClicks; };
    const auto state = [&] {
      return FormState{lineEdit_->text(),
                       lineEdit_->cursorPosition(),
                       lineEdit_->selectedText(),
                       plainEdit_->toPlainText(),
                       plainEdit_->textCursor().position(),
                       plainEdit_->textCursor().anchor(),
                       plainEdit_->verticalScrollBar()->value(),
                       check->isChecked(),
                       check->isDown(),
                       button->isDown(),
                       QApplication::focusWidget()};
    };
    std::optional<FormState> before;
    form_->Button->OnClick = [&] {
      ++commands;
      // As the command begins: the click that started it has given its button the focus.
      before = state();
      c.send();
      // Reports let what the input posted be handled while the command runs.
      BeginProgress(Ansi("Проверка"), 10);
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < Milliseconds(100)) ReportProgress(1);
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(checkClicks, 0);
    EXPECT_TRUE(messages_.empty());
  }
}

// Every way a handler can arrive while a command runs, and where it runs: the check box's
// handler logs "arrived". Set off by the running handler's own code it runs at once, inside the
// command; set off by any event the command handles, whenever that comes, it runs after the
// command, as a command of its own (under the busy cursor, with its lines held back).
TEST_F(LongCommandTest, AHandlerArrivingDuringACommandRunsInsideItOnlyWhenItsCodeSetsItOff) {
  using Log = std::vector<std::string>;
  const Log inside = {"start", "arrived", "end"};
  const Log after = {"start", "end", "arrived"};
  struct Case {
    const char* arrival;
    // Runs the command's body, which sets the arrival off unless a timer queued before the
    // command does; `toggle` changes the check box as code would.
    std::function<void(const std::function<void()>& toggle)> body;
    Log expected;
    bool queuedBefore = false;
  };
  QObject guard;
  bool fired = false;
  // Works with reports until a timer set off the arrival (or ten seconds pass).
  const auto workUntilFired = [&] { Work(Milliseconds(10'000), [&] { return fired; }); };
  const Case cases[] = {
      {"timer queued before the command, fired at its first report",
       [&](const std::function<void()>&) { workUntilFired(); }, after, true},
      {"timer during a report with the progress window up",
       [&](const std::function<void()>& toggle) {
         QTimer::singleShot(100, &guard, [&, toggle] {
           if (ProgressBox() != nullptr) toggle();
           fired = true;
         });
         workUntilFired();
       },
       after},
      {"timer during the event handling after the work",
       [&](const std::function<void()>& toggle) {
         bool reported = false;
         QTimer::singleShot(0, &guard, [&] { reported = true; });
         Work(Milliseconds(10'000), [&] { return reported; });
         QTimer::singleShot(0, &guard, [&, toggle] {
           toggle();
           fired = true;
         });
       },
       after},
      {"click past the input filter in the first half second",
       [&](const std::function<void()>&) {
         QTimer::singleShot(0, &guard, [&] {
           window_->findChild<QCheckBox*>("Check")->click();
           fired = true;
         });
         workUntilFired();
       },
       after},
      {"timer while a message box is up",
       [&](const std::function<void()>& toggle) {
         RecordMessages([&, toggle] {
           toggle();
           fired = true;
         });
         ShowMessage(Ansi("Сообщение"));
       },
       after},
      {"set off by the running handler's own code",
       [&](const std::function<void()>& toggle) {
         toggle();
         fired = true;
       },
       inside},
  };
  SetProgressWindowDelay(Milliseconds(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arrival);
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(run);
      Log log;
      fired = false;
      bool busyOnArrival = false;
      QString shownOnArrival;
      const auto toggle = [this] { form_->Check->SetChecked(!form_->Check->Checked()); };
      const bool checkedBefore = form_->Check->Checked();
      form_->Memo->Clear();
      form_->Check->OnClick = [&] {
        log.push_back("arrived");
        form_->Memo->Lines->Add("arrived");
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyOnArrival = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        shownOnArrival = Shown();
      };
      form_->Button->OnClick = [&] {
        log.push_back("start");
        c.body(toggle);
        log.push_back("end");
      };
      if (c.queuedBefore) {
        QTimer::singleShot(0, &guard, [&] {
          toggle();
          fired = true;
        });
      }
      QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
      RecordMessages();
      EXPECT_TRUE(fired);
      EXPECT_EQ(log, c.expected);
      EXPECT_NE(form_->Check->Checked(), checkedBefore);
      EXPECT_TRUE(busyOnArrival);
      EXPECT_EQ(shownOnArrival.contains("arrived"), false);
      EXPECT_TRUE(Shown().endsWith("arrived"));
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
  }
}

// A cancel inside a handler the running one set off cannot cross Qt's signal frames: the running
// handler goes on, and the whole command is cancelled when it returns.
TEST_F(LongCommandTest, ACancelInANestedHandlerCancelsTheWholeCommand) {
  SetProgressWindowDelay(Milliseconds(0));
  form_->Memo->Lines->Add("before");
  DrawHeldLines();
  bool wentOn = false;
  form_->Check->OnClick = [&] { Work(Milliseconds(30'000)); };
  form_->Button->OnClick = [&] {
    form_->Memo->Lines->Add("listed");
    form_->Check->SetChecked(true);
    wentOn = true;
  };
  const ModalAnswer cancel([](QWidget* box) { box->close(); }, ProgressBox);
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_TRUE(cancel.Answered());
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(Shown(), "before");
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// An error after a long listing: the lines listed before it stay and are drawn first, with
// reports (the window handles events, the progress window's cancel works), then the message.
TEST_F(LongCommandTest, AnErrorAfterALongListingDrawsItsLinesLiveBeforeTheMessage) {
  constexpr int kListed = 300'000;
  struct Case {
    const char* name;
    bool cancel;
  };
  SetProgressWindowDelay(Milliseconds(0));
  for (const Case& c : {Case{"let finish", false}, Case{"cancelled while drawn", true}}) {
    SCOPED_TRACE(c.name);
    form_->Memo->Clear();
    form_->Memo->Lines->Add("before");
    DrawHeldLines();
    messages_.clear();
    int shownAtMessage = -1;
    RecordMessages([&] { shownAtMessage = plainEdit_->document()->blockCount(); });
    int ticks = 0;
    int ticksAtError = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);
    form_->Button->OnClick = [&] {
      for (int i = 0; i < kListed; ++i) form_->Memo->Lines->Add("listed " + std::to_string(i));
      ticksAtError = ticks;
      throw EInOutError(Ansi("Ошибка чтения файла"));
    };
    std::optional<ModalAnswer> cancel;
    if (c.cancel) {
      cancel.emplace(
          [](QWidget* box) {
            QTest::mouseClick(box->findChild<QPushButton*>("Cancel"), Qt::LeftButton);
          },
          ProgressBox);
    }
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    ticker.stop();
    EXPECT_GT(ticks, ticksAtError);
    if (c.cancel) {
      EXPECT_TRUE(cancel->Answered());
      EXPECT_EQ(Shown(), "before");
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0].kind, MessageKind::Error);
      EXPECT_EQ(messages_[0].text, Ansi("Ошибка чтения файла"));
      EXPECT_EQ(shownAtMessage, kListed + 1);
      EXPECT_EQ(form_->Memo->Lines->Count(), kListed + 1);
    }
    EXPECT_EQ(ProgressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

// A cancel undoes the program's own state too: the undo steps run, the latest first, whether the
// cancel came during the handler's work or while its lines were drawn; a command that ends
// without a cancel keeps the state it set, and steps given outside a command do nothing.
TEST_F(LongCommandTest, ACancelRunsTheCommandsUndoStepsLatestFirst) {
  struct Case {
    const char* name;
    bool cancelDuringWork;
    bool cancelDuringDrawing;
    std::string expected;
  };
  SetProgressWindowDelay(Milliseconds(0));
  std::string state = "former";
  OnCommandCancelled([&] { state = "outside"; });
  const Case cases[] = {
      {"let finish", false, false, "second"},
      {"cancelled during the work", true, false, "former"},
      {"cancelled while the lines are drawn", false, true, "former"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = "former";
    form_->Button->OnClick = [&] {
      OnCommandCancelled([&, was = state] { state = was; });
      state = "first";
      OnCommandCancelled([&, was = state] { state = was; });
      state = "second";
      for (int i = 0; i < 300'000; ++i) form_->Memo->Lines->Add("listed");
      if (c.cancelDuringWork) Work(Milliseconds(30'000));
    };
    std::optional<ModalAnswer> cancel;
    if (c.cancelDuringWork || c.cancelDuringDrawing) {
      cancel.emplace([](QWidget* box) { box->close(); },
                     [] {
                       QWidget* box = ProgressBox();
                       return box != nullptr && box->isVisible() ? box : nullptr;
                     });
    }
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    if (cancel) {
      EXPECT_TRUE(cancel->Answered());
    }
    EXPECT_EQ(state, c.expected);
  }
}

}  // namespace
