#include "platform/widgets/memo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "editor_room.h"
#include "memo_listing.h"
#include "native_widgets.h"
#include "platform/runtime/cp1251.h"
#include "platform/runtime/mapped_memory.h"
#include "platform/runtime/memory_budget.h"
#include "platform/runtime/progress.h"
#include "platform/widgets/test_seams.h"
#include "qt_support.h"
#include "storable_text.h"

namespace {

std::function<void()>& MemoBlockSeam() {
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

// A save gathers this many shown lines between two progress reports.
constexpr int kLinesPerGatheringReport = 4096;

// Held lines lie in blocks of a quarter megabyte (less the string's closing zero), and each block
// is drawn whole: some three thousand record lines, which the editor takes in about 10 ms, so
// that the window repaints and sees a cancel well within 100 ms, while the insertions cost little
// more than one bulk insertion.
constexpr std::size_t kHeldBlockBytes = (std::size_t{256} << 10) - 1;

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

// Lines added and not yet drawn: the Windows-1251 text of `lines` lines apart by line feeds. The
// text lies in a mapping of its own, so that the memory of a million held lines goes back to the
// system as they are drawn. A line longer than a block has a block of its own.
// NOLINTNEXTLINE(bugprone-exception-escape): the allocator is always equal, so a move never copies
struct HeldBlock {
  std::basic_string<char, std::char_traits<char>, MappedAllocator<char>> text;
  int lines = 0;
};

// Where a held line lies: its block, and its bytes in the block's text.
struct HeldLine {
  std::size_t block;
  std::size_t begin;
  std::size_t end;
};

// The lines of a memo box: the editor's lines, then the held ones.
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
    if (held_.empty() ||
        (held_.back().lines > 0 && held_.back().text.size() + 1 + line.size() > kHeldBlockBytes)) {
      held_.emplace_back().text.reserve(std::max(kHeldBlockBytes, line.size()));
    }
    HeldBlock& block = held_.back();
    if (block.lines > 0) block.text += '\n';
    block.text += line;
    ++block.lines;
    ++heldCount_;
  }

  void Delete(int index) override {
    CheckIndex(index, Count());
    if (index >= ShownCount()) {
      DeleteHeld(index - ShownCount());
      return;
    }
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
    DropHeld();
    edit_->clear();
  }

  int Count() const override { return ShownCount() + heldCount_; }

  AnsiString Strings(int index) const override {
    CheckIndex(index, Count());
    if (index < ShownCount()) {
      return FromQString(edit_->document()->findBlockByNumber(index).text());
    }
    const HeldLine line = FindHeld(index - ShownCount());
    return AnsiString(held_[line.block].text.data() + line.begin, line.end - line.begin);
  }

  AnsiString Text() const override { return TextWithLineEnds("\r\n"); }

  // The lines, held ones included, apart by line feeds.
  AnsiString JoinedText() const {
    AnsiString text = TextWithLineEnds("\n");
    if (!text.empty()) text.pop_back();
    return text;
  }

  // Each block leaves the held lines as soon as it is on the screen, also when a later one fails.
  void DrawHeld() {
    if (held_.empty()) return;
    drawnSinceMark_ = true;
    const bool reported = held_.size() > 1;
    if (reported) {
      BeginProgress(Ansi("Вывод строк в список"), static_cast<std::uint64_t>(heldCount_));
    }
    const UndoOff undoOff(edit_->document());
    std::uint64_t drawn = 0;
    while (!held_.empty()) {
      if (MemoBlockSeam()) MemoBlockSeam()();
      const HeldBlock& block = held_.front();
      RequireAddressSpaceForEditor(
          EditorRoomFor(static_cast<std::size_t>(block.lines), block.text.size(),
                        static_cast<std::size_t>(ShownCount()),
                        static_cast<std::size_t>(edit_->document()->characterCount())));
      QString text(static_cast<qsizetype>(block.text.size()), Qt::Uninitialized);
      Cp1251ToUtf16(block.text, reinterpret_cast<char16_t*>(text.data()));  // QChar is UTF-16
      if (ShownCount() == 0) {
        edit_->setPlainText(text);
      } else {
        edit_->appendPlainText(text);
      }
      drawn += static_cast<std::uint64_t>(block.lines);
      heldCount_ -= block.lines;
      held_.pop_front();
      if (reported) ReportProgress(drawn);
    }
  }

  void DropHeld() {
    held_.clear();
    heldCount_ = 0;
  }

  void Mark() {
    DrawHeld();
    mark_ = ShownCount();
    drawnSinceMark_ = false;
  }

  // The caret goes to the end, and the view follows it: Qt lays out only the blocks that come
  // into view, however long the listing.
  void ShowEndIfDrawn() {
    if (!drawnSinceMark_) return;
    drawnSinceMark_ = false;
    edit_->moveCursor(QTextCursor::End);
  }

