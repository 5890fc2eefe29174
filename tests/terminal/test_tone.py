"""The tone on a sound device: ALSA's default PCM made a WAV file over the null device by a
configuration of the test's own, and the recorded samples checked; devices that block, a
sound library that fails (the build's fake, tests/terminal/fake_asound.c), and a terminal
that goes away while tones wait."""

import ctypes.util
import os
import shutil
import signal
import struct
import tempfile
import time
import unittest
import wave

from primeseek_harness import (DEADLINE, LATIN, ProgramInPane, PtyProgram, TableFile, build_path,
                               kill_quietly, process_gone, program_path, table_path, wait_until)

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
# Devices that block inside the library: the open of a named pipe that nobody reads, and a
# pipe to a program that reads nothing, whose writes fill it and whose close waits for it.
UNREAD_FIFO = """pcm.!default {
  type file
  slave.pcm { type null }
  file "FOLDER/fifo"
  format "raw"
}
"""
UNREAD_PIPE = UNREAD_FIFO.replace("FOLDER/fifo", "|exec sleep 120")
# The name, the configuration and the programs that the sound library starts for it.
BLOCKING_DEVICES = [("a named pipe nobody reads", UNREAD_FIFO, 0),
                    ("a pipe to a program that reads nothing", UNREAD_PIPE, 1)]
