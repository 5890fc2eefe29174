"""The tone on a sound device: ALSA's default PCM made a WAV file over the null device by a
configuration of the test's own, and the recorded samples checked."""

import ctypes.util
import os
import shutil
import struct
import tempfile
import time
import unittest
import wave

from primeseek_harness import LATIN, PtyProgram, program_path, table_path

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
LOCAL = {"SSH_CONNECTION": "", "SSH_TTY": ""}  # whatever the shell that runs the tests has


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
        if ctypes.util.find_library("asound") is None:
            self.fail("the sound library libasound.so.2 (package libasound2) is needed")

    def beep_in_menu(self, count, config, environment=None, after_tones=None):
        """Runs primeseek, types count wrong keys at the menu (a tone each), then the break
        key and a key, at which the menu ends; after_tones(program) is called before the
        break. Returns the program, the folder and the seconds from the keys to the end."""
        folder = self.enterContext(tempfile.TemporaryDirectory())
        shutil.copyfile(table_path(), os.path.join(folder, "PR.999"))
        path = os.path.join(folder, "asound.conf")
        with open(path, "w") as text:
            text.write(config.replace("WAV", os.path.join(folder, "out.wav")))
        program = self.enterContext(PtyProgram(
            [program_path("primeseek")], folder,
            dict(LOCAL, ALSA_CONFIG_PATH=path, **(environment or {}))))
        program.wait_for(LATIN.raw("MenuLineNumber"))
        with open("/proc/%d/maps" % program.pid) as maps:
            self.assertNotIn("libasound", maps.read(), "loaded only for the first tone")
        start = time.monotonic()
        program.send(b"x" * count)
        time.sleep(0.15)
        if after_tones is not None:
            after_tones(program)
        program.send(b"\x1c")
        time.sleep(0.1)
        program.send(b"\r")
        self.assertEqual(program.read_to_end(), 0)
        return program, folder, time.monotonic() - start

    def recorded(self, folder):
        with wave.open(os.path.join(folder, "out.wav")) as recording:
            self.assertEqual((recording.getnchannels(), recording.getsampwidth()), (1, 2))
            rate = recording.getframerate()
            frames = recording.readframes(recording.getnframes())
        return rate, struct.unpack("<%dh" % (len(frames) // 2), frames)

    def test_one_tone_and_three_queued_tones_play_on_the_device(self):
        for count in (1, 3):
            with self.subTest(tones=count):
                program, folder, took = self.beep_in_menu(count, RECORDING)
                self.assertNotIn(b"\x07", program.out, "no bell while the device plays")
                rate, samples = self.recorded(folder)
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
                self.assertGreater(took, count * TONE_S - 0.02)

    def test_the_sound_library_is_let_go_where_no_device_opens(self):
        def library_gone(program):
            with open("/proc/%d/maps" % program.pid) as maps:
                loaded = sorted({line.split()[-1] for line in maps if "libasound" in line})
            self.assertEqual(loaded, [], "still mapped after the device failed to open")
        program, _, _ = self.beep_in_menu(3, NO_DEVICE, after_tones=library_gone)
        self.assertEqual(program.out.count(b"\x07"), 3)

    def test_the_bell_rings_where_no_device_opens_the_session_is_remote_or_on_linux(self):
        cases = [("no device", NO_DEVICE, {}),
                 ("remote session", RECORDING, {"SSH_CONNECTION": "10.0.0.1 22 10.0.0.2 22"}),
                 ("remote terminal", RECORDING, {"SSH_TTY": "/dev/pts/9"}),
                 ("Linux console, its bell set to the tone", RECORDING, {"TERM": "linux"})]
        for name, config, environment in cases:
            with self.subTest(name):
                program, folder, _ = self.beep_in_menu(3, config, environment)
                self.assertEqual(program.out.count(b"\x07"), 3)
                self.assertFalse(os.path.exists(os.path.join(folder, "out.wav")))


if __name__ == "__main__":
    unittest.main()
