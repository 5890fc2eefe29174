"""The real terminal layer in a real terminal: terminal_program run in a detached tmux."""

import os
import signal
import subprocess
import tempfile
import unittest

from primeseek_harness import DEADLINE, ProgramInPane, build_path, process_state, wait_until


def terminal_program():
    return build_path("tests", "terminal_program")


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.folder = self.enterContext(tempfile.TemporaryDirectory())

    def start(self, columns=80, lines=25):
        """Runs the program from a shell in the pane, with the modes noted before and after."""
        self.program = self.enterContext(ProgramInPane(
            self.folder, [terminal_program()], columns, lines, restore_check=False))
        self.tmux = self.program.tmux

    def wait_for_prompt(self):
        self.program.wait_for_prompt("line:")

    def wait_for_end(self, status=0):
        self.assertEqual(self.program.wait_for_end(), status)
        return self.tmux.screen()

    def assert_terminal_restored(self):
        self.assertEqual(self.program.read("after"), self.program.read("before"))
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
        cells = self.tmux.cells()
        self.assertEqual([cell.blink for cell in cells[1][:13]], [True] * 13,
                         "the highlight blinks")
        self.assertEqual([cell.blink for cell in cells[0][:10]], [False] * 10)
        self.tmux.enter("hello world")
        screen = self.wait_for_end()
        self.assertIn("answer [hello world]", screen)
        self.assertEqual(screen.split("\n")[5], "line: hello world")
        self.assert_terminal_restored()

    def test_break_key_ends_line_input_at_once(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.type("abc")
        self.tmux.wait_for_text("line: abc")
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
        self.tmux.enter("b")
        screen = self.wait_for_end()
        # Their echo shows the PC glyphs of codes 3, 26, 19 and 22.
        self.assertIn("answer [a\u2665\u2192\u203c\u25acb]", screen)
        self.assert_terminal_restored()

    def test_terminate_signal_restores_the_terminal(self):
        self.start()
        self.wait_for_prompt()
        os.kill(self.program.pid, signal.SIGTERM)
        self.wait_for_end(128 + signal.SIGTERM)
        self.assert_terminal_restored()

    def test_a_stop_from_outside_gives_the_terminal_back_until_continued(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.type("ab")
        self.tmux.wait_for_text("line: ab")
        pid = self.program.pid
        os.kill(pid, signal.SIGTSTP)
        wait_until(lambda: process_state(pid) == "T", "the program stopped")
        self.assertEqual(self.program.modes_now(), self.program.read("before"))
        # Wipe the pane, so that what shows after the continue is the program's repaint.
        self.tmux.keys("-R")
        self.assertNotIn("line:", self.tmux.screen())
        os.kill(pid, signal.SIGCONT)
        wait_until(lambda: self.program.modes_now() != self.program.read("before"),
                   "raw mode again")
        # The screen is repainted and line input goes on with what was typed.
        self.tmux.wait_for_text("line: ab")
        self.tmux.enter("c")
        screen = self.wait_for_end()
        self.assertIn("answer [abc]", screen)
        self.assert_terminal_restored()

    def test_a_resize_repaints_the_screen(self):
        self.start()
        self.wait_for_prompt()
        self.tmux.keys("-R")
        self.assertNotIn("line:", self.tmux.screen())
        self.tmux.resize(90, 30)
        lines = self.tmux.wait_for(lambda lines: any(line.startswith("line:") for line in lines),
                                   "the repainted screen")
        self.assertEqual(lines[:2], ["plain text", "blinking text"])
        self.tmux.enter("x")
        self.assertIn("answer [x]", self.wait_for_end())

    def test_refuses_a_small_terminal(self):
        self.start(60, 20)
        screen = self.wait_for_end(2)
        self.assertIn("terminal_program: the terminal is 60x20; it must be at least 80x24",
                      screen.replace("\n", ""))
        self.assert_terminal_restored()


class NoTerminalTest(unittest.TestCase):
    def test_refuses_without_a_terminal(self):
        result = subprocess.run([terminal_program()], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=DEADLINE)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.stderr.strip(),
                         "terminal_program: standard input and output must be a terminal")


if __name__ == "__main__":
    unittest.main()
