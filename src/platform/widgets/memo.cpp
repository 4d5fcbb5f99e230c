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
#include <span>
#include <string>
#include <vector>

#include "held_lines.h"
#include "memo_listing.h"
#include "memory_reserve.h"
#include "native_widgets.h"
#include "platform/runtime/memory_budget.h"
#include "platform/runtime/progress.h"
#include "qt_support.h"
#include "slice_texts.h"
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

// A slice of lines drawn in one insertion takes about this long, whatever the machine: long
// enough that the insertions and the event handling between them cost little more than one bulk
// insertion, and short enough that the window repaints and sees a cancel well within 100 ms even
// when the editor copies its growing buffers in the middle of a slice.
constexpr auto kSliceTime = std::chrono::milliseconds(20);
constexpr std::size_t kFirstSliceLines = 4096;
constexpr std::size_t kFewestSliceLines = 256;
constexpr std::size_t kMostSliceLines = 1 << 20;

// The lines of the slice after one of `lines` lines that took `took`: as many as take kSliceTime
// at its pace, but at most twice and at least half as many, since one slice says little.
std::size_t NextSliceLines(std::size_t lines, std::chrono::steady_clock::duration took) {
  const double atPace = static_cast<double>(lines) * std::chrono::duration<double>(kSliceTime) /
                        std::max(std::chrono::duration<double>(took),
                                 std::chrono::duration<double>(std::chrono::microseconds(1)));
  const std::size_t fewest = std::max(lines / 2, kFewestSliceLines);
  const std::size_t most = std::max(fewest, std::min(lines * 2, kMostSliceLines));
  return std::clamp(static_cast<std::size_t>(atPace), fewest, most);
}

// Listed lines are no edit of the user's. Recorded for undo, every line appended would keep an
// undo command of its own, costing time and memory; turning undo off also forgets its history.
class UndoOff {
 public:
  explicit UndoOff(QTextDocument* document)
      : document_(document), enabled_(document->isUndoRedoEnabled()) {
    document_->setUndoRedoEnabled(false);
  }
  ~UndoOff() { document_->setUndoRedoEnabled(enabled_); }
  UndoOff(const UndoOff&) = delete;
  UndoOff& operator=(const UndoOff&) = delete;

 private:
  QTextDocument* document_;
  bool enabled_;
};

// The lines of a memo box. Added lines wait in `pending_` until a flush or a read draws them, a
// slice at a time; every read and change of the shown lines flushes first.
class MemoLines : public TStrings {
 public:
  explicit MemoLines(QPlainTextEdit* edit) : edit_(edit) { Every().push_back(this); }
  ~MemoLines() override { std::erase(Every(), this); }
  MemoLines(const MemoLines&) = delete;
  MemoLines& operator=(const MemoLines&) = delete;

  // The lines of every memo box alive, in the order they were made.
  // Never destroyed: the application's forms, and their memos, may go at exit after every other
  // static object of the program.
  static std::vector<MemoLines*>& Every() {
    static auto* every = new std::vector<MemoLines*>;
    return *every;
  }

  void Add(const AnsiString& line) override {
    pending_.AddText(line);
    RequireRoomToDraw();
  }

  void AddMadeLine(std::span<const std::byte> value, LineMaker make) override {
    pending_.AddMade(value, make);
    RequireRoomToDraw();
  }

