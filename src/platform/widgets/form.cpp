#include "platform/widgets/form.h"

#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "native_widgets.h"
#include "platform/widgets/memo.h"
#include "qt_support.h"

TForm::TForm(const FormDesign& design) : native_(std::make_unique<Native>()) {
  native_->window = std::make_unique<QWidget>();
  QWidget* window = native_->window.get();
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
  native_->window.reset();
}

AnsiString TForm::Caption() const { return FromQString(native_->window->windowTitle()); }

void TForm::Show() { native_->window->show(); }

void TForm::Close() { native_->window->close(); }

std::vector<TMemo*> TForm::Memos() const {
  std::vector<TMemo*> memos;
  for (const auto& control : controls_) {
    if (auto* memo = dynamic_cast<TMemo*>(control.get())) memos.push_back(memo);
  }
  return memos;
}

void TForm::ApplyTabOrder() {
  std::vector<TControl*> stops;
  for (const auto& control : controls_) {
    if (control->TabOrder() >= 0) stops.push_back(control.get());
  }
  std::sort(stops.begin(), stops.end(),
            [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (std::size_t i = 1; i < stops.size(); ++i) {
    QWidget::setTabOrder(stops[i - 1]->Widget().focusWidget, stops[i]->Widget().focusWidget);
  }
}
