"""A program on a pseudo-terminal of 80x25, driven from the master side.

Everything the program writes is kept in `out`; the waits look for byte strings in it
from a given offset on, so a marker that arrived in pieces is still found once.
"""
import fcntl
import os
import select
import struct
import termios
import time

CURSOR_SHOWN = b"\x1b[?25h"


class Timeout(Exception):
    pass


class PtyProgram:
    def __init__(self, argv, cwd, env=None, columns=80, lines=25):
        if "/" in argv[0]:
            argv = [os.path.abspath(argv[0])] + list(argv[1:])
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        slaveName = os.ttyname(slave)
        fullEnv = dict(os.environ if env is None else env)
        fullEnv.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TERM": "xterm-256color"})
        # After setsid the first terminal opened becomes the controlling one.
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, slaveName, os.O_RDWR, 0),
            (os.POSIX_SPAWN_DUP2, 0, 1),
            (os.POSIX_SPAWN_DUP2, 0, 2),
        ]
        oldCwd = os.getcwd()
        os.chdir(cwd)
        try:
            self.started = time.perf_counter()
            self.pid = os.posix_spawn(argv[0], argv, fullEnv, file_actions=actions, setsid=True)
        finally:
            os.chdir(oldCwd)
        os.close(slave)
        self.master = master
        self.out = bytearray()
        self.closed = False
        self.status = None

    def _read(self, timeout):
        """One read of what the program wrote; False when nothing came in time."""
        if self.closed:
            return False
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 1 << 16)
        except OSError:  # EIO: the last slave descriptor is closed
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.out += chunk
        return True

    def wait_for(self, marker, start=0, timeout=10.0):
        """Reads until marker occurs at or after start; returns (offset, arrival time)."""
        deadline = time.perf_counter() + timeout
        searchFrom = start
        while True:
            found = self.out.find(marker, searchFrom)
            if found >= 0:
                return found, time.perf_counter()
            searchFrom = max(start, len(self.out) - len(marker) + 1)
            left = deadline - time.perf_counter()
            if left <= 0 or self.closed:
                raise Timeout(f"{marker!r} not seen; last output {bytes(self.out[-200:])!r}")
            self._read(left)

    def wait_for_any(self, markers, start=0, timeout=10.0):
        """Reads until one of the markers occurs; returns (which, offset, arrival time)."""
        deadline = time.perf_counter() + timeout
        longest = max(len(marker) for marker in markers)
        searchFrom = start
        while True:
            hits = [(self.out.find(m, searchFrom), i) for i, m in enumerate(markers)]
            hits = [(at, i) for at, i in hits if at >= 0]
            if hits:
                at, which = min(hits)
                return which, at, time.perf_counter()
            searchFrom = max(start, len(self.out) - longest + 1)
            left = deadline - time.perf_counter()
            if left <= 0 or self.closed:
                raise Timeout(f"none of {markers!r} seen; last output {bytes(self.out[-200:])!r}")
            self._read(left)

    def wait_for_all(self, markers, start=0, timeout=10.0):
        """Each marker in turn, each after the previous one; returns (end offset, time)."""
        at = start
        when = None
        for marker in markers:
            found, when = self.wait_for(marker, at, timeout)
            at = found + len(marker)
        return at, when

    def drain(self, quiet=0.05):
        """Reads until nothing has come for `quiet` seconds."""
        while self._read(quiet):
            pass

    def send(self, data):
        os.write(self.master, data)

    def proc(self, name):
        with open(f"/proc/{self.pid}/{name}") as file:
            return file.read()

    def threads(self):
        return os.listdir(f"/proc/{self.pid}/task")

    def task_file(self, tid, name):
        with open(f"/proc/{self.pid}/task/{tid}/{name}") as file:
            return file.read()

    def status_field(self, field):
        """A field of /proc/PID/status in kB or as a count."""
        for line in self.proc("status").splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        raise KeyError(field)

    def read_to_end(self, timeout=60.0):
        deadline = time.perf_counter() + timeout
        while not self.closed:
            left = deadline - time.perf_counter()
            if left <= 0:
                raise Timeout("the program did not end")
            self._read(left)
        return self.reap()

    def reap(self):
        if self.status is None:
            _, self.status = os.waitpid(self.pid, 0)
        return self.status

    def close(self):
        """Ends the program with Ctrl-\\ as a user would, then by signal if it stays."""
        if self.status is None:
            self._end()
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def _end(self):
        # At the menu the break is taken at the next key press, hence the blank after it.
        for key in (b"\x1c", b" "):
            try:
                self.send(key)
            except OSError:
                pass
            deadline = time.perf_counter() + 1
            while time.perf_counter() < deadline:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.status = status
                    return
                self._read(0.02)
        os.kill(self.pid, 9)
        self.reap()