  // Held lines go, and every shown line from the mark on.
  void Withdraw() {
    DropHeld();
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

 protected:
  // Every line followed by CR LF. A listing of a million lines takes a second to gather, so the
  // save reports its shown lines gathered, a run of them at a time.
  AnsiString TextToSave() override {
    const std::string_view lineEnd = "\r\n";
    AnsiString text = RoomForLines(lineEnd.size());
    const int shown = ShownCount();
    BeginProgress(Ansi("Подготовка списка к сохранению"), static_cast<std::uint64_t>(Count()));
    for (int first = 0; first < shown; first += kLinesPerGatheringReport) {
      ReportProgress(static_cast<std::uint64_t>(first));
      AppendShownLines(text, first, std::min(first + kLinesPerGatheringReport, shown), lineEnd);
    }
    AppendHeldLines(text, lineEnd);
    return text;
  }

 private:
  // An empty text with room for every line and its line end, which must fit in the memory
  // budget. The document's character count holds one break for each shown line.
  AnsiString RoomForLines(std::size_t lineEndBytes) const {
    AnsiString text;
    const int count = Count();
    if (count == 0) return text;
    std::size_t size = static_cast<std::size_t>(edit_->document()->characterCount()) +
                       static_cast<std::size_t>(count) * (lineEndBytes - 1);
    for (const HeldBlock& block : held_) size += block.text.size() + 1;
    RequireMemory(size, Ansi("Список"),
                  CountedNoun(static_cast<std::uint64_t>(count), Ansi("строку"), Ansi("строки"),
                              Ansi("строк")));
    text.reserve(size);
    return text;
  }

  // Every line, held ones included, followed by `lineEnd`.
  AnsiString TextWithLineEnds(std::string_view lineEnd) const {
    AnsiString text = RoomForLines(lineEnd.size());
    AppendShownLines(text, 0, ShownCount(), lineEnd);
    AppendHeldLines(text, lineEnd);
    return text;
  }

  // Appends the shown lines from `first` up to `end`, each followed by `lineEnd`.
  void AppendShownLines(AnsiString& text, int first, int end, std::string_view lineEnd) const {
    QTextBlock block = edit_->document()->findBlockByNumber(first);
    for (int line = first; line < end; ++line, block = block.next()) {
      text += FromQString(block.text());
      text += lineEnd;
    }
  }

  // Appends the held lines, each followed by `lineEnd`.
  void AppendHeldLines(AnsiString& text, std::string_view lineEnd) const {
    for (const HeldBlock& block : held_) {
      for (const char c : block.text) {
        if (c == '\n') {
          text += lineEnd;
        } else {
          text += c;
        }
      }
      text += lineEnd;
    }
  }

  // An empty document still has one empty block; it shows no lines.
  int ShownCount() const {
    const QTextDocument* document = edit_->document();
    return document->isEmpty() ? 0 : document->blockCount();
  }

  HeldLine FindHeld(int index) const {
    std::size_t block = 0;
    while (index >= held_[block].lines) index -= held_[block++].lines;
    const std::string_view text = held_[block].text;
    std::size_t begin = 0;
    for (; index > 0; --index) begin = text.find('\n', begin) + 1;
    return {block, begin, std::min(text.find('\n', begin), text.size())};
  }

  void DeleteHeld(int index) {
    const HeldLine line = FindHeld(index);
    HeldBlock& block = held_[line.block];
    // The line goes with the line feed after it, or before it when it is the block's last.
    const std::size_t begin =
        line.end < block.text.size() || line.begin == 0 ? line.begin : line.begin - 1;
    const std::size_t end = line.end < block.text.size() ? line.end + 1 : line.end;
    block.text.erase(begin, end - begin);
    if (--block.lines == 0) held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(line.block));
    --heldCount_;
  }

  QPlainTextEdit* edit_;
  std::deque<HeldBlock> held_;
  int heldCount_ = 0;
  // The lines shown when the running command began.
  int mark_ = 0;
  // Lines reached the editor during the running command: its end is to be shown.
  bool drawnSinceMark_ = false;
};

}  // namespace

void SetMemoBlockSeam(std::function<void()> beforeBlock) {
  MemoBlockSeam() = std::move(beforeBlock);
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

AnsiString TMemo::GetText() const { return static_cast<MemoLines*>(lines_.get())->JoinedText(); }

void TMemo::SetText(const AnsiString& text) {
  // Lines still held belong to the text being replaced.
  auto* lines = static_cast<MemoLines*>(lines_.get());
  lines->DropHeld();
  const QString replacement = ToQString(text);
  RequireAddressSpaceForEditor(EditorRoomFor(static_cast<std::size_t>(replacement.count(u'\n')) + 1,
                                             static_cast<std::size_t>(replacement.size()), 0, 0));
  Widget<QPlainTextEdit>()->setPlainText(replacement);
}

void DrawHeldLines() {
  for (MemoLines* lines : MemoLines::Every()) lines->DrawHeld();
}

void ShowListingEnds() {
  for (MemoLines* lines : MemoLines::Every()) lines->ShowEndIfDrawn();
}

void MarkListing() {
  for (MemoLines* lines : MemoLines::Every()) lines->Mark();
}

void WithdrawListing() {
  for (MemoLines* lines : MemoLines::Every()) lines->Withdraw();
}

void DropHeldLines() {
  for (MemoLines* lines : MemoLines::Every()) lines->DropHeld();
}
