"""Soak: thousands of queries of both kinds through a pseudo-terminal of 80x25, with
listings and page breaks, out-of-range answers and listings that reach the end of the
table. Every listed row is checked against a sieve, and the program's resident memory
and open files must not grow.

PRIMESEEK_SOAK_QUERIES sets the number of queries, 300 by default. Every listing ends with
a tone, and once 32 tones wait each further one waits its turn: the soak runs at the pace
of the tone, about four queries a second (a minute and a half)."""

import os
import random
import re
import shutil
import tempfile
import unittest

from primeseek_harness import (LATIN, Primes, PtyProgram, TableFile, program_path,
                               sanitized_build)

QUERIES = int(os.environ.get("PRIMESEEK_SOAK_QUERIES", "300"))
PAGE_ROWS = 22
ROW = re.compile(r"^ {0,6}\d+ (?: {0,7}\d+ ){0,7} {0,7}\d+$")
# Memory the program may gain after its warm-up: a leak of a few dozen bytes a query
# shows over the full soak; the allocator's own rounding stays below this.
RESIDENT_SLACK_KB = 512


def menu_last(screen):
    shown = [line for line in screen.lines() if line]
    return shown[-2:] == [LATIN.MenuLineIndex, LATIN.MenuLineNumber]


def at_page_prompt(screen):
    return (screen.cursor_shown and screen.line == 24
            and screen.cursor_line().startswith(LATIN.ContinuePrompt.rstrip()))


class Soak:
    """One program, the queries made of it, and the checks of what it lists."""

    def __init__(self, test, program, primes, largest_index, largest_prime):
        self.test = test
        self.program = program
        self.primes = primes
        self.largest_index = largest_index
        self.largest_prime = largest_prime
        self.random = random.Random(20260101)
        self.rows_checked = 0
        self.pages = 0

    def send(self, text, condition, what):
        """Sends the keys, then waits for the cursor to change and the condition to hold."""
        changes = self.program.screen.cursor_changes
        self.program.send(text)
        self.program.wait_for_screen(lambda e: e.cursor_changes > changes and condition(e), what)

    def ask(self, kind):
        key, prompt = ((LATIN.KeyIndex, LATIN.IndexPrompt) if kind == "index"
                       else (LATIN.KeyNumber, LATIN.NumberPrompt))
        asking = lambda e: (e.cursor_shown and e.cursor_line().startswith(prompt)
                            and e.column == len(prompt) + 1)
        self.send(key, asking, "the prompt " + prompt)
        if self.random.random() < 0.05:
            if kind == "index":
                wrongs = ["1", "2.5", "abc", str(self.largest_index + 1)]
                message = LATIN.IndexRangeMessage
            else:
                wrongs = ["2", "-7", "", str(self.largest_prime + 1)]
                message = LATIN.NumberRangeMessage
            wrong = self.random.choice(wrongs)
            again = lambda e: asking(e) and e.lines()[e.line - 2].startswith(message)
            self.send(wrong + "\r", again, "the error line and the question again")

    def choose(self, kind):
        """The answer to type and the index the listing must start with."""
        near_end = self.random.random() < 0.1
        if kind == "index":
            low = max(2, self.largest_index - 400) if near_end else 2
            index = self.random.randint(low, self.largest_index)
            return str(index), index
        low = max(3, self.largest_prime - 4000) if near_end else 3
        number = self.random.randint(low, self.largest_prime)
        text = str(number)
        if number < self.largest_prime and self.random.random() < 0.2:
            text += ".5"
            number += 1
        return text, self.primes.index_from(number)

    def check_full_page(self, first):
        lines = self.program.screen.lines()
        self.test.assertEqual(lines[0], LATIN.PageHeading)
        for row in range(PAGE_ROWS):
            self.test.assertEqual(lines[1 + row], self.primes.row(first + 8 * row))
        self.rows_checked += PAGE_ROWS
        self.pages += 1

    def check_last_page(self, first):
        """The rows above the menu, the lines scrolled off included, end the table."""
        screen = self.program.screen
        lines = list(screen.scrolled) + screen.lines()[:24]
        end = max(i for i, line in enumerate(lines) if line == LATIN.MenuLineIndex)
        while lines[end - 1] == "":
            end -= 1
        start = end
        while start > 0 and ROW.match(lines[start - 1]):
            start -= 1
        self.test.assertLess(start, end, "no listing rows above the menu")
        self.test.assertEqual(lines[start - 1], LATIN.PageHeading)
        self.test.assertEqual(int(lines[start].split()[0]), first)
        for i, line in enumerate(lines[start:end]):
            index = first + 8 * i
            count = min(8, self.largest_index - index + 1)
            self.test.assertEqual(line, self.primes.row(index, count))
        self.test.assertGreaterEqual(first + 8 * (end - start - 1) + 7, self.largest_index)
        self.rows_checked += end - start

    def query(self):
        kind = self.random.choice(["index", "number"])
        self.ask(kind)
        answer, first = self.choose(kind)
        listed = lambda e: at_page_prompt(e) or menu_last(e)
        self.send(answer + "\r", listed, "the listing of " + answer)
        extra_pages = self.random.choice([0, 0, 0, 0, 0, 1, 1, 2])
        while at_page_prompt(self.program.screen):
            self.check_full_page(first)
            first += 8 * PAGE_ROWS
            if extra_pages == 0:
                self.send("M\r", menu_last, "the menu after leaving the listing")
                return
            extra_pages -= 1
            self.send("\r", listed, "the next page")
        self.check_last_page(first)


class SoakTest(unittest.TestCase):
    def test_queries_list_the_primes_and_nothing_grows(self):
        folder = tempfile.mkdtemp(prefix="primeseek-soak-")
        self.addCleanup(shutil.rmtree, folder, True)
        table = TableFile(folder)
        largest_index, largest_prime = table.end_point()
        program = self.enterContext(PtyProgram([program_path("primeseek")], folder,
                                               {"TERM": "xterm"}, controlling=False))
        program.wait_for_menu()
        soak = Soak(self, program, Primes(largest_prime), largest_index, largest_prime)
        warm_up = min(200, QUERIES // 5)
        most = 0
        for done in range(QUERIES):
            if done == warm_up:
                resident, files = program.proc_field("status", "VmRSS"), program.open_files()
            elif done > warm_up and done % 100 == 0:
                self.assertEqual(program.open_files(), files, "after %d queries" % done)
                most = max(most, program.proc_field("status", "VmRSS"))
            soak.query()
        self.assertEqual(program.open_files(), files)
        most = max(most, program.proc_field("status", "VmRSS"))
        # The sanitizers keep freed memory in quarantine: resident memory means nothing there.
        if not sanitized_build():
            self.assertLessEqual(most, resident + RESIDENT_SLACK_KB)
        self.assertTrue(table.unchanged(), "the table file was changed")
        print("\n%d queries, %d full pages, %d rows checked, %d bytes of output; resident "
              "%d kB after the warm-up, at most %d kB later; %d files open"
              % (QUERIES, soak.pages, soak.rows_checked, len(program.out), resident, most,
                 files))


if __name__ == "__main__":
    unittest.main()
