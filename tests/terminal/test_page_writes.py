"""primeseek on a pseudo-terminal: output is not held back; every field goes out as it is printed."""

import fcntl
import os
import select
import struct
import tempfile
import termios
import time
import unittest

BIN = os.environ.get("PRIMESEEK_BIN", "")
TABLE = os.environ.get("PRIMESEEK_TABLE", "")
DEADLINE = 20.0  # seconds; generous for the sanitizer build
MENU = b"GIA EISAGVGh ARIUMOy PAThSTE 2"
INDEX_PROMPT = b"DEiKTHS="
CONTINUE_PROMPT = b"GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER>"
CURSOR_SHOWN = b"\x1b[?25h"


class Program:
    """The program on the slave side of a fresh 80x25 pseudo-terminal."""

    def __init__(self, path, folder):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="xterm-256color")
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        here = os.getcwd()
        os.chdir(folder)
        try:
            self.pid = os.posix_spawn(path, [path], env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        os.close(slave)
        self.master = master
        self.out = bytearray()

    def wait_for(self, marker, start):
        """Reads until marker shows at or after start; returns the offset just past it."""
        deadline = time.monotonic() + DEADLINE
        while (found := self.out.find(marker, start)) < 0:
            ready, _, _ = select.select([self.master], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                raise AssertionError(f"{marker!r} never came; last {bytes(self.out[-120:])!r}")
            self.out += os.read(self.master, 65536)
        return found + len(marker)

    def writes(self):
        """The program's write calls so far, all threads."""
        with open(f"/proc/{self.pid}/io") as io:
            return int(next(line for line in io if line.startswith("syscw:")).split()[1])

    def end(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.master)


@unittest.skipUnless(BIN and TABLE and os.path.exists(f"/proc/{os.getpid()}/io"),
                     "needs PRIMESEEK_BIN, PRIMESEEK_TABLE and /proc/PID/io")
class PageWritesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        os.symlink(TABLE, os.path.join(self.folder.name, "PR.999"))
        self.program = Program(os.path.join(BIN, "primeseek"), self.folder.name)
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.program.end)

    def test_each_field_of_a_scrolled_page_is_its_own_write(self):
        program = self.program
        at = program.wait_for(MENU, 0)
        os.write(program.master, b"1")
        at = program.wait_for(CURSOR_SHOWN, program.wait_for(INDEX_PROMPT, at))
        os.write(program.master, b"2\r")
        at = program.wait_for(CURSOR_SHOWN, program.wait_for(CONTINUE_PROMPT, at))
        before = program.writes()
        os.write(program.master, b"\r")
        pageStart = at
        at = program.wait_for(CURSOR_SHOWN, program.wait_for(CONTINUE_PROMPT, at))
        # The program is now waiting for the answer: every write it made has arrived. The
        # heading, 22 index fields and 176 prime fields each went out when printed.
        self.assertGreaterEqual(program.writes() - before, 1 + 22 + 176)
        page = bytes(program.out[pageStart:at])
        # The second page starts at index 178; its last row starts 21 rows later.
        self.assertIn(b"    178 ", page)
        self.assertIn(b"    346 ", page)


if __name__ == "__main__":
    unittest.main()
