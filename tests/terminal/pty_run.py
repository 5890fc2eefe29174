"""A program on a fresh 80x25 pseudo-terminal that is its controlling terminal, started in
a folder of its own with an environment of the test's choosing; every byte it writes is
kept as it came."""

import fcntl
import os
import select
import struct
import termios
import time

DEADLINE = 30.0  # seconds; generous for the sanitizer build


class PtyRun:
    def __init__(self, program, folder, environment):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = {k: v for k, v in os.environ.items()
               if k not in ("LC_ALL", "LC_CTYPE", "SSH_CONNECTION", "SSH_TTY")}
        env.update(LANG="C.UTF-8", TERM="xterm-256color")
        env.update(environment)
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        cwd = os.getcwd()
        os.chdir(folder)
        try:
            self.pid = os.posix_spawn(program, [program], env, file_actions=actions,
                                      setsid=True)
        finally:
            os.chdir(cwd)
        os.close(slave)
        self.out = bytearray()
        self.status = None

    def pump(self, seconds):
        """Reads for the given time; False once the program's side is gone."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                return False
            self.out += chunk
        return True

    def wait_for(self, text, after=0):
        """Waits until the bytes appear (from offset after on); returns where they end."""
        end = time.monotonic() + DEADLINE
        while self.out.find(text, after) < 0:
            if time.monotonic() > end or not self.pump(0.1):
                if self.out.find(text, after) >= 0:
                    break
                raise AssertionError("no %r in %r" % (text, bytes(self.out[-300:])))
        return self.out.find(text, after) + len(text)

    def type(self, data):
        os.write(self.master, data)

    def maps_library(self, name):
        with open("/proc/%d/maps" % self.pid) as maps:
            return name in maps.read()

    def wait_end(self):
        """Reads to the end of output; returns the exit status."""
        end = time.monotonic() + DEADLINE
        while self.pump(0.1) and time.monotonic() < end:
            pass
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        self.status = os.waitstatus_to_exitcode(status)
        return self.status

    def end(self):
        """Presses the break key and a key, at which the menu ends; returns the seconds
        until the program has ended."""
        start = time.monotonic()
        self.type(b"\x1c")
        self.pump(0.1)
        self.type(b"\r")
        self.wait_end()
        return time.monotonic() - start
