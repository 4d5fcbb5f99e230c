#include "platform/controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValidator>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <new>

#include "platform/application.h"
#include "platform/exception.h"
#include "platform/fonts.h"
#include "platform/progress.h"
#include "platform/qt_support.h"

struct TControl::Native {
  QWidget* widget;       // owned by its parent window
  QWidget* focusWidget;  // what takes the focus: the widget, or a radio group's first item
};

namespace {

bool IsStorable(QChar character) { return IsCp1251Character(character.unicode()); }

// Drops every character Windows-1251 lacks (both halves of a surrogate pair among them).
QString StorableOnly(const QString& text, int* cursor = nullptr) {
  QString kept;
  kept.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (IsStorable(text[i])) {
      kept.append(text[i]);
    } else if (cursor != nullptr && i < *cursor) {
      --*cursor;
    }
  }
  return kept;
}

// A line break or tab in a one-line box would split or shift the record's line in the listing.
bool IsControl(QChar character) {
  const char16_t code = character.unicode();
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

// Keeps what a one-line box may hold: storable characters that are not control characters. The
// validator sees every change, whether typed, pasted or committed by an input method.
class OneLineTextValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override {
    QString kept;
    kept.reserve(input.size());
    for (int i = 0; i < input.size(); ++i) {
      if (IsStorable(input[i]) && !IsControl(input[i])) {
        kept.append(input[i]);
      } else if (i < position) {
        --position;
      }
    }
    input = kept;
    return Acceptable;
  }
};

std::function<void()>& MemoSliceSeam() {
  static std::function<void()> seam;
  return seam;
}

