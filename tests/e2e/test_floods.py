"""Floods of input in a real terminal: a huge paste into line input, keys held down,
random bytes typed as keys. The program keeps answering afterwards, and line input
never holds more than 255 characters."""

import random
import shutil
import tempfile
import unittest

from primeseek_harness import LATIN, Primes, ProgramInPane, TableFile, program_path

BREAK_KEY = 0x1C  # Ctrl-\ ends the program
FIRST_ROW = Primes(100).row(2)


def random_keys(seed, count, excluded):
    """Random bytes without the excluded ones. ESC O is the prefix of the keypad keys,
    which can stand for digits and Enter; it is broken up so that they cannot arise."""
    generator = random.Random(seed)
    data = bytearray(b for b in generator.randbytes(count * 2) if b not in excluded)[:count]
    for i in range(len(data) - 1):
        if data[i] == 0x1B and data[i + 1] == ord("O"):
            data[i + 1] = ord("o")
    return bytes(data)


def menu_last(lines):
    shown = [line for line in lines if line]
    return shown[-2:] == [LATIN.MenuLineIndex, LATIN.MenuLineNumber]


class FloodsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-floods-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.table = TableFile(self.folder)
        self.program = self.enterContext(ProgramInPane(self.folder, [program_path("primeseek")]))
        self.tmux = self.program.tmux
        self.program.wait_for_menu()

    def tearDown(self):
        self.assertTrue(self.table.unchanged(), "the table file was changed")

    def assert_still_answering(self):
        """From a page prompt or the menu: the menu last on the screen, then "1" asks for
        an index."""
        if any(line.startswith(LATIN.ContinuePrompt.rstrip()) for line in self.tmux.lines()):
            self.tmux.enter("M")
        self.tmux.wait_for(menu_last, "the menu last on the screen")
        self.tmux.type(LATIN.KeyIndex)
        self.program.wait_for_prompt(LATIN.IndexPrompt)

    def test_pasting_100000_characters_into_line_input_keeps_255(self):
        self.tmux.type(LATIN.KeyIndex)
        self.program.wait_for_prompt(LATIN.IndexPrompt)
        pasted = "1234567890" * 10000
        self.tmux.paste(pasted)
        # The Backspace comes after the whole paste: once it shows, every pasted key has
        # been taken, and the line held 255 of them.
        self.tmux.keys("BSpace")
        echo = lambda lines: "".join(lines[12:17])
        self.tmux.wait_for(lambda lines: echo(lines) == LATIN.IndexPrompt + pasted[:254],
                           "the 255 characters kept, less one")
        # 254 digits are no number (more than 18 digits): the question comes again.
        self.tmux.keys("Enter")
        self.tmux.wait_for(lambda lines: lines[16].startswith(LATIN.IndexRangeMessage),
                           "the error line")
        self.program.wait_for_prompt(LATIN.IndexPrompt)
        self.tmux.enter("2")
        self.program.wait_for_prompt(LATIN.ContinuePrompt)
        self.assertEqual(self.tmux.lines()[1], FIRST_ROW)
        self.assert_still_answering()

    def test_keys_held_down_at_the_menu_and_at_page_breaks(self):
        # Every wrong key at the menu beeps, and a beep waits while 32 tones wait: 40 keys
        # hold the program for about 2 s, and the keys typed meanwhile wait their turn.
        held = ["x"] * 20 + ["Down"] * 20
        self.tmux.keys(*held)
        self.tmux.type(LATIN.KeyIndex)
        self.program.wait_for_prompt(LATIN.IndexPrompt)
        # The menu keys print nothing: the question follows the menu directly.
        self.assertEqual(self.tmux.lines()[10:13],
                         [LATIN.MenuLineIndex, LATIN.MenuLineNumber, LATIN.IndexPrompt])
        self.tmux.enter("2")
        self.program.wait_for_prompt(LATIN.ContinuePrompt)
        self.tmux.keys(*["Enter"] * 50)
        self.tmux.wait_for(lambda lines: lines[1].startswith("   %d " % (2 + 176 * 50)),
                           "the 51st page")
        self.program.wait_for_prompt(LATIN.ContinuePrompt)
        self.assert_still_answering()

    def test_random_bytes_typed_at_the_menu(self):
        # Each key beeps; 60 of them keep the waiting beeps to a few seconds.
        keys = random_keys(1, 60, {BREAK_KEY, ord("1"), ord("2")})
        self.tmux.send_bytes(keys)
        # Tildes end any sequence left open, so that the "1" is a key of its own.
        self.tmux.type("~~~~")
        self.tmux.type(LATIN.KeyIndex)
        self.program.wait_for_prompt(LATIN.IndexPrompt)
        self.assertEqual(self.tmux.lines()[10:13],
                         [LATIN.MenuLineIndex, LATIN.MenuLineNumber, LATIN.IndexPrompt])
        self.tmux.enter("2")
        self.program.wait_for_prompt(LATIN.ContinuePrompt)
        self.assertEqual(self.tmux.lines()[1], FIRST_ROW)
        self.assert_still_answering()

    def test_random_bytes_typed_into_line_input(self):
        self.tmux.type(LATIN.KeyIndex)
        self.program.wait_for_prompt(LATIN.IndexPrompt)
        keys = random_keys(2, 3000, {BREAK_KEY, 0x0D})
        self.tmux.send_bytes(keys)
        # Whatever the line holds (255 characters at most), 300 Backspaces empty it.
        self.tmux.type("~~~~")
        self.tmux.keys(*["BSpace"] * 300)
        self.tmux.enter("2")
        self.program.wait_for_prompt(LATIN.ContinuePrompt)
        self.tmux.wait_for(lambda lines: FIRST_ROW in lines, "the listing from index 2")
        self.assert_still_answering()


if __name__ == "__main__":
    unittest.main()
