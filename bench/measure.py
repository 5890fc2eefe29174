#!/usr/bin/env python3
"""Measures primeseek against the tools a user would pick instead and prints one table.

Every ratio is taken within one run; times are medians. See bench/README.md for what
each figure means.
"""
import argparse
import datetime
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "harness"))
from primeseek_harness import CURSOR_SHOWN, PtyProgram, Texts  # noqa: E402

PAGE_PRIMES = 176
PAGE_CELLS = 7 + 22 * 80 + 58  # heading, 22 rows, the continue prompt
PRIMES_PEER = "/usr/games/primes"
SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]")


def numbers_in(data):
    """The whole numbers a stretch of output shows, escape sequences taken out."""
    return [int(n) for n in re.findall(rb"\d+", SEQUENCE.sub(b" ", data))]


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def timed_process(argv, **kwargs):
    """Wall time of one whole process, from spawn to exit, and its output."""
    started = time.perf_counter()
    result = subprocess.run(argv, capture_output=True, check=True, **kwargs)
    return time.perf_counter() - started, result.stdout


class Marks:
    """The texts that the measurements wait for, as primeseek sends them to a UTF-8
    terminal, from the texts the build wrote out."""

    def __init__(self, build):
        texts = Texts("latin", os.path.join(build, "generated"))
        self.menu_number = texts.MenuLineNumber.encode()
        self.index_prompt = texts.IndexPrompt.encode()
        self.number_prompt = texts.NumberPrompt.encode()
        self.continue_prompt = texts.ContinuePrompt.rstrip().encode()
        self.index_range = texts.IndexRangeMessage.encode()
        self.range_close = texts.RangeClose.encode()
        self.page_heading = texts.PageHeading.encode()
        self.key_index = texts.KeyIndex.encode()
        self.key_number = texts.KeyNumber.encode()


MARKS = None  # set by main from the build folder


class Session:
    """One primeseek run in a pseudo-terminal, at the menu between queries."""

    def __init__(self, program, folder):
        self.pty = PtyProgram([program], folder, screen=False)
        self.pty.wait_for(MARKS.menu_number)
        self.pty.drain(0.02)

    def ask(self, key, answer):
        """Chooses the query and types the answer without Enter; returns the prompt's echo end."""
        prompt = MARKS.index_prompt if key == MARKS.key_index else MARKS.number_prompt
        mark = len(self.pty.out)
        self.pty.send(key)
        self.pty.wait_for_all([prompt, CURSOR_SHOWN], mark)
        digits = str(answer).encode()
        mark = len(self.pty.out)
        self.pty.send(digits)
        self.wait_for_echo(digits, mark)
        self.pty.drain(0.002)

    def wait_for_echo(self, digits, mark):
        """The typed digits' echo, digit by digit: the last listing's closing bell may land
        between two of them. Returns the offset past the last."""
        return self.pty.wait_for_all([bytes([digit]) for digit in digits], mark)

    def enter_to_page(self):
        """Enter, then the page up to the waiting continue prompt: (seconds, page bytes)."""
        mark = len(self.pty.out)
        started = time.perf_counter()
        self.pty.send(b"\r")
        end = self.pty.wait_for_all([MARKS.continue_prompt, CURSOR_SHOWN], mark)
        return self.pty.found_at - started, bytes(self.pty.out[mark:end])

    def leave_listing(self):
        mark = len(self.pty.out)
        self.pty.send(b"M\r")
        self.pty.wait_for(MARKS.menu_number, mark)
        self.pty.drain(0.002)

    def wait_tone_over(self, limit=2.0):
        """Until the listing's closing tone has sounded: its player thread has ended.

        Paging through a listing, a user hears no tone; a round of pages begun at once
        after the last listing's end would count the player's thread, which makes every
        write dearer."""
        end = time.monotonic() + limit
        while len(self.pty.threads()) > 1 and time.monotonic() < end:
            time.sleep(0.01)

    def bounds(self):
        """LargestIndex from the index query's error line, LargestPrime from its listing."""
        self.ask(MARKS.key_index, 0)
        mark = len(self.pty.out)
        self.pty.send(b"\r")
        at = self.pty.wait_for(MARKS.index_range, mark)
        end = self.pty.wait_for_all([MARKS.range_close, MARKS.index_prompt, CURSOR_SHOWN], at)
        largestIndex = numbers_in(self.pty.out[at:end])[0]
        mark = len(self.pty.out)
        digits = str(largestIndex).encode()
        self.pty.send(digits + b"\r")
        at = self.wait_for_echo(digits, mark)
        end = self.pty.wait_for(MARKS.menu_number, at)
        shown = numbers_in(self.pty.out[at:end])
        self.pty.drain(0.02)
        if shown[0] != largestIndex:
            raise RuntimeError(f"the last listing shows {shown}, not index {largestIndex}")
        return largestIndex, shown[1]

    def close(self):
        self.pty.close()


