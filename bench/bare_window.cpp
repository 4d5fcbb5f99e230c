/*
 * Shows the bare window and stays in Qt's event loop until it closes.
 */
#include "bare_window.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow bare;
  bare.window.show();
  return QApplication::exec();
}
