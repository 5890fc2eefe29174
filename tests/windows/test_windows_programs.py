"""The Windows programs under Wine in a tmux pane of 80x25: keys typed, the pane read back.

run.sh sets the environment: PRIMESEEK_WINDOWS_BUILD (the build folder with the .exe
files and generated/credit.h), PRIMESEEK_NATIVE_TABLE (the table the Linux primetable
wrote) and Wine's variables. Ctrl-\\ is never sent: it kills Wine and leaves the pane raw.
"""

import filecmp
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("PRIMESEEK_WINDOWS_BUILD", "")
NATIVE_TABLE = os.environ.get("PRIMESEEK_NATIVE_TABLE", "")
DEADLINE = 40.0  # seconds; a cold Wine start takes a few

LATIN_INSTRUCTIONS = [
    "ELLHNIKo ALFaBHTO: ABGDEZHUIKLMNJOPRSTYFXCV.                 OdhgIes:",
    "",
    "Me thn entolH GWBASIC/S:256 fortVste th basic kai metA toYto to prOgramma",
    "Exontas ston trExonta katAlogo to arxeIo PR.999 trEjte to prOgramma",
    "",
    "EisAgontas to fysikO ariumO N>=2 ua pArete toys Oroys ths akoloyuIas tvn",
    "prVtvn ariumVn poy Exoyn deIkth n>=N (kai antistrOfvs: EisAgontas ton",
    "fysikO A, ua pArete toys prVtoys poy eInai >=A me to deIkth toys).",
]
GREEK_INSTRUCTIONS = [
    "Οδηγίες:",
    "",
    "Με την εντολή GWBASIC/S:256 φορτώστε τη basic και μετά τούτο το πρόγραμμα",
    "Εχοντας στον τρέχοντα κατάλογο το αρχείο PR.999 τρέξτε το πρόγραμμα",
    "",
    "Εισάγοντας το φυσικό αριθμό Ν>=2 θα πάρετε τους όρους της ακολουθίας των",
    "πρώτων αριθμών που έχουν δείκτη ν>=Ν (και αντιστρόφως: Εισάγοντας τον",
    "φυσικό Α, θα πάρετε τους πρώτους που είναι >= Α με το δείκτη τους).",
]
LATIN_MENU = ["GIA EISAGVGh DEiKTH  PAThSTE 1", "GIA EISAGVGh ARIUMOy PAThSTE 2"]
GREEK_MENU = ["ΓΙΑ ΕΙΣΑΓΩΓΗ ΔΕΙΚΤΗ  ΠΑΤΗΣΤΕ 1", "ΓΙΑ ΕΙΣΑΓΩΓΗ ΑΡΙΘΜΟΥ ΠΑΤΗΣΤΕ 2"]
CONTINUE_PROMPT = "GIA SYNeXISH PAThSTE <ENTER>. GIA MENOy PAThSTE M <ENTER>"
GREEK_CONTINUE_PROMPT = "ΓΙΑ ΣΥΝΕΧΙΣΗ ΠΑΤΗΣΤΕ <ENTER>. ΓΙΑ ΜΕΝΟY ΠΑΤΗΣΤΕ Μ <ENTER>"
HOLD_TITLE_NOTE = "press a key to close this window"
INDEX_RANGE_MESSAGE = "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 ,"


def require_environment():
    """The environment of run.sh; a missing tool or build fails the tests."""
    for name, value in [("PRIMESEEK_WINDOWS_BUILD", BUILD),
                        ("PRIMESEEK_NATIVE_TABLE", NATIVE_TABLE),
                        ("WINEPREFIX", os.environ.get("WINEPREFIX", ""))]:
        if not value:
            raise AssertionError("%s is not set: run the tests through tests/windows/run.sh"
                                 % name)
    for tool in ("tmux", "wine"):
        if shutil.which(tool) is None:
            raise AssertionError("%s is needed for the Windows tests" % tool)


def credit_settings():
    with open(os.path.join(BUILD, "generated", "credit.h"), encoding="utf-8") as header:
        text = header.read()
    return {name: value for name, value in re.findall(r'(kCredit\w+) = "([^"]*)"', text)}