FAULTS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT]
ENDS_WITHIN = 5.0  # seconds from the break key to the end when at most one tone waits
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

    def at_menu(self, config, environment=None, argv=None):
        """primeseek (or argv, which runs it) at its menu, with the sound configuration
        config in a folder of its own (FOLDER and WAV in it name that folder and a file in
        it; the folder holds a named pipe "fifo"). Returns the program and the folder."""
        folder = self.enterContext(tempfile.TemporaryDirectory())
        shutil.copyfile(table_path(), os.path.join(folder, "PR.999"))
        os.mkfifo(os.path.join(folder, "fifo"))
        path = os.path.join(folder, "asound.conf")
        with open(path, "w") as text:
            text.write(config.replace("WAV", os.path.join(folder, "out.wav"))
                       .replace("FOLDER", folder))
        program = self.enterContext(PtyProgram(
            argv or [program_path("primeseek")], folder,
            dict(LOCAL, ALSA_CONFIG_PATH=path, **(environment or {}))))
        program.wait_for(LATIN.raw("MenuLineNumber"))
        with open("/proc/%d/maps" % program.pid) as maps:
            self.assertNotIn("libasound", maps.read(), "loaded only for the first tone")
        return program, folder

    def break_the_menu(self, program, timeout=60.0):
        """The break key and a key, at which the menu ends; the program must end with 0."""
        program.send(b"\x1c")
        time.sleep(0.1)
        program.send(b"\r")
        self.assertEqual(program.read_to_end(timeout), 0)

    def beep_in_menu(self, count, config, environment=None, after_tones=None, timeout=60.0):
        """Runs primeseek, types count wrong keys at the menu (a tone each), then breaks the
        menu; after_tones(program) is called before the break. Returns the program, the
        folder and the seconds from the keys to the end."""
        program, folder = self.at_menu(config, environment)
        start = time.monotonic()
        program.send(b"x" * count)
        time.sleep(0.15)
        if after_tones is not None:
            after_tones(program)
        self.break_the_menu(program, timeout)
        return program, folder, time.monotonic() - start

    def children(self, program, count):
        """The pids of the program's child processes, once there are count of them; each
        is killed when the test ends, as it may outlive the program."""
        def started():
            pids = []
            for task in program.threads():
                try:
                    pids += [int(pid) for pid in program.task_file(task, "children").split()]
                except OSError:  # a thread that ended meanwhile
                    pass
            return pids if len(pids) == count else None
        pids = wait_until(started, "%d child processes" % count) if count else []
        for pid in pids:
            self.addCleanup(kill_quietly, pid)
        return pids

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

    def test_a_device_that_blocks_holds_up_no_tone_beyond_its_time(self):
        for name, config, programs in BLOCKING_DEVICES:
            with self.subTest(name, keys="one"):
                # The break ends the menu, and the end waits for no device.
                program, _ = self.at_menu(config)
                program.send(b"x")
                self.children(program, programs)
                self.break_the_menu(program, ENDS_WITHIN)
            with self.subTest(name, keys="forty"):
                # A full queue holds the menu up only for the tones' own time, and the end
                # waits for the tones queued, each a bell once the device has stopped.
                program, _ = self.at_menu(config)
                program.send(b"x" * 40)
                self.children(program, programs)
                program.send(LATIN.KeyIndex)
                program.wait_for_prompt(LATIN.IndexPrompt)
                program.send("1E39\r")
                # The report follows the 40 tones, about 10 s of bells; a loaded machine
                # running the sanitized build stretches each.
                program.wait_for(b"Error 6 ", timeout=3 * DEADLINE)
                self.assertEqual(program.read_to_end(), 0)
                self.assertGreater(program.out.count(b"\x07"), 30)

    def test_no_thread_blocks_the_faults_and_the_sound_librarys_programs_block_nothing(self):
        for name, config, programs in BLOCKING_DEVICES:
            with self.subTest(name):
                program, _ = self.at_menu(config)
                # Eight tones: the library's thread sticks in the pipe's open, or in a write
                # to the full pipe, while the tone thread rings the rest as bells.
                program.send(b"x" * 8)
                wait_until(lambda: "libasound" in program.proc("maps"), "the library to load")
                time.sleep(0.5)
                tasks = program.threads()
                self.assertGreaterEqual(len(tasks), 3, "the program's, the tones', the device's")
                for task in tasks:
                    blocked = int(re_field(program.task_file(task, "status"), "SigBlk"), 16)
                    for fault in FAULTS:
                        self.assertFalse(blocked & 1 << (fault - 1),
                                         "thread %s blocks %s" % (task, fault.name))
                for child in self.children(program, programs):
                    with open("/proc/%d/status" % child) as status:
                        self.assertEqual(int(re_field(status.read(), "SigBlk"), 16), 0)
                    os.kill(child, signal.SIGTERM)
                    wait_until(lambda: process_gone(child), "the child to end on SIGTERM")
                self.break_the_menu(program, ENDS_WITHIN)

    def test_a_crash_in_the_sound_library_gives_the_terminal_back(self):
        folder = self.enterContext(tempfile.TemporaryDirectory())
        TableFile(folder)
        environment = dict(LOCAL, FAKE_ASOUND="crash",
                           LD_LIBRARY_PATH=build_path("tests", "fake_asound"))
        program = self.enterContext(ProgramInPane(folder, [program_path("primeseek")],
                                                  environment=environment))
        program.wait_for_menu()
        program.tmux.type("x")
        self.assertEqual(program.status(), 128 + signal.SIGSEGV)
        self.assertEqual(program.terminal_problems(), [])

    def test_a_device_that_takes_no_frames_is_given_up_for_the_bell(self):
        for failure in ("no-frames", "underruns"):
            with self.subTest(failure):
                log = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "writes")
                environment = dict(FAKE_ASOUND=failure, FAKE_ASOUND_LOG=log,
                                   LD_LIBRARY_PATH=build_path("tests", "fake_asound"))
                program, _, _ = self.beep_in_menu(3, RECORDING, environment,
                                                  timeout=ENDS_WITHIN)
                with open(log) as writes:
                    attempts = len(writes.read())
                print("%s: %d writes that took no frames" % (failure, attempts))
                self.assertIn(attempts, range(1, 100), "a few tries, not a spin")
                self.assertEqual(program.out.count(b"\x07"), 3)

    def test_a_closed_terminal_ends_the_program_without_its_tones(self):
        # The hang-up ignored, as under nohup: the program finds its input gone.
        argv = ["/bin/sh", "-c", "trap '' HUP; exec \"$0\"", program_path("primeseek")]
        program, _ = self.at_menu(NO_DEVICE, argv=argv)
        program.send(b"x" * 40)
        program.wait_for(b"\x07")
        program.hang_up()
        self.assertEqual(program.wait(2.0), 0, "still sounding 40 tones to nobody")


def re_field(text, field):
    """The value of a "field:\tvalue" line of a /proc status file."""
    return next(line.split()[1] for line in text.splitlines() if line.startswith(field + ":"))


if __name__ == "__main__":
    unittest.main()