def first_row(page):
    """Index and first prime of a page's first row."""
    at = page.find(MARKS.page_heading)
    values = numbers_in(page[at + len(MARKS.page_heading):])
    return values[0], values[1]


def answer_latency(args, program, folder, largestIndex):
    """Figures 1 and 2 (first page): random targets, each answered by us and by the peer."""
    rng = random.Random(args.seed)
    primesieve = shutil.which("primesieve")
    results = {"index": [], "number": [], "peer_index": [], "peer_number": [],
               "peer_next": [], "first_page_bytes": [], "mismatches": 0}
    session = Session(program, folder)
    # Targets leave a full page behind them, so that every answer ends at the prompt.
    lastIndex = largestIndex - PAGE_PRIMES
    lastNumber = int(subprocess.run([primesieve, "--nth-prime", str(lastIndex), "-q"],
                                    capture_output=True, check=True).stdout) if primesieve else 0
    try:
        for sample in range(args.samples):
            kind = "index" if sample % 2 == 0 else "number"
            if kind == "index":
                target = rng.randint(2, lastIndex)
                session.ask(MARKS.key_index, target)
            else:
                target = rng.randint(3, lastNumber) if lastNumber else rng.randint(3, 1000)
                session.ask(MARKS.key_number, target)
            seconds, page = session.enter_to_page()
            session.leave_listing()
            results[kind].append(seconds)
            results["first_page_bytes"].append(len(page))
            index, prime = first_row(page)
            if primesieve is None:
                continue
            # The peer finds the N-th prime for the N that the page starts with.
            peerSeconds, output = timed_process([primesieve, "--nth-prime", str(index), "-q"])
            results["peer_" + kind].append(peerSeconds)
            wrong = int(output) != prime or (kind == "index" and index != target)
            if kind == "number":
                # The peer's own way to the first prime not below A.
                nextSeconds, nextOutput = timed_process(
                    [primesieve, "1", str(target - 1), "--nth-prime", "-q"])
                results["peer_next"].append(nextSeconds)
                wrong = wrong or int(nextOutput) != prime
            results["mismatches"] += wrong
    finally:
        session.close()
    return results


def scrolled_pages(session, key, answer, pages):
    """Enter at the query, then Enter at each of the next prompts: bytes of each later page."""
    session.ask(key, answer)
    session.enter_to_page()
    sizes = []
    for _ in range(pages):
        _, page = session.enter_to_page()
        sizes.append(len(page))
    session.leave_listing()
    return sizes


def task_counters(pty):
    """CPU nanoseconds, clock ticks and context switches, summed over the threads."""
    totals = {"ns": 0, "ticks": 0, "voluntary": 0, "involuntary": 0, "threads": 0}
    for tid in pty.threads():
        try:
            stat = pty.task_file(tid, "stat")
            fields = stat[stat.rindex(")") + 2:].split()
            totals["ticks"] += int(fields[11]) + int(fields[12])
            totals["ns"] += int(pty.task_file(tid, "schedstat").split()[0])
            for line in pty.task_file(tid, "status").splitlines():
                if line.startswith("voluntary_ctxt_switches"):
                    totals["voluntary"] += int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches"):
                    totals["involuntary"] += int(line.split()[1])
            totals["threads"] += 1
        except (FileNotFoundError, ProcessLookupError):
            pass
    return totals


def idle_over(pty, seconds):
    before = task_counters(pty)
    time.sleep(seconds)
    after = task_counters(pty)
    return {
        "cpu_percent": 100.0 * (after["ns"] - before["ns"]) / (seconds * 1e9),
        "ticks": after["ticks"] - before["ticks"],
        "switches": (after["voluntary"] - before["voluntary"]) +
                    (after["involuntary"] - before["involuntary"]),
        "threads": after["threads"],
    }


