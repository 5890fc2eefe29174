"""What the Python tests and the benchmarks share: tmux on a private socket, a program on
a pseudo-terminal with a small emulator of the sequences the programs send, a Windows
program under wine in a tmux pane, the programs' texts as the build wrote them out, a sieve
with the listing's rows, the state of a table file, and waits that poll against a deadline.

A tool or file that a test needs and that is missing fails the test with a message that
says what to install or build; nothing here skips."""

import array
import atexit
import bisect
import codecs
import collections
import dataclasses
import fcntl
import hashlib
import itertools
import json
import os
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time

DEADLINE = 30.0  # seconds; generous for the sanitizer build
WINE_DEADLINE = 40.0  # seconds; a cold Wine start takes a few
CURSOR_SHOWN = b"\x1b[?25h"


def environment_path(variable, *parts):
    """A path below the folder or file that the environment variable names (set by ctest)."""
    value = os.environ.get(variable)
    if not value:
        raise AssertionError("%s is not set: run the tests through ctest" % variable)
    return os.path.join(value, *parts)


def required_file(path, what):
    if not os.path.exists(path):
        raise AssertionError("%s is missing: %s (build the project first)" % (what, path))
    return path


def program_path(name):
    """A program of the build: primeseek, primeseek737, primetable."""
    return required_file(environment_path("PRIMESEEK_BIN", name), "the program " + name)


def build_path(*parts):
    return required_file(environment_path("PRIMESEEK_BUILD", *parts), os.path.join(*parts))


def table_path():
    return required_file(environment_path("PRIMESEEK_TABLE"), "the generated table")


def require_tool(name, package):
    if shutil.which(name) is None:
        raise AssertionError("%s is needed and not installed: apt-get install %s"
                             % (name, package))


def sanitized_build():
    """True when the programs were built with ASan and UBSan."""
    with open(build_path("CMakeCache.txt"), encoding="utf-8") as cache:
        return re.search(r"^PRIMESEEK_SANITIZE:BOOL=ON$", cache.read(), re.M) is not None


def wait_until(condition, what, deadline=DEADLINE, describe=lambda: ""):
    """Polls condition until it returns something true, which it returns; fails after the
    deadline, naming what it waited for and what describe() says about the state."""
    end = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for %s%s" % (what, describe()))
        time.sleep(0.02)


def process_state(pid):
    """The state letter of /proc/PID/stat: R, S, T, Z..., or X when the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "X"


def process_gone(pid):
    """True when the process has ended (a zombie counts as ended)."""
    return process_state(pid) in ("Z", "X")


def kill_quietly(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Texts:
    """The texts of one text set ("latin" or "cp737") as the build wrote them out, in
    PRIMESEEK_TEXTS/texts_<set>.json, read when first used. An attribute named as in
    dialogue/texts/texts.h is the text as a UTF-8 terminal shows it: its bytes read in the
    set's code page. raw() gives the bytes."""

    def __init__(self, text_set, folder=None):
        self._text_set = text_set
        self._folder = folder
        self._texts = None

    def _load(self):
        if self._texts is None:
            name = "texts_%s.json" % self._text_set
            path = (os.path.join(self._folder, name) if self._folder
                    else environment_path("PRIMESEEK_TEXTS", name))
            with open(required_file(path, "the texts file of the build"),
                      encoding="utf-8") as file:
                data = json.load(file)
            self._codec = "cp%d" % data["code_page"]
            self._texts = {key: value.encode("latin-1") for key, value in data["texts"].items()}
        return self._texts

    def raw(self, name):
        texts = self._load()
        if name not in texts:
            raise AttributeError("no text %s in the set %s" % (name, self._text_set))
        return texts[name]

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self.raw(name).decode(self._codec)


LATIN = Texts("latin")
GREEK = Texts("cp737")


def table_end(path):
    """LargestIndex and LargestPrime: the end point of the table's last record."""
    with open(path, "rb") as table:
        data = table.read()
    records = len(data) // 256
    last = data[(records - 1) * 256:records * 256]
    base = 16777216 * ((records > 2916) + (records > 5663))
    return int.from_bytes(last[0:3], "little"), int.from_bytes(last[3:6], "little") + base


