"""The Greek texts in a locale that is not UTF-8: shown and typed in the locale's own
character set (ISO-8859-7 here, a locale made for the test), and refused where the
character set has no Greek letters."""

import os
import shutil
import subprocess
import tempfile
import unittest

from pty_run import PtyRun

BIN = os.environ.get("PRIMESEEK_BIN", "")
TABLE = os.environ.get("PRIMESEEK_TABLE", "")
GREEK = "iso-8859-7"
REFUSAL = (b"primeseek737: the locale's character set ANSI_X3.4-1968 cannot show "
           b"Greek letters\r\n")


class CharsetTest(unittest.TestCase):
    def setUp(self):
        if not BIN or not TABLE:
            self.fail("PRIMESEEK_BIN and PRIMESEEK_TABLE must be set (run through ctest)")
        self.folder = tempfile.mkdtemp(prefix="primeseek-charset-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        shutil.copyfile(TABLE, os.path.join(self.folder, "PR.999"))

    def run_program(self, program, environment):
        run = PtyRun(os.path.join(BIN, program), self.folder, environment)
        self.addCleanup(lambda: run.status is not None or run.wait_end())
        return run

    def greek_locale(self):
        """The locale el_GR.ISO-8859-7 in a folder of the test's own (LOCPATH)."""
        locales = os.path.join(self.folder, "locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "el_GR", "-f", "ISO-8859-7",
                               os.path.join(locales, "el_GR.ISO-8859-7")],
                              capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, made.stderr)
        return {"LOCPATH": locales, "LANG": "el_GR.ISO-8859-7"}

    def test_the_greek_shows_and_is_typed_in_iso_8859_7(self):
        run = self.run_program("primeseek737", self.greek_locale())
        for text in ("Οδηγίες:",
                     "Με την εντολή GWBASIC/S:256 φορτώστε τη basic και μετά τούτο το πρόγραμμα",
                     "ΓΙΑ ΕΙΣΑΓΩΓΗ ΑΡΙΘΜΟΥ ΠΑΤΗΣΤΕ 2"):
            run.wait_for(text.encode(GREEK))
        run.pump(0.2)
        # Nothing of UTF-8 or of the code page's own bytes: each Greek letter one byte.
        self.assertNotIn(b"\xce", run.out)
        self.assertNotIn(b"\x80", run.out)
        run.type(b"1")
        prompt = run.wait_for("ΔΕΙΚΤΗΣ=".encode(GREEK))
        # Greek typed in the locale is echoed back in it; a sign that code page 737 has
        # not (the dialytika with tonos) shows as '?'.
        run.type("αβάΩ΅".encode(GREEK))
        run.wait_for("αβάΩ?".encode(GREEK), prompt)
        run.end()
        self.assertEqual(run.status, 0)

    def test_a_locale_without_greek_letters_refuses_to_start_with_one_line(self):
        for name, environment in [("C", {"LANG": "C"}),
                                  ("unknown locale", {"LANG": "xx_YY.NOSUCH"})]:
            with self.subTest(name):
                run = self.run_program("primeseek737", environment)
                self.assertEqual(run.wait_end(), 2)
                self.assertEqual(bytes(run.out), REFUSAL)

    def test_the_latin_texts_run_in_the_c_locale(self):
        run = self.run_program("primeseek", {"LANG": "C"})
        run.wait_for(b"GIA EISAGVGh ARIUMOy PAThSTE 2")
        run.end()
        self.assertEqual(run.status, 0)
        self.assertFalse(any(byte >= 0x80 for byte in run.out), "ASCII only")


if __name__ == "__main__":
    unittest.main()