def idle_cost(args, program, folder):
    """Figure 3: the menu's wait, then line input's wait, after a tone has sounded."""
    session = Session(program, folder)
    try:
        session.pty.send(b"3")  # a wrong key: one beep, whose player thread then ends
        time.sleep(0.6)
        session.pty.drain(0.02)
        menu = idle_over(session.pty, args.idle)
        mark = len(session.pty.out)
        session.pty.send(MARKS.key_index)
        session.pty.wait_for_all([MARKS.index_prompt, CURSOR_SHOWN], mark)
        session.pty.drain(0.1)
        line = idle_over(session.pty, args.idle)
        return {"menu": menu, "line": line}
    finally:
        session.close()


TONE_SECONDS = 0.8  # a tone is 0.247 s; the first one also loads the sound library


def first_tone_then_memory(pty):
    """Figure 4's start: the memory at the menu, then one wrong key, whose tone loads the
    sound library once, then the memory after it, with the peak (VmHWM) set back to it."""
    memory = {"before_tone_rss": pty.proc_field("status", "VmRSS"),
              "before_tone_anon": pty.proc_field("status", "RssAnon")}
    pty.send(b"3")
    time.sleep(TONE_SECONDS)
    pty.drain(0.02)
    with open("/proc/%d/clear_refs" % pty.pid, "w") as refs:
        refs.write("5")  # the peak from here on
    return dict(memory, start_rss=pty.proc_field("status", "VmRSS"),
                start_anon=pty.proc_field("status", "RssAnon"))


def memory_at_end(pty, memory):
    """The peak and the private memory once the listing's closing tone has sounded."""
    time.sleep(TONE_SECONDS)
    return dict(memory, peak_rss=pty.proc_field("status", "VmHWM"),
                end_anon=pty.proc_field("status", "RssAnon"))


def page_through(program, folder):
    """Figures 4 and 7: index 2, Enter at every prompt up to the end of the table."""
    session = Session(program, folder)
    pty = session.pty
    try:
        memory = first_tone_then_memory(pty)
        session.ask(MARKS.key_index, 2)
        mark = len(pty.out)
        started = time.perf_counter()
        pty.send(b"\r")
        pageBytes = []
        while True:
            which, at = pty.wait_for_any([MARKS.continue_prompt, MARKS.menu_number], mark,
                                         timeout=60)
            if which == 1:
                break
            end = pty.wait_for(CURSOR_SHOWN, at)
            pageBytes.append(end - mark)
            mark = end
            pty.send(b"\r")
        seconds = time.perf_counter() - started
        return dict(memory_at_end(pty, memory), seconds=seconds, pages=len(pageBytes) + 1,
                    bytes=len(pty.out), page_bytes=pageBytes)
    finally:
        session.close()


def primes_through_pty(folder):
    started = time.perf_counter()
    pty = PtyProgram([PRIMES_PEER, "3", "50331647"], folder, screen=False)
    pty.read_to_end(timeout=120)
    seconds = time.perf_counter() - started
    pty.close()
    return seconds, len(pty.out)


def small_table(args, folder):
    """Figure 4's one-record table: start-up RSS, and the peak after listing it all."""
    session = Session(args.program, folder)
    pty = session.pty
    try:
        memory = first_tone_then_memory(pty)
        session.ask(MARKS.key_index, 2)
        mark = len(pty.out)
        pty.send(b"\r")
        pty.wait_for(MARKS.menu_number, mark)
        return memory_at_end(pty, memory)
    finally:
        session.close()


def make_small_table(primetable, folder):
    path = os.path.join(folder, "PR.999")
    subprocess.run([primetable, "build", "-o", path, "--limit", "1000"],
                   check=True, capture_output=True)
    return os.path.getsize(path)


def start_up(args, program, floor, folder):
    """Figure 5: spawn to the menu drawn, against spawn to the floor's one byte."""
    ours, base = [], []
    for _ in range(args.starts):
        pty = PtyProgram([program], folder, screen=False)
        pty.wait_for(MARKS.menu_number)
        ours.append(pty.found_at - pty.started)
        pty.close()
        pty = PtyProgram([floor], folder, screen=False)
        pty.wait_for(b".")
        base.append(pty.found_at - pty.started)
        pty.read_to_end()
        pty.close()
    return ours, base


def table_build(args, primetable, scratch):
    """Figure 6: the full table against primesieve counting the same primes."""
    primesieve = shutil.which("primesieve")
    ours, peer = [], []
    for _ in range(args.builds):
        ours.append(timed_process([primetable, "build", "-o", os.path.join(scratch, "PR.999")])[0])
        if primesieve:
            peer.append(timed_process([primesieve, "3", "50331647", "--count", "-q"])[0])
    return ours, peer


