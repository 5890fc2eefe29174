"""Signals and faults on the real terminal. Each leaves the terminal as it was (modes,
cursor shown, scroll region, autowrap, attributes) and the table file unchanged in bytes
and mtime; when the terminal itself goes away the program ends instead of spinning."""

import os
import shutil
import signal
import tempfile
import unittest

from primeseek_harness import (LATIN, ProgramInPane, PtyProgram, TableFile, build_path,
                               process_gone, program_path, wait_until)

GONE_WITHIN = 10.0  # seconds for the program to end once its terminal has gone


def at_menu(run):
    """Already there: the menu polls with the cursor hidden."""


def at_index_question(run):
    run.type(LATIN.KeyIndex)
    run.wait_for_prompt(LATIN.IndexPrompt)
    run.type("12")
    run.wait_for_text(LATIN.IndexPrompt + "12")


def at_page_prompt(run):
    run.type(LATIN.KeyNumber)
    run.wait_for_prompt(LATIN.NumberPrompt)
    run.type("1000\r")
    run.wait_for_prompt(LATIN.ContinuePrompt)


def output_stalls(program, polls=5):
    """A condition that holds once the program's count of written bytes (read or not) has
    stayed the same over several polls: its writes are blocked."""
    samples = []

    def stalled():
        samples.append(program.proc_field("io", "wchar"))
        return len(samples) > polls and len(set(samples[-polls:])) == 1
    return stalled


STATES = [("menu", at_menu), ("index question", at_index_question),
          ("page prompt", at_page_prompt)]


class PaneDriver:
    """The state helpers' view of a program in a tmux pane."""

    def __init__(self, program):
        self.program = program

    def type(self, text):
        self.program.tmux.type(text.replace("\r", ""))
        if text.endswith("\r"):
            self.program.tmux.keys("Enter")

    def wait_for_prompt(self, prompt):
        self.program.wait_for_prompt(prompt)

    def wait_for_text(self, text):
        self.program.tmux.wait_for_text(text)


class PtyDriver:
    """The same for a program on a Python pseudo-terminal."""

    def __init__(self, program):
        self.program = program

    def type(self, text):
        self.program.send(text)

    def wait_for_prompt(self, prompt):
        self.program.wait_for_prompt(prompt)

    def wait_for_text(self, text):
        self.program.wait_for_screen(lambda s: any(text in line for line in s.lines()),
                                     repr(text))


