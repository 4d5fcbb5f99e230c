#include "platform/widgets/progress_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "command_events.h"
#include "native_widgets.h"
#include "platform/widgets/test_seams.h"
#include "qt_support.h"

namespace {

std::chrono::milliseconds delay = ProgressWindow::kDefaultDelay;

// The bar counts in thousandths: a stage's total may exceed what an int holds.
constexpr int kBarSteps = 1000;

int BarValue(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  const long double share = static_cast<long double>(std::min(done, total)) / total;
  return static_cast<int>(share * kBarSteps);
}

}  // namespace

struct ProgressWindow::Native {
  std::unique_ptr<QDialog> dialog;
  QLabel* label = nullptr;
  QProgressBar* bar = nullptr;
  bool cancelled = false;
  // The hourglass with an arrow while the box waits for a click.
  std::optional<CursorScope> cursor;
};

void SetProgressWindowDelay(std::optional<std::chrono::milliseconds> newDelay) {
  delay = newDelay.value_or(ProgressWindow::kDefaultDelay);
}

ProgressWindow::ProgressWindow(TForm* owner) : owner_(owner), native_(std::make_unique<Native>()) {}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::Begin(const AnsiString& what, std::uint64_t total) {
  if (!started_) {
    started_ = true;
    start_ = ProgressClockNow();
  }
  what_ = what;
  total_ = total;
  done_ = 0;
  if (native_->dialog) {
    native_->label->setText(ToQString(what_));
    native_->dialog->setAccessibleDescription(ToQString(what_));
    native_->bar->setValue(0);
  }
}

void ProgressWindow::Update(std::uint64_t done) {
  if (!started_) {
    started_ = true;
    start_ = ProgressClockNow();
  }
  done_ = done;
  ShowWhenDue();
  if (native_->dialog) native_->bar->setValue(BarValue(done_, total_));
  {
    const CommandEventsScope events;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  eventsHandled_ = true;
  if (native_->cancelled) throw EAbort();
}

void ProgressWindow::ShowWhenDue() {
  if (native_->dialog || ProgressClockNow() - start_ < delay) return;
  QWidget* parent = owner_ != nullptr ? owner_->Window() : nullptr;
  auto dialog = std::make_unique<QDialog>(parent);
  dialog->setObjectName(QStringLiteral("ProgressWindow"));
  dialog->setWindowTitle(owner_ != nullptr ? ToQString(owner_->Caption()) : QString());
  dialog->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(dialog.get());
  native_->label = new QLabel(ToQString(what_), dialog.get());
  native_->bar = new QProgressBar(dialog.get());
  native_->bar->setRange(0, kBarSteps);
  native_->bar->setValue(BarValue(done_, total_));
  auto* cancel = new QPushButton(ToQString(Ansi("Отмена")), dialog.get());
  cancel->setObjectName(QStringLiteral("Cancel"));
  // The user may go on typing while the box comes up: the keys land in the box itself, where
  // none but Escape does anything. The button holds no focus and is no default, so neither a
  // space nor Return presses it; a click or Tab to it and Space do.
  cancel->setAutoDefault(false);
  dialog->setFocusPolicy(Qt::StrongFocus);
  dialog->setFocus();
  // What a screen reader says of the box as it takes the focus: its caption and the stage.
  dialog->setAccessibleDescription(ToQString(what_));
  layout->addWidget(native_->label);
  layout->addWidget(native_->bar);
  layout->addWidget(cancel, 0, Qt::AlignRight);
  // Escape and the close button reject the dialog, as the button does.
  QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
  QObject::connect(dialog.get(), &QDialog::rejected,
                   [native = native_.get()] { native->cancelled = true; });
  dialog->setMinimumWidth(360);
  native_->dialog = std::move(dialog);
  native_->cursor.emplace(Qt::BusyCursor);
  native_->dialog->show();
}