class TableFile:
    """A copy of the generated table in a folder, and what it held when copied."""

    def __init__(self, folder, source=None):
        self.path = os.path.join(folder, "PR.999")
        shutil.copyfile(source or table_path(), self.path)
        self.state = self.current_state()

    def current_state(self):
        with open(self.path, "rb") as table:
            digest = hashlib.sha256(table.read()).hexdigest()
        return digest, os.stat(self.path).st_mtime_ns

    def unchanged(self):
        return self.current_state() == self.state

    def end_point(self):
        return table_end(self.path)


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

    def row(self, index, count=8):
        """The listing row of the count primes from the index on."""
        return listing_row(index, [self.at(index + k) for k in range(count)])


def listing_row(index, primes):
    """A listing row as a captured line shows it: the index in 7 columns, then each prime
    (eight at most) in 8, every field followed by a blank; the trailing blanks dropped."""
    return ("%7d " % index + "".join("%8d " % prime for prime in primes)).rstrip()


@dataclasses.dataclass(frozen=True)
class Cell:
    """One cell of a captured pane. A colour is None (the default), 0-255, or "#rrggbb"."""
    char: str = " "
    blink: bool = False
    bold: bool = False
    reverse: bool = False
    fg: object = None
    bg: object = None


def extended_colour(numbers):
    """The colour that follows 38, 48 or 58, and how many numbers it took."""
    if numbers[:1] == [5] and len(numbers) >= 2:
        return numbers[1], 2
    if numbers[:1] == [2] and len(numbers) >= 4:
        return "#%02x%02x%02x" % tuple(numbers[1:4]), 4
    return None, len(numbers)


SGR_ATTRIBUTES = {0: None, 1: ("bold", True), 22: ("bold", False), 5: ("blink", True),
                  6: ("blink", True), 25: ("blink", False), 7: ("reverse", True),
                  27: ("reverse", False), 39: ("fg", None), 49: ("bg", None)}


def apply_sgr(style, parameters):
    """The style after one SGR sequence with the given parameter text."""
    numbers = [int(p) if p else 0 for p in re.split("[;:]", parameters)]
    i = 0
    while i < len(numbers):
        number = numbers[i]
        i += 1
        if number in (38, 48, 58):
            colour, used = extended_colour(numbers[i:])
            i += used
            if number != 58:
                style = dataclasses.replace(style, **{"fg" if number == 38 else "bg": colour})
        elif number == 0:
            style = Cell()
        elif number in SGR_ATTRIBUTES:
            field, value = SGR_ATTRIBUTES[number]
            style = dataclasses.replace(style, **{field: value})
        elif 30 <= number <= 37 or 90 <= number <= 97:
            style = dataclasses.replace(style, fg=number % 10 + (8 if number >= 90 else 0))
        elif 40 <= number <= 47 or 100 <= number <= 107:
            style = dataclasses.replace(style, bg=number % 10 + (8 if number >= 100 else 0))
    return style


STYLED_TOKEN = re.compile(r"\x1b\[([0-9;:]*)m|\x1b\[[0-9;?]*[A-Za-z]|\x1b.|\n|.", re.S)


def styled_cells(text, columns, lines):
    """Rows of Cells from capture-pane -e output. Its attributes run on across lines, as
    on the terminal; cells past a line's trimmed end are blank."""
    rows, row = [], []
    style = Cell()
    for match in STYLED_TOKEN.finditer(text):
        token = match.group(0)
        if match.group(1) is not None:
            style = apply_sgr(style, match.group(1))
        elif token == "\n":
            rows.append(row)
            row = []
        elif not token.startswith("\x1b"):
            row.append(dataclasses.replace(style, char=token))
    rows = (rows + [row])[:lines]
    rows += [[]] * (lines - len(rows))
    return [(row + [Cell()] * columns)[:columns] for row in rows]


