#include "platform/widgets/dialogs.h"

#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

#include "command_events.h"
#include "native_widgets.h"
#include "platform/widgets/application.h"
#include "platform/widgets/form.h"
#include "platform/widgets/test_seams.h"
#include "qt_support.h"

namespace {

DialogSeam& Seam() {
  static DialogSeam seam;
  return seam;
}

QString MessageTitle() {
  const TForm* mainForm = Application->MainForm();
  return mainForm != nullptr ? ToQString(mainForm->Caption()) : QString();
}

// The window a dialog comes up over: the active one, or the main form's where none of the
// program's is active (a file dropped from a file manager, the first command at start-up), so
// that the dialog is centred over the window and not on the screen.
QWidget* DialogParent() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  TForm* mainForm = Application->MainForm();
  return mainForm != nullptr ? mainForm->Window() : nullptr;
}

// "Description|pattern|Description|pattern" as Qt's name filters. "*.*" means every file here,
// also those without a point in their name.
QStringList NameFilters(const AnsiString& filter) {
  const QStringList parts = ToQString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    filters.append(parts[i] + QStringLiteral(" (") +
                   pattern.replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')'));
  }
  return filters;
}

// The file dialog of the session, a child of the main form's window, which releases it.
QFileDialog& SessionFileDialog() {
  static QPointer<QFileDialog> dialog;
  if (dialog.isNull()) {
    const TForm* mainForm = Application->MainForm();
    dialog = new QFileDialog(mainForm != nullptr ? mainForm->Window() : nullptr);
    // Qt's own dialog everywhere, so that it behaves the same on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::AnyFile);
  }
  return *dialog;
}

// The dialog's box for the file's name.
QLineEdit* NameBox(QFileDialog& dialog) {
  return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The dialog offers the file named, or, where none is, no name: Qt would keep the text of the
// dialog's last use.
void OfferName(QFileDialog& dialog, const FilePath& fileName) {
  dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(fileName)));
  if (QLineEdit* nameBox = NameBox(dialog); fileName.empty() && nameBox != nullptr) {
    nameBox->clear();
  }
}

// Qt's completer of the file name box, attached while the dialog is open. Left attached, it shows
// its list once a folder it found nothing in has been read, which can be after the dialog has
// gone: the list then holds every key over the main window, and no window is active.
class NameCompletionWhileOpen {
 public:
  explicit NameCompletionWhileOpen(QFileDialog& dialog)
      : nameBox_(NameBox(dialog)), completer_(dialog.findChild<QCompleter*>()) {
    if (nameBox_ != nullptr) nameBox_->setCompleter(completer_);
  }
  ~NameCompletionWhileOpen() {
    if (nameBox_ != nullptr) nameBox_->setCompleter(nullptr);
  }
  NameCompletionWhileOpen(const NameCompletionWhileOpen&) = delete;
  NameCompletionWhileOpen& operator=(const NameCompletionWhileOpen&) = delete;

 private:
  QLineEdit* nameBox_;
  QCompleter* completer_;
};

}  // namespace

void SetDialogSeam(DialogSeam seam) { Seam() = std::move(seam); }

void ShowMessageBox(MessageKind kind, const AnsiString& text) {
  const ModalWindowScope modal;
  if (Seam().OnMessage) {
    Seam().OnMessage(kind, text);
    return;
  }
  CursorScope cursor(Qt::ArrowCursor);
  QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  MessageTitle(), ToQString(text), QMessageBox::Ok, DialogParent());
  box.exec();
}

void ShowMessage(const AnsiString& text) { ShowMessageBox(MessageKind::Message, text); }

bool TFileDialog::Execute() {
  const ModalWindowScope modal;
  if (Seam().OnFileDialog) {
    const std::optional<FilePath> answer = Seam().OnFileDialog(Title);
    if (!answer) return false;
    FileName = *answer;
    return true;
  }
  CursorScope cursor(Qt::ArrowCursor);
  QFileDialog& dialog = SessionFileDialog();
  dialog.setWindowTitle(ToQString(Title));
  dialog.setAcceptMode(purpose_ == Purpose::Save ? QFileDialog::AcceptSave
                                                 : QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, purpose_ == Purpose::Save);
  dialog.setLabelText(QFileDialog::Accept, ToQString(AcceptCaption));
  dialog.setDefaultSuffix(ToQString(DefaultExt));
  const QStringList filters = NameFilters(Filter);
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  OfferName(dialog, FileName);
  const int result = [&dialog] {
    const NameCompletionWhileOpen completion(dialog);
    return dialog.exec();
  }();
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  if (const qsizetype chosen = filters.indexOf(dialog.selectedNameFilter()); chosen >= 0) {
    FilterIndex = static_cast<int>(chosen) + 1;
  }
  return true;
}
