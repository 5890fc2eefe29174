#!/usr/bin/env bash
# primetable's queries against primesieve's command line, as whole processes, interleaved:
#   nth N       vs primesieve --nth-prime N     median over random N (ROUNDS of each)
#   list 3 B    vs primesieve 3 B -p            median of ROUNDS, output to /dev/null
# Usage: bench/primetable_vs_sieve.sh [BUILD] [ROUNDS]   (BUILD default build-release,
# ROUNDS default 50). Needs primesieve (apt-get install primesieve) and a built table.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-release}
rounds=${2:-50}
tool=$build/primetable
table=$build/run/PR.999
command -v primesieve >/dev/null || { echo "primesieve is missing: apt-get install primesieve" >&2; exit 1; }
[ -x "$tool" ] && [ -f "$table" ] || { echo "build $build first (primetable and run/PR.999)" >&2; exit 1; }

python3 - "$tool" "$table" "$rounds" <<'PYTHON'
import random, statistics, subprocess, sys, time

tool, table, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
largest_index = 3_019_815

def seconds(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start

def answer(argv):
    return subprocess.run(argv, capture_output=True, text=True, check=True).stdout.split()[-1]

random.seed(1)
ours, theirs = [], []
for _ in range(rounds):
    n = random.randint(2, largest_index)
    mine, peer = [tool, "nth", str(n), table], ["primesieve", "--nth-prime", str(n)]
    if answer(mine) != answer(peer):
        sys.exit(f"nth {n}: primetable says {answer(mine)}, primesieve {answer(peer)}")
    ours.append(seconds(mine))
    theirs.append(seconds(peer))
a, b = statistics.median(ours), statistics.median(theirs)
print(f"nth N, random N, median of {rounds}: primetable {a * 1e3:.2f} ms, "
      f"primesieve --nth-prime {b * 1e3:.2f} ms, primesieve/primetable {b / a:.1f}x")

listed = subprocess.run([tool, "list", "3", "50331647", table], capture_output=True).stdout
if listed != subprocess.run(["primesieve", "3", "50331647", "-p"], capture_output=True).stdout:
    sys.exit("list 3 50331647: primetable and primesieve print different primes")
ours, theirs = [], []
for _ in range(rounds):
    ours.append(seconds([tool, "list", "3", "50331647", table]))
    theirs.append(seconds(["primesieve", "3", "50331647", "-p"]))
a, b = statistics.median(ours), statistics.median(theirs)
print(f"list 3 50331647 > /dev/null, median of {rounds}: primetable {a * 1e3:.1f} ms, "
      f"primesieve -p {b * 1e3:.1f} ms, primesieve/primetable {b / a:.2f}x")
PYTHON
