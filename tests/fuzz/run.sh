#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan, UBSan, libFuzzer) in build-fuzz and runs each
# for the given number of seconds (default 60), starting from the corpus kept here.
# New inputs go to build-fuzz/corpus/<target>, faults to build-fuzz/artifacts/<target>/.
# Usage: tests/fuzz/run.sh [seconds] [target...]   (targets: keys lineread screen table)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(keys lineread screen table)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DPRIMESEEK_FUZZ=ON \
  -DPRIMESEEK_TESTS=OFF -DPRIMESEEK_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  log=$build/fuzz_$target.log
  echo "== fuzz_$target for ${seconds}s"
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -max_len=8192 -timeout=10 -artifact_prefix="$artifacts/" \
      "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    status=1
    echo "fuzz_$target FAILED; the input is in $artifacts, the log in $log"
    grep -E "ERROR|SUMMARY|^    #[0-9]" "$log" | head -20 || true
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
done
exit $status