def table_end(path):
    """LargestIndex: the end index of the table's last record."""
    with open(path, "rb") as table:
        data = table.read()
    last = data[(len(data) // 256 - 1) * 256:]
    return int.from_bytes(last[0:3], "little")


def table_last_prime(path):
    """LargestPrime: the end prime of the table's last record, its band added."""
    with open(path, "rb") as table:
        data = table.read()
    records = len(data) // 256
    last = data[(records - 1) * 256:]
    return int.from_bytes(last[3:6], "little") + 16777216 * ((records > 2916) + (records > 5663))


def primes_from_index(first, count):
    limit = 20000
    sieve = bytearray([1]) * limit
    sieve[0:2] = b"\0\0"
    for n in range(2, int(limit ** 0.5) + 1):
        if sieve[n]:
            sieve[n * n::n] = bytearray(len(sieve[n * n::n]))
    primes = [n for n in range(3, limit) if sieve[n]]
    return primes[first - 2:first - 2 + count]


def listing_row(index):
    fields = "%7d " % index + "".join("%8d " % p for p in primes_from_index(index, 8))
    return fields.rstrip()


def highlight_marks(styled_lines):
    """'H' where a cell has the dark grey background of the highlight, '.' elsewhere,
    from capture-pane -e output."""
    sgr = re.compile(r"\x1b\[([0-9;:]*)m")
    marks = []
    for line in styled_lines:
        row, pos, dark = [], 0, False
        while pos < len(line):
            match = sgr.match(line, pos)
            if match is None:
                row.append("H" if dark else ".")
                pos += 1
                continue
            params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
            for i, param in enumerate(params):
                if param in (0, 49) or 40 <= param <= 47 or 101 <= param <= 107:
                    dark = False
                elif param == 100 or (param == 48 and params[i + 1:i + 3] == [5, 8]):
                    dark = True
            pos = match.end()
        marks.append("".join(row).ljust(80, "."))
    return marks


class Pane:
    """One tmux server on its own socket with an 80x25 pane running a plain shell."""

    def __init__(self, folder):
        self.socket = "primeseek-win-%d-%d" % (os.getpid(), time.monotonic_ns())
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", PS1="$ ")
        environment.pop("TMUX", None)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "w", "-c", folder,
                  "sh", env=environment)
        try:
            self.tmux("set-option", "-g", "status", "off")
            self.wait_for(lambda: self.tmux("display-message", "-p", "-t", "w",
                                            "#{pane_width}x#{pane_height}").strip() == "80x25",
                          "the pane to be 80x25")
        except BaseException:
            self.kill()
            raise

    def tmux(self, *args, env=None):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                env=env, check=True)
        return result.stdout

    def kill(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], stdin=subprocess.DEVNULL,
                       capture_output=True)
        # The server leaves its socket behind.
        folder = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        try:
            os.remove(os.path.join(folder, self.socket))
        except OSError:
            pass

    def run(self, command):
        self.tmux("send-keys", "-t", "w", "-l", command)
        self.tmux("send-keys", "-t", "w", "Enter")

    def type(self, text):
        self.tmux("send-keys", "-t", "w", "-l", text)

    def key(self, *names):
        self.tmux("send-keys", "-t", "w", *names)

    def lines(self):
        lines = self.tmux("capture-pane", "-p", "-t", "w").split("\n")[:25]
        return [line.rstrip() for line in lines] + [""] * (25 - len(lines))

    def title(self):
        """The window's title, as the console set it on the terminal."""
        return self.tmux("display-message", "-p", "-t", "w", "#{pane_title}").strip()

    def styled(self):
        return self.tmux("capture-pane", "-e", "-p", "-t", "w").split("\n")[:25]

    def wait_for(self, condition, what):
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; the pane shows:\n%s"
                             % (what, "\n".join(self.lines())))

    def wait_for_line(self, number, text):
        self.wait_for(lambda: self.lines()[number - 1] == text,
                      "line %d to read %r" % (number, text))

    def wait_for_exit_status(self):
        found = []

        def echoed():
            found[:] = re.findall(r"rc=(\d+)", "\n".join(self.lines()))
            return bool(found)

        self.wait_for(echoed, "the shell to echo the exit status")
        return int(found[0])


class WindowsProgramsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_environment()
        cls.credit = credit_settings()
        cls.largest_index = table_end(NATIVE_TABLE)
        cls.largest_prime = table_last_prime(NATIVE_TABLE)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-windows-")
        self.pane = None
        self.immutable = None

    def tearDown(self):
        if self.pane is not None:
            self.pane.kill()
        if self.immutable is not None:
            subprocess.run(["chattr", "-i", self.immutable], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, program, with_table=True, from_prompt=False):
        """Wine starts the program straight from the shell: it is its console's only
        process, as when double-clicked. With from_prompt, cmd.exe starts it, as from a
        command prompt: the console is shared. (Wine hands a Ctrl-C to cmd.exe too, which
        then ends: the tests that type one start the program on its own.)"""
        if with_table:
            shutil.copyfile(NATIVE_TABLE, os.path.join(self.folder, "PR.999"))
        self.pane = Pane(self.folder)
        path = os.path.join(BUILD, program + ".exe")
        starter = "wine cmd /c %s" % shlex.quote("Z:" + path.replace("/", "\\")) \
            if from_prompt else "wine %s" % shlex.quote(path)
        self.pane.run(starter + '; echo "rc=$?"')
        return self.pane

    def start_at_menu(self, program="primeseek"):
        pane = self.start(program)
        pane.wait_for_line(12, (LATIN_MENU if program == "primeseek" else GREEK_MENU)[1])
        return pane

    def latin_credit(self):
        return " " * 12 + self.credit["kCreditAuthorLatin"] + " MauhmatikOs (email: " + \
            self.credit["kCreditEmail"] + ")"

    def greek_credit(self):
        return " " * 13 + self.credit["kCreditAuthorGreekUtf8"] + " Μαθηματικός (email: " + \
            self.credit["kCreditEmail"] + ")"

    def test_primeseek_start_up_screen(self):
        pane = self.start_at_menu("primeseek")
        expected = LATIN_INSTRUCTIONS + [self.latin_credit(), ""] + LATIN_MENU
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def test_primeseek737_start_up_screen_in_greek_letters(self):
        pane = self.start_at_menu("primeseek737")
        expected = GREEK_INSTRUCTIONS + [self.greek_credit(), ""] + GREEK_MENU
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def expect_first_page(self, pane, prompt=CONTINUE_PROMPT):
        pane.wait_for_line(24, prompt)
        self.assertEqual(pane.lines()[:23],
                         [pane.lines()[0]] + [listing_row(2 + 8 * row) for row in range(22)])
        self.assertEqual(pane.lines()[24], "")
        marks = highlight_marks(pane.styled())
        self.assertEqual(marks[0], "H" * 7 + "." * 73)
        for line in range(1, 23):
            self.assertEqual(marks[line], "H" * 8 + "." * 72, "line %d" % (line + 1))
        self.assertEqual(marks[23], "." * 80)

    def test_listing_pages_with_the_highlight_enter_and_m(self):
        pane = self.start_at_menu()
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type("2")
        pane.key("Enter")
        self.expect_first_page(pane)
        self.assertEqual(pane.lines()[0], "DEiKTHS")

        pane.key("Enter")
        pane.wait_for(lambda: pane.lines()[1].startswith("    178 "), "the second page")
        pane.wait_for_line(24, CONTINUE_PROMPT)
        self.assertEqual(pane.lines()[:23],
                         ["DEiKTHS"] + [listing_row(178 + 8 * row) for row in range(22)])

        pane.type("M")
        pane.key("Enter")
        pane.wait_for_line(23, LATIN_MENU[1])
        self.assertEqual(pane.lines()[19:24], [CONTINUE_PROMPT + " M", ""] + LATIN_MENU + [""])

    def test_primeseek737_listing_page_with_the_highlight(self):
        pane = self.start_at_menu("primeseek737")
        pane.type("1")
        pane.wait_for(lambda: pane.lines()[12] == "ΔΕΙΚΤΗΣ=", "the index question")
        pane.type("2")
        pane.key("Enter")
        self.expect_first_page(pane, GREEK_CONTINUE_PROMPT)
        self.assertEqual(pane.lines()[0], "ΔΕΙΚΤΗΣ")

    def test_a_wrong_key_in_the_menu_sounds_the_tone(self):
        pane = self.start_at_menu()
        self.assertEqual(pane.tmux("display-message", "-p", "-t", "w", "#{window_bell_flag}"),
                         "0\n")
        pane.type("x")
        # Wine plays Beep as the terminal's bell.
        pane.wait_for(lambda: pane.tmux("display-message", "-p", "-t", "w",
                                        "#{window_bell_flag}") == "1\n", "the bell")
        self.assertEqual(pane.lines()[12], "")

    def test_a_rejected_index_gets_the_range_line_and_the_question_again(self):
        pane = self.start_at_menu()
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type(str(self.largest_index + 1))
        pane.key("Enter")
        pane.wait_for_line(15, "DEiKTHS=")
        self.assertEqual(pane.lines()[12:16], [
            "DEiKTHS=%d" % (self.largest_index + 1),
            "%s %d ]" % (INDEX_RANGE_MESSAGE, self.largest_index),
            "DEiKTHS=",
            "",
        ])

    def test_keys_without_a_character_are_stored_as_blanks(self):
        pane = self.start_at_menu()
        pane.key("F1", "Up")  # not a menu choice: a two-character poll result each
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type("12")
        pane.key("Up", "F5", "Delete")
        pane.type("3")
        pane.key("BSpace", "BSpace", "Left")
        pane.type("4")
        pane.wait_for_line(13, "DEiKTHS=12 4")
        # Wine passes a lone Esc on only with the next key.
        pane.key("Escape")
        time.sleep(0.3)
        pane.type("5")
        pane.wait_for_line(13, "DEiKTHS=5")
        pane.key("Enter")
        pane.wait_for(lambda: pane.lines()[23].startswith(CONTINUE_PROMPT), "a listing")
        self.assertTrue(pane.lines()[1].startswith("      5 "), pane.lines()[1])

    def test_keys_typed_ahead_wait_for_the_program(self):
        pane = self.start_at_menu()
        # One burst while the program prints: two pages, then back to the menu.
        pane.key("1", "3", "Enter", "Enter", "M", "Enter")
        pane.wait_for_line(23, LATIN_MENU[1])
        lines = pane.lines()
        self.assertEqual(lines[19:24], [CONTINUE_PROMPT + " M", ""] + LATIN_MENU + [""])
        self.assertEqual(lines[:19], [listing_row(179 + 8 * row) for row in range(3, 22)])

    def test_ctrl_c_is_an_ordinary_character(self):
        pane = self.start_at_menu()
        pane.key("C-c")  # in the menu: no choice
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type("7")
        # Wine hands Ctrl-C to the control handler's thread, not to the input queue: a
        # Ctrl-C typed before the program has read the key ahead of it can overtake it.
        pane.wait_for_line(13, "DEiKTHS=7")
        pane.key("C-c")
        pane.wait_for_line(13, "DEiKTHS=7\u2665")
        pane.key("Enter")
        pane.wait_for(lambda: pane.lines()[23].startswith(CONTINUE_PROMPT), "a listing")
        self.assertTrue(pane.lines()[1].startswith("      7 "), pane.lines()[1])

    def test_a_missing_table_reports_error_63_at_the_record_read(self):
        pane = self.start("primeseek", with_table=False, from_prompt=True)
        # From a command prompt the console is shared: the program ends without waiting.
        self.assertEqual(pane.wait_for_exit_status(), 0)
        self.assertNotIn(HOLD_TITLE_NOTE, pane.title().lower())
        lines = pane.lines()
        self.assertEqual(lines[:10], LATIN_INSTRUCTIONS + [self.latin_credit(), ""])
        self.assertRegex(lines[10], r"^Error 63  at pgm-ctr: 120( |$)")
        self.assertEqual(os.path.getsize(os.path.join(self.folder, "PR.999")), 0)

    def test_a_console_of_its_own_is_kept_until_a_key_after_the_error_report(self):
        pane = self.start("primeseek", with_table=False)
        pane.wait_for(lambda: pane.title().lower().endswith(HOLD_TITLE_NOTE),
                      "the title to say that a key closes the window")
        screen = pane.lines()
        self.assertEqual(screen[:10], LATIN_INSTRUCTIONS + [self.latin_credit(), ""])
        self.assertRegex(screen[10], r"^Error 63  at pgm-ctr: 120( |$)")
        # Kept: a while later the program has not ended and the screen is unchanged.
        time.sleep(1.5)
        self.assertEqual(pane.lines(), screen)
        pane.type("x")
        self.assertEqual(pane.wait_for_exit_status(), 0)
        # The shell goes on where the program left the cursor, after the report.
        self.assertEqual(pane.lines()[:10], screen[:10])
        self.assertRegex(pane.lines()[10], r"^Error 63  at pgm-ctr: 120 rc=0$")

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
        self.assertEqual(pane.lines()[:10], GREEK_INSTRUCTIONS + [self.greek_credit(), ""])
        self.assertRegex(pane.lines()[10], r"^Error 75  at pgm-ctr: 110( |$)")

    def test_the_close_event_gives_the_console_back(self):
        self.pane = Pane(self.folder)
        program = os.path.join(BUILD, "tests", "windows", "console_events_program.exe")
        self.pane.run('wine "%s"; echo "rc=$?"' % program)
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
        self.pane = Pane(self.folder)
        self.pane.run('wine "%s"; echo "rc=$?"' % os.path.join(programs, "primeseek.exe"))
        self.pane.wait_for_line(12, LATIN_MENU[1])
        self.pane.type("1")
        self.pane.wait_for_line(13, "DEiKTHS=")
        self.pane.type(str(self.largest_index))
        self.pane.key("Enter")
        self.pane.wait_for(lambda: "%7d %8d" % (self.largest_index, self.largest_prime) in
                           self.pane.lines(), "the table's last prime")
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
        cases = [("--help", 0, r"\Ausage: primeseek737 \[--help \| --version\]\r?\n"
                                r"(.*\n)*.*Ctrl-Break(.*\n)*.*beside the program's \.exe", ""),
                 ("--version", 0, r"\Aprimeseek737 \d+\.\d+\r?\n\Z", ""),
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
