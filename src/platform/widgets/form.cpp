#include "platform/widgets/form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include "native_widgets.h"
#include "platform/widgets/command_runner.h"
#include "qt_support.h"

namespace {

// The names of the files a drop carries, or nothing when it carries anything but local files.
// The name comes from the URL's percent-encoded bytes, so a name that is not UTF-8 stays whole.
std::optional<std::vector<FilePath>> DroppedFiles(const QMimeData& data) {
  if (!data.hasUrls()) return std::nullopt;
  std::vector<FilePath> files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile() || !url.host().isEmpty()) return std::nullopt;
    files.push_back(
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
  }
  if (files.empty()) return std::nullopt;
  return files;
}

// Sees every drag over the form's window before the widget under it does, so that a text box
// does not take a file's address as text. The command runs once the drop has been answered:
// the program that dragged waits for that answer, and a command can open modal boxes.
class FileDropFilter : public QObject {
 public:
  FileDropFilter(TForm& form, QWidget* window) : QObject(window), form_(form), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
      return false;
    }
    if (!form_.OnFilesDropped || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != window_) {
      return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);  // the drag events derive from it
    std::optional<std::vector<FilePath>> files = DroppedFiles(*drop->mimeData());
    if (!files) return false;
    // A copy: the program that dragged must not take a move and delete its file.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
      // The handler holds its own copy: a command running when the timer fires makes it wait,
      // and it then runs after this lambda is gone.
      QTimer::singleShot(0, this, [this, files = std::move(*files)] {
        RunHandler([this, files] { form_.OnFilesDropped(files); });
      });
    }
    return true;
  }

 private:
  TForm& form_;
  QWidget* window_;
};

}  // namespace

// Qt takes a plain top-level QWidget for a client area ("filler" to AT-SPI), while a screen
// reader announces a window by its frame's name: the form's window is a frame named by its
// caption.
QAccessibleInterface* FormWindowInterface(const QString&, QObject* object) {
  auto* window = dynamic_cast<TForm::Native*>(object);
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

TForm::TForm(const FormDesign& design) : window_(std::make_unique<Native>()) {
  QWidget* window = window_.get();
  window->setObjectName(QString::fromUtf8(design.Name));
  window->setWindowTitle(QString::fromUtf8(design.Caption));
  window->setFont(DesignFont(FontChoice::Window));
  window->move(design.Left, design.Top);
  window->resize(design.Width, design.Height);
  if (design.Icon != nullptr) window->setWindowIcon(QPixmap(design.Icon));
  // Drops on controls that take none (buttons, labels) reach the window.
  window->setAcceptDrops(true);
  new FileDropFilter(*this, window);  // owned by the window
}

TForm::~TForm() {
  // The controls only refer to their widgets; the window deletes them with itself.
  controls_.clear();
  window_.reset();
}

AnsiString TForm::Caption() const { return FromQString(window_->windowTitle()); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

void TForm::Announce(const AnsiString& text) { ::Announce(*window_->announcer, ToQString(text)); }

void TForm::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (const auto& control : controls_) {
    if (control->TabOrder() >= 0) stops.push_back(control.get());
  }
  std::sort(stops.begin(), stops.end(),
            [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  QWidget* previous = nullptr;
  for (const TControl* stop : stops) {
    for (QWidget* widget : stop->native_->focusWidgets) {
      if (previous != nullptr) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }
}

void TForm::TieLabels() {
  for (const auto& control : controls_) {
    if (control->labelFor_ == nullptr) continue;
    auto* label = qobject_cast<QLabel*>(control->native_->widget);
    auto* named = window_->findChild<QWidget*>(QString::fromUtf8(control->labelFor_),
                                               Qt::FindDirectChildrenOnly);
    if (label == nullptr || named == nullptr) {
      throw std::logic_error(std::string("no label or no control for ") + control->labelFor_);
    }
    label->setBuddy(named);
  }
}
