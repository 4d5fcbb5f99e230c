#pragma once

#include <functional>
#include <iosfwd>

// Runs the message loop (Application->Run in the program), given the command to run once the
// window shows: the listing of the file named on the command line, or nothing.
using MessageLoop = std::function<void(const std::function<void()>& firstCommand)>;

// The program from its command line to its exit status. --help and --version answer on `out`
// and a bad command line on `err` before the windowing system starts, so they need no display.
// Arguments before "--" that start with one dash are the windowing system's own (-platform,
// -style, ...); what it does not know is a bad option. One file may follow: it becomes the data
// file and is listed as "Открыть" lists it, its name kept as the bytes the command line holds.
// A failed start shows its message and gives 1.
int RunPersonnel(int argc, char** argv, std::ostream& out, std::ostream& err,
                 const MessageLoop& loop);
