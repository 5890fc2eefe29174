"""The real programs in a real terminal: tmux at 80x25, keys typed, the pane read back."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BIN, BUILD, DEADLINE, TABLE, require_environment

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
INDEX_RANGE_MESSAGE = "O DEiKTHS NA EiNAI AKeRAIOS,STO DIaSTHMA: [ 2 ,"


def credit_settings():
    """The name and address the build put into the credit lines."""
    with open(os.path.join(BUILD, "generated", "credit.h"), encoding="utf-8") as header:
        text = header.read()
    return {name: value for name, value in re.findall(r'(kCredit\w+) = "([^"]*)"', text)}


def table_end(path):
    """LargestIndex and LargestPrime: the end point of the table's last record."""
    with open(path, "rb") as table:
        data = table.read()
    records = len(data) // 256
    last = data[(records - 1) * 256:records * 256]
    base = 16777216 * ((records > 2916) + (records > 5663))
    return int.from_bytes(last[0:3], "little"), int.from_bytes(last[3:6], "little") + base


def primes_from_index(first, count):
    """The primes with index first, first + 1, ... (index 2 holds 3)."""
    limit = 20000
    sieve = bytearray([1]) * limit
    sieve[0:2] = b"\0\0"
    for n in range(2, int(limit ** 0.5) + 1):
        if sieve[n]:
            sieve[n * n::n] = bytearray(len(sieve[n * n::n]))
    primes = [n for n in range(3, limit) if sieve[n]]
    return primes[first - 2:first - 2 + count]


def listing_row(index):
    """A listing row as the pane shows it: the index field, then eight prime fields."""
    fields = "%7d " % index + "".join("%8d " % p for p in primes_from_index(index, 8))
    return fields.rstrip()  # capture-pane drops trailing blanks


def blink_marks(styled_lines):
    """'B' where a cell blinks, '.' elsewhere, from capture-pane -e output (SGR 5 / 25 / 0)."""
    marks = []
    blink = False
    sgr = re.compile(r"\x1b\[([0-9;:]*)m|\x1b[^\[]|\x1b\[[0-9;?]*[A-Za-z]")
    for line in styled_lines:
        row = []
        pos = 0
        while pos < len(line):
            match = sgr.match(line, pos)
            if match is None:
                row.append("B" if blink else ".")
                pos += 1
                continue
            if match.group(1) is not None:
                params = [int(p) if p else 0 for p in re.split("[;:]", match.group(1))]
                i = 0
                while i < len(params):
                    if params[i] in (38, 48, 58):  # extended colours carry their own numbers
                        i += 3 if i + 1 < len(params) and params[i + 1] == 5 else 5
                        continue
                    if params[i] == 0:
                        blink = False
                    elif params[i] == 5:
                        blink = True
                    elif params[i] == 25:
                        blink = False
                    i += 1
            pos = match.end()
        marks.append("".join(row).ljust(80, "."))
    return marks


