#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/ansi_string.h"

class TForm;

enum class FontChoice {
  Window,  // the window's font: 11 pixels
  Own,     // the controls' own font: 16 pixels
};

// The desktop's standard key for a command, as the platform binds it (Ctrl+N, Ctrl+O, ...).
enum class StandardShortcut { None, New, Open, Save, Quit };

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
  // A label: the name of the control it names, to which assistive technology ties it.
  const char* LabelFor = nullptr;
  // A button: the key that clicks it wherever the focus is in its window; its tooltip shows it.
  StandardShortcut Shortcut = StandardShortcut::None;
  // What a screen reader says for the control, where its caption alone does not tell it apart.
  const char* AccessibleName = nullptr;
  const char* AccessibleDescription = nullptr;
  std::vector<const char*> Items = {};
};

// A control on a form. The form owns it; Qt owns the widget behind it.
class TControl {
 public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  int TabOrder() const { return tabOrder_; }
  // The name the design gives the control for a screen reader (UTF-8), null where its caption
  // names it.
  const char* AccessibleName() const { return accessibleName_; }
  // The 8-bit text of the control: an edit box's text, a caption, a radio group's title, a memo's
  // lines.
  virtual AnsiString GetText() const = 0;
  virtual void SetText(const AnsiString& text) = 0;
  void SetVisible(bool visible);

  // The widget behind the control and the one that takes its focus, known to the widgets library
  // alone.
  struct Native;

 protected:
  friend class TForm;  // chains the focus widgets in tab order and ties labels to their controls
  TControl(const ControlDesign& design, std::unique_ptr<Native> native);
  // The widget behind the control, of the Qt class its constructor made; defined where Qt is
  // known.
  template <class QtWidget>
  QtWidget* Widget() const;

 private:
  int tabOrder_;
  const char* labelFor_;
  const char* accessibleName_;
  std::unique_ptr<Native> native_;
};

class TLabel : public TControl {
 public:
  TLabel(TForm& owner, const ControlDesign& design);
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
};

// A one-line edit box. It takes only characters that Windows-1251 can hold, and no line breaks or
// other control characters, however they come (typed, pasted, from an input method).
class TEdit : public TControl {
 public:
  TEdit(TForm& owner, const ControlDesign& design);
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
};

class TButton : public TControl {
 public:
  TButton(TForm& owner, const ControlDesign& design);
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
  std::function<void()> OnClick;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TForm& owner, const ControlDesign& design);
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
  bool Checked() const;
  void SetChecked(bool checked);
  // Runs whenever the check mark changes, by the user or by SetChecked.
  std::function<void()> OnClick;
};

class TRadioGroup : public TControl {
 public:
  TRadioGroup(TForm& owner, const ControlDesign& design);
  AnsiString GetText() const override;
  void SetText(const AnsiString& text) override;
  // The index of the chosen item, -1 when none is chosen.
  int ItemIndex() const;
  void SetItemIndex(int index);
};
