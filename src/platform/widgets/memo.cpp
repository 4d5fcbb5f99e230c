#include "platform/widgets/memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "memory_reserve.h"
#include "native_widgets.h"
#include "platform/runtime/memory_budget.h"
#include "platform/runtime/progress.h"
#include "qt_support.h"
#include "storable_text.h"

namespace {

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

  // Every few thousand lines the held-back ones must still leave the room to draw them: found
  // short here, the command stops in our own code, not inside Qt while it paints the progress
  // window (a thread Qt cannot start there hangs it) or takes the lines.
  void Add(const AnsiString& line) override {
    pending_.push_back(line);
    pendingCharacters_ += line.size() + 1;
    if (pending_.size() % kFirstSliceLines == 0) {
      RequireRoomForEditor(
          EditorRoomFor(pending_.size(), pendingCharacters_, static_cast<std::size_t>(ShownCount()),
                        static_cast<std::size_t>(edit_->document()->characterCount())));
    }
  }

  void Delete(int index) override {
    const int shown = ShownCount();
    CheckIndex(index, shown + static_cast<int>(pending_.size()));
    if (index >= shown) {
      pendingCharacters_ -= pending_[static_cast<std::size_t>(index - shown)].size() + 1;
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
    DropPending();
    edit_->clear();
  }

  int Count() const override {
    Flush();
    return ShownCount();
  }

  AnsiString Strings(int index) const override {
    Flush();
    CheckIndex(index, ShownCount());
    return FromQString(edit_->document()->findBlockByNumber(index).text());
  }

  // A listing of a million lines takes a while to gather, so it reports lines gathered. The
  // gathered text must fit in the memory budget: a block's length counts its line break, which
  // becomes CR LF.
  AnsiString Text() const override {
    Flush();
    AnsiString text;
    const int count = ShownCount();
    if (count == 0) return text;
    std::size_t size = 0;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next()) {
      size += static_cast<std::size_t>(block.length()) + 1;
    }
    RequireMemory(size, Ansi("Список"), std::to_string(count) + Ansi(" строк"));
    text.reserve(size);
    BeginProgress(Ansi("Подготовка списка к сохранению"), static_cast<std::uint64_t>(count));
    std::uint64_t gathered = 0;
    for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next()) {
      ReportProgress(gathered++);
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
      pendingCharacters_ = 0;
      for (const AnsiString& line : pending_) pendingCharacters_ += line.size() + 1;
      flushing_ = false;
      throw;
    }
    DropPending();
    flushing_ = false;
  }

  void DropPending() const {
    pending_.clear();
    pendingCharacters_ = 0;
  }

  // An empty document still has one empty block; it shows no lines.
  int ShownCount() const {
    const QTextDocument* document = edit_->document();
    return document->isEmpty() ? 0 : document->blockCount();
  }

  void TruncateShown(int count) {
    DropPending();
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
    const QTextDocument* document = edit_->document();
    RequireRoomForEditor(EditorRoomFor(end - begin, static_cast<std::size_t>(text.size()),
                                       static_cast<std::size_t>(ShownCount()),
                                       static_cast<std::size_t>(document->characterCount())));
    if (ShownCount() == 0) {
      edit_->setPlainText(text);
    } else {
      edit_->appendPlainText(text);
    }
  }

  QPlainTextEdit* edit_;
  mutable std::vector<AnsiString> pending_;
  // The held-back lines' characters, each line break counted.
  mutable std::size_t pendingCharacters_ = 0;
  mutable bool flushing_ = false;
};

QPlainTextEdit* Editor(const TControl::Native& native) {
  return static_cast<QPlainTextEdit*>(native.widget);
}

}  // namespace

void SetMemoSliceSeam(std::function<void()> beforeSlice) {
  MemoSliceSeam() = std::move(beforeSlice);
}

TMemo::TMemo(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<StorableTextEdit>(owner, design)),
      lines_(std::make_unique<MemoLines>(Editor(Widget()))),
      Lines(lines_.get()) {
  QPlainTextEdit* memo = Editor(Widget());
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

AnsiString TMemo::GetText() const {
  FlushPendingLines();
  // toPlainText() would turn no-break spaces (byte 0xA0) into plain ones.
  QString text = Editor(Widget())->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return FromQString(text);
}

void TMemo::SetText(const AnsiString& text) {
  // Lines still held back belong to the text being replaced; drawn later they would follow it.
  FlushPendingLines();
  const QString replacement = ToQString(text);
  RequireRoomForEditor(EditorRoomFor(static_cast<std::size_t>(replacement.count(u'\n')) + 1,
                                     static_cast<std::size_t>(replacement.size()), 0, 0));
  Editor(Widget())->setPlainText(replacement);
}
