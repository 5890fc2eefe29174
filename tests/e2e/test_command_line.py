"""The programs' command line as a user meets it: --help and --version on standard output,
a wrong argument refused on standard error, none of them taking the terminal, opening a
table or leaving a file behind."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from primeseek_harness import Tmux, environment_path, program_path

PROGRAMS = ["primeseek", "primeseek737"]


def project_version():
    """The version that the project's CMakeLists.txt declares."""
    with open(environment_path("TEST_SOURCE_DIR", "..", "CMakeLists.txt"),
              encoding="utf-8") as cmake:
        return re.search(r"project\(primeseek VERSION (\S+)", cmake.read()).group(1)


def cases(program):
    """(arguments, exit status, standard output's pattern, standard error's pattern)."""
    unknown = r"%s: unknown argument '%%s'; try '%s --help'\n\Z" % (program, program)
    return [
        (["--help"], 0, r"\Ausage: %s \[--help \| --version\]\n(.*\n){5,}\Z" % program, r"\Z"),
        (["--version"], 0, r"\A%s %s\n\Z" % (program, re.escape(project_version())), r"\Z"),
        (["--bogus"], 2, r"\Z", r"\A" + unknown % "--bogus"),
        (["--help", "extra"], 2, r"\Z", r"\A" + unknown % "extra"),
        ([""], 2, r"\Z", r"\A" + unknown % ""),
    ]


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="primeseek-args-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_each_argument_list_answers_and_leaves_the_folder_empty(self):
        for program in PROGRAMS:
            for arguments, status, output, error in cases(program):
                with self.subTest(program=program, arguments=arguments):
                    # No locale at all: the answer must not depend on one.
                    done = subprocess.run([program_path(program)] + arguments, cwd=self.folder,
                                          stdin=subprocess.DEVNULL, capture_output=True,
                                          text=True, env={"PATH": os.environ["PATH"]})
                    self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                    self.assertRegex(done.stdout, output)
                    self.assertRegex(done.stderr, error)
                    self.assertEqual(os.listdir(self.folder), [])

    def test_on_a_terminal_the_screen_and_its_modes_stay_as_they_were(self):
        """Typed at a shell prompt: the shell's line above the answer stays (nothing
        cleared the screen), and the terminal modes are the same afterwards."""
        notes = tempfile.mkdtemp(prefix="primeseek-args-notes-")
        self.addCleanup(shutil.rmtree, notes, True)
        shell = self.enterContext(Tmux("sh", self.folder, environment={"PS1": "$ "}))
        program = program_path("primeseek737")
        answers = [("--help", 0, "usage: primeseek737 [--help | --version]"),
                   ("--version", 0, "primeseek737 " + project_version()),
                   ("--bogus", 2, "primeseek737: unknown argument '--bogus'")]
        for number, (argument, status, answer) in enumerate(answers):
            with self.subTest(argument=argument):
                shell.enter("clear; echo marker %d; stty -g > %s/before" % (number, notes))
                # The command is typed once the shell reads again: typed before its prompt,
                # the prompt would follow the command's echo and share the answer's line.
                shell.wait_for(lambda lines, number=number: lines[0] == "marker %d" % number
                               and lines[1] in ("$", "#"), "the prompt below marker %d" % number)
                shell.enter('"%s" %s; echo "rc=$?"; stty -g > %s/after'
                            % (program, argument, notes))
                lines = shell.wait_for_text("rc=%d" % status)
                self.assertEqual(lines[0], "marker %d" % number)
                self.assertTrue(any(line.startswith(answer) for line in lines), lines)
                shell.wait_for(lambda _: self.read(notes, "after") != "", "stty after it")
                self.assertEqual(self.read(notes, "after"), self.read(notes, "before"))
                os.remove(os.path.join(notes, "after"))
        self.assertEqual(os.listdir(self.folder), [])

    def test_no_byte_of_an_argument_reaches_the_terminal_as_a_control(self):
        """Refusals quote their arguments with the controls escaped: a title sequence, a
        C1 control sequence introducer, bytes that are no UTF-8. A UTF-8 name stays."""
        title, csi, latin1 = b"\x1b]0;x\x07", b"\xc2\x9b2J", b"caf\xe9"
        greek = "Πίνακας".encode()
        tool = program_path("primetable")
        # (arguments, exit status, what standard error shows of them)
        cases = [([program_path(program), title], 2, b"unknown argument '\\x1b]0;x\\x07'")
                 for program in PROGRAMS]
        cases += [
            ([program_path("primeseek"), csi], 2, b"unknown argument '\\xc2\\x9b2J'"),
            ([program_path("primeseek737"), greek + latin1], 2, b"'" + greek + b"caf\\xe9'"),
            ([tool, title], 2, b"unknown command '\\x1b]0;x\\x07'"),
            ([tool, "nth", "5", title], 1, b"cannot open \\x1b]0;x\\x07: "),
            ([tool, "check", greek + csi], 2, b"cannot read " + greek + b"\\xc2\\x9b2J: "),
            ([tool, "build", "--limit", latin1], 2, b"not 'caf\\xe9'"),
        ]
        for argv, status, shown in cases:
            with self.subTest(argv=argv):
                done = subprocess.run(argv, cwd=self.folder, stdin=subprocess.DEVNULL,
                                      capture_output=True)
                self.assertEqual(done.returncode, status, done.stderr)
                for control in (b"\x1b", b"\x07", b"\x9b", b"\xe9"):
                    self.assertNotIn(control, done.stderr)
                self.assertIn(shown, done.stderr)
                self.assertEqual(os.listdir(self.folder), [])

    @staticmethod
    def read(folder, name):
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                return file.read()
        except OSError:
            return ""

if __name__ == "__main__":
    unittest.main()