def google_benchmarks(build, folder):
    """The table engineer's Google Benchmark results: name and median time."""
    binary = os.path.join(build, "bench", "table_bench")
    if not os.path.exists(binary):
        return []
    env = dict(os.environ, PRIMESEEK_TABLE=os.path.join(folder, "PR.999"))
    result = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                             "--benchmark_report_aggregates_only=true"],
                            capture_output=True, check=True, cwd=folder, env=env, text=True)
    rows = []
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            rows.append((entry["run_name"], entry["real_time"], entry["time_unit"]))
    return rows


WRITE_CALL = re.compile(r'^write\(1, "((?:\\x[0-9a-f]{2})*)", (\d+)\) += (\d+)$')
FLOOR_READY = b"READY"
EIGHT_DIGIT_INDEX = 700000  # primes from here on have 8 digits: every page has the same writes


class TracedSession(Session):
    """primeseek under strace, which logs each write(2) of its main thread."""

    def __init__(self, program, folder, log):
        self.log = log
        self.pty = PtyProgram([shutil.which("strace"), "-xx", "-s", "65536", "-e", "trace=write",
                               "-o", log, program], folder, screen=False)
        self.pty.wait_for(MARKS.menu_number)
        self.pty.drain(0.1)

    def writes(self):
        """The writes so far, once the program is quiet."""
        self.pty.drain(0.1)
        with open(self.log) as file:
            calls = [WRITE_CALL.match(line.rstrip("\n")) for line in file]
        return [bytes.fromhex(call[1].replace("\\x", "")) for call in calls if call]


def record_page_writes(program, folder, index, number):
    """The writes of a first page after an index, after a number, and of a scrolled page."""
    session = TracedSession(program, folder, os.path.join(folder, "writes.log"))
    try:
        session.ask(MARKS.key_index, index)
        before = len(session.writes())
        session.enter_to_page()
        afterFirst = session.writes()
        session.enter_to_page()
        afterScrolled = session.writes()
        session.leave_listing()
        session.pty.drain(0.5)  # the tone thread's bell for the listing's end, under strace
        session.ask(MARKS.key_number, number)
        beforeNumber = len(session.writes())
        session.enter_to_page()
        afterNumber = session.writes()
    finally:
        session.close()
    pages = {"index": afterFirst[before:], "scrolled": afterScrolled[len(afterFirst):],
             "number": afterNumber[beforeNumber:]}
    for kind, writes in pages.items():
        page = b"".join(writes)
        if MARKS.continue_prompt not in page or not page.endswith(CURSOR_SHOWN):
            raise RuntimeError(f"the {kind} page's writes were not recorded whole: {page[-80:]!r}")
    return pages


def write_floor_script(path, pages):
    """The floor's script: each write as "<length>\n<bytes>", each page ended by "0\n"."""
    with open(path, "wb") as file:
        for page in pages:
            for chunk in page:
                file.write(b"%d\n" % len(chunk) + chunk)
            file.write(b"0\n")


class FloorSession(Session):
    """The page floor on the same kind of pseudo-terminal, waiting for a CR."""

    def __init__(self, floor, folder, script):
        self.pty = PtyProgram([floor, script], folder, screen=False)
        self.pty.wait_for(FLOOR_READY)


def round_ratios(ours, floor):
    """Per round: the ratio of the medians."""
    return [median(a) / median(b) for a, b in zip(ours, floor)]


def floor_latency(args, program, floor, folder, scripts, lastIndex, lastNumber):
    """Figure 1 against its floor: answers and floor pages taken by turns, in rounds."""
    rng = random.Random(args.seed + 2)
    session = Session(program, folder)
    base = FloorSession(floor, folder, scripts["first"])
    ours, floors = PagesMeasured(), PagesMeasured()
    try:
        for _ in range(args.floor_rounds):
            ours.new_round()
            floors.new_round()
            for sample in range(args.floor_samples):
                if sample % 2 == 0:
                    session.ask(MARKS.key_index, rng.randint(EIGHT_DIGIT_INDEX, lastIndex))
                else:
                    session.ask(MARKS.key_number, rng.randint(10 ** 7, lastNumber))
                ours.add(session)
                session.leave_listing()
                floors.add(base)
    finally:
        session.close()
        base.close()
    return ours, floors


class PagesMeasured:
    """Pages, each one Enter at a prompt: their latency by rounds, and the CPU time and the
    preemptions (involuntary context switches) of the process over each."""

    def __init__(self):
        self.rounds, self.cpu_ns, self.preemptions = [], [], []

    def new_round(self):
        self.rounds.append([])

    def add(self, session):
        seconds, cpuNs, preemptions = measured_page(session)
        self.rounds[-1].append(seconds)
        self.cpu_ns.append(cpuNs)
        self.preemptions.append(preemptions)


