"""The tone on a sound device: ALSA's default PCM made a WAV file over the null device by a
configuration of the test's own, and the recorded samples checked."""

import ctypes.util
import os
import shutil
import struct
import tempfile
import unittest
import wave

from pty_run import PtyRun

BIN = os.environ.get("PRIMESEEK_BIN", "")
TABLE = os.environ.get("PRIMESEEK_TABLE", "")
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


def beep_in_menu(test, count, environment):
    """Runs primeseek, types count wrong keys at the menu (a tone each), and ends it.
    The run's ended_after: the seconds from the keys to the end."""
    folder = tempfile.mkdtemp(prefix="primeseek-tone-")
    test.addCleanup(shutil.rmtree, folder, True)
    config = os.path.join(folder, "asound.conf")
    with open(config, "w") as text:
        text.write(environment.pop("config").replace("WAV", os.path.join(folder, "out.wav")))
    shutil.copyfile(TABLE, os.path.join(folder, "PR.999"))
    run = PtyRun(os.path.join(BIN, "primeseek"), folder,
                 dict(environment, ALSA_CONFIG_PATH=config))
    run.folder = folder
    run.wait_for(MENU)
    test.assertFalse(run.maps_library("libasound.so.2"), "loaded only for the first tone")
    run.type(b"x" * count)
    run.pump(0.15)
    run.ended_after = run.end() + 0.15
    test.assertEqual(run.status, 0)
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
        if ctypes.util.find_library("asound") is None:
            self.fail("the sound library libasound.so.2 (package libasound2) is needed")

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
