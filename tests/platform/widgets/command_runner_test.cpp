#include "platform/widgets/command_runner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/runtime/exception.h"
#include "platform/runtime/progress.h"
#include "platform/widgets/application.h"
#include "platform/widgets/dialog_seam.h"
#include "platform/widgets/memo.h"
#include "platform/widgets/progress_window.h"
#include "support/modal_answer.h"
#include "support/probe_form.h"
#include "support/type_text.h"

namespace {

class CommandRunnerTest : public ProbeFormTest {};

TEST_F(CommandRunnerTest,
       HandlerRunsUnderABusyCursorAndItsLinesReachTheScreenTogetherWhenItReturns) {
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
    EXPECT_EQ(messages_[0].kind, DialogSeam::MessageKind::Error);
    EXPECT_EQ(messages_[0].text, Ansi(c.shown));
    EXPECT_EQ(shownAtMessage, c.listedAtMessage);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
}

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
    form_->Memo->Lines->Add("added outside any command");
    bool finished = false;
    form_->Button->OnClick = [&] {
      form_->Memo->Lines->Add("drawn");
      FlushPendingLines();  // as before a modal box: these lines reach the screen mid-command
      form_->Memo->Lines->Add("held back");
      Work(Milliseconds(30'000));
      finished = true;
    };
    const ModalAnswer answer(c.cancel, ProgressBox);
    QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(finished);
    EXPECT_EQ(Shown(), "before\nadded outside any command");
    EXPECT_EQ(form_->Memo->Lines->Count(), 2);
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
    while (ProgressBox() == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      ReportProgress(100);
    }
    QWidget* box = ProgressBox();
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
  EXPECT_EQ(bar, 500);
  EXPECT_TRUE(windowModal);
  EXPECT_TRUE(overForm);
  EXPECT_EQ(ProgressBox(), nullptr);
  EXPECT_EQ(Shown(), "done");
  EXPECT_TRUE(messages_.empty());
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

TEST_F(LongCommandTest, InputToTheFormDuringACommandDoesNothing) {
  struct Case {
    const char* when;
    Milliseconds delay;
  };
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
    QObject guard;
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
    EXPECT_EQ(checkClicks, 0);
    EXPECT_EQ(form_->Edit->GetText(), "");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(messages_.empty());
    form_->Check->SetChecked(false);
  }
}

TEST_F(LongCommandTest, CheckBoxSetByTheRunningHandlerStillRunsItsOnClick) {
  int checkClicks = 0;
  form_->Check->OnClick = [&] { ++checkClicks; };
  form_->Button->OnClick = [&] { form_->Check->SetChecked(true); };
  QTest::mouseClick(window_->findChild<QPushButton*>("Button"), Qt::LeftButton);
  EXPECT_EQ(checkClicks, 1);
}

}  // namespace
