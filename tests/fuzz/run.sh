#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) in build-fuzz and runs them
# all at the same time for the given number of seconds (default 60), each in forked
# workers that go on past a fault, starting from the corpus kept here. New inputs go to
# build-fuzz/corpus/<target>. Every input that crashed, hung or ran out of memory is copied
# into tests/fuzz/corpus/<target>/ as a regression input, and the run fails.
# Usage: tests/fuzz/run.sh [seconds] [target...]   (targets: keys lineread screen table)
# FUZZ_WORKERS: workers per target, e.g. "keys=2 screen=6" (default: lineread 1, keys 4,
# table 4, and the screen the processors left over, at least one).
# What the build lacks is installed from Debian's packages when run as root, as tests/run.sh
# does; otherwise the script names the packages and stops.
set -euo pipefail
cd "$(dirname "$0")/../.."

# libFuzzer's runtime comes in a package of its own: a fuzz target that links tells.
fuzzer_links() {
  local folder status=0
  folder=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$folder/probe.cpp"
  clang++ -fsanitize=fuzzer "$folder/probe.cpp" -o "$folder/probe" >/dev/null 2>&1 || status=1
  rm -rf "$folder"
  return $status
}

missing_packages() {
  command -v cmake >/dev/null || echo cmake
  command -v ninja >/dev/null || echo ninja-build
  command -v pkg-config >/dev/null || echo pkg-config
  if ! command -v clang++ >/dev/null; then
    echo clang libclang-rt-dev
  elif ! fuzzer_links; then
    echo libclang-rt-dev
  fi
  pkg-config --exists vterm 2>/dev/null || echo libvterm-dev
}

need=$(missing_packages | xargs)
if [ -n "$need" ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installing: $need"
  # shellcheck disable=SC2086  # one word per package
  bash tests/install_packages.sh $need
  need=$(missing_packages | xargs)
fi
if [ -n "$need" ]; then
  echo "tests/fuzz/run.sh: missing: $need (Debian: apt-get install $need, as root)" >&2
  exit 1
fi

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keys lineread screen table)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPRIMESEEK_FUZZ=ON \
  -DPRIMESEEK_TESTS=OFF -DPRIMESEEK_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

named_workers() {
  local pair
  for pair in ${FUZZ_WORKERS:-}; do
    if [ "${pair%%=*}" = "$1" ]; then echo "${pair#*=}"; return; fi
  done
  case $1 in
    lineread) echo 1 ;;
    keys) echo 4 ;;
    table) echo 4 ;;
  esac
}

# The screen target is by far the slowest per input, so it gets what the others leave.
workers_for() {
  local named target left
  named=$(named_workers "$1")
  if [ -n "$named" ]; then echo "$named"; return; fi
  left=$(nproc)
  for target in "${targets[@]}"; do
    named=$(named_workers "$target")
    left=$(( left - ${named:-0} ))
  done
  echo $(( left > 0 ? left : 1 ))
}

# A screen input renders and checks after every step, and a key input holds a few hundred
# keys: beyond 1 KB either only repeats steps, and each input costs more. Corpus inputs grow
# to the limit from run to run, which made a later run of the keys a third as fast.
max_len_for() {
  case $1 in
    screen|keys) echo 1024 ;;
    *) echo 8192 ;;
  esac
}

pids=()
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  # What an earlier run found is kept in the corpus already.
  rm -rf "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  workers=$(workers_for "$target")
  echo "== fuzz_$target for ${seconds}s with $workers workers"
  "$build/tests/fuzz/fuzz_$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -max_total_time="$seconds" -max_len="$(max_len_for "$target")" -timeout=10 \
    -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/corpus/$target" \
    >"$build/fuzz_$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  wait "${pids[$i]}" || status=1
  log=$build/fuzz_$target.log
  executions=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  echo "fuzz_$target: ${executions:-0} executions in ${seconds}s"
  found=$(find "$build/artifacts/$target" -type f \( -name 'crash-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'leak-*' \))
  for input in $found; do
    cp "$input" "tests/fuzz/corpus/$target/"
    echo "fuzz_$target FOUND $(basename "$input"): kept in tests/fuzz/corpus/$target, log $log"
    status=1
  done
done
exit $status
