#!/usr/bin/env python3
"""skipped_tests.py JUNIT_XML: prints each test that ctest skipped with the reason it gave.

ctest's own output names a skipped test but not why; the test said why in its output, which the
JUnit file that `ctest --output-junit` writes keeps. A GoogleTest skip writes its reason after a
"<file>:<line>: Skipped" line; the tests that run a script (exit code 77) write "SKIPPED: <reason>".
Prints nothing when no test was skipped.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

GTEST_SKIP = re.compile(r": Skipped$")
SCRIPT_SKIP = re.compile(r"^SKIPPED: (.*)$")
# Where a GoogleTest skip's reason ends: its result line, or the trace of its SCOPED_TRACE.
GTEST_REASON_END = re.compile(r"^(\[ +[A-Z]+ +\]|Google Test trace:)")


def reason(output):
    """The reason lines of a skipped test's output, or nothing when it gave none."""
    lines = output.splitlines()
    reasons = []
    for index, line in enumerate(lines):
        script = SCRIPT_SKIP.match(line)
        if script:
            reasons.append(script.group(1))
        elif GTEST_SKIP.search(line):
            for following in lines[index + 1:]:
                if not following.strip() or GTEST_REASON_END.match(following):
                    break
                reasons.append(following.strip())
    return "; ".join(reasons)


def main():
    skipped = []
    for case in ElementTree.parse(sys.argv[1]).getroot().iter("testcase"):
        mark = case.find("skipped")
        if mark is None:
            continue
        output = case.findtext("system-out") or ""
        skipped.append((case.get("name"), reason(output) or mark.get("message", "no reason given")))
    if skipped:
        print("Skipped tests, and why:")
        for name, why in skipped:
            print("  %s: %s" % (name, why))


if __name__ == "__main__":
    main()
