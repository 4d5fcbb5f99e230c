#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/exception.h"
#include "platform/widgets/form.h"

// The application object: owns the forms and runs the message loop.
class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Starts the windowing system. Takes the process's arguments only for the windowing system's
  // own options (such as -platform). `desktopFileName`, when given, is the name of the program's
  // installed .desktop file without ".desktop": desktops match the running window to its menu
  // entry and icon by it (the application id under Wayland). Loads Qt's own translations for the
  // user's language. Where no windowing system can start (no display, or one that cannot be
  // reached), it does not return: it says so in one line on standard error, in Russian where the
  // locale's encoding can show it and in English otherwise, and ends the process with status 1.
  void Initialize(int& argc, char** argv, const char* desktopFileName = nullptr);

  // Creates a form, which builds itself and runs its creation handler. The first form created
  // is the main form.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    AdoptForm(std::move(form));
  }

  // Shows the main form, runs the message loop until the main form closes, then shuts down.
  // `firstCommand`, when given, runs from the loop once the form is shown, the way a click's
  // handler runs.
  void Run(const std::function<void()>& firstCommand = {});

  // Releases every form and the windowing system. It must happen before the process exits:
  // Qt cannot be torn down safely from a static destructor.
  void Shutdown();

  // The default exception display: a modal error box with the exception's message, or the
  // message on standard error while the windowing system is not running.
  void ShowException(const Exception& error);

  // Closes and releases every form; the next CreateForm makes a new main form.
  void DestroyForms();

  TForm* MainForm() const;

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  struct Native;
  std::unique_ptr<Native> native_;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* const Application;
