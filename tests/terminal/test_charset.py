"""The Greek texts in a locale that is not UTF-8: shown and typed in the locale's own
character set (ISO-8859-7 here, a locale made for the test), and refused where the
character set has no Greek letters. The Latin texts need no conversion: they show in
any character set that keeps ASCII, and are refused only in one that does not."""

import os
import shutil
import subprocess
import tempfile
import unittest

from primeseek_harness import (LATIN, Primes, PtyProgram, program_path, require_tool,
                               table_path)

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
        return self.made_locale("el_GR", "ISO-8859-7")

    def made_locale(self, source, charmap):
        """A locale made from the sources of the package locales, in LOCPATH; one whose
        character set is not ASCII's is made all the same (-c), with warnings."""
        require_tool("localedef", "locales")
        locales = os.path.join(self.folder, "locales")
        os.makedirs(locales, exist_ok=True)
        name = "%s.%s" % (source, charmap)
        made = subprocess.run(["localedef", "-c", "-i", source, "-f", charmap,
                               os.path.join(locales, name)], capture_output=True, text=True)
        self.assertTrue(os.path.exists(os.path.join(locales, name, "LC_CTYPE")),
                        "localedef (package locales): " + made.stderr)
        return {"LOCPATH": locales, "LANG": name}

    def without_conversions(self, charset):
        """A GCONV_PATH whose gconv-modules names a module that is not there for the
        character set: iconv then cannot convert into it or out of it."""
        folder = os.path.join(self.folder, "gconv")
        os.mkdir(folder)
        with open(os.path.join(folder, "gconv-modules"), "w") as modules:
            modules.write("module %s// INTERNAL NO-SUCH-MODULE 1\n" % charset)
            modules.write("module INTERNAL %s// NO-SUCH-MODULE 1\n" % charset)
        return {"GCONV_PATH": folder}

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

    def test_the_latin_texts_show_where_iconv_has_no_conversion(self):
        environment = dict(self.greek_locale(), **self.without_conversions("ISO-8859-7"))
        program = self.start("primeseek", environment)
        program.wait_for_screen(lambda screen: screen.lines()[0] == LATIN.InstructionLine1,
                                "the instructions")
        program.wait_for_menu()
        program.send(LATIN.KeyIndex)
        program.wait_for_prompt(LATIN.IndexPrompt)
        program.send(b"100\r")
        primes = Primes(600)
        first = "    100      %d      %d" % (primes.at(100), primes.at(101))
        program.wait_for_screen(lambda screen: screen.lines()[1].startswith(first), first)
        self.assertNotIn("?", "".join(program.screen.lines()))
        self.assertEqual(self.end(program), 0)
        # The Greek letters do need the conversion.
        program = self.start("primeseek737", environment)
        self.assertEqual(program.read_to_end(), 2)
        self.assertIn(b"character set ISO-8859-7 cannot show Greek letters", program.out)

    def test_a_character_set_that_does_not_keep_ascii_is_refused(self):
        ebcdic = self.made_locale("POSIX", "EBCDIC-US")
        without = dict(ebcdic, **self.without_conversions("EBCDIC-US"))
        for name, environment in [("with iconv", ebcdic), ("without iconv", without)]:
            with self.subTest(name):
                program = self.start("primeseek", environment)
                self.assertEqual(program.read_to_end(), 2)
                self.assertEqual(bytes(program.out),
                                 b"primeseek: the locale's character set EBCDIC-US cannot show "
                                 b"ASCII; use a UTF-8 locale, for example LANG=C.UTF-8\r\n")

    def test_the_latin_texts_run_in_the_c_locale(self):
        program = self.start("primeseek", {"LANG": "C"})
        program.wait_for(b"GIA EISAGVGh ARIUMOy PAThSTE 2")
        self.assertEqual(self.end(program), 0)
        self.assertFalse(any(byte >= 0x80 for byte in program.out), "ASCII only")


if __name__ == "__main__":
    unittest.main()
