#pragma once

#include <string>
#include <vector>

class QWidget;

// Builds a fresh main window in place of any forms before it, as the program starts it, and
// shows it offscreen. Returns its top-level widget, or null if none was built.
QWidget* ShowFreshMainWindow();

// What the main window's listing shows, line by line (UTF-8). Throws if there is no main window.
std::vector<std::string> MainWindowListing();

// A record's line as the listing shows it, from its fields as the listing writes them.
std::string ListedLine(const std::string& name, const std::string& department,
                       const std::string& date, const std::string& position);
