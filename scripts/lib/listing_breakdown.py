#!/usr/bin/env python3
"""Splits `perf script` samples (recorded with call graphs) of window_bench's listing benchmarks.

Each sample goes to a context: the command (everything under RunHandler), the bulk load of the
same listing (setPlainText), the reading bulk load, or reading the listing back. Inside the
command, a sample goes to the part named by its innermost recognised frame, events and painting
first (they run inside progress reports).
"""
import collections
import re
import sys

CONTEXTS = [
    ("command", "RunHandler"),
    ("reading bulk load", "ReadingBulkLoad"),
    ("bulk load (setPlainText)", "QTextDocument::setPlainText"),
    ("reading the listing back (toPlainText)", "QTextDocument::toPlainText"),
]
EVENTS = ("events, painting, progress window", r"ProgressWindow::Update|processEvents")
PARTS = [
    ("formatting record lines", r"RecordLine|FloatToStr|FullNameText|PositionText"),
    ("decoding to UTF-16", r"Cp1251ToUtf16"),
    ("reading the file", r"DataFile::|LoadAllRecords|PosixFile"),
    ("sorting / scanning", r"QuickSort|Scan|Sort"),
    ("holding lines back", r"MemoLines::Add|ShowRecord"),
    ("editor insertion", r"appendPlainText|setPlainText|QTextDocument|QTextCursor|QPlainText"),
    ("drawing held lines (rest)", r"DrawHeld"),
]


def classify(stack):
    joined = "\n".join(stack)
    context = next((name for name, marker in CONTEXTS if marker in joined), "other")
    if context != "command":
        return context, "-"
    if re.search(EVENTS[1], joined):
        return context, EVENTS[0]
    for frame in stack:
        for name, pattern in PARTS:
            if re.search(pattern, frame):
                return context, name
    return context, "other"


def main():
    samples = collections.Counter()
    thread, stack = None, []
    for line in list(sys.stdin) + [""]:
        if not line.strip():
            if stack:
                context, part = classify(stack)
                samples[(context, thread, part)] += 1
            stack = []
        elif not line.startswith((" ", "\t")):
            pid, tid = re.search(r"(\d+)/(\d+)", line).groups()
            thread = "GUI thread" if pid == tid else "other thread"
            stack = []
        else:
            fields = line.split(None, 1)
            if len(fields) == 2:
                stack.append(fields[1].strip())
    total = sum(samples.values())
    contexts = collections.Counter()
    for (context, _, _), count in samples.items():
        contexts[context] += count
    for context, count in contexts.most_common():
        print(f"{context:40} {100 * count / total:5.1f}% of samples")
    command = contexts["command"]
    gui = sum(n for (c, t, _), n in samples.items() if c == "command" and t == "GUI thread")
    bulk = contexts["bulk load (setPlainText)"]
    if bulk:
        print(f"\ncommand ÷ bulk load, processor time: {command / bulk:.2f} "
              f"(GUI thread alone {gui / bulk:.2f})")
    print("\ninside the command (share of its samples):")
    for (context, thread, part), count in samples.most_common():
        if context == "command":
            print(f"  {thread:14} {part:36} {100 * count / command:5.1f}%")


if __name__ == "__main__":
    main()
