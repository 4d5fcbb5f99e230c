/*
 * Looks for a window from single-shot timers and hands the first one found to the action. Each
 * miss arms the next timer, so at most one is pending.
 */
#include "support/modal_answer.h"

#include <QApplication>
#include <QTimer>
#include <utility>

QWidget* ModalAnswer::ActiveModal() { return QApplication::activeModalWidget(); }

ModalAnswer::Finder ModalAnswer::TopLevelNamed(const char* objectName) {
  // The name is copied into the lambda, so the caller's pointer need not outlive this call.
  return [name = QString::fromUtf8(objectName)]() -> QWidget* {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == name && widget->isVisible()) return widget;
    }
    return nullptr;
  };
}

ModalAnswer::ModalAnswer(Action act, Finder find, int tries)
    : act_(std::move(act)), find_(std::move(find)), guard_(std::make_unique<QObject>()) {
  Poll(0, tries);
}

ModalAnswer::~ModalAnswer() = default;

void ModalAnswer::Poll(int delay, int triesLeft) {
  // The guard is the timer's context: the timer dies with it.
  QTimer::singleShot(delay, guard_.get(), [this, triesLeft] {
    if (QWidget* window = find_()) {
      answered_ = true;
      act_(window);
    } else if (triesLeft > 1) {
      // With three tries the finder runs at most three times: at once, then after two waits of 10
      // ms.
      Poll(10, triesLeft - 1);
    }
  });
}
