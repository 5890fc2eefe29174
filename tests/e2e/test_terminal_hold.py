"""Who holds the terminal: job control, stops and continues, signals in the middle of a
write, a window too small, the user's stty and closed descriptors, and the shell's line
after the end. Each test drives the real program in a tmux pane or on a pseudo-terminal."""

import fcntl
import os
import re
import shlex
import shutil
import signal
import struct
import tempfile
import termios
import time
import unittest

from primeseek_harness import (LATIN, Emulator, ProgramInPane, PtyProgram, TableFile, Tmux,
                               build_path, process_gone, process_state, program_path,
                               wait_until)

SHELL_MARK = "shell$"
CANCEL = b"\x18"
CURSOR_COLOUR = b"\x1b]12;#c0c0c0\x1b\\"
CURSOR_COLOUR_BACK = b"\x1b]112\x1b\\"
START_SEQUENCE = CANCEL + b"\x1b[?7l\x1b7\x1b[1;24r\x1b8\x1b[?25l" + CURSOR_COLOUR
END_SEQUENCE = re.compile(rb"\x18\x1b\[0m\x1b\[r\x1b\[\?7h\x1b\[\d+;\d+H\x1b\[\?25h"
                          + re.escape(CURSOR_COLOUR_BACK) + rb"(\r\n)?")
REPAINT_START = b"\x1b[?25l\x1b[1;24r"
# After a retake: the start sequence, a cancel of the write that the stop cut short, the
# repaint.
RETAKE = re.compile(re.escape(START_SEQUENCE) + b"\x18?" + re.escape(REPAINT_START))
SMALL_WINDOW_MESSAGE = "primeseek: the window is 70x20; it must be at least 80x24"


def children(pid):
    with open("/proc/%d/task/%d/children" % (pid, pid)) as listed:
        return [int(child) for child in listed.read().split()]


class ShellPane:
    """An interactive shell with job control in a tmux pane of its own, 80x25."""

    def __init__(self, test_case, folder):
        self.folder = folder
        self.tmux = test_case.enterContext(
            Tmux("PS1='%s' exec bash --norc --noprofile -i" % SHELL_MARK, folder))
        self.shell = int(self.tmux.run("display", "-p", "#{pane_pid}"))
        self.tmux.wait_for_text(SHELL_MARK)

    def command(self, text):
        self.tmux.enter(text)

    def program(self):
        """The one process that the shell runs now."""
        return wait_until(lambda: children(self.shell)[:1], "a program started")[0]

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name)) as file:
                return file.read()
        except OSError:
            return ""


SCRIPT = """cd %(folder)s
trap : QUIT
%(before)s
sh -c 'echo $$ > pid; exec "$0" "$@"' %(command)s
s=$?
printf '%(mark)s'
sleep 0.2
echo; echo status=$s; stty -a | grep -o 'quit = [^;]*'
exec sleep 600
"""


class ScriptPane:
    """The program run by a script in a tmux pane: what the script does after the program
    shows where the program left the cursor (the shell's mark), the exit status and the
    quit key. The script shares the program's process group and outlives the break key."""

    def __init__(self, test_case, folder, before, command):
        self.folder = folder
        script = os.path.join(folder, "run.sh")
        with open(script, "w") as text:
            text.write(SCRIPT % {"folder": shlex.quote(folder), "before": before,
                                 "command": shlex.join(command), "mark": SHELL_MARK})
        self.tmux = test_case.enterContext(Tmux("sh " + shlex.quote(script), folder))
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


def stalls(program, polls=5):
    """Holds once the program's count of written bytes (read or not) stays the same."""
    samples = []

    def stalled():
        samples.append(program.proc_field("io", "wchar"))
        return len(samples) > polls and len(set(samples[-polls:])) == 1
    return stalled


def stalled_listing(test_case, folder, controlling=True):
    """primeseek on a pseudo-terminal that reads nothing, blocked in a page's write."""
    TableFile(folder)
    program = test_case.enterContext(PtyProgram([program_path("primeseek")], folder,
                                                controlling=controlling))
    program.wait_for_menu()
    program.send(LATIN.KeyIndex)
    program.wait_for_prompt(LATIN.IndexPrompt)
    program.send("2\r" + "\r" * 500)  # pages that nobody reads
    wait_until(stalls(program), "the program's writes to block")
    return program