// The memo's editor. Tab moves the focus, as in the other boxes; Shift+Enter starts a plain new
// line instead of Qt's line separator, which no 8-bit text can hold.
class StorableTextEdit : public QPlainTextEdit {
 public:
  explicit StorableTextEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      textCursor().insertBlock();
      ensureCursorVisible();
      return;
    }
    // Every character is checked, not only printable ones: Qt also inserts surrogate pairs
    // (emoji) and format characters such as U+200D, which Windows-1251 lacks.
    const QString typed = event->text();
    if (StorableOnly(typed) != typed) return;
    QPlainTextEdit::keyPressEvent(event);
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (!source->hasText()) return;
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    insertPlainText(StorableOnly(text));
  }

  void inputMethodEvent(QInputMethodEvent* event) override {
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(StorableOnly(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
  }
};

// A slice of lines drawn in one insertion takes about this long, whatever the machine: short
// enough for the window to repaint and a cancel to be seen in time, long enough that the
// insertions cost little more than one bulk insertion.
constexpr auto kSliceTime = std::chrono::milliseconds(15);
constexpr std::size_t kFirstSliceLines = 4096;
constexpr std::size_t kFewestSliceLines = 256;
constexpr std::size_t kMostSliceLines = 1 << 20;

// The lines of a memo box. Added lines wait in `pending_` until a flush or a read draws them, a
// slice at a time; every read and change of the shown lines flushes first.
class MemoLines : public TStrings {
 public:
  explicit MemoLines(QPlainTextEdit* edit) : edit_(edit) {}

  void Add(const AnsiString& line) override { pending_.push_back(line); }

  void Delete(int index) override {
    const int shown = ShownCount();
    if (index >= shown) {
      pending_.erase(pending_.begin() + (index - shown));
      return;
    }
    Flush();
    QTextDocument* document = edit_->document();
    const QTextBlock block = document->findBlockByNumber(index);
    QTextCursor cursor(document);
    if (block.next().isValid()) {
      cursor.setPosition(block.position());
      cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
      cursor.setPosition(block.previous().position() + block.previous().length() - 1);
      cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
      cursor.select(QTextCursor::Document);
    }
    cursor.removeSelectedText();
  }

  void Clear() override {
    pending_.clear();
    edit_->clear();
  }

  int Count() const override {
    Flush();
    return ShownCount();
  }

  AnsiString Strings(int index) const override {
    Flush();
    return FromQString(edit_->document()->findBlockByNumber(index).text());
  }

  AnsiString Text() const override {
    Flush();
    AnsiString text;
    if (ShownCount() == 0) return text;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next()) {
      text += FromQString(block.text());
      text += "\r\n";
    }
    return text;
  }

  // A listing of a million lines is some 200 MB of Unicode, so each slice is decoded straight
  // into the one buffer that goes to the editor. Between slices the work is reported, which keeps
  // the window live and may raise EAbort; the lines drawn so far then leave `pending_`, so that
  // `pending_` and the screen never hold a line twice.
  void Flush() const {
    // A read from an event handled between two slices must not start a second flush.
    if (pending_.empty() || flushing_) return;
    flushing_ = true;
    const bool sliced = pending_.size() > kFirstSliceLines;
    if (sliced) BeginProgress(Ansi("Вывод строк в список"), pending_.size());
    std::size_t drawn = 0;
    std::size_t slice = kFirstSliceLines;
    try {
      while (drawn < pending_.size()) {
        const std::size_t end = std::min(drawn + slice, pending_.size());
        if (MemoSliceSeam()) MemoSliceSeam()();
        const auto start = std::chrono::steady_clock::now();
        DrawLines(drawn, end);
        const auto took = std::chrono::steady_clock::now() - start;
        if (took < kSliceTime / 2) {
          slice = std::min(slice * 2, kMostSliceLines);
        } else if (took > kSliceTime * 2) {
          slice = std::max(slice / 2, kFewestSliceLines);
        }
        drawn = end;
        if (sliced) ReportProgress(drawn);
      }
    } catch (...) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(drawn));
      flushing_ = false;
      throw;
    }
    pending_.clear();
    flushing_ = false;
  }

  void DropPending() { pending_.clear(); }

  // An empty document still has one empty block; it shows no lines.
  int ShownCount() const {
    const QTextDocument* document = edit_->document();
    return document->isEmpty() ? 0 : document->blockCount();
  }

  void TruncateShown(int count) {
    pending_.clear();
    if (count >= ShownCount()) return;
    if (count <= 0) {
      edit_->clear();
      return;
    }
    QTextDocument* document = edit_->document();
    const QTextBlock last = document->findBlockByNumber(count - 1);
    QTextCursor cursor(document);
    cursor.setPosition(last.position() + last.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }

 private:
  void DrawLines(std::size_t begin, std::size_t end) const {
    qsizetype size = static_cast<qsizetype>(end - begin) - 1;
    for (std::size_t i = begin; i < end; ++i) size += static_cast<qsizetype>(pending_[i].size());
    QString text(size, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());  // QChar is one UTF-16 code unit
    for (std::size_t i = begin; i < end; ++i) {
      if (i > begin) *out++ = u'\n';
      out = Cp1251ToUtf16(pending_[i], out);
    }
    if (ShownCount() == 0) {
      edit_->setPlainText(text);
    } else {
      edit_->appendPlainText(text);
    }
  }

  QPlainTextEdit* edit_;
  mutable std::vector<AnsiString> pending_;
  mutable bool flushing_ = false;
};

template <class Widget>
std::unique_ptr<TControl::Native> MakeNative(TForm& owner, const ControlDesign& design) {
  auto* widget = new Widget(owner.Window().window.get());  // owned by the window
  widget->setObjectName(QString::fromUtf8(design.Name));
  widget->setGeometry(design.Left, design.Top, design.Width, design.Height);
  widget->setFont(DesignFont(design.Font));
  if (design.AccessibleName != nullptr) {
    widget->setAccessibleName(QString::fromUtf8(design.AccessibleName));
  }
  widget->setVisible(design.Visible);
  return std::make_unique<TControl::Native>(TControl::Native{widget, widget});
}

