"""The tone on the terminal: a bell per tone, and on the Linux console its pitch and length."""

import os
import tempfile
import unittest

from primeseek_harness import CURSOR_SHOWN, PtyProgram, build_path

BELL_SET = b"\x1b[10;800]\x1b[11;247]"
BELL_RESET = b"\x1b[10]\x1b[11]"


class BellTest(unittest.TestCase):
    def run_with_a_bell(self, term):
        """Runs the program on a fresh 80x25 terminal; types a bell, then ends the line.
        Returns all it wrote and its exit code."""
        folder = self.enterContext(tempfile.TemporaryDirectory())
        # No sound device, whatever the machine has: the bell is what is left.
        config = os.path.join(folder, "asound.conf")
        with open(config, "w") as text:
            text.write("pcm.!default { type hw card 31 }\n")
        program = self.enterContext(PtyProgram(
            [build_path("tests", "terminal_program")], folder,
            {"TERM": term, "ALSA_CONFIG_PATH": config}))
        program.read_until(lambda: b"line: " in program.out and CURSOR_SHOWN in program.out,
                           "line input")
        program.send(b"\x07x\r")  # Ctrl-G is stored and its echo rings the bell
        code = program.read_to_end()
        return bytes(program.out), code

    def test_each_tone_is_a_bell_and_only_the_linux_console_gets_its_bell_set(self):
        for term, on_linux_console in (("linux", True), ("xterm-256color", False)):
            with self.subTest(term=term):
                out, code = self.run_with_a_bell(term)
                self.assertEqual(code, 0)
                # Ctrl-G's echo and the answer printed back each sound one tone, a bell.
                self.assertIn(b"answer [x]", out)
                self.assertEqual(out.count(b"\x07"), 2)
                self.assertEqual(BELL_SET in out, on_linux_console)
                self.assertEqual(BELL_RESET in out, on_linux_console)
                if on_linux_console:
                    # Set before the first tone; given back only after the last has sounded.
                    self.assertLess(out.index(BELL_SET), out.index(b"\x07"))
                    self.assertGreater(out.rindex(BELL_RESET), out.rindex(b"\x07"))


if __name__ == "__main__":
    unittest.main()
