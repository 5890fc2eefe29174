"""Who holds the terminal: job control, stops and continues, signals in the middle of a
write, a window too small, the user's stty and closed descriptors, and the shell's line
after the end. Each test drives the real program in a tmux pane or on a pseudo-terminal."""

import fcntl
import os
import re
import select
import shlex
import shutil
import signal
import tempfile
import termios
import time
import unittest

from harness import (BIN, BUILD, CONTINUE_PROMPT, INDEX_PROMPT, MENU_NUMBER, NUMBER_PROMPT,
                     ProgramInPane, PtyProgram, TableFile, Tmux, process_gone,
                     require_environment, wait_until)

PRIMESEEK = os.path.join(BIN, "primeseek")
STOP_IN_DRAIN = os.path.join(BUILD, "tests", "libstop_in_drain.so")
SHELL_MARK = "shell$"
CANCEL = b"\x18"
START_SEQUENCE = CANCEL + b"\x1b[?7l\x1b7\x1b[1;24r\x1b8\x1b[?25l"
END_SEQUENCE = re.compile(rb"\x18\x1b\[0m\x1b\[r\x1b\[\?7h\x1b\[\d+;\d+H\x1b\[\?25h(\r\n)?")
REPAINT_START = b"\x1b[?25l\x1b[1;24r"
# After a retake: the start sequence, a cancel of the write that the stop cut short, the
# repaint.
RETAKE = re.compile(re.escape(START_SEQUENCE) + b"\x18?" + re.escape(REPAINT_START))
SMALL_WINDOW_MESSAGE = "primeseek: the window is 70x20; it must be at least 80x24"


def process_state(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "X"


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
        return [int(child) for child in listed.read().split()]


class ShellPane:
    """An interactive shell with job control in a tmux pane of its own, 80x25."""

    def __init__(self, test_case, folder):
        self.folder = folder
        self.tmux = Tmux(folder)
        test_case.addCleanup(self.tmux.kill)
        self.tmux.start("PS1='%s' exec bash --norc --noprofile -i" % SHELL_MARK)
        self.shell = int(self.tmux.run("display", "-p", "#{pane_pid}"))
        self.tmux.wait_for_text(SHELL_MARK)
        test_case.addCleanup(self.kill_children)

    def command(self, text):
        self.tmux.type(text)
        self.tmux.keys("Enter")

    def program(self):
        """The one process that the shell runs now."""
        return wait_until(lambda: children(self.shell)[:1], "a program started")[0]

    def modes(self):
        tty = self.tmux.run("display", "-p", "#{pane_tty}").strip()
        descriptor = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        try:
            return termios.tcgetattr(descriptor)
        finally:
            os.close(descriptor)

    def kill_children(self):
        for child in children(self.shell) if not process_gone(self.shell) else []:
            os.kill(child, signal.SIGKILL)


class ScriptPane:
    """The program run by a script in a tmux pane; what the script does after the program
    shows on the screen: the shell's mark, then the exit status and the quit key."""

    def __init__(self, test_case, folder, before, command):
        self.folder = folder
        self.tmux = Tmux(folder)
        test_case.addCleanup(self.tmux.kill)
        script = os.path.join(folder, "run.sh")
        with open(script, "w") as text:
            # The shell shares the program's process group: it must outlive the break key.
            text.write("cd %s\ntrap : QUIT\n%s\nsh -c 'echo $$ > pid; exec \"$0\" \"$@\"' %s\n"
                       "s=$?\nprintf '%s'\nsleep 0.2\n"
                       "echo; echo status=$s; stty -a | grep -o 'quit = [^;]*'\n"
                       "exec sleep 600\n"
                       % (shlex.quote(folder), before, shlex.join(command), SHELL_MARK))
        self.tmux.start("sh " + shlex.quote(script))
        self.pid = int(wait_until(lambda: self.read("pid"), "the program's pid"))
        test_case.addCleanup(os.system, "kill -9 %d 2>/dev/null" % self.pid)

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name)) as file:
                return file.read().strip()
        except OSError:
            return ""

    def wait_for_end(self):
        return self.tmux.wait_for(lambda lines: any(l.startswith("quit = ") for l in lines),
                                  "the script after the program")


class TerminalHoldTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_environment()

    def folder(self):
        folder = tempfile.mkdtemp(prefix="primeseek-hold-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def test_an_ending_signal_ends_a_stopped_or_background_program(self):
        # kill %1 sends SIGTERM to a stopped job, then SIGCONT; bg lets it run unseen.
        for how in ("kill %1 on the stopped job", "SIGTERM to the job in the background"):
            with self.subTest(how=how):
                shell = ShellPane(self, self.folder())
                TableFile(shell.folder)
                shell.command("stty -a > before")
                shell.command(shlex.quote(PRIMESEEK))
                program = shell.program()
                shell.tmux.wait_for_text(MENU_NUMBER)
                shell.tmux.type("1")
                shell.tmux.wait_for_text(INDEX_PROMPT)
                os.kill(program, signal.SIGTSTP)
                wait_until(lambda: process_state(program) == "T", "the program stopped")
                if how.startswith("kill"):
                    shell.command("kill %1")
                else:
                    shell.command("bg")
                    wait_until(lambda: process_state(program) in "SR", "running again")
                    os.kill(program, signal.SIGTERM)
                wait_until(lambda: process_gone(program), "the program to end")
                shell.command("stty -a > after")
                wait_until(lambda: os.path.exists(os.path.join(shell.folder, "after")),
                           "the modes after")
                with open(os.path.join(shell.folder, "before")) as before, \
                        open(os.path.join(shell.folder, "after")) as after:
                    self.assertEqual(after.read(), before.read())

    def test_the_cursor_shows_again_after_a_stop_and_after_a_bare_continue(self):
        shell = ShellPane(self, self.folder())
        TableFile(shell.folder)
        shell.command(shlex.quote(PRIMESEEK))
        program = shell.program()
        shell.tmux.wait_for_text(MENU_NUMBER)
        shell.tmux.type("1")
        shell.tmux.wait_for_text(INDEX_PROMPT)
        shell.tmux.type("42")
        wait_until(lambda: shell.tmux.cursor()[0], "the cursor shown at the question")
        at = shell.tmux.cursor()
        os.kill(program, signal.SIGTSTP)
        wait_until(lambda: process_state(program) == "T", "the program stopped")
        shell.command("fg")
        wait_until(lambda: shell.tmux.cursor() == at, "the cursor shown again after fg")
        os.kill(program, signal.SIGCONT)
        time.sleep(0.3)  # the continue's repaint is on its way; the cursor must stay shown
        wait_until(lambda: shell.tmux.cursor() == at, "the cursor shown after a continue")
        shell.tmux.type("0")
        shell.tmux.wait_for_text(INDEX_PROMPT + "420")

    def test_a_stop_while_the_end_drains_leaves_the_terminal_given_back(self):
        folder = self.folder()
        table = TableFile(folder)
        program = ProgramInPane(self, folder, [
            "env", "LD_PRELOAD=" + STOP_IN_DRAIN, "ASAN_OPTIONS=verify_asan_link_order=0",
            PRIMESEEK])
        program.wait_for_menu()
        program.tmux.type("1")
        program.wait_for_prompt(INDEX_PROMPT)
        program.tmux.keys("C-\\")
        wait_until(lambda: process_state(program.pid) == "T", "the stop in the drain")
        os.kill(program.pid, signal.SIGCONT)
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.terminal_problems(), [])
        self.assertTrue(table.unchanged())

    def test_a_stop_in_the_middle_of_a_write_cuts_no_sequence(self):
        # The terminal reads nothing, so a page blocks inside a write; the stop's end
        # sequence cancels the cut sequence, and after the continue nothing of the cut
        # write follows the start sequence: the repaint comes next.
        folder = self.folder()
        TableFile(folder)
        program = PtyProgram(self, PRIMESEEK, folder)
        program.wait_for_menu()
        program.write("1")
        program.wait_for_prompt(INDEX_PROMPT)
        program.write("2\r" + "\r" * 500)
        wait_until(stalls(program), "the program's writes to block")
        raw = RawReader(program)
        os.kill(program.process.pid, signal.SIGTSTP)
        raw.read_for(1.0)  # the stop's end sequence waits a little for a reader
        self.assertEqual(process_state(program.process.pid), "T")
        os.kill(program.process.pid, signal.SIGCONT)
        raw.read_until(lambda data: START_SEQUENCE in data and
                       REPAINT_START in data[data.rfind(START_SEQUENCE):])
        end = END_SEQUENCE.search(raw.data)
        self.assertIsNotNone(end, "the stop's end sequence, led by a cancel")
        after = raw.data[end.end():]
        self.assertIsNotNone(RETAKE.match(after), "after the stop: %r" % after[:80])

    def test_an_end_signal_on_a_stalled_terminal_cancels_the_cut_sequence(self):
        folder = self.folder()
        TableFile(folder)
        program = PtyProgram(self, PRIMESEEK, folder)
        program.wait_for_menu()
        program.write("1")
        program.wait_for_prompt(INDEX_PROMPT)
        program.write("2\r" + "\r" * 500)
        wait_until(stalls(program), "the program's writes to block")
        raw = RawReader(program)
        os.kill(program.process.pid, signal.SIGTERM)
        raw.read_until(lambda data: program.process.poll() is not None, closed_ok=True)
        raw.read_for(0.3)  # what it wrote before it ended
        self.assertEqual(program.process.wait(), -signal.SIGTERM)
        end = END_SEQUENCE.search(raw.data)
        self.assertIsNotNone(end, "the end sequence, led by a cancel: %r" % raw.data[-80:])
        self.assertEqual(raw.data[end.end():], b"")

    def test_typed_ahead_keys_are_discarded_after_a_break_with_a_resize_pending(self):
        folder = self.folder()
        TableFile(folder)
        program = PtyProgram(self, PRIMESEEK, folder)
        program.wait_for_menu()
        program.write("1")
        program.wait_for_prompt(INDEX_PROMPT)
        program.write("2\r" + "\r" * 500)
        wait_until(stalls(program), "the program's writes to block")
        pid = program.process.pid
        os.kill(pid, signal.SIGSTOP)
        wait_until(lambda: process_state(pid) == "T", "the program stopped")
        program.write("typed ahead\r")
        # Not the controlling terminal: the break key and the resize come as signals.
        for signal_number in (signal.SIGQUIT, signal.SIGWINCH, signal.SIGCONT):
            os.kill(pid, signal_number)
        RawReader(program).read_until(lambda data: program.process.poll() is not None,
                                      closed_ok=True)
        self.assertEqual(program.process.wait(), 0)
        modes = termios.tcgetattr(program.slave)
        modes[3] &= ~termios.ICANON
        modes[6][termios.VMIN] = 0
        modes[6][termios.VTIME] = 0
        termios.tcsetattr(program.slave, termios.TCSANOW, modes)
        self.assertEqual(os.read(program.slave, 4096), b"", "bytes left for the shell")

    def test_the_break_key_is_ctrl_backslash_whatever_the_users_quit_key(self):
        for setting, shown in (("undef", "<undef>"), ("^X", "^X")):
            with self.subTest(quit=setting):
                folder = self.folder()
                TableFile(folder)
                pane = ScriptPane(self, folder, "stty quit " + setting, [PRIMESEEK])
                pane.tmux.wait_for_text(MENU_NUMBER)
                pane.tmux.type("1")
                pane.tmux.wait_for_text(INDEX_PROMPT)
                pane.tmux.type("2.5")
                pane.tmux.wait_for_text(INDEX_PROMPT + "2.5")
                pane.tmux.keys("C-\\")
                lines = pane.wait_for_end()
                self.assertIn("status=0", lines)
                self.assertIn("quit = " + shown, lines)

    def test_the_shell_starts_at_column_1_below_the_last_output(self):
        def break_at_question(pane):
            pane.tmux.type("1")
            pane.tmux.wait_for_text(INDEX_PROMPT)
            pane.tmux.type("2.5")
            pane.tmux.wait_for_text(INDEX_PROMPT + "2.5")
            pane.tmux.keys("C-\\")
            return INDEX_PROMPT + "2.5"

        def terminate_at_question(pane):
            pane.tmux.type("2")
            pane.tmux.wait_for_text(NUMBER_PROMPT)
            pane.tmux.type("77")
            pane.tmux.wait_for_text(NUMBER_PROMPT + "77")
            os.kill(pane.pid, signal.SIGTERM)
            return NUMBER_PROMPT + "77"

        def break_at_page_prompt(pane):
            pane.tmux.type("2")
            pane.tmux.wait_for_text(NUMBER_PROMPT)
            pane.tmux.type("1000")
            pane.tmux.keys("Enter")
            pane.tmux.wait_for_text(CONTINUE_PROMPT.rstrip())
            pane.tmux.keys("C-\\")
            return CONTINUE_PROMPT

        cases = [("break at the index question", True, break_at_question),
                 ("SIGTERM at the number question", True, terminate_at_question),
                 ("break at the page prompt", True, break_at_page_prompt),
                 ("the report of a missing table", False, None)]
        for name, with_table, drive in cases:
            with self.subTest(case=name):
                folder = self.folder()
                if with_table:
                    TableFile(folder)
                pane = ScriptPane(self, folder, ":", [PRIMESEEK])
                if drive:
                    pane.tmux.wait_for_text(MENU_NUMBER)
                    last = drive(pane)
                else:
                    last = "Error 63  at pgm-ctr: "
                lines = pane.wait_for_end()
                shown = "\n".join(lines)
                # The last output's row holds nothing more; the shell (after its own
                # report of the signal) starts at column 1 of a later row.
                row = next((i for i, line in enumerate(lines) if line.startswith(last.rstrip())),
                           None)
                self.assertIsNotNone(row, shown)
                self.assertRegex(lines[row], "^" + re.escape(last.rstrip()) + r"( \d+)?$")
                self.assertTrue(any(line.startswith(SHELL_MARK) for line in lines[row + 1:]),
                                shown)

    def test_a_window_too_small_shows_a_message_and_repaints_when_large_again(self):
        folder = self.folder()
        TableFile(folder)
        program = ProgramInPane(self, folder, [PRIMESEEK])
        tmux = program.tmux
        program.wait_for_menu()
        tmux.type("1")
        program.wait_for_prompt(INDEX_PROMPT)
        before, cursor = tmux.lines(), tmux.cursor()
        for typed in ("", "5"):
            tmux.run("resize-window", "-x", "70", "-y", "20")
            tmux.wait_for(lambda lines: lines[0] == SMALL_WINDOW_MESSAGE and not any(lines[1:]),
                          "the message alone")
            if typed:
                tmux.type(typed)
                tmux.keys("Enter")
                time.sleep(0.3)  # the page is printed meanwhile, but not shown
                self.assertEqual(tmux.lines()[0], SMALL_WINDOW_MESSAGE)
                self.assertFalse(any(tmux.lines()[1:]))
            tmux.run("resize-window", "-x", "80", "-y", "25")
            if not typed:
                tmux.wait_for(lambda lines: lines == before, "the screen as before")
                self.assertEqual(tmux.cursor(), cursor)
        # The answer typed while the window was small was taken: the page for index 5.
        lines = tmux.wait_for(lambda lines: lines[23].startswith(CONTINUE_PROMPT.rstrip()),
                              "the page prompt")
        self.assertTrue(any(re.match(r"\s+5\s+11\s+13\s+17\s+19\s+23\s", l) for l in lines))
        self.assertEqual(tmux.cursor(), (True, 24, len(CONTINUE_PROMPT) + 1))

    def test_the_cursor_of_a_pending_scroll_stands_in_column_1(self):
        folder = self.folder()
        TableFile(folder)
        program = ProgramInPane(self, folder, [PRIMESEEK])
        tmux = program.tmux
        program.wait_for_menu()
        tmux.type("2")
        program.wait_for_prompt(NUMBER_PROMPT)
        tmux.type("1000")
        tmux.keys("Enter")
        program.wait_for_prompt(CONTINUE_PROMPT)
        rest = "x" * (80 - len(CONTINUE_PROMPT))
        tmux.type(rest)
        tmux.wait_for(lambda lines: lines[23] == CONTINUE_PROMPT + rest, "a full last row")
        wait_until(lambda: tmux.cursor() == (True, 24, 1), "the cursor at line 24, column 1")
        tmux.type("y")
        tmux.wait_for(lambda lines: lines[23] == "y", "the scroll made by the next key")
        self.assertEqual(tmux.cursor(), (True, 24, 2))

    def test_closed_standard_descriptors_never_become_the_table(self):
        folder = self.folder()
        table = TableFile(folder)
        program = ProgramInPane(self, folder, ["sh", "-c",
                                               "exec %s 2>&-" % shlex.quote(PRIMESEEK)])
        program.wait_for_menu()
        self.assertEqual(os.readlink("/proc/%d/fd/2" % program.pid), "/dev/null")
        program.tmux.type("x")  # a wrong key: the tone
        program.tmux.keys("C-\\")
        program.tmux.type("y")
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.terminal_problems(), [])
        self.assertTrue(table.unchanged(), "the table file was changed")

    def test_a_tone_that_cannot_start_its_thread_is_silent(self):
        folder = self.folder()
        table = TableFile(folder)
        # The user needs the folder, the table and a program it can reach.
        os.chmod(folder, 0o777)
        os.chmod(table.path, 0o666)
        table.state = table.current_state()
        program_copy = os.path.join(folder, "primeseek")
        shutil.copy(PRIMESEEK, program_copy)
        # An unprivileged user with one process at most: no thread can start.
        program = ProgramInPane(self, folder, [
            "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            "prlimit", "--nproc=1", "sh", "-c", "exec ./primeseek 2>&-"])
        program.wait_for_menu()
        program.tmux.type("x")  # a wrong key: the tone
        time.sleep(0.3)
        self.assertEqual(threads(program.pid), 1, "the tone thread started after all")
        program.tmux.keys("C-\\")
        program.tmux.type("y")
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.terminal_problems(), [])
        self.assertTrue(table.unchanged(), "the table file was changed")


def stalls(program, polls=5):
    samples = []

    def stalled():
        samples.append(program.written_bytes())
        return len(samples) > polls and len(set(samples[-polls:])) == 1
    return stalled


class RawReader:
    """The bytes the program writes from now on, as they are."""

    def __init__(self, program):
        self.program = program
        self.data = b""

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self._read(end - time.monotonic())

    def read_until(self, condition, closed_ok=False, deadline=30.0):
        end = time.monotonic() + deadline
        while not condition(self.data):
            if time.monotonic() > end:
                raise AssertionError("timed out; last bytes %r" % self.data[-120:])
            if not self._read(0.2) and closed_ok and condition(self.data):
                break

    def _read(self, timeout):
        ready, _, _ = select.select([self.program.master], [], [], max(0.0, timeout))
        if not ready:
            return True
        try:
            chunk = os.read(self.program.master, 65536)
        except OSError:
            return False
        self.data += chunk
        return bool(chunk)


if __name__ == "__main__":
    unittest.main()