  void Delete(int index) override {
    Flush();
    CheckIndex(index, ShownCount());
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
    pending_.Clear();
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
  // gathered text must fit in the memory budget: the document's character count holds each
  // line's break, which becomes CR LF, one byte more a line.
  AnsiString Text() const override {
    Flush();
    AnsiString text;
    const int count = ShownCount();
    if (count == 0) return text;
    const std::size_t size = static_cast<std::size_t>(edit_->document()->characterCount()) +
                             static_cast<std::size_t>(count);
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

  // A listing of a million lines is some 200 MB of Unicode, so it goes to the editor a slice at a
  // time, each slice made while the one before is drawn (see SliceTexts). Between slices the
  // work is reported, which keeps the window live and may raise EAbort; the lines drawn so far
  // then have left the held ones, so that they and the screen never hold a line twice. The lines
  // being drawn are taken out of `pending_`, to which an event handled between slices may add a
  // line while the second thread reads them.
  void Flush() const {
    // A read from an event handled between two slices must not start a second flush.
    if (pending_.Empty() || flushing_) return;
    flushing_ = true;
    const bool sliced = pending_.Count() > kFirstSliceLines;
    if (sliced) BeginProgress(Ansi("Вывод строк в список"), pending_.Count());
    while (!pending_.Empty()) {
      HeldLines drawing = std::move(pending_);
      try {
        DrawSlices(drawing, sliced);
      } catch (...) {
        flushing_ = false;
        // The undrawn lines are held again first; lines added meanwhile follow them.
        drawing.Append(std::move(pending_));
        pending_ = std::move(drawing);
        throw;
      }
    }
    flushing_ = false;
  }

  void DropPending() { pending_.Clear(); }

  void Mark() {
    Flush();
    mark_ = ShownCount();
  }

  // Held-back lines go, and every shown line from the mark on.
  void Withdraw() {
    pending_.Clear();
    if (mark_ >= ShownCount()) return;
    if (mark_ <= 0) {
      edit_->clear();
      return;
    }
    QTextDocument* document = edit_->document();
    const QTextBlock last = document->findBlockByNumber(mark_ - 1);
    QTextCursor cursor(document);
    cursor.setPosition(last.position() + last.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }

 private:
  // Every few thousand lines the held-back ones must still leave the room to draw them (their
  // characters are not known before they are made; the room per line covers lines of usual
  // length): found short here, the command stops in our own code, not inside Qt while it paints
  // the progress window (a thread Qt cannot start there hangs it) or takes the lines.
  void RequireRoomToDraw() const {
    if (pending_.Count() % kFirstSliceLines != 0) return;
    RequireRoomForEditor(
        EditorRoomFor(pending_.Count(), 0, static_cast<std::size_t>(ShownCount()),
                      static_cast<std::size_t>(edit_->document()->characterCount())));
  }

  // An empty document still has one empty block; it shows no lines.
  int ShownCount() const {
    const QTextDocument* document = edit_->document();
    return document->isEmpty() ? 0 : document->blockCount();
  }

  // Lines leave `lines` as soon as their slice is on the screen, also when a later one fails, and
  // their memory goes with them, so that a million of them are not freed in one stretch without
  // event handling at the end.
  void DrawSlices(HeldLines& lines, bool sliced) const {
    const UndoOff undoOff(edit_->document());
    std::size_t slice = kFirstSliceLines;
    std::size_t drawn = 0;
    SliceTexts texts(lines, slice);
    while (!texts.Done()) {
      if (MemoSliceSeam()) MemoSliceSeam()();
      const auto start = std::chrono::steady_clock::now();
      const SliceTexts::Slice next = texts.Take(slice);
      RequireRoomForEditor(
          EditorRoomFor(next.lines, static_cast<std::size_t>(next.text.size()),
                        static_cast<std::size_t>(ShownCount()),
                        static_cast<std::size_t>(edit_->document()->characterCount())));
      if (ShownCount() == 0) {
        edit_->setPlainText(next.text);
      } else {
        edit_->appendPlainText(next.text);
      }
      const auto took = std::chrono::steady_clock::now() - start;
      slice = NextSliceLines(next.lines, took);
      lines.DropFront(next.lines, next.end);
      drawn += next.lines;
      if (sliced) ReportProgress(drawn);
    }
  }

  QPlainTextEdit* edit_;
  mutable HeldLines pending_;
  mutable bool flushing_ = false;
  // The lines shown when the running command began.
  int mark_ = 0;
};

}  // namespace

void SetMemoSliceSeam(std::function<void()> beforeSlice) {
  MemoSliceSeam() = std::move(beforeSlice);
}

TMemo::TMemo(TForm& owner, const ControlDesign& design)
    : TControl(design, MakeNative<StorableTextEdit>(owner, design)),
      lines_(std::make_unique<MemoLines>(Widget<QPlainTextEdit>())),
      Lines(lines_.get()) {
  QPlainTextEdit* memo = Widget<QPlainTextEdit>();
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setPlainText(DesignText(design));
  static_cast<MemoLines*>(lines_.get())->Mark();
}

TMemo::~TMemo() = default;

void TMemo::Clear() { Lines->Clear(); }

AnsiString TMemo::GetText() const {
  static_cast<MemoLines*>(lines_.get())->Flush();
  // toPlainText() would turn no-break spaces (byte 0xA0) into plain ones.
  QString text = Widget<QPlainTextEdit>()->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return FromQString(text);
}

void TMemo::SetText(const AnsiString& text) {
  // Lines still held back belong to the text being replaced; drawn later they would follow it.
  static_cast<MemoLines*>(lines_.get())->Flush();
  const QString replacement = ToQString(text);
  RequireRoomForEditor(EditorRoomFor(static_cast<std::size_t>(replacement.count(u'\n')) + 1,
                                     static_cast<std::size_t>(replacement.size()), 0, 0));
  Widget<QPlainTextEdit>()->setPlainText(replacement);
}

void FlushPendingLines() {
  for (MemoLines* lines : MemoLines::Every()) lines->Flush();
}

void MarkListing() {
  for (MemoLines* lines : MemoLines::Every()) lines->Mark();
}

void WithdrawListing() {
  for (MemoLines* lines : MemoLines::Every()) lines->Withdraw();
}

void DropPendingLines() {
  for (MemoLines* lines : MemoLines::Every()) lines->DropPending();
}
