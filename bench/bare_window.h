#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

// The floor for the program's start: a Qt window of the program's size with one editor where the
// program has its listing, nothing more.
struct BareWindow {
  BareWindow() {
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(890, 462);
    editor.setGeometry(8, 88, 545, 225);
  }

  QWidget window;
  QPlainTextEdit editor{&window};
};
