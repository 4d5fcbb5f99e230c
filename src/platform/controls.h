#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ansi_string.h"
#include "platform/strings.h"

class TForm;

enum class FontChoice {
  Window,  // the window's font: 11 pixels
  Own,     // the controls' own font: 16 pixels
};

// What a form design says of one control. Texts are UTF-8 literals of the design.
struct ControlDesign {
  const char* Name;
  int Left;
  int Top;
  int Width;
  int Height;
  const char* Text;
  FontChoice Font = FontChoice::Own;
  int TabOrder = -1;  // -1: not a tab stop
  bool Visible = true;
  bool WordWrap = false;
  const char* AccessibleName = nullptr;
  std::vector<const char*> Items = {};
};

// What a form design says of the window itself.
struct FormDesign {
  const char* Name;
  int Left;
  int Top;
  int Width;
  int Height;
  const char* Caption;
  const char* const* Icon = nullptr;  // XPM image
};

// A control on a form. The form owns it; Qt owns the widget behind it.
class TControl {
 public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const AnsiString& Name() const { return name_; }
  int TabOrder() const { return tabOrder_; }
  // The 8-bit text of the control: an edit box's text, a caption, a radio group's title.
  AnsiString GetText() const;
  void SetText(const AnsiString& text);
  bool Visible() const;
  void SetVisible(bool visible);

  struct Native;

 protected:
  friend class TForm;
  TControl(const ControlDesign& design, std::unique_ptr<Native> native);
  Native& Widget() const { return *native_; }

 private:
  AnsiString name_;
  int tabOrder_;
  std::unique_ptr<Native> native_;
};

class TLabel : public TControl {
 public:
  TLabel(TForm& owner, const ControlDesign& design);
};

// A one-line edit box. It takes only characters that Windows-1251 can hold, and no line breaks or
// other control characters, however they come (typed, pasted, from an input method).
class TEdit : public TControl {
 public:
  TEdit(TForm& owner, const ControlDesign& design);
};

class TButton : public TControl {
 public:
  TButton(TForm& owner, const ControlDesign& design);
  std::function<void()> OnClick;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TForm& owner, const ControlDesign& design);
  bool Checked() const;
  void SetChecked(bool checked);
  // Runs whenever the check mark changes, by the user or by SetChecked.
  std::function<void()> OnClick;
};

class TRadioGroup : public TControl {
 public:
  TRadioGroup(TForm& owner, const ControlDesign& design);
  // The index of the chosen item, -1 when none is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
};

// A multi-line memo box. Lines added while a handler runs reach the screen when the handler ends
// (or when anything reads the lines), so a long listing is not drawn line by line; a long one is
// drawn in slices that report progress, so the window stays live and the drawing can be cancelled.
// It takes only characters that Windows-1251 can hold.
class TMemo : public TControl {
  // Declared before Lines, which points into it.
  std::unique_ptr<TStrings> lines_;

 public:
  TMemo(TForm& owner, const ControlDesign& design);
  ~TMemo() override;
  void Clear();
  TStrings* const Lines;

  // Draws the held-back lines.
  void FlushPendingLines() const;
  // Forgets the held-back lines without drawing them.
  void DropPendingLines();
  // The lines on the screen (held-back ones not counted).
  int ShownLineCount() const;
  // Removes held-back lines and every shown line from `count` on.
  void TruncateShownLines(int count);
};

// A top-level window holding controls built from a design. Closing the main form ends the
// application's message loop.
class TForm {
 public:
  explicit TForm(const FormDesign& design);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  const AnsiString& Name() const { return name_; }
  AnsiString Caption() const;
  void Show();
  void Close();

  // Builds a control of the design and keeps it for the form's lifetime.
  template <class Control>
  Control* Insert(const ControlDesign& design) {
    auto control = std::make_unique<Control>(*this, design);
    Control* raw = control.get();
    controls_.push_back(std::move(control));
    return raw;
  }

  // Chains the tab stops of the controls built so far in the order of their TabOrder.
  void ApplyTabOrder();

  // The memo boxes among the form's controls.
  std::vector<TMemo*> Memos() const;

  struct Native;
  Native& Window() const { return *native_; }

 private:
  AnsiString name_;
  std::unique_ptr<Native> native_;
  std::vector<std::unique_ptr<TControl>> controls_;
};

// Draws the lines that the memo boxes of every form hold back; called before anything modal opens.
void FlushPendingLines();

// Tests only: runs before each slice of held-back lines is drawn (nothing when empty), so that a
// test can make the drawing fail as an exhausted memory would.
void SetMemoSliceSeam(std::function<void()> beforeSlice);
