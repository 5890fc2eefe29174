#!/usr/bin/env python3
"""Makes the Debian package of a finished build in a temporary folder, checks what it holds,
unpacks it there (never installs it) and runs the programs from the unpacked tree.

Usage: check_deb.py CPACK CPACK_CONFIG BUILT_TABLE
"""

import glob
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

CPACK, CPACK_CONFIG, BUILT_TABLE = (sys.argv + ["", "", ""])[1:4]

PROGRAMS = ["primeseek", "primeseek737", "primetable"]
MAN_PAGES = ["usr/share/man/man1/%s.1.gz" % name for name in PROGRAMS]
EXPECTED_ENTRIES = (["./usr/bin/" + name for name in PROGRAMS]
                    + ["./" + page for page in MAN_PAGES]
                    + ["./usr/share/doc/primeseek/copyright",
                       "./usr/share/doc/primeseek/changelog.gz",
                       "./usr/share/primeseek/PR.999"])
MENU_LINES = {"primeseek": "GIA EISAGVGh DEiKTH  PAThSTE 1",
              "primeseek737": "ΓΙΑ ΕΙΣΑΓΩΓΗ ΔΕΙΚΤΗ  ΠΑΤΗΣΤΕ 1"}


def run(command, **options):
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          **options)


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("dpkg-deb", "tmux", "lintian"):
            if shutil.which(tool) is None:
                raise AssertionError("%s is needed for the package check" % tool)
        cls.folder = tempfile.mkdtemp(prefix="primeseek-deb-")
        try:
            cls.package = cls.make_package()
            cls.root = os.path.join(cls.folder, "root")
            unpacked = run(["dpkg-deb", "-x", cls.package, cls.root])
            if unpacked.returncode != 0:
                raise AssertionError("dpkg-deb -x failed:\n" + unpacked.stderr)
        except BaseException:
            shutil.rmtree(cls.folder)
            raise

    @classmethod
    def make_package(cls):
        made = run([CPACK, "-G", "DEB", "--config", CPACK_CONFIG, "-B", cls.folder])
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        packages = glob.glob(os.path.join(cls.folder, "*.deb"))
        if len(packages) != 1:
            raise AssertionError("cpack made %s" % packages)
        return packages[0]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_package_lists_programs_man_pages_and_table(self):
        listing = run(["dpkg-deb", "-c", self.package])
        self.assertEqual(listing.returncode, 0, listing.stderr)
        entries = {line.split()[-1] for line in listing.stdout.splitlines() if line.strip()}
        for entry in EXPECTED_ENTRIES:
            with self.subTest(entry=entry):
                self.assertIn(entry, entries)

    def test_lintian_reports_no_error(self):
        checked = run(["lintian", "--fail-on", "error", self.package])
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_man_pages_are_compressed_the_debian_way(self):
        """gzip -9n: the best compression, and no file name or time stored."""
        for page in MAN_PAGES:
            with self.subTest(page=page):
                with open(os.path.join(self.root, page), "rb") as compressed:
                    header = compressed.read(10)
                    compressed.seek(0)
                    text = gzip.decompress(compressed.read()).decode("utf-8")
                self.assertEqual(header[:3], b"\x1f\x8b\x08")
                self.assertEqual(header[3] & 0x08, 0, "the file name is stored")
                self.assertEqual(header[4:8], b"\0\0\0\0", "the time is stored")
                self.assertEqual(header[8], 2, "not compressed at the best level")
                self.assertTrue(text.startswith(".TH "), text[:80])

    def test_control_names_maintainer_and_libc(self):
        fields = run(["dpkg-deb", "-f", self.package, "Package", "Maintainer", "Depends"])
        self.assertEqual(fields.returncode, 0, fields.stderr)
        self.assertIn("Package: primeseek\n", fields.stdout)
        self.assertRegex(fields.stdout, r"Maintainer: \S.* <\S+@\S+>")
        self.assertRegex(fields.stdout, r"Depends: .*libc6")

    def test_packaged_table_is_the_built_one_and_sound(self):
        table = os.path.join(self.root, "usr/share/primeseek/PR.999")
        with open(table, "rb") as packaged, open(BUILT_TABLE, "rb") as built:
            self.assertTrue(packaged.read() == built.read(), "the packaged table differs")
        checked = run([self.program("primetable"), "check", table])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_primetable_help(self):
        helped = run([self.program("primetable"), "--help"])
        self.assertEqual(helped.returncode, 0, helped.stderr)
        self.assertIn("usage: primetable build", helped.stdout)

    def test_programs_refuse_without_a_terminal(self):
        for name in ("primeseek", "primeseek737"):
            with self.subTest(program=name):
                refused = run([self.program(name)])
                self.assertEqual(refused.returncode, 2)
                self.assertTrue(refused.stderr.startswith(name + ": "), refused.stderr)

    def test_programs_start_from_a_copy_of_the_packaged_table(self):
        for name, menu_line in MENU_LINES.items():
            with self.subTest(program=name):
                folder = tempfile.mkdtemp(dir=self.folder)
                shutil.copy(os.path.join(self.root, "usr/share/primeseek/PR.999"), folder)
                screen = self.screen_in_tmux(self.program(name), folder, menu_line)
                self.assertIn(menu_line, screen)

    def program(self, name):
        return os.path.join(self.root, "usr/bin", name)

    def screen_in_tmux(self, program, folder, awaited):
        """The pane's text once it shows `awaited`, or after ten seconds."""
        socket = os.path.join(folder, "tmux.socket")
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("TMUX", "LC_ALL", "LC_CTYPE")}
        environment["LANG"] = "C.UTF-8"

        def tmux(*arguments):
            return run(["tmux", "-S", socket, "-f", "/dev/null", *arguments], env=environment)

        started = tmux("start-server", ";", "set-option", "-g", "status", "off", ";",
                       "new-session", "-d", "-x", "80", "-y", "25", "-c", folder,
                       "-e", "LANG=C.UTF-8", "exec " + program)
        self.assertEqual(started.returncode, 0, started.stderr)
        try:
            deadline = time.monotonic() + 10
            while True:
                screen = tmux("capture-pane", "-p").stdout
                if awaited in screen or time.monotonic() > deadline:
                    return screen
                time.sleep(0.1)
        finally:
            tmux("kill-server")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print("usage: check_deb.py CPACK CPACK_CONFIG BUILT_TABLE", file=sys.stderr)
        sys.exit(2)
    unittest.main(argv=sys.argv[:1], verbosity=2)
