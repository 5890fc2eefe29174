#!/usr/bin/env bash
# One command for the benchmarks: a Release build in build-release, the peers, the table.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-release --target bench
