"""The real programs in a real terminal: tmux at 80x25, keys typed, the pane read back."""

import os
import shutil
import tempfile
import unittest

from primeseek_harness import (GREEK, LATIN, Primes, Tmux, program_path, table_end,
                               table_path)

PRIMES = Primes(20000)


def start_up_screen(texts):
    """The instructions, the credit line and the menu, as the pane shows them."""
    return [texts.InstructionLine1, "", texts.InstructionLine2, texts.InstructionLine3, "",
            texts.InstructionLine4, texts.InstructionLine5, texts.InstructionLine6,
            texts.CreditLine, "", texts.MenuLineIndex, texts.MenuLineNumber] + [""] * 13


def blink_marks(cells):
    """'B' where a cell blinks, '.' elsewhere."""
    return ["".join("B" if cell.blink else "." for cell in row) for row in cells]


class ProgramsTest(unittest.TestCase):
    """Each test runs a plain shell in the pane and types the commands into it."""

    @classmethod
    def setUpClass(cls):
        cls.largest_index, cls.largest_prime = table_end(table_path())

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.pane = self.enterContext(Tmux("sh", self.folder, environment={"PS1": "$ "}))

    def start(self, program):
        shutil.copyfile(table_path(), os.path.join(self.folder, "PR.999"))
        self.pane.enter('"%s"; echo "rc=$?"' % program_path(program))
        return self.pane

    def wait_for_exit_status(self):
        """The status that the shell echoed after the program."""
        return self.pane.wait_for_exit_status()

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8") as file:
                return file.read()
        except OSError:
            return ""

    def test_primeseek_start_up_screen(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN.MenuLineNumber)
        self.assertEqual(pane.lines(), start_up_screen(LATIN))

    def test_primeseek737_start_up_screen_in_greek_letters(self):
        pane = self.start("primeseek737")
        pane.wait_for_line(12, GREEK.MenuLineNumber)
        self.assertEqual(pane.lines(), start_up_screen(GREEK))

    def test_listing_pages_with_blinking_index_and_back_to_the_menu(self):
        pane = self.start("primeseek")
        continue_prompt = LATIN.ContinuePrompt.rstrip()
        pane.wait_for_line(12, LATIN.MenuLineNumber)
        pane.type(LATIN.KeyIndex)
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.enter("2")
        pane.wait_for_line(24, continue_prompt)
        # A full page fills the print window: heading, 22 rows, the prompt.
        expected = [LATIN.PageHeading] + [PRIMES.row(2 + 8 * row) for row in range(22)]
        self.assertEqual(pane.lines()[:23], expected)
        self.assertEqual(pane.lines()[24], "")
        blinks = blink_marks(pane.cells())
        self.assertEqual(blinks[0], "B" * 7 + "." * 73)
        for line in range(1, 23):
            self.assertEqual(blinks[line], "B" * 8 + "." * 72, "line %d" % (line + 1))
        self.assertEqual(blinks[23], "." * 80)

        pane.keys("Enter")
        pane.wait_for(lambda lines: lines[1].startswith("    178 "), "the second page")
        pane.wait_for_line(24, continue_prompt)
        expected = [LATIN.PageHeading] + [PRIMES.row(178 + 8 * row) for row in range(22)]
        self.assertEqual(pane.lines()[:23], expected)

        pane.enter("M")
        pane.wait_for_line(23, LATIN.MenuLineNumber)
        self.assertEqual(pane.lines()[19:24], [continue_prompt + " M", "", LATIN.MenuLineIndex,
                                               LATIN.MenuLineNumber, ""])

    def test_out_of_range_index_gets_the_error_line_and_the_question_again(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN.MenuLineNumber)
        pane.type(LATIN.KeyIndex)
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.enter(str(self.largest_index + 1))
        pane.wait_for_line(15, LATIN.IndexPrompt)
        self.assertEqual(pane.lines()[12:16], [
            LATIN.IndexPrompt + str(self.largest_index + 1),
            "%s %d %s" % (LATIN.IndexRangeMessage, self.largest_index, LATIN.RangeClose),
            LATIN.IndexPrompt,
            "",
        ])

    def test_missing_table_reports_error_63_and_restores_the_terminal(self):
        self.pane.enter('stty -a > before.txt; "%s"; echo "rc=$?"; stty -a > after.txt'
                        % program_path("primeseek"))
        self.assertEqual(self.wait_for_exit_status(), 0)
        lines = self.pane.lines()
        self.assertEqual(lines[:10], start_up_screen(LATIN)[:10])
        self.assertRegex(lines[10], r"^Error 63  at pgm-ctr: 120( |$)")
        self.pane.wait_for(lambda _: os.path.exists(os.path.join(self.folder, "after.txt")),
                           "stty to run after the program")
        table = os.path.join(self.folder, "PR.999")
        self.assertEqual(os.path.getsize(table), 0)
        self.pane.wait_for(lambda _: self.read("after.txt") == self.read("before.txt") != "",
                           "the terminal modes to be as before")

    def test_break_key_during_line_input_ends_at_once(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN.MenuLineNumber)
        pane.type(LATIN.KeyIndex)
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.type("12")
        pane.wait_for_line(13, LATIN.IndexPrompt + "12")
        pane.send_bytes(b"\x1c")  # Ctrl-\
        self.assertEqual(self.wait_for_exit_status(), 0)
        self.assertTrue(pane.lines()[12].startswith(LATIN.IndexPrompt + "12"), pane.lines()[12])


if __name__ == "__main__":
    unittest.main()
