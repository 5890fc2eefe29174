"""The tone on a sound device: ALSA's default PCM made a WAV file over the null device by a
configuration of the test's own, and the recorded samples checked."""

import fcntl
import os
import select
import shutil
import struct
import tempfile
import termios
import time
import unittest
import wave

BIN = os.environ.get("PRIMESEEK_BIN", "")
TABLE = os.environ.get("PRIMESEEK_TABLE", "")
DEADLINE = 30.0  # seconds; generous for the sanitizer build
MENU = b"GIA EISAGVGh ARIUMOy PAThSTE 2"
TONE_HZ = 1193182 / 1492
TONE_S = 144 * 2048 / 1193182
RECORDING = """pcm.!default {
  type file
  slave.pcm { type null }
  file "WAV"
  format "wav"
}
"""
NO_DEVICE = "pcm.!default { type hw card 31 }\n"


class Run:
    """primeseek on a fresh 80x25 pseudo-terminal, its controlling terminal, in a folder
    with the table; every byte it writes is kept."""

    def __init__(self, folder, environment):
        shutil.copyfile(TABLE, os.path.join(folder, "PR.999"))
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        program = os.path.join(BIN, "primeseek")
        env = {k: v for k, v in os.environ.items()
               if k not in ("LC_ALL", "SSH_CONNECTION", "SSH_TTY")}
        env.update(LANG="C.UTF-8", TERM="xterm-256color")
        env.update(environment)
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.ttyname(slave), os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        cwd = os.getcwd()
        os.chdir(folder)
        try:
            self.pid = os.posix_spawn(program, [program], env, file_actions=actions,
                                      setsid=True)
        finally:
            os.chdir(cwd)
        os.close(slave)
        self.out = bytearray()
        self.status = None

    def pump(self, seconds):
        """Reads for the given time, or until the program has ended; False once ended."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                return False
            self.out += chunk
        return True

    def wait_for(self, text):
        end = time.monotonic() + DEADLINE
        while text not in self.out:
            if time.monotonic() > end or not self.pump(0.1):
                raise AssertionError("no %r in %r" % (text, bytes(self.out[-300:])))

    def type(self, data):
        os.write(self.master, data)

    def maps_sound_library(self):
        with open("/proc/%d/maps" % self.pid) as maps:
            return "libasound.so.2" in maps.read()

    def end(self):
        """Presses the break key and a key, at which the menu ends; returns the seconds
        until the program has ended."""
        start = time.monotonic()
        self.type(b"\x1c")
        self.pump(0.1)
        self.type(b"\r")
        while self.pump(0.1) and time.monotonic() - start < DEADLINE:
            pass
        _, self.status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return time.monotonic() - start


def beep_in_menu(test, count, environment):
    """Runs primeseek, types count wrong keys at the menu (a tone each), and ends it.
    Returns the run and the seconds from the keys to the end."""
    folder = tempfile.mkdtemp(prefix="primeseek-tone-")
    test.addCleanup(shutil.rmtree, folder, True)
    config = os.path.join(folder, "asound.conf")
    with open(config, "w") as text:
        text.write(environment.pop("config").replace("WAV", os.path.join(folder, "out.wav")))
    run = Run(folder, dict(environment, ALSA_CONFIG_PATH=config))
    run.folder = folder
    run.wait_for(MENU)
    test.assertFalse(run.maps_sound_library(), "the library is loaded only for a tone")
    start = time.monotonic()
    run.type(b"x" * count)
    run.pump(0.15)
    run.ended_after = run.end() + 0.15
    test.assertEqual(os.waitstatus_to_exitcode(run.status), 0)
    return run


def half_periods(samples):
    """The lengths of the runs of one sign, in samples."""
    runs, length = [], 1
    for previous, sample in zip(samples, samples[1:]):
        if (sample > 0) == (previous > 0):
            length += 1
        else:
            runs.append(length)
            length = 1
    return runs + [length]


class ToneTest(unittest.TestCase):
    def setUp(self):
        if not BIN or not TABLE:
            self.fail("PRIMESEEK_BIN and PRIMESEEK_TABLE must be set (run through ctest)")

    def recorded(self, run):
        with wave.open(os.path.join(run.folder, "out.wav")) as recording:
            self.assertEqual((recording.getnchannels(), recording.getsampwidth()), (1, 2))
            rate = recording.getframerate()
            frames = recording.readframes(recording.getnframes())
        return rate, struct.unpack("<%dh" % (len(frames) // 2), frames)

    def test_one_tone_and_three_queued_tones_play_on_the_device(self):
        for count in (1, 3):
            with self.subTest(tones=count):
                run = beep_in_menu(self, count, {"config": RECORDING})
                self.assertNotIn(b"\x07", run.out, "no bell while the device plays")
                rate, samples = self.recorded(run)
                seconds = len(samples) / rate
                print("%d tone(s): %d frames at %d Hz, %.4f s" % (count, len(samples), rate,
                                                                  seconds))
                self.assertAlmostEqual(seconds, count * TONE_S, delta=0.005)
                self.assertNotIn(0, samples, "a square wave with no silence in it")
                runs = half_periods(samples)
                # Whole cycles only, inside: a gap or a jump of phase between two tones
                # would leave one short or long half period.
                half = rate / TONE_HZ / 2
                self.assertTrue(all(abs(length - half) <= 1 for length in runs[1:-1]),
                                sorted(set(runs)))
                inner = runs[1:-1]  # whole half periods, from the first sign change to the last
                frequency = len(inner) / 2 / (sum(inner) / rate)
                print("%d tone(s): %.2f Hz over %d half periods" % (count, frequency,
                                                                   len(inner)))
                self.assertAlmostEqual(frequency, TONE_HZ, delta=TONE_HZ * 0.01)
                # The end waits until the last tone has sounded.
                self.assertGreater(run.ended_after, count * TONE_S - 0.02)

    def test_the_bell_rings_where_no_device_opens_the_session_is_remote_or_on_linux(self):
        cases = [("no device", {"config": NO_DEVICE}),
                 ("remote session", {"config": RECORDING, "SSH_CONNECTION": "1 2 3 4"}),
                 ("remote terminal", {"config": RECORDING, "SSH_TTY": "/dev/pts/9"}),
                 ("Linux console, its bell set to the tone", {"config": RECORDING,
                                                               "TERM": "linux"})]
        for name, environment in cases:
            with self.subTest(name):
                run = beep_in_menu(self, 3, environment)
                self.assertEqual(run.out.count(b"\x07"), 3)
                self.assertFalse(os.path.exists(os.path.join(run.folder, "out.wav")))


if __name__ == "__main__":
    unittest.main()
