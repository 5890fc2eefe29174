"""Helpers of the fault, flood and soak tests: a tmux pane of its own, a pseudo-terminal
driven from Python with a small emulator of the sequences the programs send, a sieve,
and the state of a table file. Every wait polls against a deadline."""

import array
import bisect
import codecs
import collections
import fcntl
import hashlib
import itertools
import os
import re
import select
import shlex
import shutil
import struct
import subprocess
import termios
import time
import unittest

BIN = os.environ.get("PRIMESEEK_BIN", "")
TABLE = os.environ.get("PRIMESEEK_TABLE", "")
BUILD = os.environ.get("PRIMESEEK_BUILD", "")
DEADLINE = 30.0  # seconds; generous for the sanitizer build

MENU_INDEX = "GIA EISAGVGh DEiKTH  PAThSTE 1"
MENU_NUMBER = "GIA EISAGVGh ARIUMOy PAThSTE 2"
INDEX_PROMPT = "DEiKTHS="
NUMBER_PROMPT = "ARIUMoS="
PAGE_HEADING = "DEiKTHS"
CONTINUE_PROMPT = "GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER> "
INDEX_RANGE_MESSAGE = "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 ,"
NUMBER_RANGE_MESSAGE = "O ARIUMoS PRePEI NA EiNAI STO DIaSTHMA: [ 3 ,"


def require_environment():
    """Skips outside ctest; fails when tmux is missing (CI installs it)."""
    for name, value in [("PRIMESEEK_BIN", BIN), ("PRIMESEEK_TABLE", TABLE),
                        ("PRIMESEEK_BUILD", BUILD)]:
        if not value:
            raise unittest.SkipTest("%s is not set (run through ctest)" % name)
    if shutil.which("tmux") is None:
        raise AssertionError("tmux is needed for the end-to-end tests")


