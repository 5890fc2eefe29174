#!/usr/bin/env python3
"""The system calls of scrolled pages, counted by name (strace -f, every thread).

Runs primeseek under strace on the bench's pseudo-terminal, asks for the index 2000000,
then counts the calls of each of the following scrolled pages, from the Enter at the continue
prompt to the next waiting prompt.

Usage: bench/page_syscalls.py --build BUILD [--pages 5]
"""
import argparse
import collections
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402

CALL = re.compile(r"^\d+\s+(\w+)\(")


def calls_since(log, start):
    with open(log) as file:
        lines = file.read().splitlines()
    return len(lines), collections.Counter(m[1] for m in map(CALL.match, lines[start:]) if m)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--pages", type=int, default=5)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    measure.MARKS = measure.Marks(build)
    with tempfile.TemporaryDirectory(prefix="primeseek-page-syscalls-") as folder:
        os.symlink(os.path.join(build, "run", "PR.999"), os.path.join(folder, "PR.999"))
        log = os.path.join(folder, "calls.log")
        session = measure.Session.__new__(measure.Session)
        session.pty = measure.PtyProgram([shutil.which("strace"), "-f", "-o", log,
                                          os.path.join(build, "primeseek")], folder, screen=False)
        try:
            session.pty.wait_for(measure.MARKS.menu_number)
            session.pty.drain(0.2)
            session.ask(measure.MARKS.key_index, 2000000)
            session.enter_to_page()
            session.pty.drain(0.3)
            for _ in range(args.pages):
                start, _ = calls_since(log, 0)
                session.enter_to_page()
                session.pty.drain(0.3)
                _, counts = calls_since(log, start)
                print(dict(sorted(counts.items())))
        finally:
            session.close()


if __name__ == "__main__":
    main()
