#!/usr/bin/python3
"""active_after_dialogs.py PROGRAM [--without-window-manager]

After each file dialog and message box closes, the main window is active again and takes the
keys, with and without a window manager. Runs PROGRAM under openbox, or under none, on a virtual
display with a private accessibility bus (as window_over_atspi.py does), and works it from the
keyboard as a user does, with xdotool: names typed into the file dialogs a key at a time and accepted with
Return, a message box closed with Return, a dialog cancelled with Escape. After each, the frame
must be active again as a screen reader sees it (AT-SPI), and the next command's shortcut key must
bring up its window.

Exits 77, which ctest counts as a skip, saying why, where openbox, xdotool, a bus or the display
is missing or does not start.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_over_atspi import (HEADING, RECORD_LINE, actions, check_still_running,  # noqa: E402
                               fail, import_pyatspi, session, skip, start_desktop, text_lines,
                               top_window, wait_for, write_data_file)

TITLE = "Тарвельд"
ACTIVE_WITHIN = 5  # seconds


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--without-window-manager"]):
        fail("usage: active_after_dialogs.py PROGRAM [--without-window-manager]")
    program = os.path.abspath(sys.argv[1])
    window_manager = [] if sys.argv[2:] else ["openbox"]
    for tool in window_manager + ["xdotool"]:
        if shutil.which(tool) is None:
            skip("%s is not installed (Debian package of that name)" % tool)
    with session("personnel-active-") as (processes, folder):
        env = start_desktop(processes, folder)
        # The file dialogs keep their settings in the home folder.
        env["HOME"] = folder
        if window_manager:
            processes.start(window_manager, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
            # A window mapped before the window manager runs is given no focus.
            wait_for("openbox to manage the display",
                     lambda: subprocess.run(["xdotool", "get_num_desktops"], env=env,
                                            capture_output=True).returncode == 0)
        data_file = write_data_file(folder)
        window = processes.start([program], env=env, cwd=folder)
        pyatspi = import_pyatspi()

        def keys(*names):
            subprocess.run(["xdotool", "key", "--delay", "50"] + list(names), env=env, check=True)

        def type_name(name):
            keys("ctrl+a")
            subprocess.run(["xdotool", "type", "--delay", "20", name], env=env, check=True)
            keys("Return")

        frame = wait_for("the main window", lambda: top_window(pyatspi, window.pid, TITLE,
                                                               pyatspi.ROLE_FRAME))

        def is_active(accessible):
            return accessible is not None and accessible.getState().contains(pyatspi.STATE_ACTIVE)

        def active():
            return is_active(frame)

        if not window_manager:
            # Without a window manager nothing makes the window active but the program: Qt
            # does on a click inside it (on a bare spot, near its lower right corner).
            x, y, width, height = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(x + width - 20), str(y + height - 20),
                            "click", "1"], env=env, check=True)
        wait_for("the main window to become active", active)

        def control(role, name):
            found = [child for child in frame if child.getRoleName() == role and child.name == name]
            if len(found) != 1:
                fail("%d controls are the %s %r" % (len(found), role, name))
            return found[0]

        def press(name):
            button = control("push button", name)
            button.queryAction().doAction(actions(button)["Press"])

        # (what the user does, how the window comes up, its title and role, how it is answered)
        steps = [
            ("Ctrl+O, a name typed", lambda: keys("ctrl+o"), "Открыть файл",
             pyatspi.ROLE_DIALOG, lambda: type_name(data_file)),
            ("«Добавить» with empty boxes, the error closed with Return",
             lambda: press("Добавить"), TITLE, pyatspi.ROLE_ALERT, lambda: keys("Return")),
            ("Ctrl+S, a name typed", lambda: keys("ctrl+s"), "Сохранить файл результатов",
             pyatspi.ROLE_DIALOG, lambda: type_name(os.path.join(folder, "results.txt"))),
            ("Ctrl+N, cancelled with Escape", lambda: keys("ctrl+n"), "Создать новый файл",
             pyatspi.ROLE_DIALOG, lambda: keys("Escape")),
            ("Ctrl+O again, a name typed", lambda: keys("ctrl+o"), "Открыть файл",
             pyatspi.ROLE_DIALOG, lambda: type_name(data_file)),
        ]
        for what, bring_up, title, role, answer in steps:
            bring_up()
            # Keys reach the window that came up only once it is active.
            wait_for("%r to come up active after %s" % (title, what),
                     lambda: is_active(top_window(pyatspi, window.pid, title, role)))
            answer()
            wait_for("%r to close after %s" % (title, what),
                     lambda: top_window(pyatspi, window.pid, title, role) is None)
            deadline = time.monotonic() + ACTIVE_WITHIN
            while not active():
                if time.monotonic() > deadline:
                    fail("the main window is not active %d s after %s" % (ACTIVE_WITHIN, what))
                time.sleep(0.05)
            print("active again after %s" % what)

        listing = text_lines(pyatspi, control("text", "Результаты"))
        if listing != [HEADING, RECORD_LINE] * 2:
            fail("the listing reads %r" % listing)
        with open(os.path.join(folder, "results.txt"), encoding="cp1251", newline="") as saved:
            saved_text = saved.read()
            if saved_text != HEADING + "\r\n" + RECORD_LINE + "\r\n":
                fail("the results file holds %r" % saved_text)
        check_still_running(window)
        print("active_after_dialogs: passed")


if __name__ == "__main__":
    main()
