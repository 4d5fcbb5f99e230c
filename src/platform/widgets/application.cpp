#include "platform/widgets/application.h"

#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "native_widgets.h"
#include "platform/runtime/locale_text.h"
#include "platform/widgets/command_runner.h"
#include "platform/widgets/dialogs.h"
#include "qt_support.h"

struct TApplication::Native {
  std::unique_ptr<QApplication> application;
};

namespace {

TApplication TheApplication;

// What Qt says while the windowing system starts, held back until it has started.
struct StartMessage {
  QtMsgType type;
  const char* file;
  int line;
  const char* function;
  const char* category;
  QString text;
};

// In Russian where the locale's encoding can show it (see InLocaleEncoding).
constexpr const char* kNoDisplay =
    "программе нужен графический дисплей (X11 или Wayland), а подключиться к нему не удалось";
constexpr const char* kNoDisplayInEnglish =
    "the program needs a graphical display (X11 or Wayland) and could not connect to one";

QtMessageHandler formerHandler = nullptr;
std::vector<StartMessage> startMessages;
std::string programName;

// Qt ends the process with abort() where no windowing system can start: no display to connect
// to (neither X11 nor Wayland), a display that refuses the connection, or no platform plug-in that
// works. Its fatal message comes here first, and the process ends in its place with one line of
// our own and status 1: Qt is half made then, and can be neither used nor torn down. Qt's own
// account (which plug-ins it tried) is left out.
void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line =
        programName + ": " + InLocaleEncoding(kNoDisplay).value_or(kNoDisplayInEnglish) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  startMessages.push_back(
      {type, context.file, context.line, context.function, context.category, text});
}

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
  programName = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "personnel";
  formerHandler = qInstallMessageHandler(HoldStartMessage);
  native_->application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(formerHandler);
  // Qt asks the factory installed last first, and QApplication installs the one for Qt's own
  // widgets as it is made: ours come after it, so that they answer for the form's window and a
  // radio group's items' area, which Qt's would take for plain widgets. Each knows one class of
  // its own, so their order among themselves does not matter.
  QAccessible::installFactory(FormWindowInterface);
  QAccessible::installFactory(RadioItemsAreaInterface);
  for (const StartMessage& held : startMessages) {
    const QMessageLogContext context(held.file, held.line, held.function, held.category);
    formerHandler(held.type, context, held.text);
  }
  startMessages.clear();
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
  ShowMessageBox(MessageKind::Error, error.Message());
}

void TApplication::DestroyForms() { forms_.clear(); }