class TerminalHoldTest(unittest.TestCase):
    def folder(self):
        folder = tempfile.mkdtemp(prefix="primeseek-hold-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def in_pane(self, command, **options):
        folder = self.folder()
        table = TableFile(folder)
        return self.enterContext(ProgramInPane(folder, command, **options)), table

    def shell_at_index_question(self):
        shell = ShellPane(self, self.folder())
        TableFile(shell.folder)
        shell.command("stty -a > before; " + shlex.quote(program_path("primeseek")))
        shell.tmux.wait_for_text(LATIN.MenuLineNumber)
        program = shell.program()
        self.addCleanup(os.system, "kill -9 %d 2>/dev/null" % program)
        shell.tmux.type(LATIN.KeyIndex)
        shell.tmux.wait_for_text(LATIN.IndexPrompt)
        return shell, program

    def test_an_ending_signal_ends_a_stopped_or_background_program(self):
        # kill %1 sends SIGTERM to a stopped job, then SIGCONT; bg lets it run unseen.
        for how in ("kill %1 on the stopped job", "SIGTERM to the job in the background"):
            with self.subTest(how=how):
                shell, program = self.shell_at_index_question()
                os.kill(program, signal.SIGTSTP)
                wait_until(lambda: process_state(program) == "T", "the program stopped")
                if how.startswith("kill"):
                    shell.command("kill %1")
                else:
                    shell.command("bg")
                    wait_until(lambda: process_state(program) in "SR", "running again")
                    os.kill(program, signal.SIGTERM)
                wait_until(lambda: process_gone(program), "the program to end",
                           describe=shell.tmux.describe)
                shell.command("stty -a > after")
                after = wait_until(lambda: shell.read("after").endswith("\n"),
                                   "the modes after") and shell.read("after")
                self.assertEqual(after, shell.read("before"))

    def test_the_cursor_shows_again_after_a_stop_and_after_a_bare_continue(self):
        shell, program = self.shell_at_index_question()
        shell.tmux.type("42")
        wait_until(lambda: shell.tmux.cursor()[0], "the cursor shown at the question")
        at = shell.tmux.cursor()
        os.kill(program, signal.SIGTSTP)
        wait_until(lambda: process_state(program) == "T", "the program stopped")
        shell.command("fg")
        wait_until(lambda: shell.tmux.cursor() == at, "the cursor shown again after fg",
                   describe=shell.tmux.describe)
        os.kill(program, signal.SIGCONT)
        time.sleep(0.3)  # the continue's repaint is on its way; the cursor must stay shown
        wait_until(lambda: shell.tmux.cursor() == at, "the cursor shown after a continue")
        shell.tmux.type("0")
        shell.tmux.wait_for_text(LATIN.IndexPrompt + "420")

    def test_a_stop_while_the_end_drains_leaves_the_terminal_given_back(self):
        program, table = self.in_pane([
            "env", "LD_PRELOAD=" + build_path("tests", "libstop_in_drain.so"),
            "ASAN_OPTIONS=verify_asan_link_order=0", program_path("primeseek")])
        program.wait_for_menu()
        program.tmux.type(LATIN.KeyIndex)
        program.wait_for_prompt(LATIN.IndexPrompt)
        program.tmux.keys("C-\\")
        wait_until(lambda: process_state(program.pid) == "T", "the stop in the drain")
        os.kill(program.pid, signal.SIGCONT)
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.terminal_problems(), [])
        self.assertTrue(table.unchanged())

    def test_a_stop_in_the_middle_of_a_write_cuts_no_sequence(self):
        # The page blocked inside a write: the stop's end sequence cancels the cut
        # sequence, and after the continue nothing of the cut write follows the start
        # sequence: the repaint comes next.
        program = stalled_listing(self, self.folder())
        start = len(program.out)
        os.kill(program.pid, signal.SIGTSTP)
        program.read_until(lambda: process_state(program.pid) == "T", "the program stopped")
        program.drain()
        os.kill(program.pid, signal.SIGCONT)
        program.read_until(lambda: RETAKE.search(program.out, start), "the repaint")
        after = bytes(program.out[start:])
        end = END_SEQUENCE.search(after)
        self.assertIsNotNone(end, "the stop's end sequence, led by a cancel")
        self.assertIsNotNone(RETAKE.match(after, end.end()),
                             "after the stop: %r" % after[end.end():end.end() + 80])

    def test_an_end_signal_on_a_stalled_terminal_cancels_the_cut_sequence(self):
        program = stalled_listing(self, self.folder())
        start = len(program.out)
        os.kill(program.pid, signal.SIGTERM)
        self.assertEqual(program.read_to_end(), -signal.SIGTERM)
        after = bytes(program.out[start:])
        end = END_SEQUENCE.search(after)
        self.assertIsNotNone(end, "the end sequence, led by a cancel: %r" % after[-80:])
        self.assertEqual(after[end.end():], b"")

    def test_the_cursor_colour_is_the_programs_only_while_it_holds_the_terminal(self):
        # A terminal in black on white draws its cursor black, over the program's black.
        # Handed back: the terminal's own (None), or on rxvt, which takes no reset, the
        # foreground's palette index that COLORFGBG names; where none can be handed back,
        # nothing is sent.
        for term, colours, colour, back, ending in [
                ("xterm-256color", "0;default;15", "#c0c0c0", None, "signal"),
                ("xterm-256color", "", "#c0c0c0", None, "break key"),
                ("linux", "", None, None, "break key"),
                ("rxvt-unicode-256color", "0;default;15", "#c0c0c0", "0", "signal"),
                ("rxvt-unicode", "12;0", "#c0c0c0", "12", "break key"),
                ("rxvt-unicode-256color", "default;default", None, None, "break key")]:
            with self.subTest(term=term, colours=colours, ending=ending):
                folder = self.folder()
                TableFile(folder)
                program = self.enterContext(PtyProgram([program_path("primeseek")], folder,
                                                       {"TERM": term, "COLORFGBG": colours}))
                screen = program.screen
                program.wait_for_menu()
                self.assertEqual(screen.cursor_colour, colour)
                os.kill(program.pid, signal.SIGTSTP)
                program.read_until(lambda: process_state(program.pid) == "T", "the stop")
                program.drain()
                self.assertEqual(screen.cursor_colour, back, "given back at the stop")
                stopped = len(program.out)
                os.kill(program.pid, signal.SIGCONT)
                program.wait_for(REPAINT_START, stopped)
                self.assertEqual(screen.cursor_colour, colour, "taken again at the continue")
                fcntl.ioctl(program.master, termios.TIOCSWINSZ, struct.pack("HHHH", 20, 70, 0, 0))
                program.wait_for_screen(lambda s: s.lines()[0] == SMALL_WINDOW_MESSAGE,
                                        "the window message")
                if ending == "signal":
                    os.kill(program.pid, signal.SIGTERM)
                    self.assertEqual(program.read_to_end(), -signal.SIGTERM)
                else:
                    program.send(b"\x1c")  # the break key, and a key, at which the menu ends
                    program.drain(0.1)
                    program.send(b"\r")
                    self.assertEqual(program.read_to_end(), 0)
                self.assertEqual(screen.cursor_colour, back, "given back at the end")
                if colour is None:
                    self.assertNotIn(b"\x1b]", program.out)

    def test_what_the_window_showed_before_the_start_stays_in_the_scrollback(self):
        def menu_screen(shown, environment=None, clear_keeps_window=False):
            folder = self.folder()
            TableFile(folder)
            program = self.enterContext(PtyProgram([program_path("primeseek")], folder,
                                                   environment))
            # Set before the first read, which is where the program's output is fed.
            program.screen.clear_keeps_window = clear_keeps_window
            program.screen.feed("\r\n".join(shown))  # the shell's, before the program's
            program.wait_for_menu()
            return program
        def own_clear(shown):
            """What a VTE window keeps of the shell's lines at the program's clear alone:
            the window, blank lines and all, after what had already scrolled off."""
            window = Emulator(clear_keeps_window=True)
            window.feed("\r\n".join(shown) + "\x1b[2J")
            return list(window.scrolled)
        blank = menu_screen([]).screen
        # VTE's clear keeps the window by itself: the program pushes nothing more, not even
        # where a terminal started from a VTE window has inherited its variable.
        terminals = [("a clear that drops the window", {}, False),
                     ("VTE's", {"VTE_VERSION": "7006"}, True),
                     ("another's, under VTE", {"VTE_VERSION": "7006", "TERM": "xterm"}, False)]
        for terminal, environment, clear_keeps_window in terminals:
            for name, earlier in [("a few lines", ["earlier work 1", "earlier work 2"]),
                                  ("more than the window", ["line %d" % n for n in range(40)])]:
                with self.subTest(terminal=terminal, shown=name):
                    shown = earlier + ["shell$ primeseek"]
                    program = menu_screen(shown, environment, clear_keeps_window)
                    screen = program.screen
                    if clear_keeps_window:
                        self.assertEqual(list(screen.scrolled), own_clear(shown))
                        self.assertTrue(program.out.startswith(START_SEQUENCE), program.out[:40])
                    else:
                        # Every line down to the command line, and no blank line below it.
                        self.assertEqual(list(screen.scrolled), shown)
                    self.assertEqual((screen.lines(), screen.line, screen.column),
                                     (blank.lines(), blank.line, blank.column))

    def test_typed_ahead_keys_are_discarded_after_a_break_with_a_resize_pending(self):
        # Not the controlling terminal: the break key and the resize come as signals.
        program = stalled_listing(self, self.folder(), controlling=False)
        os.kill(program.pid, signal.SIGSTOP)
        wait_until(lambda: process_state(program.pid) == "T", "the program stopped")
        program.send("typed ahead\r")
        for signal_number in (signal.SIGQUIT, signal.SIGWINCH, signal.SIGCONT):
            os.kill(program.pid, signal_number)
        program.read_until(lambda: program.poll() is not None, "the program to end")
        self.assertEqual(program.wait(), 0)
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
                pane = ScriptPane(self, folder, "stty quit " + setting,
                                  [program_path("primeseek")])
                pane.tmux.wait_for_text(LATIN.MenuLineNumber)
                pane.tmux.type(LATIN.KeyIndex)
                pane.tmux.wait_for_text(LATIN.IndexPrompt)
                pane.tmux.type("2.5")
                pane.tmux.wait_for_text(LATIN.IndexPrompt + "2.5")
                pane.tmux.keys("C-\\")
                lines = pane.wait_for_end()
                self.assertIn("status=0", lines)
                self.assertIn("quit = " + shown, lines)

    def test_the_shell_starts_at_column_1_below_the_last_output(self):
        def break_at_question(pane):
            pane.tmux.type(LATIN.KeyIndex)
            pane.tmux.wait_for_text(LATIN.IndexPrompt)
            pane.tmux.type("2.5")
            pane.tmux.wait_for_text(LATIN.IndexPrompt + "2.5")
            pane.tmux.keys("C-\\")
            return LATIN.IndexPrompt + "2.5"

        def terminate_at_question(pane):
            pane.tmux.type(LATIN.KeyNumber)
            pane.tmux.wait_for_text(LATIN.NumberPrompt)
            pane.tmux.type("77")
            pane.tmux.wait_for_text(LATIN.NumberPrompt + "77")
            os.kill(pane.pid, signal.SIGTERM)
            return LATIN.NumberPrompt + "77"

        def break_at_page_prompt(pane):
            pane.tmux.type(LATIN.KeyNumber)
            pane.tmux.wait_for_text(LATIN.NumberPrompt)
            pane.tmux.enter("1000")
            pane.tmux.wait_for_text(LATIN.ContinuePrompt.rstrip())
            pane.tmux.keys("C-\\")
            return LATIN.ContinuePrompt

        cases = [("break at the index question", True, break_at_question),
                 ("SIGTERM at the number question", True, terminate_at_question),
                 ("break at the page prompt", True, break_at_page_prompt),
                 ("the report of a missing table", False, None)]
        for name, with_table, drive in cases:
            with self.subTest(case=name):
                folder = self.folder()
                if with_table:
                    TableFile(folder)
                pane = ScriptPane(self, folder, ":", [program_path("primeseek")])
                if drive:
                    pane.tmux.wait_for_text(LATIN.MenuLineNumber)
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
        program, _ = self.in_pane([program_path("primeseek")])
        tmux = program.tmux
        program.wait_for_menu()
        tmux.type(LATIN.KeyIndex)
        program.wait_for_prompt(LATIN.IndexPrompt)
        before, cursor = tmux.lines(), tmux.cursor()
        for typed in ("", "5"):
            tmux.resize(70, 20)
            tmux.wait_for(lambda lines: lines[0] == SMALL_WINDOW_MESSAGE and not any(lines[1:]),
                          "the message alone")
            if typed:
                tmux.enter(typed)
                time.sleep(0.3)  # the page is printed meanwhile, but not shown
                self.assertEqual(tmux.lines()[0], SMALL_WINDOW_MESSAGE)
                self.assertFalse(any(tmux.lines()[1:]))
            tmux.resize(80, 25)
            if not typed:
                tmux.wait_for(lambda lines: lines == before, "the screen as before")
                self.assertEqual(tmux.cursor(), cursor)
        # The answer typed while the window was small was taken: the page for index 5.
        prompt = LATIN.ContinuePrompt
        lines = tmux.wait_for(lambda lines: lines[23] == prompt.rstrip(), "the page prompt")
        self.assertTrue(any(re.match(r"\s+5\s+11\s+13\s+17\s+19\s+23\s", l) for l in lines))
        self.assertEqual(tmux.cursor(), (True, 24, len(prompt) + 1))

    def test_the_cursor_of_a_pending_scroll_stands_in_column_1(self):
        program, _ = self.in_pane([program_path("primeseek")])
        tmux = program.tmux
        program.wait_for_menu()
        tmux.type(LATIN.KeyNumber)
        program.wait_for_prompt(LATIN.NumberPrompt)
        tmux.enter("1000")
        prompt = LATIN.ContinuePrompt
        program.wait_for_prompt(prompt)
        rest = "x" * (80 - len(prompt))
        tmux.type(rest)
        tmux.wait_for_line(24, prompt + rest)
        wait_until(lambda: tmux.cursor() == (True, 24, 1), "the cursor at line 24, column 1",
                   describe=tmux.describe)
        tmux.type("y")
        tmux.wait_for_line(24, "y")
        self.assertEqual(tmux.cursor(), (True, 24, 2))

    def test_closed_standard_descriptors_never_become_the_table(self):
        program, table = self.in_pane(
            ["sh", "-c", "exec %s 2>&-" % shlex.quote(program_path("primeseek"))])
        program.wait_for_menu()
        self.assertEqual(os.readlink("/proc/%d/fd/2" % program.pid), "/dev/null")
        program.tmux.type("x")  # a wrong key: the tone
        # Its tone's thread shows that the menu took the key; a break that came before would
        # end the program at this key, and the "y" below would land in the shell.
        wait_until(lambda: len(os.listdir("/proc/%d/task" % program.pid)) > 1,
                   "the wrong key's tone")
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
        shutil.copy(program_path("primeseek"), os.path.join(folder, "primeseek"))
        # An unprivileged user with one process at most: no thread can start.
        program = self.enterContext(ProgramInPane(folder, [
            "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
            "prlimit", "--nproc=1", "sh", "-c", "exec ./primeseek 2>&-"]))
        program.wait_for_menu()
        program.tmux.type("x")  # a wrong key: the tone
        time.sleep(0.3)
        self.assertEqual(len(os.listdir("/proc/%d/task" % program.pid)), 1,
                         "the tone thread started after all")
        program.tmux.keys("C-\\")
        program.tmux.type("y")
        self.assertEqual(program.status(), 0)
        self.assertEqual(program.terminal_problems(), [])
        self.assertTrue(table.unchanged(), "the table file was changed")


if __name__ == "__main__":
    unittest.main()
