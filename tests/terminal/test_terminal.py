"""The real terminal layer in a real terminal: terminal_program run in a detached tmux."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("PRIMESEEK_BUILD", "")
PROGRAM = os.path.join(BUILD, "tests", "terminal_program")
DEADLINE = 10.0  # seconds; every wait polls and ends as soon as its condition holds


class Tmux:
    """A tmux server of its own, on a socket in the given folder, with one pane."""

    def __init__(self, folder):
        self.socket = os.path.join(folder, "tmux")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("TMUX", "LC_ALL", "LC_CTYPE")}
        self.env["LANG"] = "C.UTF-8"

    def start(self, columns, lines, command):
        self.run("new-session", "-d", "-x", str(columns), "-y", str(lines),
                 "-e", "LANG=C.UTF-8", command)

    def run(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                              env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def kill(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env,
                       capture_output=True)

    def screen(self, attributes=False):
        return self.run("capture-pane", "-p", *(["-e"] if attributes else []))

    def lines(self):
        return self.screen().split("\n")

    def cursor(self):
        """(shown, line, column), line and column counted from 1."""
        shown, x, y = self.run("display", "-p",
                               "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return shown == "1", int(y) + 1, int(x) + 1

    def type(self, text):
        self.run("send-keys", "-l", text)

    def keys(self, *names):
        self.run("send-keys", *names)

    def wait_for(self, condition, what):
        end = time.monotonic() + DEADLINE
        while True:
            screen = self.screen()
            if condition(screen):
                return screen
            if time.monotonic() > end:
                raise AssertionError("no %s on the screen:\n%s" % (what, screen))
            time.sleep(0.02)

    def wait_for_cursor(self, shown):
        end = time.monotonic() + DEADLINE
        while self.cursor()[0] != shown:
            if time.monotonic() > end:
                raise AssertionError("the cursor is not %s" % ("shown" if shown else "hidden"))
            time.sleep(0.02)


@unittest.skipUnless(shutil.which("tmux") and os.path.exists(PROGRAM),
                     "needs tmux and PRIMESEEK_BUILD with tests/terminal_program")
class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.tmux = Tmux(self.folder.name)

    def tearDown(self):
        self.tmux.kill()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def start(self, columns=80, lines=25):
        """Runs the program from a shell in the pane, with the modes noted before and after.

        The shell has no job control, so a stopped program stays the terminal's foreground."""
        script = self.path("run.sh")
        with open(script, "w") as text:
            # The shell shares the program's process group: it must outlive the break key.
            text.write("cd %s\n"
                       "trap : QUIT\n"
                       "stty -a > before\n"
                       "sh -c 'echo $$ > pid; exec \"$0\"' %s\n"
                       "s=$?\n"
                       "stty -a > after\n"
                       "echo status=$s\n"
                       "exec sleep 600\n" % (shlex.quote(self.folder.name), shlex.quote(PROGRAM)))
        self.tmux.start(columns, lines, "sh " + shlex.quote(script))

    def program_pid(self):
        with open(self.path("pid")) as pid:
            return int(pid.read())

    def modes_now(self):
        tty = self.tmux.run("display", "-p", "#{pane_tty}").strip()
        return subprocess.run(["stty", "-a", "-F", tty], check=True, capture_output=True,
                              text=True).stdout

    def saved_modes(self):
        with open(self.path("before")) as before:
            return before.read()

    def wait_for_prompt(self):
        self.tmux.wait_for(lambda s: "\nline:" in s, "line input prompt")
        self.tmux.wait_for_cursor(True)

    def wait_for_end(self, status=0):
        screen = self.tmux.wait_for(lambda s: re.search(r"status=\d+", s), "exit status")
        self.assertIn("status=%d" % status, screen)
        return screen

    def assert_terminal_restored(self):
        with open(self.path("after")) as after:
            self.assertEqual(after.read(), self.saved_modes())
        self.assertTrue(self.tmux.cursor()[0], "the cursor is hidden after the end")

    def test_screen_line_input_and_end(self):
        self.start()
        self.wait_for_prompt()
        lines = self.tmux.lines()
        self.assertEqual(lines[0], "plain text")
        self.assertEqual(lines[1], "blinking text")
        self.assertEqual(lines[2], "=" * 79 + "|")
        self.assertEqual(lines[3], "", "the line end after a full row leaves one empty line")
        self.assertEqual(lines[4], "sigma \u03a3")
        self.assertEqual(lines[5], "line:")
        self.assertEqual(self.tmux.cursor(), (True, 6, 7))
        attributes = self.tmux.screen(attributes=True).split("\n")
        self.assertIn("5", sgr_before(attributes[1], "blinking"), "the highlight blinks")
        self.assertNotIn("5", sgr_before(attributes[0], "plain"))
        self.tmux.type("hello world")
        self.tmux.keys("Enter")
        screen = self.wait_for_end()
        self.assertIn("answer [hello world]", screen)
        self.assertEqual(screen.split("\n")[5], "line: hello world")
        self.assert_terminal_restored()

    def test_break_key_ends_line_input_at_once(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.type("abc")
        self.tmux.wait_for(lambda s: "line: abc" in s, "echo of abc")
        self.tmux.keys("C-\\")
        screen = self.wait_for_end()
        self.assertNotIn("answer", screen)
        self.assertIn("line: abc", screen, "the typed part stays on the screen")
        self.assert_terminal_restored()

    def test_control_keys_are_ordinary_characters(self):
        self.start()
        self.wait_for_prompt()
        # Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-V: none may signal, stop output or quote.
        self.tmux.type("a")
        self.tmux.keys("C-c", "C-z", "C-s", "C-v")
        self.tmux.type("b")
        self.tmux.keys("Enter")
        screen = self.wait_for_end()
        # Their echo shows the PC glyphs of codes 3, 26, 19 and 22.
        self.assertIn("answer [a\u2665\u2192\u203c\u25acb]", screen)
        self.assert_terminal_restored()

    def test_terminate_signal_restores_the_terminal(self):
        self.start()
        self.wait_for_prompt()
        os.kill(self.program_pid(), signal.SIGTERM)
        self.wait_for_end(128 + signal.SIGTERM)
        self.assert_terminal_restored()

    def test_a_stop_from_outside_gives_the_terminal_back_until_continued(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.type("ab")
        self.tmux.wait_for(lambda s: "line: ab" in s, "echo of ab")
        pid = self.program_pid()
        os.kill(pid, signal.SIGTSTP)
        wait_until(lambda: process_state(pid) == "T", "the program stopped")
        self.assertEqual(self.modes_now(), self.saved_modes())
        # Wipe the pane, so that what shows after the continue is the program's repaint.
        self.tmux.run("send-keys", "-R")
        self.assertNotIn("line:", self.tmux.screen())
        os.kill(pid, signal.SIGCONT)
        wait_until(lambda: self.modes_now() != self.saved_modes(), "raw mode again")
        # The screen is repainted and line input goes on with what was typed.
        self.tmux.wait_for(lambda s: "line: ab" in s, "repainted line input")
        self.tmux.type("c")
        self.tmux.keys("Enter")
        screen = self.wait_for_end()
        self.assertIn("answer [abc]", screen)
        self.assert_terminal_restored()

    def test_a_resize_repaints_the_screen(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.run("send-keys", "-R")
        self.assertNotIn("line:", self.tmux.screen())
        self.tmux.run("resize-window", "-x", "90", "-y", "30")
        screen = self.tmux.wait_for(lambda s: "\nline:" in s, "repainted screen")
        self.assertEqual(screen.split("\n")[:2], ["plain text", "blinking text"])
        self.tmux.type("x")
        self.tmux.keys("Enter")
        self.assertIn("answer [x]", self.wait_for_end())

    def test_refuses_a_small_terminal(self):
        self.start(60, 20)
        screen = self.wait_for_end(2)
        self.assertIn("terminal_program: the terminal is 60x20; it must be at least 80x24",
                      screen.replace("\n", ""))
        self.assert_terminal_restored()


def wait_until(condition, what):
    end = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


def process_state(pid):
    with open("/proc/%d/stat" % pid) as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def sgr_before(line, text):
    """The SGR parameters in force where text starts on a line captured with attributes."""
    position = line.index(text)
    parameters = set()
    for match in re.finditer(r"\x1b\[([0-9;]*)m", line[:position]):
        codes = match.group(1).split(";")
        if "0" in codes or codes == [""]:
            parameters.clear()
        parameters.update(c for c in codes if c not in ("", "0"))
    return parameters


@unittest.skipUnless(os.path.exists(PROGRAM), "needs PRIMESEEK_BUILD with tests/terminal_program")
class NoTerminalTest(unittest.TestCase):
    def test_refuses_without_a_terminal(self):
        result = subprocess.run([PROGRAM], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.strip(),
                         "terminal_program: standard input and output must be a terminal")


if __name__ == "__main__":
    unittest.main()
