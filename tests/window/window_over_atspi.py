#!/usr/bin/python3
"""window_over_atspi.py PROGRAM

Reads the main window as a screen reader does, through the desktop's accessibility bus (AT-SPI):
starts a private D-Bus session bus, at-spi-bus-launcher on it and a virtual X display (Xvfb), then
PROGRAM on a small data file with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, and reads it with pyatspi.
Prints the window's accessible tree (role and name per control) and checks the frame and its
caption, the controls' names and label ties, the sort choice's caption met once on the way to its
items, the shortcut keys, the check box's default action showing its "Найти" and the listing's
lines through the Text interface.

Exits 77, which ctest counts as a skip, saying why, only where a bus or the display cannot start;
a missing pyatspi fails (scripts/setup installs python3-pyatspi).
"""

import contextlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30  # seconds for each thing awaited

RECORD_NAME = "Ёлкин Пётр"
RECORD_POSITION = "инженер №1"
HEADING = "--------- Все сведения ---------"
RECORD_LINE = (RECORD_NAME + "  № отдела:12  Дата начала работы 5.6.2001 Должность " +
               RECORD_POSITION)


def skip(reason):
    print("SKIPPED: " + reason, file=sys.stderr)
    sys.exit(77)


def fail(reason):
    print("FAILED: " + reason, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    """Polls probe() until it gives something other than None or False; fails after TIMEOUT."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        result = probe()
        if result is not None and result is not False:
            return result
        if time.monotonic() > deadline:
            fail("waited %d s for %s" % (TIMEOUT, what))
        time.sleep(0.1)


class Processes:
    """The processes the test starts, each leading a process group of its own, so that ending
    one ends what it started too (the launcher's accessibility bus and registry daemon)."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def first_line(stream, what):
    line = stream.readline().strip()
    if not line:
        skip(what + " did not start")
    return line


def start_session_bus(processes, env):
    daemon = shutil.which("dbus-daemon")
    if daemon is None:
        skip("dbus-daemon is not installed (Debian package dbus-daemon)")
    bus = processes.start([daemon, "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    return first_line(bus.stdout, "the private D-Bus session bus")


def start_accessibility_bus(processes, env):
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.access(launcher, os.X_OK):
        skip("at-spi-bus-launcher is not installed (Debian package at-spi2-core)")
    if shutil.which("dbus-send") is None:
        skip("dbus-send is not installed (Debian package dbus-bin)")
    processes.start([launcher, "--launch-immediately", "--a11y=1"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def session_bus_call(*call):
        reply = subprocess.run(["dbus-send", "--session", "--print-reply=literal"] + list(call),
                               env=env, capture_output=True, text=True, timeout=TIMEOUT)
        return reply.stdout.strip() if reply.returncode == 0 else ""

    # Asked before it is there, the session bus would start a launcher of its own.
    deadline = time.monotonic() + TIMEOUT
    while "true" not in session_bus_call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.NameHasOwner",
                                         "string:org.a11y.Bus"):
        if time.monotonic() > deadline:
            skip("at-spi-bus-launcher did not come onto the session bus")
        time.sleep(0.1)
    address = session_bus_call("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
    if not address:
        skip("at-spi-bus-launcher started no accessibility bus")
    return address


def start_display(processes, env):
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        skip("Xvfb is not installed (Debian package xvfb)")
    server = processes.start([xvfb, "-displayfd", "1", "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    return ":" + first_line(server.stdout, "Xvfb")


def write_data_file(folder):
    name = os.path.join(folder, "staff.dat")
    with open(name, "wb") as file:
        file.write(struct.pack("<56sdiii36s", RECORD_NAME.encode("cp1251"), 12.0, 5, 6, 2001,
                               RECORD_POSITION.encode("cp1251")))
    return name


def relation_targets(accessible, relation_type):
    targets = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == relation_type:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def actions(accessible):
    action = accessible.queryAction()
    return {action.getName(i): i for i in range(action.nActions)}


def text_lines(pyatspi, accessible):
    """The lines of a text object, as a reader moves through it. Qt's lines leave their line break
    out."""
    text = accessible.queryText()
    lines = []
    offset = 0
    while offset < text.characterCount:
        line, _, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
        lines.append(line.rstrip("\n"))
        offset = max(end if line.endswith("\n") else end + 1, offset + 1)
    return lines


def start_desktop(processes, folder):
    """Starts a private D-Bus session bus, at-spi-bus-launcher on it and a virtual display, and
    returns the environment of a program on them, with Qt's accessibility bridge on. pyatspi, which
    looks for the bus as it is imported, can be imported after this."""
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS",
                     "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"):
        env.pop(variable, None)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_session_bus(processes, env)
    a11y = start_accessibility_bus(processes, env)
    env["DISPLAY"] = start_display(processes, env)
    print("%s: display %s, accessibility bus %s" % (os.path.basename(sys.argv[0]), env["DISPLAY"],
                                                    a11y))
    os.environ.update(DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"])
    return dict(env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


def import_pyatspi():
    try:
        import pyatspi
    except ImportError as error:
        fail("pyatspi cannot be imported (%s): scripts/setup installs python3-pyatspi" % error)
    return pyatspi


def top_window(pyatspi, program_pid, name, role=None):
    """The program's showing top-level window of this name (and role), or None."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != program_pid:
            continue
        for window in app:
            if (window is not None and window.name == name
                    and (role is None or window.getRole() == role)
                    and window.getState().contains(pyatspi.STATE_SHOWING)):
                return window
    return None


def check_window(pyatspi, program_pid):
    window = wait_for("the program's window on the accessibility bus",
                      lambda: top_window(pyatspi, program_pid, "Тарвельд"))
    if window.getRole() != pyatspi.ROLE_FRAME:
        fail("the window is a %s, not a frame" % window.getRoleName())

    print("frame %r" % window.name)
    controls = {}
    def print_tree(accessible, depth):
        for child in accessible:
            print("%s%s %r" % ("  " * depth, child.getRoleName(), child.name))
            print_tree(child, depth + 1)

    for control in window:
        print("  %s %r" % (control.getRoleName(), control.name))
        if control.getRole() == pyatspi.ROLE_PANEL:
            print_tree(control, 2)
        if not control.name:
            fail("a %s without a name" % control.getRoleName())
        controls.setdefault((control.getRoleName(), control.name), []).append(control)

    def only(role, name):
        found = controls.get((role, name), [])
        if len(found) != 1:
            fail("%d controls are the %s %r" % (len(found), role, name))
        return found[0]

    # The two "Найти" buttons overlap on the screen; only their names tell them apart.
    linear = only("push button", "Найти: линейный поиск")
    only("push button", "Найти: двоичный поиск")

    for label, box in [("Ф.И.О.", "Ф.И.О."), ("№ отдела", "№ отдела"),
                       ("Должность", "Должность")]:
        label_of = relation_targets(only("label", label), pyatspi.RELATION_LABEL_FOR)
        labelled_by = relation_targets(only("text", box), pyatspi.RELATION_LABELLED_BY)
        if [t.name for t in label_of] != [box] or [t.name for t in labelled_by] != [label]:
            fail("the label %r and the box %r are not tied both ways" % (label, box))
    # A screen reader speaks a box's label in place of its name: the date's label, which names
    # its three boxes together, is tied to none, so that each box is spoken with its part.
    if relation_targets(only("label", "Дата начала работы:"), pyatspi.RELATION_LABEL_FOR):
        fail("the date's label is tied to a box")
    for part in ("день", "месяц", "год"):
        box = only("text", "Дата начала работы: " + part)
        if relation_targets(box, pyatspi.RELATION_LABELLED_BY):
            fail("the date's box %r is labelled" % box.name)

    # On its way to a sort item a screen reader speaks «Сортировка» once: the group bears it, and
    # neither an object between nor a label of the item does.
    def radio_items(accessible):
        for child in accessible:
            if child.getRole() == pyatspi.ROLE_RADIO_BUTTON:
                yield child
            else:
                yield from radio_items(child)

    sort_choice = only("panel", "Сортировка")
    items = list(radio_items(sort_choice))
    if [item.name for item in items] != ["Метод прямого выбора", "QuickSort"]:
        fail("the sort choice offers %r" % [item.name for item in items])
    for item in items:
        if relation_targets(item, pyatspi.RELATION_LABELLED_BY):
            fail("the sort item %r is labelled" % item.name)
        named = []
        outer = item.parent
        while outer != window:
            if outer.name:
                named.append(outer.name)
            outer = outer.parent
        if named != ["Сортировка"]:
            fail("on the way to the sort item %r a reader meets %r" % (item.name, named))

    for name, keys in [("Создать", "Ctrl+N"), ("Открыть", "Ctrl+O"),
                       ("Сохранить результаты", "Ctrl+S"), ("Выход", "Ctrl+Q")]:
        button = only("push button", name)
        binding = button.queryAction().getKeyBinding(actions(button)["Press"])
        if binding != keys:
            fail("the button %r has the key %r, not %r" % (name, binding, keys))

    def showing(accessible):
        return accessible.getState().contains(pyatspi.STATE_SHOWING)

    if showing(linear):
        fail("the linear search's «Найти» shows before its check box is ticked")
    check_box = only("check box", "Линейный поиск:")
    check_box.queryAction().doAction(actions(check_box)["Toggle"])
    wait_for("the check box's action to show its «Найти»", lambda: showing(linear))
    if not check_box.getState().contains(pyatspi.STATE_CHECKED):
        fail("the check box's action left it unchecked")

    listing = only("text", "Результаты")
    if not listing.getState().contains(pyatspi.STATE_MULTI_LINE) or not listing.description:
        fail("the listing is not described as a multi-line text")
    lines = text_lines(pyatspi, listing)
    print("listing: %r" % lines)
    if lines[:2] != [HEADING, RECORD_LINE]:
        fail("the listing reads %r" % lines)


@contextlib.contextmanager
def session(prefix):
    """A folder of its own and the processes started for it, all ended and removed after."""
    processes = Processes()
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield processes, folder
    finally:
        processes.end_all()
        shutil.rmtree(folder, ignore_errors=True)


def check_still_running(program):
    if program.poll() is not None:
        fail("the program ended with status %d" % program.returncode)


def main():
    if len(sys.argv) != 2:
        fail("usage: window_over_atspi.py PROGRAM")
    with session("personnel-atspi-") as (processes, folder):
        env = start_desktop(processes, folder)
        window = processes.start([sys.argv[1], write_data_file(folder)], env=env)
        check_window(import_pyatspi(), window.pid)
        check_still_running(window)
        print("window_over_atspi: passed")


if __name__ == "__main__":
    main()
