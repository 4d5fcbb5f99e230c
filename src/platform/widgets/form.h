#pragma once

#include <memory>
#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/widgets/controls.h"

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

// A top-level window holding controls built from a design. Closing the main form ends the
// application's message loop.
class TForm {
 public:
  explicit TForm(const FormDesign& design);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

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

  // The window behind the form: a QWidget, known as one to the widgets library alone.
  struct Native;
  Native* Window() const { return window_.get(); }

 private:
  std::unique_ptr<Native> window_;
  std::vector<std::unique_ptr<TControl>> controls_;
};
