#pragma once

#include <functional>
#include <iosfwd>

// Runs the message loop (Application->Run in the program), given the command to run once the
// window shows: the listing of the file named on the command line, or nothing.
using MessageLoop = std::function<void(const std::function<void()>& firstCommand)>;

// The program from its command line to its exit status. --help and --version answer on `out`
// and a bad command line on `err` before the windowing system starts, so they need no display.
// Arguments before "--" that start with one dash are Qt's own options (-platform NAME, -style
// NAME, -reverse, ...; a lone "-" is a file name); any other is a bad option, and so is one that
// this platform's Qt leaves untaken. One file may be named: it becomes the data file and is
// listed as "Открыть" lists it, its name kept as the bytes the command line holds. A failed
// start shows its message and gives 1.
int RunPersonnel(int argc, char** argv, std::ostream& out, std::ostream& err,
                 const MessageLoop& loop);
