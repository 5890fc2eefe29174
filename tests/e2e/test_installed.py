"""The programs and the tool as installed by `cmake --install`, started from an empty folder:
the table installed with them is used where the folder has none, and a PR.999 in the
folder comes first."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from primeseek_harness import (GREEK, LATIN, Tmux, environment_path, listing_row,
                               program_path, table_end)


def built_table(folder, limit):
    """A table of the primes up to limit, written by the build's primetable into folder."""
    path = os.path.join(folder, "PR.999")
    subprocess.run([program_path("primetable"), "build", "-o", path, "--limit", str(limit)],
                   check=True, capture_output=True)
    return path


class InstalledTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="primeseek-installed-")
        # Readable by the unprivileged user that the tool's test runs as.
        os.chmod(cls.prefix, 0o755)
        try:
            subprocess.run([os.environ.get("CMAKE_COMMAND", "cmake"), "--install",
                            environment_path("PRIMESEEK_BUILD"), "--prefix", cls.prefix],
                           check=True, capture_output=True, text=True)
        except BaseException:
            shutil.rmtree(cls.prefix, ignore_errors=True)
            raise
        cls.table = os.path.join(cls.prefix, "share", "primeseek", "PR.999")
        cls.largest_index, cls.largest_prime = table_end(cls.table)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-empty-")
        os.chmod(self.folder, 0o755)
        self.addCleanup(shutil.rmtree, self.folder, True)

    def installed(self, program):
        return os.path.join(self.prefix, "bin", program)

    def start(self, program):
        pane = self.enterContext(Tmux("sh", self.folder, environment={"PS1": "$ "}))
        pane.enter('"%s"; echo "rc=$?"' % self.installed(program))
        return pane

    def ask_index(self, pane, texts, index):
        pane.wait_for_line(12, texts.MenuLineNumber)
        pane.type(texts.KeyIndex)
        pane.wait_for_line(13, texts.IndexPrompt)
        pane.enter(str(index))

    def end_with_the_break_key(self, pane, texts):
        # At the menu the break is taken at the next key.
        pane.send_bytes(b"\x1c")  # Ctrl-\
        pane.type(texts.KeyIndex)
        lines = pane.wait_for(lambda lines: re.search(r"rc=\d+", "\n".join(lines)),
                              "the shell to echo the exit status")
        self.assertIn("rc=0", "\n".join(lines))

    def test_both_programs_list_from_the_installed_table_and_leave_the_folder_empty(self):
        last_row = listing_row(self.largest_index, [self.largest_prime])
        for program, texts in (("primeseek", LATIN), ("primeseek737", GREEK)):
            with self.subTest(program):
                pane = self.start(program)
                self.ask_index(pane, texts, self.largest_index)
                # The listing of the table's last prime ends at the table's end.
                pane.wait_for(lambda lines: last_row in lines and
                              lines.count(texts.MenuLineNumber) == 2, "the last prime")
                self.end_with_the_break_key(pane, texts)
                pane.close()
                self.assertEqual(os.listdir(self.folder), [])

    def test_a_table_in_the_folder_comes_first(self):
        small = built_table(self.folder, 1000)  # 168 primes
        with open(small, "rb") as table:
            before = table.read()
        pane = self.start("primeseek")
        self.ask_index(pane, LATIN, 169)
        pane.wait_for_line(14, "%s %d %s" % (LATIN.IndexRangeMessage, 168, LATIN.RangeClose))
        self.end_with_the_break_key(pane, LATIN)
        self.assertEqual(os.listdir(self.folder), ["PR.999"])
        with open(small, "rb") as table:
            self.assertEqual(table.read(), before)

    def test_a_damaged_table_in_the_folder_is_reported_as_before(self):
        open(os.path.join(self.folder, "PR.999"), "wb").close()
        pane = self.start("primeseek737")
        lines = pane.wait_for(lambda lines: re.search(r"rc=\d+", "\n".join(lines)),
                              "the shell to echo the exit status")
        self.assertRegex(lines[10], r"^Error 63  at pgm-ctr: 120( |$)")
        self.assertEqual(os.path.getsize(os.path.join(self.folder, "PR.999")), 0)

    def tool(self, *arguments):
        return subprocess.run([self.installed("primetable"), *arguments], cwd=self.folder,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)

    def test_the_tool_reads_the_installed_table_unless_the_folder_has_one(self):
        found = self.tool("nth", "1000")
        self.assertEqual((found.returncode, found.stdout, found.stderr), (0, "7919\n", ""))
        self.assertEqual(os.listdir(self.folder), [])
        built_table(self.folder, 1000)
        refused = self.tool("nth", "1000")
        self.assertEqual((refused.returncode, refused.stderr),
                         (2, "primetable nth: N must be a whole number from 1 to 168, "
                             "not '1000'\n"))

    def test_a_user_who_cannot_write_the_installed_table_queries_it(self):
        # The superuser may write any file: the queries run as the unprivileged user 65534.
        # Anyone else is the table's owner, and its mode denies the owner writing.
        os.chmod(self.table, 0o444)
        if os.geteuid() == 0:
            wrapper = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        else:
            wrapper = []
        for arguments, out in ((["nth", "1000000", self.table], "15485863\n"),
                               (["nth", "1000"], "7919\n"),
                               (["check", self.table],
                                "%s: sound: %d records, largest index %d, largest prime %d\n"
                                % (self.table, os.path.getsize(self.table) // 256,
                                   self.largest_index, self.largest_prime))):
            with self.subTest(arguments=arguments):
                run = subprocess.run(wrapper + [self.installed("primetable"), *arguments],
                                     cwd=self.folder, stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, out, ""))


if __name__ == "__main__":
    unittest.main()
