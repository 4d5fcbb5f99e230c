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

// A stage with nothing to count (the wait for a lock, a file call before the first stage) gets
// Qt's busy bar, which moves to and fro, where an empty bar would look stuck.
void ShowBar(QProgressBar& bar, std::uint64_t done, std::uint64_t total) {
  if (total == 0) {
    bar.setRange(0, 0);
    return;
  }
  bar.setRange(0, kBarSteps);
  const long double share = static_cast<long double>(std::min(done, total)) / total;
  bar.setValue(static_cast<int>(share * kBarSteps));
}

}  // namespace

// Escape and the close button reject the box, as its button does, except while a step that
// cannot be undone runs.
class ProgressDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override {
    if (takesCancel) QDialog::reject();
  }
  bool takesCancel = true;
};

struct ProgressWindow::Native {
  std::unique_ptr<ProgressDialog> dialog;
  QLabel* label = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* cancel = nullptr;
  bool cancelled = false;
  // The hourglass with an arrow while the box waits for a click.
  std::optional<CursorScope> cursor;
};

void SetProgressWindowDelay(std::optional<std::chrono::milliseconds> newDelay) {
  delay = newDelay.value_or(ProgressWindow::kDefaultDelay);
}

ProgressWindow::ProgressWindow(TForm* owner) : owner_(owner), native_(std::make_unique<Native>()) {
  StartClock();
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::StartClock() { start_ = ProgressClockNow(); }

void ProgressWindow::Begin(const AnsiString& what, std::uint64_t total) {
  what_ = what;
  total_ = total;
  done_ = 0;
  if (native_->dialog) {
    ShowState();
    ShowBar(*native_->bar, done_, total_);
  }
}

void ProgressWindow::Update(std::uint64_t done) {
  done_ = done;
  HandleEvents();
  if (native_->cancelled) throw EAbort();
}

bool ProgressWindow::Wait() {
  HandleEvents();
  return native_->cancelled;
}

void ProgressWindow::BeginFinishing(const AnsiString& what) {
  if (native_->cancelled) throw EAbort();
  finishing_ = what;
  if (native_->dialog) ShowState();
}

void ProgressWindow::EndFinishing() {
  finishing_.clear();
  if (native_->dialog) ShowState();
}

void ProgressWindow::HandleEvents() {
  ShowWhenDue();
  if (native_->dialog) ShowBar(*native_->bar, done_, total_);
  {
    const CommandEventsScope events;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  eventsHandled_ = true;
}

void ProgressWindow::ShowState() {
  const QString text = ToQString(finishing_.empty() ? what_ : finishing_);
  native_->label->setText(text);
  native_->dialog->setAccessibleDescription(text);
  native_->dialog->takesCancel = finishing_.empty();
  native_->cancel->setEnabled(finishing_.empty());
}

void ProgressWindow::ShowWhenDue() {
  if (native_->dialog || ProgressClockNow() - start_ < delay) return;
  QWidget* parent = owner_ != nullptr ? owner_->Window() : nullptr;
  auto dialog = std::make_unique<ProgressDialog>(parent);
  dialog->setObjectName(QStringLiteral("ProgressWindow"));
  dialog->setWindowTitle(owner_ != nullptr ? ToQString(owner_->Caption()) : QString());
  dialog->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(dialog.get());
  native_->label = new QLabel(dialog.get());
  native_->bar = new QProgressBar(dialog.get());
  ShowBar(*native_->bar, done_, total_);
  native_->cancel = new QPushButton(ToQString(Ansi("Отмена")), dialog.get());
  native_->cancel->setObjectName(QStringLiteral("Cancel"));
  // The user may go on typing while the box comes up: the keys land in the box itself, where
  // none but Escape does anything. The button holds no focus and is no default, so neither a
  // space nor Return presses it; a click or Tab to it and Space do.
  native_->cancel->setAutoDefault(false);
  dialog->setFocusPolicy(Qt::StrongFocus);
  dialog->setFocus();
  layout->addWidget(native_->label);
  layout->addWidget(native_->bar);
  layout->addWidget(native_->cancel, 0, Qt::AlignRight);
  QObject::connect(native_->cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
  QObject::connect(dialog.get(), &QDialog::rejected,
                   [native = native_.get()] { native->cancelled = true; });
  dialog->setMinimumWidth(360);
  native_->dialog = std::move(dialog);
  // What a screen reader says of the box as it takes the focus: its caption and the stage.
  ShowState();
  native_->cursor.emplace(Qt::BusyCursor);
  native_->dialog->show();
}
