#include "platform/widgets/form.h"

#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "native_widgets.h"
#include "qt_support.h"

TForm::TForm(const FormDesign& design) : window_(std::make_unique<Native>()) {
  QWidget* window = window_.get();
  window->setObjectName(QString::fromUtf8(design.Name));
  window->setWindowTitle(QString::fromUtf8(design.Caption));
  window->setFont(DesignFont(FontChoice::Window));
  window->move(design.Left, design.Top);
  window->resize(design.Width, design.Height);
  if (design.Icon != nullptr) window->setWindowIcon(QPixmap(design.Icon));
}

TForm::~TForm() {
  // The controls only refer to their widgets; the window deletes them with itself.
  controls_.clear();
  window_.reset();
}

AnsiString TForm::Caption() const { return FromQString(window_->windowTitle()); }

void TForm::Show() { window_->show(); }

void TForm::Close() { window_->close(); }

void TForm::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (const auto& control : controls_) {
    if (control->TabOrder() >= 0) stops.push_back(control.get());
  }
  std::sort(stops.begin(), stops.end(),
            [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < stops.size(); ++i) {
    QWidget::setTabOrder(stops[i - 1]->native_->focusWidget, stops[i]->native_->focusWidget);
  }
}
