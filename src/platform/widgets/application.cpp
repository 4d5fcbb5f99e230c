#include "platform/widgets/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <iostream>

#include "platform/widgets/command_runner.h"
#include "platform/widgets/dialogs.h"
#include "qt_support.h"

struct TApplication::Native {
  std::unique_ptr<QApplication> application;
};

namespace {
TApplication TheApplication;
}  // namespace

TApplication* const Application = &TheApplication;

TApplication::TApplication() : native_(std::make_unique<Native>()) {}

// Qt cannot be torn down from a static destructor; a windowing system still running here (start-up
// failed before Run) is left to the ending process. The forms go with it: each owns its memo boxes
// and their lines, so no list outside them is left to point at what they held.
TApplication::~TApplication() { static_cast<void>(native_->application.release()); }

void TApplication::Shutdown() {
  DestroyForms();
  native_->application.reset();
}

void TApplication::Initialize(int& argc, char** argv, const char* desktopFileName) {
  if (QApplication::instance() != nullptr) return;
  if (desktopFileName != nullptr) {
    QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopFileName));
  }
  native_->application = std::make_unique<QApplication>(argc, argv);
  // Qt's own texts (the file dialogs' labels and buttons, the message boxes' buttons) in the
  // user's language where Qt is translated into it (Debian's qt6-translations-l10n); in any other
  // they stay as Qt writes them.
  auto translator = std::make_unique<QTranslator>(native_->application.get());
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator.release());  // the application owns it
  }
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

TForm* TApplication::MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

void TApplication::Run(const std::function<void()>& firstCommand) {
  if (TForm* mainForm = MainForm()) {
    mainForm->Show();
    if (firstCommand) {
      QTimer::singleShot(0, native_->application.get(),
                         [firstCommand] { RunHandler(firstCommand); });
    }
    QApplication::exec();
  }
  Shutdown();
}

void TApplication::ShowException(const Exception& error) {
  if (QApplication::instance() == nullptr) {
    std::cerr << Cp1251ToUtf8(error.Message()) << '\n';
    return;
  }
  ShowMessageBox(DialogSeam::MessageKind::Error, error.Message());
}

void TApplication::DestroyForms() { forms_.clear(); }
