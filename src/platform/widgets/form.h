#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/ansi_string.h"
#include "platform/runtime/posix_file.h"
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
// application's message loop. To assistive technology (a screen reader) the window is a frame
// named by its caption.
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
  // Ties each label built so far to the control its design names (LabelFor), which must be built
  // by then; raises std::logic_error for a name no control has.
  void TieLabels();

  // Tells a screen reader `text`, what a command did in a few words, without moving the
  // keyboard's focus; nothing on the screen changes. Inside a command (see RunHandler) it is told
  // once the command has ended: the latest text only, none when the command fails, and
  // «Команда отменена» in its place when the user cancels.
  void Announce(const AnsiString& text);

  // Runs as a command of the user (see RunHandler) with the names of the local files dropped
  // anywhere on the window, each name byte for byte as the file system holds it. While it is
  // set, every control takes such a drop for the form; a drop of anything else (text, a web
  // address) is left to the control under it.
  std::function<void(const std::vector<FilePath>&)> OnFilesDropped;

  // The window behind the form: a QWidget, known as one to the widgets library alone.
  struct Native;
  Native* Window() const { return window_.get(); }

 private:
  std::unique_ptr<Native> window_;
  std::vector<std::unique_ptr<TControl>> controls_;
};
