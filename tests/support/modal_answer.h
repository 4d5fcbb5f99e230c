#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers a window that a test's next call will bring up modally, polling for it from the event
// loop that shows it: every 10 ms, at most `tries` times (half a minute by default, room for a
// dialog that a loaded machine is slow to bring up), `find`
// looks for the window and `act` answers it. The polling belongs to this object: it stops once
// `act` has run, when its tries are spent, or when the object goes, so no timer outlives the test
// and fires into a later one.
class ModalAnswer {
 public:
  using Finder = std::function<QWidget*()>;
  using Action = std::function<void(QWidget*)>;

  // The active modal widget, whatever it is.
  static QWidget* ActiveModal();
  // A visible top-level widget of this object name.
  static Finder TopLevelNamed(const char* objectName);

  explicit ModalAnswer(Action act, Finder find = ActiveModal, int tries = 3000);
  ~ModalAnswer();
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  // True once `act` has run.
  bool Answered() const { return answered_; }

 private:
  void Poll(int delay, int triesLeft);

  Action act_;
  Finder find_;
  std::unique_ptr<QObject> guard_;
  bool answered_ = false;
};
