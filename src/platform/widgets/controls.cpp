#include "platform/widgets/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "native_widgets.h"
#include "platform/widgets/command_runner.h"
#include "qt_support.h"
#include "storable_text.h"

namespace {

// The plain widget a radio group's items lie on, inside the group box. On the box itself they
// would be labelled by it (Qt names a group box the label of the buttons it holds), and a screen
// reader entering the group would speak its caption twice: once for the group, once as the
// button's label.
class RadioItemsArea : public QWidget {
 public:
  using QWidget::QWidget;
};

// To assistive technology the items' area is a nameless filler. Qt would name it by the box's
// caption, and a screen reader takes a group whose only child bears the group's own name for
// mere layout, and never speaks it.
class RadioItemsAreaAccessible : public QAccessibleWidget {
 public:
  explicit RadioItemsAreaAccessible(QWidget* area) : QAccessibleWidget(area) {}
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? QString() : QAccessibleWidget::text(kind);
  }
};

// The radio buttons of a group, in their order.
QList<QRadioButton*> RadioItems(const QGroupBox& group) {
  return RadioItemsAreaOf(group)->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

// The group is one stop of the Tab order, at its checked item (its first while none is checked),
// wherever Tab or Shift+Tab comes from, as on every desktop: Qt's chain would enter the group at
// whichever item comes first in Tab's direction. The other items take the focus from a click or
// the arrow keys, which move between the items.
void KeepTabStopOnCheckedItem(const QList<QRadioButton*>& items) {
  auto stop =
      std::find_if(items.begin(), items.end(), [](auto* item) { return item->isChecked(); });
  if (stop == items.end()) stop = items.begin();
  for (auto it = items.begin(); it != items.end(); ++it) {
    (*it)->setFocusPolicy(it == stop ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

// A group box with a radio button for each item; the items take the group's focus.
std::unique_ptr<TControl::Native> MakeRadioGroup(TForm& owner, const ControlDesign& design) {
  std::unique_ptr<TControl::Native> native = MakeNative<QGroupBox>(owner, design);
  auto* itemsArea = new RadioItemsArea(native->widget);
  (new QVBoxLayout(native->widget))->addWidget(itemsArea);
  auto* layout = new QVBoxLayout(itemsArea);
  layout->setContentsMargins(0, 0, 0, 0);
  for (const char* item : design.Items) {
    layout->addWidget(new QRadioButton(QString::fromUtf8(item), itemsArea));
  }
  const auto items = RadioItems(*static_cast<QGroupBox*>(native->widget));
  if (!items.isEmpty()) native->focusWidgets = QList<QWidget*>(items.begin(), items.end());
  for (QRadioButton* item : items) {
    QObject::connect(item, &QRadioButton::toggled, [items] { KeepTabStopOnCheckedItem(items); });
  }
  KeepTabStopOnCheckedItem(items);
  return native;
}

// The platform's binding of the standard key. Where it binds none (Qt's offscreen platform has
// no Quit), the key the desktops use.
QKeySequence ShortcutKeys(StandardShortcut shortcut) {
  switch (shortcut) {
    case StandardShortcut::New:
      return QKeySequence(QKeySequence::New);
    case StandardShortcut::Open:
      return QKeySequence(QKeySequence::Open);
    case StandardShortcut::Save:
      return QKeySequence(QKeySequence::Save);
    case StandardShortcut::Quit: {
      const QKeySequence quit(QKeySequence::Quit);
      return quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit;
    }
    case StandardShortcut::None:
      break;
  }
  return {};
}

}  // namespace

QWidget* RadioItemsAreaOf(const QGroupBox& group) {
  return group.findChild<RadioItemsArea*>(QString(), Qt::FindDirectChildrenOnly);
}

// Qt's accessibility cache owns the interface and deletes it with the widget.
QAccessibleInterface* RadioItemsAreaInterface(const QString&, QObject* object) {
  auto* area = dynamic_cast<RadioItemsArea*>(object);
  return area != nullptr ? new RadioItemsAreaAccessible(area) : nullptr;
}

TControl::TControl(const ControlDesign& design, std::unique_ptr<Native> native)
    : tabOrder_(design.TabOrder),
      labelFor_(design.LabelFor),
      accessibleName_(design.AccessibleName),
      native_(std::move(native)) {}

TControl::~TControl() = default;

void TControl::SetVisible(bool visible) { native_->widget->setVisible(visible); }

TLabel::TLabel(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLabel>(owner, design)) {
  QLabel* label = Widget<QLabel>();
  label->setText(DesignText(design));
  label->setWordWrap(design.WordWrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetFittingFont(*label, design.Font);
}

AnsiString TLabel::GetText() const { return FromQString(Widget<QLabel>()->text()); }

void TLabel::SetText(const AnsiString& text) { Widget<QLabel>()->setText(ToQString(text)); }

TEdit::TEdit(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLineEdit>(owner, design)) {
  QLineEdit* edit = Widget<QLineEdit>();
  edit->setValidator(new OneLineTextValidator(edit));
  edit->setText(DesignText(design));
}

AnsiString TEdit::GetText() const { return FromQString(Widget<QLineEdit>()->text()); }

void TEdit::SetText(const AnsiString& text) { Widget<QLineEdit>()->setText(ToQString(text)); }

TButton::TButton(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QPushButton>(owner, design)) {
  QPushButton* button = Widget<QPushButton>();
  button->setText(DesignText(design));
  SetFittingFont(*button, design.Font);
  // The button's own shortcut clicks it as a mouse would, and its event goes to the button, so
  // that a running command's input filter holds it off with every other input.
  if (const QKeySequence keys = ShortcutKeys(design.Shortcut); !keys.isEmpty()) {
    button->setShortcut(keys);
    button->setToolTip(DesignText(design) + QStringLiteral(" (") +
                       keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
  }
  QObject::connect(button, &QPushButton::clicked, [this] { RunHandler(OnClick); });
}

AnsiString TButton::GetText() const { return FromQString(Widget<QPushButton>()->text()); }

void TButton::SetText(const AnsiString& text) { Widget<QPushButton>()->setText(ToQString(text)); }

TCheckBox::TCheckBox(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QCheckBox>(owner, design)) {
  QCheckBox* box = Widget<QCheckBox>();
  box->setText(DesignText(design));
  SetFittingFont(*box, design.Font);
  QObject::connect(box, &QCheckBox::toggled, [this] { RunHandler(OnClick); });
}

AnsiString TCheckBox::GetText() const { return FromQString(Widget<QCheckBox>()->text()); }

void TCheckBox::SetText(const AnsiString& text) { Widget<QCheckBox>()->setText(ToQString(text)); }

bool TCheckBox::Checked() const { return Widget<QCheckBox>()->isChecked(); }

void TCheckBox::SetChecked(bool checked) { Widget<QCheckBox>()->setChecked(checked); }

TRadioGroup::TRadioGroup(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeRadioGroup(owner, design)) {
  QGroupBox* group = Widget<QGroupBox>();
  group->setTitle(DesignText(design));
  SetFittingFont(*group, design.Font);
}

AnsiString TRadioGroup::GetText() const { return FromQString(Widget<QGroupBox>()->title()); }

void TRadioGroup::SetText(const AnsiString& text) {
  Widget<QGroupBox>()->setTitle(ToQString(text));
}

int TRadioGroup::ItemIndex() const {
  const auto items = RadioItems(*Widget<QGroupBox>());
  for (int i = 0; i < items.size(); ++i) {
    if (items[i]->isChecked()) return i;
  }
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  const auto items = RadioItems(*Widget<QGroupBox>());
  for (int i = 0; i < items.size(); ++i) {
    // Unchecking needs the group's exclusivity off for a moment: Qt keeps one button checked.
    items[i]->setAutoExclusive(false);
    items[i]->setChecked(i == index);
    items[i]->setAutoExclusive(true);
  }
}
