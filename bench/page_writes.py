#!/usr/bin/env python3
"""The writes of three pages, one per line: to compare two builds byte for byte.

Runs primeseek under strace on the bench's pseudo-terminal (bench/measure.py's
record_page_writes): the first page after the index 2000000, the scrolled page after it, and
the first page after the number 33000000, and writes each page's writes to OUT as Python
byte literals. Two builds that draw alike give the same file (compare with cmp).

Usage: bench/page_writes.py --build BUILD --out FILE
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import measure  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    measure.MARKS = measure.Marks(build)
    with tempfile.TemporaryDirectory(prefix="primeseek-page-writes-") as folder:
        os.symlink(os.path.join(build, "run", "PR.999"), os.path.join(folder, "PR.999"))
        pages = measure.record_page_writes(os.path.join(build, "primeseek"), folder,
                                           2000000, 33000000)
    with open(args.out, "wb") as out:
        for kind in ("index", "scrolled", "number"):
            writes = pages[kind]
            out.write(b"== %s: %d writes, %d bytes\n"
                      % (kind.encode(), len(writes), sum(map(len, writes))))
            for write in writes:
                out.write(repr(write).encode() + b"\n")
    for kind, writes in pages.items():
        print("%s: %d writes, %d bytes" % (kind, len(writes), sum(map(len, writes))))


if __name__ == "__main__":
    main()
