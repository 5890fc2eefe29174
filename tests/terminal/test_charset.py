"""The Greek texts in a locale that is not UTF-8: shown and typed in the locale's own
character set (ISO-8859-7 here, a locale made for the test), and refused where the
character set has no Greek letters."""

import os
import shutil
import subprocess
import tempfile
import unittest

from primeseek_harness import PtyProgram, program_path, require_tool, table_path

GREEK = "iso-8859-7"
REFUSAL = (b"primeseek737: the locale's character set ANSI_X3.4-1968 cannot show "
           b"Greek letters; use a UTF-8 locale, for example LANG=C.UTF-8\r\n")


class CharsetTest(unittest.TestCase):
    def setUp(self):
        self.folder = self.enterContext(tempfile.TemporaryDirectory())
        shutil.copyfile(table_path(), os.path.join(self.folder, "PR.999"))

    def start(self, program, environment):
        return self.enterContext(PtyProgram([program_path(program)], self.folder, environment))

    def greek_locale(self):
        """The locale el_GR.ISO-8859-7 in a folder of the test's own (LOCPATH)."""
        require_tool("localedef", "locales")
        locales = os.path.join(self.folder, "locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "el_GR", "-f", "ISO-8859-7",
                               os.path.join(locales, "el_GR.ISO-8859-7")],
                              capture_output=True, text=True)
        self.assertEqual(made.returncode, 0, "localedef (package locales): " + made.stderr)
        return {"LOCPATH": locales, "LANG": "el_GR.ISO-8859-7"}

    def end(self, program):
        program.send(b"\x1c")  # the break key, and a key, at which the menu ends
        program.drain(0.1)
        program.send(b"\r")
        return program.read_to_end()

    def test_the_greek_shows_and_is_typed_in_iso_8859_7(self):
        program = self.start("primeseek737", self.greek_locale())
        program.wait_for_all([text.encode(GREEK) for text in (
            "Οδηγίες:",
            "Με την εντολή GWBASIC/S:256 φορτώστε τη basic και μετά τούτο το πρόγραμμα",
            "ΓΙΑ ΕΙΣΑΓΩΓΗ ΑΡΙΘΜΟΥ ΠΑΤΗΣΤΕ 2")])
        program.drain()
        # Nothing of UTF-8 or of the code page's own bytes: each Greek letter one byte.
        self.assertNotIn(b"\xce", program.out)
        self.assertNotIn(b"\x80", program.out)
        program.send(b"1")
        prompt = program.wait_for("ΔΕΙΚΤΗΣ=".encode(GREEK))
        # Greek typed in the locale is echoed back in it; a sign that code page 737 has
        # not (the dialytika with tonos) shows as '?'.
        program.send("αβάΩ΅".encode(GREEK))
        program.wait_for("αβάΩ?".encode(GREEK), prompt)
        self.assertEqual(self.end(program), 0)

    def test_a_locale_without_greek_letters_refuses_to_start_with_one_line(self):
        for name, environment in [("C", {"LANG": "C"}),
                                  ("unknown locale", {"LANG": "xx_YY.NOSUCH"})]:
            with self.subTest(name):
                program = self.start("primeseek737", environment)
                self.assertEqual(program.read_to_end(), 2)
                self.assertEqual(bytes(program.out), REFUSAL)

    def test_the_latin_texts_run_in_the_c_locale(self):
        program = self.start("primeseek", {"LANG": "C"})
        program.wait_for(b"GIA EISAGVGh ARIUMOy PAThSTE 2")
        self.assertEqual(self.end(program), 0)
        self.assertFalse(any(byte >= 0x80 for byte in program.out), "ASCII only")


if __name__ == "__main__":
    unittest.main()
