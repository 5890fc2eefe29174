"""The Windows programs under Wine in a tmux pane of 80x25: keys typed, the pane read back,
through the shared harness (tests/harness), and compared with the texts the Windows build
wrote out.

run.sh sets the environment: PRIMESEEK_WINDOWS_BUILD (the build folder with the .exe
files and generated/about.h), PRIMESEEK_TEXTS (its texts_*.json), PRIMESEEK_NATIVE_TABLE
(the table the Linux primetable wrote), PYTHONPATH (the harness) and Wine's variables.
Ctrl-\\ is never sent: it kills Wine and leaves the pane raw.
"""

import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from primeseek_harness import GREEK, LATIN, Primes, listing_row, table_end, wine_in_pane

BUILD = os.environ.get("PRIMESEEK_WINDOWS_BUILD", "")
NATIVE_TABLE = os.environ.get("PRIMESEEK_NATIVE_TABLE", "")
PRIMES = Primes(20000)
# The end of the title of a console window that is kept after the program has ended.
HOLD_TITLE_NOTE = "press a key to close this window"


def require_environment():
    """The environment of run.sh; a missing tool or build fails the tests."""
    for name, value in [("PRIMESEEK_WINDOWS_BUILD", BUILD),
                        ("PRIMESEEK_NATIVE_TABLE", NATIVE_TABLE),
                        ("PRIMESEEK_TEXTS", os.environ.get("PRIMESEEK_TEXTS", "")),
                        ("WINEPREFIX", os.environ.get("WINEPREFIX", ""))]:
        if not value:
            raise AssertionError("%s is not set: run the tests through tests/windows/run.sh"
                                 % name)
    for tool in ("tmux", "wine"):
        if shutil.which(tool) is None:
            raise AssertionError("%s is needed for the Windows tests" % tool)


def about_settings():
    """What the Windows build says of itself on --help and --version (generated/about.h)."""
    with open(os.path.join(BUILD, "generated", "about.h"), encoding="utf-8") as header:
        text = header.read()
    return dict(re.findall(r'(kAbout\w+) = "([^"]*)"', text))


def instructions(texts):
    """The first ten lines of the screen: the instructions and the credit line."""
    return [texts.InstructionLine1, "", texts.InstructionLine2, texts.InstructionLine3, "",
            texts.InstructionLine4, texts.InstructionLine5, texts.InstructionLine6,
            texts.CreditLine, ""]


def menu(texts):
    return [texts.MenuLineIndex, texts.MenuLineNumber]


def continue_prompt(texts):
    """The prompt as a captured line shows it, without its trailing blank."""
    return texts.ContinuePrompt.rstrip()


def highlight_marks(cells):
    """'H' where a cell has the dark grey background of the highlight, '.' elsewhere."""
    return ["".join("H" if cell.bg == 8 else "." for cell in row) for row in cells]


class WindowsProgramsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_environment()
        cls.largest_index, cls.largest_prime = table_end(NATIVE_TABLE)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-windows-")
        self.pane = None
        self.immutable = None

    def tearDown(self):
        if self.pane is not None:
            self.pane.close()
        if self.immutable is not None:
            subprocess.run(["chattr", "-i", self.immutable], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, program, with_table=True, from_prompt=False):
        """The program on a console of its own, or with from_prompt started by cmd.exe on a
        shared one (see wine_in_pane). Wine hands a Ctrl-C to cmd.exe too, which then ends:
        the tests that type one start the program on its own."""
        if with_table:
            shutil.copyfile(NATIVE_TABLE, os.path.join(self.folder, "PR.999"))
        self.pane = wine_in_pane(self.folder, os.path.join(BUILD, program + ".exe"),
                                 from_prompt=from_prompt)
        return self.pane

    def expect_report_on_a_line_of_its_own(self, pane, texts, report):
        """The first screen's instructions and the error report on the line below, the shell
        going on at the start of the next line: the program ended the line it left."""
        lines = pane.lines()
        self.assertEqual(lines[:10], instructions(texts))
        self.assertEqual(lines[10:12], [report, "rc=0"])

    def start_at_menu(self, program="primeseek"):
        pane = self.start(program)
        pane.wait_for_line(12, (LATIN if program == "primeseek" else GREEK).MenuLineNumber)
        return pane

    def test_primeseek_start_up_screen(self):
        pane = self.start_at_menu("primeseek")
        expected = instructions(LATIN) + menu(LATIN)
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def test_primeseek737_start_up_screen_in_greek_letters(self):
        pane = self.start_at_menu("primeseek737")
        expected = instructions(GREEK) + menu(GREEK)
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def expect_first_page(self, pane, texts=LATIN):
        pane.wait_for_line(24, continue_prompt(texts))
        self.assertEqual(pane.lines()[:23],
                         [texts.PageHeading] + [PRIMES.row(2 + 8 * row) for row in range(22)])
        self.assertEqual(pane.lines()[24], "")
        marks = highlight_marks(pane.cells())
        self.assertEqual(marks[0], "H" * 7 + "." * 73)
        for line in range(1, 23):
            self.assertEqual(marks[line], "H" * 8 + "." * 72, "line %d" % (line + 1))
        self.assertEqual(marks[23], "." * 80)

    def test_listing_pages_with_the_highlight_enter_and_m(self):
        pane = self.start_at_menu()
        pane.type("1")
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.type("2")
        pane.keys("Enter")
        self.expect_first_page(pane)

        pane.keys("Enter")
        pane.wait_for(lambda lines: lines[1].startswith("    178 "), "the second page")
        pane.wait_for_line(24, continue_prompt(LATIN))
        self.assertEqual(pane.lines()[:23],
                         [LATIN.PageHeading] + [PRIMES.row(178 + 8 * row) for row in range(22)])

        pane.type("M")
        pane.keys("Enter")
        pane.wait_for_line(23, LATIN.MenuLineNumber)
        self.assertEqual(pane.lines()[19:24], [continue_prompt(LATIN) + " M", ""] + menu(LATIN) + [""])

    def test_primeseek737_listing_page_with_the_highlight(self):
        pane = self.start_at_menu("primeseek737")
        pane.type("1")
        pane.wait_for_line(13, GREEK.IndexPrompt)
        pane.type("2")
        pane.keys("Enter")
        self.expect_first_page(pane, GREEK)

    def test_a_wrong_key_in_the_menu_sounds_the_tone(self):
        pane = self.start_at_menu()
        self.assertFalse(pane.bell_rung())
        pane.type("x")
        # Wine plays Beep as the terminal's bell.
        pane.wait_for(lambda lines: pane.bell_rung(), "the bell")
        self.assertEqual(pane.lines()[12], "")

    def test_a_rejected_index_gets_the_range_line_and_the_question_again(self):
        pane = self.start_at_menu()
        pane.type("1")
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.type(str(self.largest_index + 1))
        pane.keys("Enter")
        pane.wait_for_line(15, LATIN.IndexPrompt)
        self.assertEqual(pane.lines()[12:16], [
            "%s%d" % (LATIN.IndexPrompt, self.largest_index + 1),
            "%s %d %s" % (LATIN.IndexRangeMessage, self.largest_index, LATIN.RangeClose),
            LATIN.IndexPrompt,
            "",
        ])

    def test_keys_without_a_character_are_stored_as_blanks(self):
        pane = self.start_at_menu()
        pane.keys("F1", "Up")  # not a menu choice: a two-character poll result each
        pane.type("1")
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.type("12")
        pane.keys("Up", "F5", "Delete")
        pane.type("3")
        pane.keys("BSpace", "BSpace", "Left")
        pane.type("4")
        pane.wait_for_line(13, LATIN.IndexPrompt + "12 4")
        # Wine passes a lone Esc on only with the next key.
        pane.keys("Escape")
        time.sleep(0.3)
        pane.type("5")
        pane.wait_for_line(13, LATIN.IndexPrompt + "5")
        pane.keys("Enter")
        pane.wait_for(lambda lines: lines[23].startswith(continue_prompt(LATIN)), "a listing")
        self.assertTrue(pane.lines()[1].startswith("      5 "), pane.lines()[1])

    def test_keys_typed_ahead_wait_for_the_program(self):
        pane = self.start_at_menu()
        # One burst while the program prints: two pages, then back to the menu.
        pane.keys("1", "3", "Enter", "Enter", "M", "Enter")
        pane.wait_for_line(23, LATIN.MenuLineNumber)
        lines = pane.lines()
        self.assertEqual(lines[19:24], [continue_prompt(LATIN) + " M", ""] + menu(LATIN) + [""])
        self.assertEqual(lines[:19], [PRIMES.row(179 + 8 * row) for row in range(3, 22)])

    def test_ctrl_c_is_an_ordinary_character(self):
        pane = self.start_at_menu()
        pane.keys("C-c")  # in the menu: no choice
        pane.type("1")
        pane.wait_for_line(13, LATIN.IndexPrompt)
        pane.type("7")
        # Wine hands Ctrl-C to the control handler's thread, not to the input queue: a
        # Ctrl-C typed before the program has read the key ahead of it can overtake it.
        pane.wait_for_line(13, LATIN.IndexPrompt + "7")
        pane.keys("C-c")
        pane.wait_for_line(13, LATIN.IndexPrompt + "7\u2665")
        pane.keys("Enter")
        pane.wait_for(lambda lines: lines[23].startswith(continue_prompt(LATIN)), "a listing")
        self.assertTrue(pane.lines()[1].startswith("      7 "), pane.lines()[1])

    def test_a_missing_table_reports_error_63_at_the_record_read(self):
        pane = self.start("primeseek", with_table=False, from_prompt=True)
        # From a command prompt the console is shared: the program ends without waiting.
        self.assertEqual(pane.wait_for_exit_status(), 0)
        self.assertNotIn(HOLD_TITLE_NOTE, pane.title().lower())
        self.expect_report_on_a_line_of_its_own(pane, LATIN, "Error 63  at pgm-ctr: 120")
        self.assertEqual(os.path.getsize(os.path.join(self.folder, "PR.999")), 0)

    def test_a_table_link_that_leads_nowhere_creates_nothing(self):
        # The same report as for no table, and no file where the link points.
        elsewhere = tempfile.mkdtemp(prefix="primeseek-windows-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        link = os.path.join(self.folder, "PR.999")
        os.symlink(os.path.join(elsewhere, "created_by_link.999"), link)
        pane = self.start("primeseek", with_table=False, from_prompt=True)
        self.assertEqual(pane.wait_for_exit_status(), 0)
        self.expect_report_on_a_line_of_its_own(pane, LATIN, "Error 63  at pgm-ctr: 120")
        self.assertEqual(os.listdir(elsewhere), [])
        self.assertTrue(os.path.islink(link))

    def test_a_console_of_its_own_is_kept_until_a_key_after_the_error_report(self):
        pane = self.start("primeseek", with_table=False)
        pane.wait_for(lambda lines: pane.title().lower().endswith(HOLD_TITLE_NOTE),
                      "the title to say that a key closes the window")
        screen = pane.lines()
        self.assertEqual(screen[:10], instructions(LATIN))
        self.assertRegex(screen[10], r"^Error 63  at pgm-ctr: 120( |$)")
        # Kept: a while later the program has not ended and the screen is unchanged.
        time.sleep(1.5)
        self.assertEqual(pane.lines(), screen)
        pane.type("x")
        self.assertEqual(pane.wait_for_exit_status(), 0)
        # Once the key has closed the window, the line is ended as from a prompt.
        self.expect_report_on_a_line_of_its_own(pane, LATIN, "Error 63  at pgm-ctr: 120")

    def test_a_read_only_table_reports_error_75_at_the_open(self):
        table = os.path.join(self.folder, "PR.999")
        shutil.copyfile(NATIVE_TABLE, table)
        os.chmod(table, 0o444)
        if os.geteuid() == 0:
            # Root writes to any file; an immutable one is read-only for root too.
            subprocess.run(["chattr", "+i", table], check=True)
            self.immutable = table
        pane = self.start("primeseek737", with_table=False, from_prompt=True)
        self.assertEqual(pane.wait_for_exit_status(), 0)
        self.expect_report_on_a_line_of_its_own(pane, GREEK, "Error 75  at pgm-ctr: 110")

    def test_the_close_event_gives_the_console_back(self):
        program = os.path.join(BUILD, "tests", "windows", "console_events_program.exe")
        self.pane = wine_in_pane(self.folder, program)
        self.assertEqual(self.pane.wait_for_exit_status(), 0)
        lines = self.pane.lines()
        self.assertEqual(lines[0], "lit plain")
        self.assertEqual(lines[3], "raw")
        self.assertEqual(lines[5] + lines[6],
                         "after close: input-mode-restored output-mode-restored cursor-shown "
                         "attributes-restored at 6,1")

    def primetable(self, *arguments, program=None, redirect=""):
        """primetable.exe run by the shell in the test's folder: status, output, errors."""
        command = " ".join(["wine", program or os.path.join(BUILD, "primetable.exe"),
                            *arguments, redirect])
        run = subprocess.run(["sh", "-c", command], cwd=self.folder, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=120)
        return run.returncode, run.stdout.replace("\r\n", "\n"), run.stderr.replace("\r\n", "\n")

    def small_table(self, name):
        """A table of the primes up to 1000 (168 of them) in the test's folder."""
        path = os.path.join(self.folder, name)
        self.assertEqual(self.primetable("build", "-o", path, "--limit", "1000")[0], 0)
        return path

    def test_the_table_beside_the_programs_serves_an_empty_folder(self):
        # The zip's layout: the programs and PR.999 in one folder.
        programs = tempfile.mkdtemp(prefix="primeseek-windows-programs-")
        self.addCleanup(shutil.rmtree, programs, True)
        for program in ("primeseek.exe", "primetable.exe"):
            shutil.copy(os.path.join(BUILD, program), programs)
        shutil.copyfile(NATIVE_TABLE, os.path.join(programs, "PR.999"))
        tool = os.path.join(programs, "primetable.exe")
        self.assertEqual(self.primetable("nth", "1000", program=tool), (0, "7919\n", ""))
        self.pane = wine_in_pane(self.folder, os.path.join(programs, "primeseek.exe"))
        self.pane.wait_for_line(12, LATIN.MenuLineNumber)
        self.pane.type(LATIN.KeyIndex)
        self.pane.wait_for_line(13, LATIN.IndexPrompt)
        self.pane.type(str(self.largest_index))
        self.pane.keys("Enter")
        last_row = listing_row(self.largest_index, [self.largest_prime])
        self.pane.wait_for(lambda lines: last_row in lines, "the table's last prime")
        self.assertEqual(os.listdir(self.folder), [])
        # A table in the folder comes first.
        self.small_table("PR.999")
        self.assertEqual(self.primetable("nth", "1000", program=tool)[0::2],
                         (2, "primetable nth: N must be a whole number from 1 to 168, "
                             "not '1000'\n"))

    def test_primetable_reads_a_read_only_table_and_lists_nothing_above_its_last_prime(self):
        table = self.small_table("t.999")
        os.chmod(table, 0o444)
        if os.geteuid() == 0:
            # Root writes to any file; an immutable one is read-only for root too.
            subprocess.run(["chattr", "+i", table], check=True)
            self.immutable = table
        cases = [
            (["nth", "168", "t.999"], "997\n"),
            (["list", "998", "1008", "t.999"], ""),
            (["list", "997", "1008", "t.999"], "997\n"),
            (["list", "--index", "50331600", "50331652", NATIVE_TABLE], ""),
        ]
        for arguments, out in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.primetable(*arguments), (0, out, ""))

    def test_primetable_output_that_cannot_be_written(self):
        table = self.small_table("t.999")
        with open(table, "rb") as before:
            bytes_before = before.read()
        for command in ("nth", "check"):
            with self.subTest(command):
                arguments = ["nth", "5", "t.999"] if command == "nth" else ["check", "t.999"]
                self.assertEqual(self.primetable(*arguments, redirect=">/dev/full")[0::2],
                                 (1, "primetable %s: cannot write the output: No space left "
                                     "on device\n" % command))
                # Without standard output nothing lands in the table.
                self.primetable(*arguments, redirect=">&- 2>&-")
                with open(table, "rb") as after:
                    self.assertEqual(after.read(), bytes_before)

    def test_the_command_line_answers_without_a_console_or_a_table(self):
        about = about_settings()
        # The help names the Windows break key and the table beside the .exe.
        help_output = (r"\Ausage: primeseek737 \[--help \| --version\]\r?\n(.*\n)*.*%s(.*\n)*.*%s"
                       % (re.escape(about["kAboutBreakKey"]),
                          re.escape(about["kAboutInstalledTable"])))
        version = r"\Aprimeseek737 %s\r?\n\Z" % re.escape(about["kAboutVersion"])
        cases = [("--help", 0, help_output, ""),
                 ("--version", 0, version, ""),
                 ("--bogus", 2, r"\Z",
                  "primeseek737: unknown argument '--bogus'; try 'primeseek737 --help'")]
        for argument, status, output, error in cases:
            with self.subTest(argument=argument):
                done = subprocess.run(["wine", os.path.join(BUILD, "primeseek737.exe"), argument],
                                      cwd=self.folder, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                self.assertRegex(done.stdout, output)
                self.assertEqual(done.stderr.strip(), error)
                self.assertEqual(os.listdir(self.folder), [])

    def test_primetable_writes_the_same_table_as_on_linux(self):
        output = os.path.join(self.folder, "PR.999")
        subprocess.run(["wine", os.path.join(BUILD, "primetable.exe"), "build", "-o", output],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=300)
        self.assertTrue(filecmp.cmp(output, NATIVE_TABLE, shallow=False),
                        "the tables differ")
        # The table holds bytes 26 and 13, which a read in text mode would end at or drop.
        with open(output, "rb") as table:
            data = table.read()
        self.assertIn(b"\x1a", data)
        self.assertIn(b"\r", data)
        check = subprocess.run(["wine", os.path.join(BUILD, "primetable.exe"), "check", output],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=300)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertIn(": sound", check.stdout)


if __name__ == "__main__":
    unittest.main()
