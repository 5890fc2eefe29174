#!/usr/bin/env python3
"""The code that one operation of a listing runs: instructions, and 64-byte code lines.

Runs primeseek under valgrind's callgrind on the bench's pseudo-terminal, counting only
inside the listing, for the scrolled pages after an index; then, from the per-instruction
counts, prints the instructions an operation runs and the expected number of code lines it
runs: for each 64-byte line of code, min(1, times its most-run instruction ran / operations),
summed over the lines. On a machine whose kernel write path runs between two operations, an
operation's cost follows its code lines more than its instructions (bench/README.md).

Usage: bench/code_lines.py --build BUILD [--pages 50] [--top 16]
The build should have debug information (-g) for the names; it needs valgrind.
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402
import primeseek_harness  # noqa: E402

WRITES_A_PAGE = 204  # a scrolled page's operations, each its own write (bench/README.md)


def record(build, pages, scratch):
    """Callgrind's per-instruction counts for the given scrolled pages: the output file."""
    out = os.path.join(scratch, "callgrind.out")
    wrapper = os.path.join(scratch, "under-callgrind")
    with open(wrapper, "w") as file:
        file.write("#!/bin/sh\nexec valgrind --tool=callgrind --dump-instr=yes --compress-pos=no "
                   f"--compress-strings=no --callgrind-out-file={out} "
                   f"--toggle-collect='ListPrimes*' {os.path.join(build, 'primeseek')}\n")
    os.chmod(wrapper, 0o755)
    folder = os.path.join(scratch, "table")
    os.mkdir(folder)
    os.symlink(os.path.join(build, "run", "PR.999"), os.path.join(folder, "PR.999"))
    primeseek_harness.DEADLINE = 120  # valgrind runs the program some fifty times slower
    session = measure.Session(wrapper, folder)
    try:
        session.ask(measure.MARKS.key_index, 2000000)
        session.enter_to_page()
        for _ in range(pages):
            session.enter_to_page()
        subprocess.run(["callgrind_control", "-d", str(session.pty.pid)], check=True,
                       capture_output=True)
        time.sleep(2)
    finally:
        session.close()
    return out + ".1"


def line_counts(path):
    """Per code line (object, address // 64): its most-run instruction's count, its function."""
    runs, function = collections.Counter(), {}
    instructions = 0
    obj = name = None
    call_cost_next = False
    with open(path) as file:
        for line in file:
            if line.startswith("ob="):
                obj = os.path.basename(line[3:].strip())
            elif line.startswith("fn="):
                name = line[3:].strip().replace("(anonymous namespace)::", "").split("(")[0]
            elif line.startswith("calls="):
                call_cost_next = True  # the next cost line is the call's, not this code's
            elif line.startswith("0x"):
                if call_cost_next:
                    call_cost_next = False
                    continue
                address, _, count = line.split()[:3]
                key = (obj, int(address, 16) // 64)
                runs[key] = max(runs[key], int(count))
                function[key] = name
                instructions += int(count)
            else:
                call_cost_next = False
    return runs, function, instructions


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--pages", type=int, default=50)
    parser.add_argument("--top", type=int, default=16)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    measure.MARKS = measure.Marks(build)
    with tempfile.TemporaryDirectory(prefix="primeseek-code-lines-") as scratch:
        runs, function, instructions = line_counts(record(build, args.pages, scratch))
    operations = (args.pages + 1) * WRITES_A_PAGE
    perFunction = collections.Counter()
    for key, count in runs.items():
        perFunction[function[key]] += min(1.0, count / operations)
    print(f"{operations} operations: {instructions / operations:.0f} instructions and "
          f"{sum(perFunction.values()):.1f} code lines an operation")
    for name, lines in perFunction.most_common(args.top):
        print(f"{lines:6.1f}  {name}")


if __name__ == "__main__":
    main()
