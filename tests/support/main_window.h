#pragma once

class QWidget;

// Builds a fresh main window in place of any forms before it, as the program starts it, and
// shows it offscreen. Returns its top-level widget, or null if none was built.
QWidget* ShowFreshMainWindow();
