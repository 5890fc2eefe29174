"""The tone on the terminal: a bell per tone, and on the Linux console its pitch and length."""

import fcntl
import os
import select
import struct
import tempfile
import termios
import time
import unittest

BUILD = os.environ.get("PRIMESEEK_BUILD", "")
PROGRAM = os.path.join(BUILD, "tests", "terminal_program")
DEADLINE = 20.0  # seconds; generous for the sanitizer build
BELL_SET = b"\x1b[10;800]\x1b[11;247]"
BELL_RESET = b"\x1b[10]\x1b[11]"


def run_with_a_bell(term):
    """Runs the program on a fresh 80x25 pseudo-terminal; types a bell, then ends the line."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    # No sound device, whatever the machine has: the bell is what is left.
    config = tempfile.NamedTemporaryFile("w", prefix="primeseek-bell-", suffix=".conf")
    config.write("pcm.!default { type hw card 31 }\n")
    config.flush()
    env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM=term,
               ALSA_CONFIG_PATH=config.name)
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
    pid = os.posix_spawn(PROGRAM, [PROGRAM], env, file_actions=actions, setsid=True)
    os.close(slave)
    out = bytearray()
    deadline = time.monotonic() + DEADLINE
    typed = False
    while time.monotonic() < deadline:
        if not typed and b"line: " in out and b"\x1b[?25h" in out:
            os.write(master, b"\x07x\r")  # Ctrl-G is stored and its echo rings the bell
            typed = True
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break  # the program has ended and the terminal is gone
            if not chunk:
                break
            out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(master)
    config.close()
    return bytes(out), status


@unittest.skipUnless(os.path.exists(PROGRAM), "needs PRIMESEEK_BUILD with tests/terminal_program")
class BellTest(unittest.TestCase):
    def test_each_tone_is_a_bell_and_only_the_linux_console_gets_its_bell_set(self):
        for term, on_linux_console in (("linux", True), ("xterm-256color", False)):
            with self.subTest(term=term):
                out, status = run_with_a_bell(term)
                self.assertEqual(os.waitstatus_to_exitcode(status), 0)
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