def close_servers_left_open():
    for tmux in list(Tmux.open_servers):
        tmux.close()


# Should a test runner itself fail (a broken output pipe, Ctrl-C), its clean-ups are skipped.
atexit.register(close_servers_left_open)


class Tmux:
    """A tmux server of its own, on a socket in a private folder, with one window running
    command in folder. close() kills the server and removes the socket with its folder; use
    it in a with statement or through TestCase.enterContext, so that this happens however
    the test ends. The environment drops the user's locale for LANG=C.UTF-8; environment
    adds to it or overrides it. The waits give up after deadline seconds."""

    open_servers = set()

    def __init__(self, command, folder, columns=80, lines=25, environment=None,
                 deadline=DEADLINE):
        require_tool("tmux", "tmux")
        self.columns, self.height = columns, lines
        self.deadline = deadline
        self.private = tempfile.mkdtemp(prefix="primeseek-tmux-")
        Tmux.open_servers.add(self)
        self.socket = os.path.join(self.private, "socket")
        self.env = {k: v for k, v in os.environ.items()
                    if k != "TMUX" and not k.startswith("LC_")}
        self.env["LANG"] = "C.UTF-8"
        self.env.update(environment or {})
        try:
            self.run("start-server", ";", "set-option", "-g", "status", "off", ";",
                     "new-session", "-d", "-x", str(columns), "-y", str(lines), "-c", folder,
                     command)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        if self.private is None:
            return
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       stdin=subprocess.DEVNULL, capture_output=True)
        shutil.rmtree(self.private, ignore_errors=True)
        self.private = None
        Tmux.open_servers.discard(self)

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, check=check).stdout

    def lines(self):
        """The pane's lines without their trailing blanks."""
        lines = [line.rstrip() for line in self.run("capture-pane", "-p").split("\n")]
        return (lines + [""] * self.height)[:self.height]

    def screen(self):
        return "\n".join(self.lines())

    def cells(self):
        """The pane as rows of Cells, with their attributes."""
        return styled_cells(self.run("capture-pane", "-p", "-e"), self.columns, self.height)

    def cursor(self):
        """(shown, line, column), line and column counted from 1."""
        shown, x, y = self.run("display", "-p", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return shown == "1", int(y) + 1, int(x) + 1

    def pane_tty(self):
        return self.run("display", "-p", "#{pane_tty}").strip()

    def resize(self, columns, lines):
        self.run("resize-window", "-x", str(columns), "-y", str(lines))
        self.columns, self.height = columns, lines

    def type(self, text):
        self.run("send-keys", "-l", text)

    def keys(self, *names):
        self.run("send-keys", *names)

    def enter(self, text):
        """Types the text, then Enter."""
        self.type(text)
        self.keys("Enter")

    def send_bytes(self, data):
        """Raw bytes as the terminal would deliver them, a few hundred per command."""
        for start in range(0, len(data), 256):
            self.run("send-keys", "-H", *("%02x" % b for b in data[start:start + 256]))

    def paste(self, text):
        """Text pasted in one go, through a tmux buffer."""
        path = os.path.join(self.private, "paste.txt")
        with open(path, "w", encoding="ascii") as paste:
            paste.write(text)
        self.run("load-buffer", "-b", "paste", path)
        self.run("paste-buffer", "-d", "-r", "-b", "paste")

    def describe(self):
        return "; the pane shows:\n" + self.screen()

    def wait_for(self, condition, what, deadline=None):
        """Waits until condition holds for the pane's lines, and returns them."""
        found = []

        def holds():
            found[:] = [self.lines()]
            return condition(found[0])
        wait_until(holds, what, deadline or self.deadline, self.describe)
        return found[0]

    def wait_for_text(self, text, deadline=None):
        return self.wait_for(lambda lines: any(text in line for line in lines), repr(text),
                             deadline)

    def wait_for_line(self, number, text):
        """Line number (from 1) reads text, trailing blanks aside."""
        return self.wait_for(lambda lines: lines[number - 1] == text,
                             "line %d to read %r" % (number, text))

    def wait_for_exit_status(self):
        """The status that the pane shows as "rc=N" once the command has ended; a typed
        command line's own "rc=$?" does not count."""
        lines = self.wait_for(lambda lines: re.search(r"rc=\d+", "\n".join(lines)),
                              "the exit status")
        return int(re.search(r"rc=(\d+)", "\n".join(lines)).group(1))

    def bell_rung(self):
        """Whether the pane's window has rung the bell."""
        return self.run("display", "-p", "#{window_bell_flag}").strip() == "1"

    def title(self):
        """The pane's title, as the program running in it last set it."""
        return self.run("display", "-p", "#{pane_title}").strip()


def wine_in_pane(folder, program, *arguments, environment=None, from_prompt=False):
    """A Windows program under wine, started in folder in a tmux pane of 80x25 of its own:
    a Tmux that waits up to WINE_DEADLINE. Once the program has ended the pane shows
    "rc=N" below its output (wait_for_exit_status). Wine's variables (WINEPREFIX...) come
    from the environment. Started straight by wine the program is its console's only
    process, as when double-clicked; with from_prompt cmd.exe starts it, as from a command
    prompt, and the console is shared."""
    require_tool("wine", "wine")
    starter = []
    if from_prompt:
        # cmd.exe takes the program by its Windows name: Wine's drive Z: is the root.
        starter = ["cmd", "/c"]
        program = "Z:" + os.path.abspath(program).replace("/", "\\")
    script = 'wine "$@"; echo "rc=$?"; exec sleep 600'
    return Tmux(shlex.join(["sh", "-c", script, "sh", *starter, program, *arguments]), folder,
                environment=environment, deadline=WINE_DEADLINE)


RUN_SCRIPT = """cd %(folder)s
trap : QUIT
stty -a > before
%(starter)s -c 'echo $$ > pid; exec "$0" "$@"' %(command)s
s=$?
stty -a > after
echo $s > status
echo status=$s
%(restore_check)s
exec sleep 600
"""
# Thirty lines scroll the full window and a line of 100 wraps: only a terminal whose
# scroll region and autowrap were given back shows them as terminal_problems expects.
RESTORE_CHECK = """i=0; while [ $i -lt 30 ]; do i=$((i + 1)); echo "after $i"; done
printf '%0100d' 0"""


class ProgramInPane:
    """A program started by a shell script in a tmux pane of its own. The script notes the
    terminal modes before and after (files "before" and "after" in folder), the program's
    pid and exit status, and shows "status=N" once the program has ended. The shell has no
    job control, so a stopped program stays the terminal's foreground; it catches SIGQUIT,
    as it shares the program's process group and must outlive the break key. With
    restore_check the script then prints what terminal_problems() reads. A context manager:
    leaving it ends the program and the tmux server."""

    def __init__(self, folder, command, columns=80, lines=25, setsid=False,
                 restore_check=True, environment=None):
        self.folder = folder
        script = self.path("run.sh")
        with open(script, "w") as text:
            text.write(RUN_SCRIPT % {
                "folder": shlex.quote(folder), "starter": "setsid -w sh" if setsid else "sh",
                "command": shlex.join(command),
                "restore_check": RESTORE_CHECK if restore_check else ""})
        self.tmux = Tmux("sh " + shlex.quote(script), folder, columns, lines, environment)
        self.pid = None
        try:
            self.pid = int(wait_until(lambda: self.read("pid").strip(), "the program's pid",
                                      describe=self.tmux.describe))
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        if self.pid is not None:
            kill_quietly(self.pid)
        self.tmux.close()

    def path(self, name):
        return os.path.join(self.folder, name)

    def read(self, name):
        try:
            with open(self.path(name), encoding="utf-8") as file:
                return file.read()
        except OSError:
            return ""

    def status(self):
        """The program's exit status, once it has ended."""
        return int(wait_until(lambda: self.read("status").strip(), "the exit status",
                              describe=self.tmux.describe))

    def wait_for_end(self):
        """The exit status, once the pane shows it below all the program's output."""
        lines = self.tmux.wait_for(lambda lines: re.search(r"status=\d+", "\n".join(lines)),
                                   "the exit status")
        return int(re.search(r"status=(\d+)", "\n".join(lines)).group(1))

    def modes_now(self):
        return subprocess.run(["stty", "-a", "-F", self.tmux.pane_tty()], check=True,
                              capture_output=True, text=True).stdout

    def wait_for_menu(self):
        self.tmux.wait_for(lambda lines: LATIN.MenuLineNumber in lines, "the menu")

    def wait_for_prompt(self, prompt):
        """The line that the cursor stands on starts with the prompt, the cursor shown."""
        def waiting():
            shown, line, _ = self.tmux.cursor()
            return shown and self.tmux.lines()[line - 1].startswith(prompt.rstrip())
        wait_until(waiting, "the prompt %r with the cursor shown" % prompt,
                   describe=self.tmux.describe)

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
        if lines[23] != "0" * 80 or lines[24] != "0" * 20 or lines[22] != "after 30":
            problems.append("scroll region or autowrap not restored:\n" + "\n".join(lines))
        if any(cell.blink for cell in self.tmux.cells()[23]):
            problems.append("the shell's output blinks: attributes not reset")
        return problems


class Emulator:
    """The part of a terminal that the programs use: cursor moves, saved and restored,
    line feeds inside the scroll region, autowrap off, SGR (ignored), cursor shown or
    hidden, the cursor colour, UTF-8 text. With clear_keeps_window, a clear moves every
    line of the window into the scrollback first, blank ones too, as VTE's terminals do
    once a scroll region has been set (which makes them all lines of their own)."""

    SEQUENCE = re.compile(r"\x1b\[([?0-9;]*)([@-~])|\x1b\]([^\x07\x1b]*)(?:\x07|\x1b\\)"
                          r"|\x1b[^\[\]]|[\x00-\x1f]|[^\x00-\x1f\x1b]+")
    CSI = re.compile(r"\x1b\[[?0-9;]*[@-~]")  # the Linux console's own end in "]"
    OSC = re.compile(r"\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)")

    def __init__(self, columns=80, lines=25, clear_keeps_window=False):
        self.columns, self.height = columns, lines
        self.clear_keeps_window = clear_keeps_window
        self.cells = self.blank_screen()
        self.line, self.column = 1, 1
        self.top, self.bottom = 1, lines
        self.cursor_shown = True
        self.cursor_changes = 0  # every cursor shown or hidden, whether it was so before
        self.cursor_colour = None  # None: the terminal's own
        self.saved = (1, 1)
        self.scrolled = collections.deque(maxlen=64)  # the latest lines scrolled off the top
        self.bells = 0
        self.pending = ""

    def blank_screen(self):
        return [[" "] * self.columns for _ in range(self.height)]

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
        if text[pos + 1] == "]":
            return Emulator.OSC.match(text, pos) is not None
        if text[pos + 1] != "[":
            return True
        return Emulator.CSI.match(text, pos) is not None

    def _act(self, match):
        token = match.group(0)
        if match.group(2) is not None:
            self._csi(match.group(1), match.group(2))
        elif match.group(3) is not None:
            self._osc(match.group(3))
        elif token == "\x1b7":
            self.saved = (self.line, self.column)
        elif token == "\x1b8":
            self.line, self.column = self.saved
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
        elif len(token) > 1 or token >= " ":
            self._text(token)

    def _text(self, text):
        row = self.cells[self.line - 1]
        for ch in text:
            row[self.column - 1] = ch
            self.column = min(self.columns, self.column + 1)

    def _line_feed(self):
        if self.line == self.bottom:
            if self.top == 1:
                self.scrolled.append("".join(self.cells[0]).rstrip())
            del self.cells[self.top - 1]
            self.cells.insert(self.bottom - 1, [" "] * self.columns)
        elif self.line < self.height:
            self.line += 1

    def _csi(self, parameters, final):
        private = parameters.startswith("?")
        numbers = [int(p) if p else 0 for p in parameters.lstrip("?").split(";")]
        second = numbers[1] if len(numbers) > 1 and numbers[1] else 0
        if private:
            if final in "hl" and 25 in numbers:
                self.cursor_shown = final == "h"
                self.cursor_changes += 1
        elif final == "H":
            self.line = min(self.height, max(1, numbers[0] or 1))
            self.column = min(self.columns, max(1, second or 1))
        elif final == "C":
            self.column = min(self.columns, self.column + (numbers[0] or 1))
        elif final == "r":
            self.top = numbers[0] or 1
            self.bottom = second or self.height
            self.line, self.column = 1, 1
        elif final == "J" and numbers[0] == 2:
            if self.clear_keeps_window:
                self.scrolled.extend(self.lines())
            self.cells = self.blank_screen()
        elif final == "K":
            row = self.cells[self.line - 1]
            row[self.column - 1:] = [" "] * (self.columns + 1 - self.column)

    def _osc(self, text):
        number, _, value = text.partition(";")
        if number == "12":
            self.cursor_colour = value
        elif number == "112":
            self.cursor_colour = None

    def lines(self):
        return ["".join(row).rstrip() for row in self.cells]

    def cursor_line(self):
        return "".join(self.cells[self.line - 1])


class PtyProgram:
    """A program on the slave side of a fresh pseudo-terminal, driven from the master side.
    Everything it writes is kept in `out` and, unless screen=False (which spares the time
    of emulating, for the benchmarks), fed to `screen`, an Emulator. By default the
    terminal is the program's controlling terminal, in a session of its own. With
    controlling=False it is only its standard input and output: closing the master side
    (hang_up) is then just the end of input, and the slave side stays open here to read
    the modes. A context manager: leaving it ends the program."""

    def __init__(self, argv, folder, environment=None, columns=80, lines=25, controlling=True,
                 screen=True):
        required_file(argv[0], "the program")
        argv = [os.path.abspath(argv[0])] + list(argv[1:])
        # The window the tests run in is not the program's terminal: its VTE marker goes.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("LC_") and k != "VTE_VERSION"}
        env.update(LANG="C.UTF-8", TERM="xterm-256color")
        env.update(environment or {})
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        self.initial_modes = termios.tcgetattr(self.slave)
        # After setsid the first terminal opened without O_NOCTTY becomes the controlling one.
        flags = os.O_RDWR | (0 if controlling else os.O_NOCTTY)
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(self.slave), flags, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        here = os.getcwd()
        os.chdir(folder)
        try:
            self.started = time.perf_counter()
            self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        finally:
            os.chdir(here)
        if controlling:
            os.close(self.slave)
            self.slave = -1
        self.out = bytearray()
        self.screen = Emulator(columns, lines) if screen else None
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.closed = False
        self.exit_code = None
        self.found_at = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def close(self):
        self.hang_up()
        if self.slave >= 0:
            os.close(self.slave)
            self.slave = -1
        if self.poll() is None:
            kill_quietly(self.pid)
            self.wait()

    def hang_up(self):
        if self.master >= 0:
            os.close(self.master)
            self.master = -1
            self.closed = True

    def modes(self):
        return termios.tcgetattr(self.slave)

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        while data:
            data = data[os.write(self.master, data):]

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
        if self.screen is not None:
            self.screen.feed(self.decoder.decode(chunk))
        return True

    def describe(self):
        shown = "" if self.screen is None else "\n".join(self.screen.lines())
        return "; the screen shows:\n%s\nlast output: %r" % (shown, bytes(self.out[-200:]))

    def read_until(self, condition, what, timeout=DEADLINE):
        """Reads until condition() holds; found_at is then the time it was seen."""
        end = time.perf_counter() + timeout
        while not condition():
            if not self._read_more(end):
                raise self._waited_in_vain(what)
        self.found_at = time.perf_counter()

    def _read_more(self, end):
        """Reads once more before end; False when the output has ended or time is up."""
        left = end - time.perf_counter()
        if self.closed or left <= 0:
            return False
        self._read(min(left, 0.5))
        return True

    def _waited_in_vain(self, what):
        return AssertionError("%s waiting for %s%s" % (
            "the output ended" if self.closed else "timed out", what, self.describe()))

    def wait_for_any(self, markers, start=0, timeout=DEADLINE):
        """Reads until one of the markers occurs at or after start: (which, offset past it).
        A plain loop: the benchmarks time what arrives while it runs."""
        end = time.perf_counter() + timeout
        longest = max(len(marker) for marker in markers)
        search_from = start
        while True:
            first = None
            for which, marker in enumerate(markers):
                at = self.out.find(marker, search_from)
                if at >= 0 and (first is None or at < first[1]):
                    first = which, at
            if first is not None:
                self.found_at = time.perf_counter()
                return first[0], first[1] + len(markers[first[0]])
            search_from = max(start, len(self.out) - longest + 1)
            if not self._read_more(end):
                raise self._waited_in_vain("one of %r" % (markers,))

    def wait_for(self, marker, start=0, timeout=DEADLINE):
        """Reads until marker occurs at or after start; returns the offset just past it."""
        return self.wait_for_any([marker], start, timeout)[1]

    def wait_for_all(self, markers, start=0, timeout=DEADLINE):
        """Each marker in turn, each after the previous one; returns the offset past the last."""
        for marker in markers:
            start = self.wait_for(marker, start, timeout)
        return start

    def wait_for_screen(self, condition, what, timeout=DEADLINE):
        """Reads until condition holds for the emulated screen."""
        self.read_until(lambda: condition(self.screen), what, timeout)

    def wait_for_prompt(self, prompt):
        """The cursor shown just past the prompt at the start of its line."""
        self.wait_for_screen(lambda s: s.cursor_shown and s.cursor_line().startswith(prompt)
                             and s.column == len(prompt) + 1, "the prompt %r" % prompt)

    def wait_for_menu(self):
        """primeseek's menu, the two lines last on the screen."""
        def at_menu(s):
            lines = s.lines()
            return any(lines[i] == LATIN.MenuLineIndex and lines[i + 1] == LATIN.MenuLineNumber
                       and not any(lines[i + 2:24]) for i in range(23))
        self.wait_for_screen(at_menu, "the menu")

    def drain(self, quiet=0.05):
        """Reads until nothing has come for `quiet` seconds."""
        while self._read(quiet):
            pass

    def read_to_end(self, timeout=60.0):
        """Reads until the program's side of the terminal is closed; returns the exit code."""
        self.read_until(lambda: self.closed, "the program to end", timeout)
        return self.wait()

    def poll(self):
        """The exit code (minus the signal that ended it) once the program has ended."""
        if self.exit_code is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.exit_code = os.waitstatus_to_exitcode(status)
        return self.exit_code

    def wait(self, timeout=None):
        """The exit code once the program has ended; None when timeout seconds pass first."""
        if timeout is None and self.exit_code is None:
            self.exit_code = os.waitstatus_to_exitcode(os.waitpid(self.pid, 0)[1])
        end = time.monotonic() + (timeout or 0)
        while self.poll() is None and time.monotonic() < end:
            time.sleep(0.02)
        return self.exit_code

    def proc(self, name):
        with open("/proc/%d/%s" % (self.pid, name)) as file:
            return file.read()

    def proc_field(self, name, field):
        """A number from a /proc/PID file of "field: value" lines (status, io)."""
        return int(re.search(r"^%s:\s+(\d+)" % field, self.proc(name), re.M).group(1))

    def open_files(self):
        return len(os.listdir("/proc/%d/fd" % self.pid))

    def threads(self):
        return os.listdir("/proc/%d/task" % self.pid)

    def task_file(self, tid, name):
        return self.proc("task/%s/%s" % (tid, name))