class Pane:
    """One tmux server on its own socket with an 80x25 pane running a plain shell."""

    def __init__(self, folder):
        self.socket = "primeseek-e2e-%d-%d" % (os.getpid(), time.monotonic_ns())
        self.folder = folder
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", PS1="$ ")
        environment.pop("TMUX", None)
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "-s", "e2e", "-c", folder,
                  "sh", env=environment)
        try:
            self.tmux("set-option", "-g", "status", "off")
            self.wait_for(lambda: self.tmux("display-message", "-p", "-t", "e2e",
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

    def run(self, command):
        self.tmux("send-keys", "-t", "e2e", "-l", command)
        self.tmux("send-keys", "-t", "e2e", "Enter")

    def type(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", text)

    def key(self, *names):
        self.tmux("send-keys", "-t", "e2e", *names)

    def lines(self):
        text = self.tmux("capture-pane", "-p", "-t", "e2e")
        lines = text.split("\n")[:25]
        return [line.rstrip() for line in lines] + [""] * (25 - len(lines))

    def blinks(self):
        text = self.tmux("capture-pane", "-e", "-p", "-t", "e2e")
        return blink_marks(text.split("\n")[:25])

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
        """The status that the shell echoed after the program; the command line's own
        "rc=$?" does not count."""
        found = []

        def echoed():
            found[:] = re.findall(r"rc=(\d+)", "\n".join(self.lines()))
            return bool(found)

        self.wait_for(echoed, "the shell to echo the exit status")
        return int(found[0])


class ProgramsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require_environment()
        cls.credit = credit_settings()
        cls.largest_index, cls.largest_prime = table_end(TABLE)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-e2e-")
        self.pane = None

    def tearDown(self):
        if self.pane is not None:
            self.pane.kill()
        shutil.rmtree(self.folder, ignore_errors=True)

    def start(self, program, with_table=True):
        if with_table:
            shutil.copyfile(TABLE, os.path.join(self.folder, "PR.999"))
        self.pane = Pane(self.folder)
        self.pane.run('"%s"; echo "rc=$?"' % os.path.join(BIN, program))
        return self.pane

    def latin_credit(self):
        return " " * 12 + self.credit["kCreditAuthorLatin"] + " MauhmatikOs (email: " + \
            self.credit["kCreditEmail"] + ")"

    def greek_credit(self):
        return " " * 13 + self.credit["kCreditAuthorGreekUtf8"] + " Μαθηματικός (email: " + \
            self.credit["kCreditEmail"] + ")"

    def test_primeseek_start_up_screen(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN_MENU[1])
        expected = LATIN_INSTRUCTIONS + [self.latin_credit(), ""] + LATIN_MENU
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def test_primeseek737_start_up_screen_in_greek_letters(self):
        pane = self.start("primeseek737")
        pane.wait_for_line(12, GREEK_MENU[1])
        expected = GREEK_INSTRUCTIONS + [self.greek_credit(), ""] + GREEK_MENU
        self.assertEqual(pane.lines(), expected + [""] * 13)

    def test_listing_pages_with_blinking_index_and_back_to_the_menu(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN_MENU[1])
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type("2")
        pane.key("Enter")
        pane.wait_for_line(24, CONTINUE_PROMPT)
        # A full page fills the print window: heading, 22 rows, the prompt.
        expected = ["DEiKTHS"] + [listing_row(2 + 8 * row) for row in range(22)]
        self.assertEqual(pane.lines()[:23], expected)
        self.assertEqual(pane.lines()[24], "")
        blinks = pane.blinks()
        self.assertEqual(blinks[0], "B" * 7 + "." * 73)
        for line in range(1, 23):
            self.assertEqual(blinks[line], "B" * 8 + "." * 72, "line %d" % (line + 1))
        self.assertEqual(blinks[23], "." * 80)

        pane.key("Enter")
        pane.wait_for(lambda: pane.lines()[1].startswith("    178 "), "the second page")
        pane.wait_for_line(24, CONTINUE_PROMPT)
        expected = ["DEiKTHS"] + [listing_row(178 + 8 * row) for row in range(22)]
        self.assertEqual(pane.lines()[:23], expected)

        pane.type("M")
        pane.key("Enter")
        pane.wait_for_line(23, LATIN_MENU[1])
        self.assertEqual(pane.lines()[19:24], [CONTINUE_PROMPT + " M", ""] + LATIN_MENU + [""])

    def test_out_of_range_index_gets_the_error_line_and_the_question_again(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN_MENU[1])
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

    def test_missing_table_reports_error_63_and_restores_the_terminal(self):
        self.pane = Pane(self.folder)
        self.pane.run('stty -a > before.txt; "%s"; echo "rc=$?"; stty -a > after.txt'
                      % os.path.join(BIN, "primeseek"))
        self.assertEqual(self.pane.wait_for_exit_status(), 0)
        lines = self.pane.lines()
        self.assertEqual(lines[:10], LATIN_INSTRUCTIONS + [self.latin_credit(), ""])
        self.assertRegex(lines[10], r"^Error 63  at pgm-ctr: 120( |$)")
        self.pane.wait_for(lambda: os.path.exists(os.path.join(self.folder, "after.txt")),
                           "stty to run after the program")
        table = os.path.join(self.folder, "PR.999")
        self.assertEqual(os.path.getsize(table), 0)
        self.pane.wait_for(lambda: self.read("after.txt") == self.read("before.txt") != "",
                           "the terminal modes to be as before")

    def test_break_key_during_line_input_ends_at_once(self):
        pane = self.start("primeseek")
        pane.wait_for_line(12, LATIN_MENU[1])
        pane.type("1")
        pane.wait_for_line(13, "DEiKTHS=")
        pane.type("12")
        pane.wait_for_line(13, "DEiKTHS=12")
        pane.tmux("send-keys", "-t", "e2e", "-H", "1c")  # Ctrl-\
        self.assertEqual(pane.wait_for_exit_status(), 0)
        self.assertTrue(pane.lines()[12].startswith("DEiKTHS=12"), pane.lines()[12])

    def read(self, name):
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8") as file:
                return file.read()
        except OSError:
            return ""


if __name__ == "__main__":
    unittest.main()