class FaultsTest(unittest.TestCase):
    def folder(self):
        folder = tempfile.mkdtemp(prefix="primeseek-faults-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def in_pane(self, command, setsid=False):
        folder = self.folder()
        table = TableFile(folder)
        program = self.enterContext(ProgramInPane(folder, command, setsid=setsid))
        return program, table

    def on_pty(self):
        """primeseek on a Python pseudo-terminal that is not its controlling terminal, with
        a copy of the table; at the menu."""
        folder = self.folder()
        table = TableFile(folder)
        program = self.enterContext(PtyProgram([program_path("primeseek")], folder,
                                               {"TERM": "xterm"}, controlling=False))
        program.wait_for_menu()
        return program, table

    def test_end_signals_give_the_terminal_back(self):
        for signal_number in (signal.SIGTERM, signal.SIGHUP):
            for state, bring_to in STATES:
                with self.subTest(signal=signal_number.name, state=state):
                    program, table = self.in_pane([program_path("primeseek")])
                    program.wait_for_menu()
                    bring_to(PaneDriver(program))
                    os.kill(program.pid, signal_number)
                    self.assertEqual(program.status(), 128 + signal_number)
                    self.assertEqual(program.terminal_problems(), [])
                    self.assertTrue(table.unchanged(), "the table file was changed")

    def test_the_program_ends_when_its_terminal_goes_away(self):
        # In the pane's session the hang-up comes with SIGHUP; in a session of its own
        # (setsid) the program only finds that its input has ended.
        for setsid in (False, True):
            for state, bring_to in STATES:
                with self.subTest(setsid=setsid, state=state):
                    program, table = self.in_pane([program_path("primeseek")], setsid)
                    program.wait_for_menu()
                    bring_to(PaneDriver(program))
                    program.tmux.run("kill-pane")
                    wait_until(lambda: process_gone(program.pid),
                               "the program to end after its terminal went away", GONE_WITHIN)
                    self.assertTrue(table.unchanged(), "the table file was changed")

    def test_end_of_input_ends_the_program_with_status_0(self):
        states = STATES + [("typing ahead", lambda run: run.type("1" + "7" * 3000))]
        for state, bring_to in states:
            with self.subTest(state=state):
                program, table = self.on_pty()
                bring_to(PtyDriver(program))
                program.hang_up()
                self.assertEqual(program.wait(GONE_WITHIN), 0)
                self.assertTrue(table.unchanged(), "the table file was changed")

    def test_end_signals_end_the_program_while_its_terminal_reads_nothing(self):
        # A terminal that stalls (a frozen window, a stuck connection) blocks the program's
        # writes; a signal to end it must still end it, without waiting on the terminal.
        for signal_number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signal_number.name):
                program, table = self.on_pty()
                program.send(LATIN.KeyIndex)
                program.wait_for_prompt(LATIN.IndexPrompt)
                program.send("2\r" + "\r" * 500)  # pages that nobody reads
                wait_until(output_stalls(program), "the program's writes to block")
                os.kill(program.pid, signal_number)
                self.assertEqual(program.wait(GONE_WITHIN), -signal_number)
                self.assertEqual(program.modes(), program.initial_modes)
                self.assertTrue(table.unchanged(), "the table file was changed")

    def test_a_table_cut_short_under_the_program_ends_with_a_report(self):
        # The file is cut to five records while the program runs: records beyond the end
        # read as zeros, so a walk toward a late index runs past its gap field.
        program, table = self.on_pty()
        os.truncate(table.path, 5 * 256)
        table.state = table.current_state()
        program.send(LATIN.KeyIndex)
        program.wait_for_prompt(LATIN.IndexPrompt)
        program.send("3000000\r")
        self.assertEqual(program.wait(GONE_WITHIN), 0)
        program.wait_for_screen(lambda s: "Error 5  at pgm-ctr: 130" in s.lines(), "the report")
        self.assertTrue(table.unchanged(), "the table file was changed")

    def test_a_table_link_that_leads_nowhere_creates_nothing(self):
        # Only a missing table is created, in the current folder; a PR.999 that is a link
        # to a missing file gets the same report, and no file appears where it points.
        for target in ("elsewhere/created_by_link.999", "missing/created_by_link.999"):
            with self.subTest(target=target):
                folder = self.folder()
                os.mkdir(os.path.join(folder, "run"))
                os.mkdir(os.path.join(folder, "elsewhere"))
                link = os.path.join(folder, "run", "PR.999")
                os.symlink(os.path.join(folder, target), link)
                program = self.enterContext(PtyProgram([program_path("primeseek")],
                                                       os.path.join(folder, "run")))
                self.assertEqual(program.read_to_end(), 0)
                self.assertEqual(program.screen.lines()[10].rstrip(),
                                 "Error 63  at pgm-ctr: 120")
                self.assertTrue(os.path.islink(link))
                self.assertEqual(sorted(os.listdir(folder)), ["elsewhere", "run"])
                self.assertEqual(os.listdir(os.path.join(folder, "elsewhere")), [])
                self.assertEqual(os.listdir(os.path.join(folder, "run")), ["PR.999"])

    def test_a_crash_gives_the_terminal_back(self):
        crashes = [("write", signal.SIGSEGV), ("abort", signal.SIGABRT), ("trap", signal.SIGILL),
                   ("bus", signal.SIGBUS), ("fpe", signal.SIGFPE)]
        for how, signal_number in crashes:
            with self.subTest(crash=how):
                program, table = self.in_pane([build_path("tests", "crash_program"), how])
                program.tmux.wait_for_text("blinking when it crashes")
                program.tmux.type("x")
                self.assertEqual(program.status(), 128 + signal_number)
                self.assertEqual(program.terminal_problems(), [])
                self.assertTrue(table.unchanged(), "the table file was changed")


if __name__ == "__main__":
    unittest.main()
