"""What the native programs show, for the browser tests to compare the page with, as JSON
on standard output. It uses the Python tests' own harness and layouts, so the expected
screens are derived the same way as there.

  native_screens.py texts
      both text sets, decoded, and the start-up screen that each program shows
  native_screens.py screen [--no-table] PROGRAM STEP...
      the screen of PROGRAM (primeseek or primeseek737) in tmux at 80x25, with the full
      table (or none), after typing each STEP in turn and letting the screen settle: its
      lines, the cursor, row by row the cells that tmux reports as written, and the lines
      before the first step and after each ("steps"). A step
      is text ("\\r" in it is Enter) or "key:NAME", a key by its tmux name (BSpace, Left)

The environment names the native build as ctest does (PRIMESEEK_BIN, PRIMESEEK_TEXTS,
PRIMESEEK_TABLE); the program runs as on a console that shows blinking text steadily, as
the page does."""

import json
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "harness"), os.path.join(HERE, "..", "e2e")]

from primeseek_harness import (GREEK, LATIN, Tmux, program_path, styled_cells,  # noqa: E402
                               table_path, wait_until)
from test_programs import start_up_screen  # noqa: E402

# A terminal name that the programs know to draw blinking text steadily.
STEADY_TERM = "xterm-kitty"
SETTLED = 0.3  # seconds without a change
CSI = re.compile(r"\x1b\[[0-9;:?]*[A-Za-z]")


def texts_report():
    report = {}
    for name, texts in (("latin", LATIN), ("cp737", GREEK)):
        texts._load()
        decoded = {key: getattr(texts, key) for key in texts._texts}
        report[name] = {"texts": decoded, "startUpScreen": start_up_screen(texts)}
    return report


def settle(pane):
    """Waits until the pane has shown the same for SETTLED seconds."""
    seen = [None, time.monotonic()]

    def still():
        now = pane.run("capture-pane", "-p", "-e")
        if now != seen[0]:
            seen[:] = [now, time.monotonic()]
        return time.monotonic() - seen[1] >= SETTLED
    wait_until(still, "the screen to settle", describe=pane.describe)


def type_step(pane, step):
    if step.startswith("key:"):
        pane.keys(step[4:])
        return
    parts = step.split("\r")
    for i, part in enumerate(parts):
        if part:
            pane.type(part)
        if i < len(parts) - 1:
            pane.keys("Enter")


def written_cells(pane):
    """Row by row, the cells up to the last one written, as dicts."""
    capture = pane.run("capture-pane", "-p", "-e", "-N")
    rows = styled_cells(capture, pane.columns, pane.height)
    lengths = [len(CSI.sub("", line)) for line in capture.split("\n")][:pane.height]
    lengths += [0] * (pane.height - len(lengths))
    return [[vars(cell) for cell in row[:length]] for row, length in zip(rows, lengths)]


def screen_report(program, steps, table=True):
    folder = tempfile.mkdtemp(prefix="primeseek-native-")
    try:
        if table:
            shutil.copyfile(table_path(), os.path.join(folder, "PR.999"))
        command = "env TERM=%s %s; sleep 600" % (STEADY_TERM, program_path(program))
        with Tmux(command, folder) as pane:
            settle(pane)
            shown_after = [pane.lines()]
            for step in steps:
                type_step(pane, step)
                settle(pane)
                shown_after.append(pane.lines())
            shown, line, column = pane.cursor()
            return {"lines": pane.lines(), "cells": written_cells(pane),
                    "cursor": {"shown": shown, "line": line, "column": column},
                    "steps": shown_after}
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main(argv):
    if argv[:1] == ["texts"]:
        report = texts_report()
    elif argv[:2] == ["screen", "--no-table"] and len(argv) >= 3:
        report = screen_report(argv[2], argv[3:], table=False)
    elif argv[:1] == ["screen"] and len(argv) >= 2:
        report = screen_report(argv[1], argv[2:])
    else:
        sys.exit(__doc__)
    json.dump(report, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1:])