QString DesignText(const ControlDesign& design) { return QString::fromUtf8(design.Text); }

}  // namespace

void SetMemoSliceSeam(std::function<void()> beforeSlice) {
  MemoSliceSeam() = std::move(beforeSlice);
}

TControl::TControl(const ControlDesign& design, std::unique_ptr<Native> native)
    : name_(design.Name), tabOrder_(design.TabOrder), native_(std::move(native)) {}

TControl::~TControl() = default;

AnsiString TControl::GetText() const {
  QWidget* widget = native_->widget;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return FromQString(edit->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return FromQString(button->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return FromQString(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return FromQString(group->title());
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    static_cast<const TMemo*>(this)->FlushPendingLines();
    // toPlainText() would turn no-break spaces (byte 0xA0) into plain ones.
    QString text = memo->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return FromQString(text);
  }
  return {};
}

void TControl::SetText(const AnsiString& text) {
  const QString shown = ToQString(text);
  QWidget* widget = native_->widget;
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(shown);
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(shown);
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(shown);
  if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(shown);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
    // Lines still held back belong to the text being replaced; drawn later they would follow it.
    static_cast<TMemo*>(this)->FlushPendingLines();
    memo->setPlainText(shown);
  }
}

bool TControl::Visible() const { return !native_->widget->isHidden(); }

void TControl::SetVisible(bool visible) { native_->widget->setVisible(visible); }

TLabel::TLabel(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLabel>(owner, design)) {
  auto* label = static_cast<QLabel*>(Widget().widget);
  label->setText(DesignText(design));
  label->setWordWrap(design.WordWrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetFittingFont(*label, design.Font);
}

TEdit::TEdit(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QLineEdit>(owner, design)) {
  auto* edit = static_cast<QLineEdit*>(Widget().widget);
  edit->setValidator(new OneLineTextValidator(edit));
  edit->setText(DesignText(design));
}

TButton::TButton(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QPushButton>(owner, design)) {
  auto* button = static_cast<QPushButton*>(Widget().widget);
  button->setText(DesignText(design));
  SetFittingFont(*button, design.Font);
  QObject::connect(button, &QPushButton::clicked, [this] { RunHandler(OnClick); });
}

TCheckBox::TCheckBox(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QCheckBox>(owner, design)) {
  auto* box = static_cast<QCheckBox*>(Widget().widget);
  box->setText(DesignText(design));
  SetFittingFont(*box, design.Font);
  QObject::connect(box, &QCheckBox::toggled, [this] { RunHandler(OnClick); });
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget().widget)->isChecked(); }

void TCheckBox::SetChecked(bool checked) {
  static_cast<QCheckBox*>(Widget().widget)->setChecked(checked);
}

TRadioGroup::TRadioGroup(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<QGroupBox>(owner, design)) {
  auto* group = static_cast<QGroupBox*>(Widget().widget);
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

TMemo::TMemo(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<StorableTextEdit>(owner, design)),
      lines_(std::make_unique<MemoLines>(static_cast<QPlainTextEdit*>(Widget().widget))),
      Lines(lines_.get()) {
  auto* memo = static_cast<QPlainTextEdit*>(Widget().widget);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setPlainText(DesignText(design));
}

TMemo::~TMemo() = default;

void TMemo::Clear() { Lines->Clear(); }

void TMemo::FlushPendingLines() const { static_cast<MemoLines*>(lines_.get())->Flush(); }

void TMemo::DropPendingLines() { static_cast<MemoLines*>(lines_.get())->DropPending(); }

int TMemo::ShownLineCount() const { return static_cast<MemoLines*>(lines_.get())->ShownCount(); }

void TMemo::TruncateShownLines(int count) {
  static_cast<MemoLines*>(lines_.get())->TruncateShown(count);
}

TForm::TForm(const FormDesign& design) : name_(design.Name), native_(std::make_unique<Native>()) {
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