def measured_page(session):
    """One Enter at the prompt and its page: the latency, and the CPU nanoseconds and the
    preemptions of the process, all threads, meanwhile."""
    before = task_counters(session.pty)
    seconds = session.enter_to_page()[0]
    after = task_counters(session.pty)
    return seconds, after["ns"] - before["ns"], after["involuntary"] - before["involuntary"]


def page_cpu(session):
    """CPU nanoseconds and preemptions of the process, all threads, for one Enter at the
    prompt and its page."""
    return measured_page(session)[1:]


def floor_scrolled_cpu(args, program, floor, folder, script, lastIndex):
    """Figure 7 against its floor: the CPU time of a scrolled page, a page of each by turns.
    Per round: the CPU time and the preemptions a page, of each."""
    rng = random.Random(args.seed + 3)
    pages = args.floor_pages
    session = Session(program, folder)
    base = FloorSession(floor, folder, script)
    ours, floors = [], []
    try:
        for _ in range(args.floor_rounds):
            session.ask(MARKS.key_index,
                        rng.randint(EIGHT_DIGIT_INDEX, lastIndex - pages * PAGE_PRIMES))
            session.enter_to_page()
            oursPages, floorPages = [], []
            for _ in range(pages):
                oursPages.append(page_cpu(session))
                floorPages.append(page_cpu(base))
            ours.append([sum(column) / pages for column in zip(*oursPages)])
            floors.append([sum(column) / pages for column in zip(*floorPages)])
            session.leave_listing()
            session.wait_tone_over()
    finally:
        session.close()
        base.close()
    return ours, floors


