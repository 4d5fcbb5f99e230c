#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>

// The floor for the program's start: a Qt window of the same size with one editor, nothing more.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.resize(890, 462);
  QPlainTextEdit editor(&window);
  editor.setGeometry(8, 88, 545, 225);
  window.show();
  return QApplication::exec();
}
