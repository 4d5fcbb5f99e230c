#include "platform/widgets/controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "native_widgets.h"
#include "platform/widgets/command_runner.h"
#include "qt_support.h"
#include "storable_text.h"

namespace {

// Each control's widget is of the one kind its constructor made.
QLabel* Label(const TControl::Native& native) { return static_cast<QLabel*>(native.widget); }

QLineEdit* LineEdit(const TControl::Native& native) {
  return static_cast<QLineEdit*>(native.widget);
}

QPushButton* Button(const TControl::Native& native) {
  return static_cast<QPushButton*>(native.widget);
}

QCheckBox* CheckBox(const TControl::Native& native) {
  return static_cast<QCheckBox*>(native.widget);
}

QGroupBox* Group(const TControl::Native& native) { return static_cast<QGroupBox*>(native.widget); }

}  // namespace

TControl::TControl(const ControlDesign& design, std::unique_ptr<Native> native)
    : tabOrder_(design.TabOrder), native_(std::move(native)) {}

TControl::~TControl() = default;

void TControl::SetVisible(bool visible) { native_->widget->setVisible(visible); }

TLabel::TLabel(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLabel>(owner, design)) {
  QLabel* label = Label(Widget());
  label->setText(DesignText(design));
  label->setWordWrap(design.WordWrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetFittingFont(*label, design.Font);
}

AnsiString TLabel::GetText() const { return FromQString(Label(Widget())->text()); }

void TLabel::SetText(const AnsiString& text) { Label(Widget())->setText(ToQString(text)); }

TEdit::TEdit(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLineEdit>(owner, design)) {
  QLineEdit* edit = LineEdit(Widget());
  edit->setValidator(new OneLineTextValidator(edit));
  edit->setText(DesignText(design));
}

AnsiString TEdit::GetText() const { return FromQString(LineEdit(Widget())->text()); }

void TEdit::SetText(const AnsiString& text) { LineEdit(Widget())->setText(ToQString(text)); }

TButton::TButton(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QPushButton>(owner, design)) {
  QPushButton* button = Button(Widget());
  button->setText(DesignText(design));
  SetFittingFont(*button, design.Font);
  QObject::connect(button, &QPushButton::clicked, [this] { RunHandler(OnClick); });
}

AnsiString TButton::GetText() const { return FromQString(Button(Widget())->text()); }

void TButton::SetText(const AnsiString& text) { Button(Widget())->setText(ToQString(text)); }

TCheckBox::TCheckBox(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QCheckBox>(owner, design)) {
  QCheckBox* box = CheckBox(Widget());
  box->setText(DesignText(design));
  SetFittingFont(*box, design.Font);
  QObject::connect(box, &QCheckBox::toggled, [this] { RunHandler(OnClick); });
}

AnsiString TCheckBox::GetText() const { return FromQString(CheckBox(Widget())->text()); }

void TCheckBox::SetText(const AnsiString& text) { CheckBox(Widget())->setText(ToQString(text)); }

bool TCheckBox::Checked() const { return CheckBox(Widget())->isChecked(); }

void TCheckBox::SetChecked(bool checked) { CheckBox(Widget())->setChecked(checked); }

TRadioGroup::TRadioGroup(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QGroupBox>(owner, design)) {
  QGroupBox* group = Group(Widget());
  group->setTitle(DesignText(design));
  auto* layout = new QVBoxLayout(group);
  for (const char* item : design.Items) {
    auto* button = new QRadioButton(QString::fromUtf8(item), group);
    layout->addWidget(button);
  }
  const auto items = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  if (!items.isEmpty()) Widget().focusWidget = items.first();
  SetFittingFont(*group, design.Font);
}

AnsiString TRadioGroup::GetText() const { return FromQString(Group(Widget())->title()); }

void TRadioGroup::SetText(const AnsiString& text) { Group(Widget())->setTitle(ToQString(text)); }

int TRadioGroup::ItemIndex() const {
  const auto items = Widget().widget->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  for (int i = 0; i < items.size(); ++i) {
    if (items[i]->isChecked()) return i;
  }
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  const auto items = Widget().widget->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
  for (int i = 0; i < items.size(); ++i) {
    // Unchecking needs the group's exclusivity off for a moment: Qt keeps one button checked.
    items[i]->setAutoExclusive(false);
    items[i]->setChecked(i == index);
    items[i]->setAutoExclusive(true);
  }
}