def page_floor(args, program, floor, folder, scratch, largestIndex, largestPrime):
    """The floor of figures 1 and 7: the writes recorded, then replayed against the program."""
    lastIndex = largestIndex - PAGE_PRIMES
    recorded = record_page_writes(program, folder, lastIndex // 2, largestPrime // 3)
    scripts = {"first": os.path.join(scratch, "first-pages.floor"),
               "scrolled": os.path.join(scratch, "scrolled-page.floor")}
    write_floor_script(scripts["first"], [recorded["index"], recorded["number"]])
    write_floor_script(scripts["scrolled"], [recorded["scrolled"]])
    latency = floor_latency(args, program, floor, folder, scripts,
                            lastIndex, largestPrime - 20 * PAGE_PRIMES)
    cpu = floor_scrolled_cpu(args, program, floor, folder, scripts["scrolled"], lastIndex)
    return {"recorded": recorded, "latency": latency, "cpu": cpu}


def report_floor(table, results):
    recorded = results["recorded"]
    for kind in ("index", "number", "scrolled"):
        writes = recorded[kind]
        table.add(1 if kind != "scrolled" else 7,
                  f"writes of a {'scrolled' if kind == 'scrolled' else 'first'} page"
                  f"{'' if kind == 'scrolled' else ' after an ' + kind if kind == 'index' else ' after a number'}"
                  " (replayed by the floor)",
                  f"{len(writes)} writes, {sum(map(len, writes))} bytes", "", "", "report", None)
    ours, floors = results["latency"]
    ratios = round_ratios(ours.rounds, floors.rounds)
    ratio = median(ratios)
    table.add(1, f"first page after an index or a number, median of {len(ours.rounds)} rounds "
                 f"of {len(ours.rounds[0])}", ms(median([median(r) for r in ours.rounds])),
              f"page floor {ms(median([median(r) for r in floors.rounds]))}",
              f"{ratio:.2f}x the floor ({min(ratios):.2f}-{max(ratios):.2f})", "<= 1.3x the floor",
              ratio <= 1.3)
    table.add(1, "CPU of the process per first page, median",
              f"{median(ours.cpu_ns) / 1e6:.3f} ms", f"page floor {median(floors.cpu_ns) / 1e6:.3f} ms",
              f"{median(ours.cpu_ns) / median(floors.cpu_ns):.2f}x", "report", None)
    report_preemptions(table, 1, "first page", median(ours.preemptions),
                       median(floors.preemptions))
    ours, floors = results["cpu"]
    ratios = [a[0] / b[0] for a, b in zip(ours, floors)]
    ratio = median(ratios)
    table.add(7, f"CPU of the process per scrolled page, median of {len(ours)} rounds",
              f"{median([a[0] for a in ours]) / 1e6:.3f} ms",
              f"page floor {median([b[0] for b in floors]) / 1e6:.3f} ms",
              f"{ratio:.2f}x the floor ({min(ratios):.2f}-{max(ratios):.2f})", "<= 1.2x the floor",
              ratio <= 1.2)
    report_preemptions(table, 7, "scrolled page", median([a[1] for a in ours]),
                       median([b[1] for b in floors]))


def report_preemptions(table, figure, page, ours, floor):
    """The writer's preemptions by the terminal's flush worker set a page's wall time more
    than its own work does (bench/README.md)."""
    table.add(figure, f"preemptions per {page} (involuntary context switches), median",
              f"{ours:.1f}", f"page floor {floor:.1f}", "", "report", None)


LIST_BOUND = 3 * 2 ** 24 - 1  # 50331647: the upper bound of the table's third band


def has_table_queries(primetable, folder):
    """Whether this primetable answers nth, next and list."""
    result = subprocess.run([primetable, "nth", "2"], cwd=folder, capture_output=True)
    return result.returncode == 0 and numbers_in(result.stdout)[-1:] == [3]


def timed_quietly(argv, folder):
    """Wall time of one whole process whose output goes to /dev/null."""
    started = time.perf_counter()
    subprocess.run(argv, cwd=folder, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


def table_queries(args, primetable, folder, largestIndex):
    """Figure 8: the table as a command against primesieve, each a whole process, by turns."""
    primesieve = shutil.which("primesieve")
    if primesieve is None or not has_table_queries(primetable, folder):
        return None
    rng = random.Random(args.seed + 4)
    results = {"nth": [], "peer_nth": [], "list": [], "peer_list": [], "mismatches": 0}
    for _ in range(args.nth_samples):
        n = rng.randint(2, largestIndex)
        seconds, output = timed_process([primetable, "nth", str(n)], cwd=folder)
        peerSeconds, peerOutput = timed_process([primesieve, "--nth-prime", str(n), "-q"])
        results["nth"].append(seconds)
        results["peer_nth"].append(peerSeconds)
        results["mismatches"] += numbers_in(output)[-1] != int(peerOutput)
    for _ in range(args.list_runs):
        results["list"].append(timed_quietly([primetable, "list", "3", str(LIST_BOUND)], folder))
        results["peer_list"].append(timed_quietly([primesieve, "3", str(LIST_BOUND), "-p"], folder))
    return results


def report_table_queries(table, results):
    if results is None:
        table.add(8, "primetable nth / list", "not in this build", "", "", "", None)
        return
    ours, peer = median(results["nth"]), median(results["peer_nth"])
    table.add(8, f"primetable nth N, median over {len(results['nth'])} random N", ms(ours),
              f"primesieve --nth-prime N {ms(peer)}", f"{peer / ours:.1f}x faster", ">= 3x faster",
              peer / ours >= 3)
    table.add(8, "nth answers that disagree with primesieve", results["mismatches"], "", "", "0",
              results["mismatches"] == 0)
    ours, peer = median(results["list"]), median(results["peer_list"])
    table.add(8, f"primetable list 3 {LIST_BOUND} > /dev/null, median of {len(results['list'])}",
              ms(ours), f"primesieve 3 {LIST_BOUND} -p {ms(peer)}",
              f"{ours / peer:.2f}x its time", "no slower", ours <= peer)


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, measure, ours, other, ratio, target, met):
        self.rows.append((figure, measure, ours, other, ratio, target,
                          "" if met is None else ("yes" if met else "NO")))

    def render(self):
        header = ("#", "measure", "primeseek", "peer / floor", "ratio", "target", "met")
        lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        for row in self.rows:
            lines.append("| " + " | ".join(str(cell) for cell in row) + " |")
        return "\n".join(lines)


def ms(seconds):
    return f"{seconds * 1e3:.3f} ms"


def report_latency(table, latency):
    for kind in ("index", "number"):
        ours, peer = latency[kind], latency["peer_" + kind]
        peerText = f"primesieve --nth-prime {ms(median(peer))}" if peer else "primesieve missing"
        ratio = median(peer) / median(ours) if peer else None
        table.add(1, f"{kind} answer, median of {len(ours)}", ms(median(ours)), peerText,
                  f"{ratio:.1f}x faster" if ratio else "", "report (the target is the floor's)",
                  None)
        table.add(1, f"{kind} answer, p99", ms(percentile(ours, 0.99)), "", "", "", None)
    if latency["peer_next"]:
        ours, peer = latency["number"], latency["peer_next"]
        table.add(1, "number answer against the next prime from A", ms(median(ours)),
                  f"primesieve 1 A-1 -n {ms(median(peer))}",
                  f"{median(peer) / median(ours):.1f}x faster", "report", None)
    table.add(1, "answers that disagree with primesieve", latency["mismatches"], "", "", "0",
              latency["mismatches"] == 0)


def report_bytes(table, latency, scrolled):
    first = latency["first_page_bytes"]
    table.add(2, "bytes, first page (median / max)", f"{median(first):.0f} / {max(first)}",
              f"{PAGE_CELLS} cells", f"{median(first) / PAGE_CELLS:.3f}x / {max(first) / PAGE_CELLS:.3f}x",
              "<= 1.2x", max(first) <= 1.2 * PAGE_CELLS)
    table.add(2, f"bytes, scrolled page (median / max of {len(scrolled)})",
              f"{median(scrolled):.0f} / {max(scrolled)}", f"{PAGE_CELLS} cells",
              f"{median(scrolled) / PAGE_CELLS:.3f}x / {max(scrolled) / PAGE_CELLS:.3f}x",
              "<= 1.2x", max(scrolled) <= 1.2 * PAGE_CELLS)


def report_idle(table, idle, seconds):
    for state, name in (("menu", "menu"), ("line", "line input")):
        values = idle[state]
        table.add(3, f"idle {seconds:g} s at the {name} ({values['threads']} threads)",
                  f"{values['cpu_percent']:.4f}% CPU, {values['ticks']} ticks, "
                  f"{values['switches']} switches", "", "", "< 0.1%, 0 switches",
                  values["cpu_percent"] < 0.1 and values["switches"] == 0)


def report_memory(table, runs, small, smallSize):
    full = runs[-1]
    table.add(4, "the first tone (the sound library, and what it loads here): RSS / private "
                 "memory before and after", f"{full['before_tone_rss']} -> {full['start_rss']} kB"
                 f" / {full['before_tone_anon']} -> {full['start_anon']} kB", "",
              f"+{full['start_rss'] - full['before_tone_rss']} kB", "report", None)
    for name, run in (("full table, paged through", full),
                      (f"one-record table ({smallSize} bytes), listed", small)):
        growth = run["peak_rss"] - run["start_rss"]
        table.add(4, f"{name}: RSS at the menu after the first tone / peak (VmHWM) from there",
                  f"{run['start_rss']} kB / {run['peak_rss']} kB", "", f"+{growth} kB",
                  "<= +100 kB", growth <= 100 and smallSize == 256)
    table.add(4, "private memory (RssAnon) at the end, full / one-record",
              f"{full['end_anon']} kB", f"{small['end_anon']} kB",
              f"{full['end_anon'] - small['end_anon']:+d} kB", "within 100 kB",
              abs(full["end_anon"] - small["end_anon"]) <= 100)
    table.add(4, "peak RSS, full / one-record (shared library pages vary by run)",
              f"{full['peak_rss']} kB", f"{small['peak_rss']} kB",
              f"{full['peak_rss'] - small['peak_rss']:+d} kB", "report", None)


def report_start(table, ours, base):
    ratio = median(ours) / median(base)
    table.add(5, f"start-up to the menu, median of {len(ours)}", ms(median(ours)),
              f"floor {ms(median(base))}", f"{ratio:.2f}x the floor", "<= 1.5x", ratio <= 1.5)


def report_build(table, ours, peer):
    ratio = median(ours) / median(peer) if peer else None
    table.add(6, f"primetable build, median of {len(ours)}", ms(median(ours)),
              f"primesieve --count {ms(median(peer))}" if peer else "primesieve missing",
              f"{ratio:.1f}x its time" if ratio else "", "< 300 ms", median(ours) < 0.3)


def report_paging(table, runs, peer):
    seconds = [run["seconds"] for run in runs]
    last = runs[-1]
    peerSeconds = [run[0] for run in peer]
    ratio = median(seconds) / median(peerSeconds) if peer else None
    table.add(7, f"page through the table ({last['pages']} pages, {last['bytes'] / 1e6:.1f} MB)",
              f"{median(seconds):.2f} s",
              f"primes {median(peerSeconds):.2f} s ({peer[-1][1] / 1e6:.1f} MB)" if peer
              else "primes missing", f"{ratio:.2f}x its time" if ratio else "", "report", None)


def report_google(table, rows):
    for name, value, unit in rows:
        table.add("GB", f"table_bench {name}", f"{value:.1f} {unit}", "", "", "", None)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the Release build folder")
    parser.add_argument("--samples", type=int, default=400, help="answers timed (figure 1)")
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of each idle wait")
    parser.add_argument("--starts", type=int, default=40, help="start-ups timed")
    parser.add_argument("--builds", type=int, default=5, help="table builds timed")
    parser.add_argument("--pagings", type=int, default=3, help="runs through the whole table")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--floor-rounds", type=int, default=21, help="rounds against the page floor")
    parser.add_argument("--floor-samples", type=int, default=20, help="answers per round (figure 1)")
    parser.add_argument("--floor-pages", type=int, default=40, help="pages per round (figure 7)")
    parser.add_argument("--nth-samples", type=int, default=41, help="primetable nth runs (figure 8)")
    parser.add_argument("--list-runs", type=int, default=5, help="primetable list runs (figure 8)")
    parser.add_argument("--only", default="12345678FG",
                        help="figures to run, e.g. 15; F: the page floor")
    return parser.parse_args()


def main():
    global MARKS
    args = parse_arguments()
    build = os.path.abspath(args.build)
    MARKS = Marks(build)
    args.program = os.path.join(build, "primeseek")
    primetable = os.path.join(build, "primetable")
    floor = os.path.join(build, "bench", "exec_floor")
    pageFloor = os.path.join(build, "bench", "page_floor")
    fullTable = os.path.join(build, "run", "PR.999")
    table = Table()
    with tempfile.TemporaryDirectory(prefix="primeseek-bench-") as scratch:
        folder = os.path.join(scratch, "full")
        os.mkdir(folder)
        os.symlink(fullTable, os.path.join(folder, "PR.999"))
        smallFolder = os.path.join(scratch, "small")
        os.mkdir(smallFolder)
        buildFolder = os.path.join(scratch, "build")
        os.mkdir(buildFolder)

        session = Session(args.program, folder)
        largestIndex, largestPrime = session.bounds()
        session.close()
        print(f"table: LargestIndex {largestIndex}, LargestPrime {largestPrime}", file=sys.stderr)

        if "1" in args.only or "2" in args.only:
            latency = answer_latency(args, args.program, folder, largestIndex)
            report_latency(table, latency)
            session = Session(args.program, folder)
            rng = random.Random(args.seed + 1)
            scrolled = scrolled_pages(session, MARKS.key_index,
                                      rng.randint(2, largestIndex // 2), 40)
            scrolled += scrolled_pages(session, MARKS.key_number,
                                       rng.randint(3, largestPrime // 2), 40)
            session.close()
            report_bytes(table, latency, scrolled)
        if "3" in args.only:
            report_idle(table, idle_cost(args, args.program, folder), args.idle)
        if "4" in args.only or "7" in args.only:
            runs, peer = [], []
            for _ in range(args.pagings):
                runs.append(page_through(args.program, folder))
                if os.path.exists(PRIMES_PEER):
                    peer.append(primes_through_pty(folder))
            if "4" in args.only:
                size = make_small_table(primetable, smallFolder)
                report_memory(table, runs, small_table(args, smallFolder), size)
            if "7" in args.only:
                scrolledAll = [size for run in runs for size in run["page_bytes"][1:]]
                report_paging(table, runs, peer)
                table.add(7, "bytes per scrolled page over the whole table (median / max)",
                          f"{median(scrolledAll):.0f} / {max(scrolledAll)}",
                          f"{PAGE_CELLS} cells", f"{max(scrolledAll) / PAGE_CELLS:.3f}x max",
                          "<= 1.2x", max(scrolledAll) <= 1.2 * PAGE_CELLS)
        if "5" in args.only:
            report_start(table, *start_up(args, args.program, floor, folder))
        if "6" in args.only:
            report_build(table, *table_build(args, primetable, buildFolder))
        if "F" in args.only:
            report_floor(table, page_floor(args, args.program, pageFloor, folder, scratch,
                                           largestIndex, largestPrime))
        if "8" in args.only:
            report_table_queries(table, table_queries(args, primetable, folder, largestIndex))
        if "G" in args.only:
            report_google(table, google_benchmarks(build, folder))

    stamp = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    text = f"primeseek benchmarks, {stamp}, {os.cpu_count()} CPUs\n\n{table.render()}\n"
    print(text)
    with open(os.path.join(build, "bench-results.md"), "w") as file:
        file.write(text)


if __name__ == "__main__":
    main()