def sanitized_build():
    """True when the programs were built with ASan and UBSan."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
            return re.search(r"^PRIMESEEK_SANITIZE:BOOL=ON$", cache.read(), re.M) is not None
    except OSError:
        return False


def wait_until(condition, what, deadline=DEADLINE):
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


def process_gone(pid):
    """True when the process has ended (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True


class TableFile:
    """A copy of the generated table in a folder, and what it held when copied."""

    def __init__(self, folder, source=None):
        self.path = os.path.join(folder, "PR.999")
        shutil.copyfile(source or TABLE, self.path)
        self.state = self.current_state()

    def current_state(self):
        with open(self.path, "rb") as table:
            digest = hashlib.sha256(table.read()).hexdigest()
        return digest, os.stat(self.path).st_mtime_ns

    def unchanged(self):
        return self.current_state() == self.state

    def end_point(self):
        """LargestIndex and LargestPrime: the end point of the last record."""
        with open(self.path, "rb") as table:
            data = table.read()
        records = len(data) // 256
        last = data[(records - 1) * 256:records * 256]
        base = 16777216 * ((records > 2916) + (records > 5663))
        return int.from_bytes(last[0:3], "little"), int.from_bytes(last[3:6], "little") + base


class Tmux:
    """A tmux server on a socket of its own with one 80x25 pane, no status line."""

    def __init__(self, folder):
        self.folder = folder
        self.socket = "primeseek-rel-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("TMUX", "LC_ALL", "LC_CTYPE")}
        self.env["LANG"] = "C.UTF-8"

    def start(self, command):
        self.run("start-server", ";", "set-option", "-g", "status", "off", ";",
                 "new-session", "-d", "-x", "80", "-y", "25", "-c", self.folder,
                 "-e", "LANG=C.UTF-8", command)

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, check=check).stdout

    def kill(self):
        self.run("kill-server", check=False)
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.unlink(os.path.join(folder, self.socket))
        except OSError:
            pass

    def lines(self):
        text = self.run("capture-pane", "-p")
        lines = [line.rstrip() for line in text.split("\n")[:25]]
        return lines + [""] * (25 - len(lines))

    def styled_lines(self):
        return self.run("capture-pane", "-p", "-e").split("\n")[:25]

    def cursor(self):
        """(shown, line, column), line and column counted from 1."""
        shown, x, y = self.run("display", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return shown == "1", int(y) + 1, int(x) + 1

    def type(self, text):
        self.run("send-keys", "-l", text)

    def keys(self, *names):
        self.run("send-keys", *names)

    def send_bytes(self, data):
        """Raw bytes as the terminal would deliver them, a few hundred per command."""
        for start in range(0, len(data), 256):
            self.run("send-keys", "-H", *("%02x" % b for b in data[start:start + 256]))

    def paste(self, text):
        """Text pasted in one go, through a tmux buffer."""
        path = os.path.join(self.folder, "paste.txt")
        with open(path, "w", encoding="ascii") as paste:
            paste.write(text)
        self.run("load-buffer", "-b", "flood", path)
        self.run("paste-buffer", "-d", "-r", "-b", "flood")

    def wait_for(self, condition, what, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while True:
            lines = self.lines()
            if condition(lines):
                return lines
            if time.monotonic() > end:
                raise AssertionError("timed out waiting for %s; the pane shows:\n%s"
                                     % (what, "\n".join(lines)))
            time.sleep(0.02)

    def wait_for_text(self, text, deadline=DEADLINE):
        return self.wait_for(lambda lines: any(text in line for line in lines), repr(text),
                             deadline)


class ProgramInPane:
    """A program started from a shell script in a tmux pane. The script notes the terminal
    modes before and after, the exit status, then prints enough to show whether the
    scroll region, autowrap and attributes were given back."""

    def __init__(self, test_case, folder, command, setsid=False):
        self.folder = folder
        self.tmux = Tmux(folder)
        test_case.addCleanup(self.tmux.kill)
        starter = "setsid -w sh" if setsid else "sh"
        script = os.path.join(folder, "run.sh")
        with open(script, "w") as text:
            text.write(
                "cd %s\n"
                "trap : QUIT\n"
                "stty -a > before\n"
                "%s -c 'echo $$ > pid; exec \"$0\" \"$@\"' %s\n"
                "echo $? > status\n"
                "stty -a > after\n"
                "i=0; while [ $i -lt 30 ]; do i=$((i + 1)); echo \"after $i\"; done\n"
                "printf '%%0100d' 0\n"
                "exec sleep 600\n" % (shlex.quote(folder), starter, shlex.join(command)))
        self.tmux.start("sh " + shlex.quote(script))
        self.pid = int(wait_until(lambda: self.read("pid").strip(), "the program's pid"))

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8") as file:
                return file.read()
        except OSError:
            return ""

    def status(self):
        return int(wait_until(lambda: self.read("status").strip(), "the exit status"))

    def wait_for_menu(self):
        self.tmux.wait_for(lambda lines: MENU_NUMBER in lines, "the menu")

    def wait_for_prompt(self, prompt):
        """The line that the cursor stands on starts with the prompt, the cursor shown."""
        def waiting():
            shown, line, _ = self.tmux.cursor()
            return shown and self.tmux.lines()[line - 1].startswith(prompt.rstrip())
        wait_until(waiting, "the prompt %r with the cursor shown" % prompt)

    def terminal_problems(self):
        """What the program left wrong in the pane once the script has run on."""
        self.tmux.wait_for(lambda lines: lines[24].startswith("0" * 20), "the script's end")
        problems = []
        if self.read("after") != self.read("before"):
            problems.append("terminal modes differ:\nbefore %s\nafter %s"
                            % (self.read("before"), self.read("after")))
        if not self.tmux.cursor()[0]:
            problems.append("the cursor is hidden")
        lines = self.tmux.lines()
        # The full window scrolls and a long line wraps: region and autowrap are back.
        if lines[23] != "0" * 80 or lines[24] != "0" * 20 or lines[22] != "after 30":
            problems.append("scroll region or autowrap not restored:\n" + "\n".join(lines))
        if re.search(r"\x1b\[[0-9;]*\b5\b[0-9;]*m", self.tmux.styled_lines()[23]):
            problems.append("the shell's output blinks: attributes not reset")
        return problems


def prime_table(limit):
    """The odd primes up to limit, as an array; index n (from 2) holds the n-th."""
    sieve = bytearray([1]) * ((limit - 1) // 2)  # sieve[k] stands for 2k + 3
    for k in range(int((limit ** 0.5 - 3) // 2) + 1):
        if sieve[k]:
            p = 2 * k + 3
            start = (p * p - 3) // 2
            sieve[start::p] = bytes(len(range(start, len(sieve), p)))
    return array.array("I", itertools.compress(range(3, limit + 1, 2), sieve))


class Primes:
    """The n-th prime and the index of the first prime not below a number."""

    def __init__(self, limit):
        self.primes = prime_table(limit)

    def at(self, index):
        return self.primes[index - 2]

    def index_from(self, number):
        return bisect.bisect_left(self.primes, number) + 2


class Emulator:
    """The part of a terminal that the programs use: cursor moves, line feeds inside the
    scroll region, autowrap off, SGR (ignored), cursor shown or hidden, UTF-8 text."""

    SEQUENCE = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z@`])|\x1b[^\[]|[\x00-\x1f]|[^\x00-\x1f\x1b]+")
    CSI = re.compile(r"\x1b\[[?0-9;]*[A-Za-z@`]")

    def __init__(self):
        self.cells = [[" "] * 80 for _ in range(25)]
        self.line, self.column = 1, 1
        self.top, self.bottom = 1, 25
        self.cursor_shown = True
        self.cursor_changes = 0  # every cursor shown or hidden, whether it was so before
        self.scrolled = collections.deque(maxlen=64)  # the latest lines scrolled off the top
        self.bells = 0
        self.pending = ""

    def feed(self, text):
        text = self.pending + text
        self.pending = ""
        pos = 0
        while pos < len(text):
            if text[pos] == "\x1b" and not self._complete(text, pos):
                self.pending = text[pos:]
                return
            match = self.SEQUENCE.match(text, pos)
            self._act(match)
            pos = match.end()

    @staticmethod
    def _complete(text, pos):
        if pos + 1 >= len(text):
            return False
        if text[pos + 1] != "[":
            return True
        return Emulator.CSI.match(text, pos) is not None

    def _act(self, match):
        token = match.group(0)
        if match.group(2) is not None:
            self._csi(match.group(1), match.group(2))
        elif token.startswith("\x1b"):
            pass
        elif token == "\r":
            self.column = 1
        elif token == "\n":
            self._line_feed()
        elif token == "\b":
            self.column = max(1, self.column - 1)
        elif token == "\a":
            self.bells += 1
        elif len(token) == 1 and token < " ":
            pass
        else:
            self._text(token)

    def _text(self, text):
        row = self.cells[self.line - 1]
        for ch in text:
            row[self.column - 1] = ch
            self.column = min(80, self.column + 1)

    def _line_feed(self):
        if self.line == self.bottom:
            if self.top == 1:
                self.scrolled.append("".join(self.cells[0]).rstrip())
            del self.cells[self.top - 1]
            self.cells.insert(self.bottom - 1, [" "] * 80)
        elif self.line < 25:
            self.line += 1

    def _csi(self, parameters, final):
        private = parameters.startswith("?")
        numbers = [int(p) if p else 0 for p in parameters.lstrip("?").split(";")]
        if private:
            if final in "hl" and 25 in numbers:
                self.cursor_shown = final == "h"
                self.cursor_changes += 1
        elif final == "H":
            self.line = min(25, max(1, numbers[0] or 1))
            self.column = min(80, max(1, numbers[1] if len(numbers) > 1 and numbers[1] else 1))
        elif final == "C":
            self.column = min(80, self.column + (numbers[0] or 1))
        elif final == "r":
            self.top = numbers[0] or 1
            self.bottom = numbers[1] if len(numbers) > 1 and numbers[1] else 25
            self.line, self.column = 1, 1
        elif final == "J" and numbers[0] == 2:
            self.cells = [[" "] * 80 for _ in range(25)]
        elif final == "K":
            row = self.cells[self.line - 1]
            row[self.column - 1:] = [" "] * (81 - self.column)

    def lines(self):
        return ["".join(row).rstrip() for row in self.cells]

    def cursor_line(self):
        return "".join(self.cells[self.line - 1])


class PtyProgram:
    """A program on a pseudo-terminal of 80x25 driven from Python. The terminal is not the
    program's controlling terminal, so closing it is only the end of input. The test keeps
    the terminal's other end open too, to read its modes."""

    def __init__(self, test_case, program, folder):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.initial_modes = termios.tcgetattr(self.slave)
        environment = dict(os.environ, LANG="C.UTF-8", TERM="xterm")
        environment.pop("LC_ALL", None)
        self.process = subprocess.Popen(
            [program], stdin=self.slave, stdout=self.slave, stderr=self.slave, cwd=folder,
            env=environment, start_new_session=True)
        self.emulator = Emulator()
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.output_bytes = 0
        test_case.addCleanup(self.close)

    def modes(self):
        return termios.tcgetattr(self.slave)

    def written_bytes(self):
        """What the program has written so far, read or not (wchar of /proc/PID/io)."""
        with open("/proc/%d/io" % self.process.pid) as io:
            return int(re.search(r"^wchar: (\d+)", io.read(), re.M).group(1))

    def write(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        while data:
            written = os.write(self.master, data)
            data = data[written:]

    def pump(self, timeout):
        """Reads what the program wrote within timeout seconds; False at end of output."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return True
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output_bytes += len(data)
        self.emulator.feed(self.decoder.decode(data))
        return True

    def wait_for(self, condition, what, deadline=DEADLINE):
        end = time.monotonic() + deadline
        while not condition(self.emulator):
            left = end - time.monotonic()
            if left <= 0 or not self.pump(min(left, 0.5)):
                if condition(self.emulator):
                    break
                raise AssertionError("timed out waiting for %s; the screen shows:\n%s"
                                     % (what, "\n".join(self.emulator.lines())))

    def wait_for_prompt(self, prompt):
        self.wait_for(lambda e: e.cursor_shown and e.cursor_line().startswith(prompt)
                      and e.column == len(prompt) + 1, "the prompt %r" % prompt)

    def wait_for_menu(self):
        def at_menu(e):
            lines = e.lines()
            return any(lines[i] == MENU_INDEX and lines[i + 1] == MENU_NUMBER
                       and not any(lines[i + 2:24]) for i in range(23))
        self.wait_for(at_menu, "the menu")

    def hang_up(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1

    def close(self):
        self.hang_up()
        if self.slave >= 0:
            os.close(self.slave)
            self.slave = -1
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def resident_kb(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            return int(re.search(r"^VmRSS:\s+(\d+) kB", status.read(), re.M).group(1))

    def open_files(self):
        return len(os.listdir("/proc/%d/fd" % self.process.pid))



