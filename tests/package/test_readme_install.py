"""The README's way to an installed tree, as a newcomer takes it: the part of its run command
that builds, then its Install command, in that order, in a fresh copy of the sources, with
HOME a temporary folder. The commands are read from README.md. The tree they install must be
the one that a complete build installs; an install before its build must install nothing."""

import filecmp
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from primeseek_harness import environment_path

SOURCE = os.path.dirname(environment_path("TEST_SOURCE_DIR"))
README = os.path.join(SOURCE, "README.md")
PROGRAMS = ["primeseek", "primeseek737", "primetable"]


def readme_section(heading):
    with open(README, encoding="utf-8") as readme:
        text = readme.read()
    match = re.search(r"^## %s\n(.*?)(?=^## )" % re.escape(heading), text, re.M | re.S)
    if not match:
        raise AssertionError("README.md has no section %r" % heading)
    return match.group(1)


def first_command(heading):
    """The first sh block of the README's section, one command line."""
    match = re.search(r"```sh\n(.*?)\n```", readme_section(heading), re.S)
    if not match or "\n" in match.group(1):
        raise AssertionError("the %r section of README.md has no one-line sh block" % heading)
    return match.group(1)


def build_part_of_run_command():
    command = first_command("Run it")
    match = re.fullmatch(r"(.*) && \(cd \S+ && exec \S+\)", command)
    if not match:
        raise AssertionError("the run command does not end by starting the program: " + command)
    return match.group(1)


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(top, name), folder)
                  for top, _, names in os.walk(folder) for name in names)


def copy_sources(folder):
    """The sources as a fresh clone has them: no build folders, no installed npm packages."""
    def left_out(directory, names):
        if directory == SOURCE:
            return [name for name in names if name.startswith("build") or name == ".git"]
        return ["node_modules"] if directory == os.path.join(SOURCE, "web") else []
    copy = os.path.join(folder, "primeseek")
    shutil.copytree(SOURCE, copy, symlinks=True, ignore=left_out)
    return copy


class ReadmeInstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="primeseek-readme-")
        try:
            cls.run_in_order()
        except BaseException:
            shutil.rmtree(cls.folder, ignore_errors=True)
            raise

    @classmethod
    def run_in_order(cls):
        cls.sources = copy_sources(cls.folder)
        built = cls.shell(build_part_of_run_command(), "home")
        if built.returncode != 0:
            raise AssertionError("the run command's build failed:\n" + built.stdout)
        install = first_command("Install")
        cls.install_alone = install.split(" && ")[-1]
        if not cls.install_alone.startswith("cmake --install "):
            raise AssertionError("the Install command does not end with cmake --install: "
                                 + install)
        cls.early = cls.shell(cls.install_alone, "early")
        cls.installed = cls.shell(install, "home")
        cls.reference = os.path.join(cls.folder, "reference")
        reference = subprocess.run(["cmake", "--install", environment_path("PRIMESEEK_BUILD"),
                                    "--prefix", cls.reference], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True)
        if reference.returncode != 0:
            raise AssertionError("the build's own install failed:\n" + reference.stderr)

    @classmethod
    def shell(cls, command, home):
        """The command as a user's shell runs it in the sources, ~ standing for home."""
        os.makedirs(os.path.join(cls.folder, home), exist_ok=True)
        environment = {key: value for key, value in os.environ.items() if key != "DESTDIR"}
        environment["HOME"] = os.path.join(cls.folder, home)
        # As many jobs as ctest counts for this test (PROCESSORS in tests/CMakeLists.txt).
        environment["CMAKE_BUILD_PARALLEL_LEVEL"] = "4"
        return subprocess.run(["bash", "-c", command], cwd=cls.sources, env=environment,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def home_path(self, home, path):
        self.assertTrue(path.startswith("~/"), path)
        return os.path.join(self.folder, home, path[2:])

    def test_the_readme_order_installs_what_a_complete_build_installs(self):
        self.assertEqual(self.installed.returncode, 0, self.installed.stdout)
        prefix = self.home_path("home", re.search(r"--prefix (\S+)", self.install_alone)[1])
        self.assertEqual(files_below(prefix), files_below(self.reference))
        for name in files_below(self.reference):
            if not name.startswith("bin" + os.sep):
                with self.subTest(name):
                    self.assertTrue(filecmp.cmp(os.path.join(prefix, name),
                                                os.path.join(self.reference, name),
                                                shallow=False), "differs from the build's")
        # The installed paths that the Install section names.
        for named in re.findall(r"`(~/[^`]+)`", readme_section("Install")):
            with self.subTest(named):
                self.assertTrue(os.path.isfile(self.home_path("home", named)))
        for program in PROGRAMS:
            with self.subTest(program):
                ran = subprocess.run([os.path.join(prefix, "bin", program), "--version"],
                                     stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(ran.returncode, 0, ran.stderr)

    def test_an_install_before_the_build_installs_nothing_and_names_the_build(self):
        self.assertNotEqual(self.early.returncode, 0, self.early.stdout)
        self.assertEqual(files_below(os.path.join(self.folder, "early")), [])
        target = re.search(r"cmake --build \S+ (--target \S+)", first_command("Install"))
        self.assertIsNotNone(target, "the Install command builds no target")
        self.assertIn(target[1], self.early.stdout)


if __name__ == "__main__":
    unittest.main()
