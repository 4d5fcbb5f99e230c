#pragma once

#include <functional>

// Runs one event handler as a command of the user. Meanwhile: the busy cursor; no input reaches
// the forms, nor does the window system's close button, so no second command starts; long work
// keeps the windows live through progress reports, and a progress window shows once the command
// has worked half a second. Afterwards the memo lines it held back are drawn. Nothing it raises
// passes into the message loop: its exceptions go to the application's exception display, and a
// cancelled command (EAbort) leaves every memo box as it was before and shows nothing. A command
// that runs out of memory (std::bad_alloc, raised also before any large hand-over to Qt that could
// not be had) leaves every memo box as it was before and shows «Недостаточно памяти».
//
// Called from the running handler itself (a check box set in code), it runs the handler directly;
// called from an event handled while a command reports progress, it does nothing.
void RunHandler(const std::function<void()>& handler);
