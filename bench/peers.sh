#!/usr/bin/env bash
# Installs the programs the benchmarks compare with, and strace, which records the writes
# of a page for its floor, from Debian's packages, when missing.
set -euo pipefail
need=()
command -v primesieve >/dev/null || need+=(primesieve)
[ -x /usr/games/primes ] || need+=(bsdgames)
command -v strace >/dev/null || need+=(strace)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" bash "$(dirname "$0")/../tests/install_packages.sh" "${need[@]}"
fi
