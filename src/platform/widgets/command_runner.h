#pragma once

#include <functional>

// Runs one event handler as a command of the user. Meanwhile: the busy cursor; no input reaches
// the forms, nor does the window system's close button, so no second command starts; long work
// keeps the windows live through progress reports, and a progress window shows once the command
// has worked half a second. Afterwards the memo lines it held back are drawn, still with reports.
// Nothing it raises passes into the message loop:
// - an error: the lines the command listed before it stay; they are drawn first, with reports,
//   and then the application's exception display shows the error;
// - a cancel (EAbort, also while the lines are drawn after an error): every memo box goes back
//   to what it showed before the command, the undo steps given to OnCommandCancelled run, and
//   nothing is shown;
// - running out of memory (std::bad_alloc, raised also before a large hand-over to Qt that could
//   not be had): every memo box goes back to what it showed before the command, and
//   «Недостаточно памяти» is shown.
//
// A command is idle, running its handler, or handling events: inside a progress report, a modal
// box, or the event handling after its work. A handler that arrives while a command runs is
// treated by where it comes from, the same whenever it comes:
// - from the running handler's own code (a check box it sets, a button it clicks in code): it
//   runs at once, nested in the command; an error it raises is shown and the command goes on,
//   while a cancel in it cancels the command once the running handler returns;
// - from an event handled inside the command (a timer, a click or key that got past the input
//   filter): it waits, and runs once the command has ended, as a command of its own; several
//   run in the order they came.
void RunHandler(const std::function<void()>& handler);

// Makes a cancel of the running command undo `undo`'s part of the program's state: the undo steps
// run after the listing is withdrawn, the latest first. Outside a command it does nothing.
void OnCommandCancelled(std::function<void()> undo);
