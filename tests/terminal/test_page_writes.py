"""primeseek on a pseudo-terminal: output is not held back; every field goes out as it is printed."""

import os
import tempfile
import unittest

from primeseek_harness import CURSOR_SHOWN, LATIN, PtyProgram, program_path, table_path


class PageWritesTest(unittest.TestCase):
    def setUp(self):
        folder = self.enterContext(tempfile.TemporaryDirectory())
        os.symlink(table_path(), os.path.join(folder, "PR.999"))
        self.program = self.enterContext(PtyProgram([program_path("primeseek")], folder))

    def test_each_field_of_a_scrolled_page_is_its_own_write(self):
        program = self.program
        continue_prompt = LATIN.ContinuePrompt.rstrip().encode()
        at = program.wait_for(LATIN.MenuLineNumber.encode())
        program.send(LATIN.KeyIndex)
        at = program.wait_for_all([LATIN.IndexPrompt.encode(), CURSOR_SHOWN], at)
        program.send(b"2\r")
        at = program.wait_for_all([continue_prompt, CURSOR_SHOWN], at)
        before = program.proc_field("io", "syscw")
        program.send(b"\r")
        page_start = at
        at = program.wait_for_all([continue_prompt, CURSOR_SHOWN], at)
        # The program is now waiting for the answer: every write it made has arrived. The
        # heading, 22 index fields and 176 prime fields each went out when printed.
        self.assertGreaterEqual(program.proc_field("io", "syscw") - before, 1 + 22 + 176)
        page = bytes(program.out[page_start:at])
        # The second page starts at index 178; its last row starts 21 rows later.
        self.assertIn(b"    178 ", page)
        self.assertIn(b"    346 ", page)


if __name__ == "__main__":
    unittest.main()
