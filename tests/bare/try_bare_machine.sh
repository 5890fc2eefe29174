#!/usr/bin/env bash
# Tries the README's run command as on a machine with only cmake, ninja-build and g++: in a
# private mount namespace, GoogleTest, Google Benchmark, libvterm, pkg-config, Python, tmux and
# clang are covered by empty folders and files. A fresh clone of this repository is configured
# and built there (the log is shown), then the whole run command starts the program in a tmux
# pane, whose screen is shown. Configure with PRIMESEEK_REQUIRE_TESTS must fail there.
# Needs root for the namespace; nothing outside it changes.
# Usage: tests/bare/try_bare_machine.sh [program]   (primeseek or primeseek737)
set -euo pipefail
export LANG=C.UTF-8

RUN_COMMAND='cmake -S . -B build -G Ninja && cmake --build build --target PROGRAM full_table && (cd build/run && exec ../PROGRAM)'
LIB=/usr/lib/x86_64-linux-gnu
HIDDEN=(
  /usr/include/gtest /usr/include/gmock /usr/include/benchmark
  /usr/include/vterm.h /usr/include/vterm_keycodes.h
  "$LIB"/cmake/GTest "$LIB"/cmake/benchmark
  "$LIB"/libgtest* "$LIB"/libgmock* "$LIB"/libbenchmark* "$LIB"/libvterm*
  "$LIB"/pkgconfig/gtest*.pc "$LIB"/pkgconfig/gmock*.pc "$LIB"/pkgconfig/benchmark*.pc
  "$LIB"/pkgconfig/vterm.pc /usr/src/googletest /usr/src/gtest /usr/src/gmock
  /usr/bin/tmux /usr/lib/llvm-* /usr/bin/pkg-config /usr/bin/pkgconf
  /usr/bin/python3* /root/.pyenv
)

# Inside the namespace: an empty folder over each hidden folder, an empty file over each file.
hide_tools() {
  local empty=$1
  mkdir -p "$empty/folder"
  touch "$empty/file"
  for path in "${HIDDEN[@]}"; do
    if [ -d "$path" ]; then
      mount --bind "$empty/folder" "$path"
    elif [ -e "$path" ]; then
      mount --bind "$empty/file" "$path"
    fi
  done
  local tool path
  for tool in tmux clang clang++ python3 pkg-config; do
    # Without an executable one, bash names a file that cannot run: that one is hidden.
    if path=$(type -P "$tool") && [ -x "$path" ]; then
      echo "try_bare_machine: $tool is still visible" >&2
      exit 1
    fi
  done
  if [ -s /usr/include/gtest/gtest.h ] || [ -s /usr/include/benchmark/benchmark.h ] \
      || [ -s /usr/include/vterm.h ]; then
    echo "try_bare_machine: a test library is still visible" >&2
    exit 1
  fi
}

if [ "${1:-}" = "--inside" ]; then
  hide_tools "$2/../empty"
  cd "$2"
  exec bash -c "$3"
fi

program=${1:-primeseek}
self=$(realpath "$0")
repository=$(cd "$(dirname "$self")/../.." && pwd)
folder=$(mktemp -d /tmp/bare-XXXXXX)
socket=$folder/tmux.socket
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

git clone --quiet "$repository" "$folder/clone"
command=${RUN_COMMAND//PROGRAM/$program}
build_part=${command%% && (cd*}
echo "== $build_part   (in the namespace, fresh clone)"
unshare -m bash "$self" --inside "$folder/clone" "$build_part"
ls -l "$folder/clone/build/$program" "$folder/clone/build/primetable" \
  "$folder/clone/build/run/PR.999"

echo "== the same with -DPRIMESEEK_REQUIRE_TESTS=ON must fail to configure"
if unshare -m bash "$self" --inside "$folder/clone" \
    "cmake -S . -B build-require -G Ninja -DPRIMESEEK_REQUIRE_TESTS=ON >/dev/null"; then
  echo "== configure passed although the tests cannot be built" >&2
  exit 1
fi

echo "== $command   (in the namespace, in a tmux pane)"
tmux -S "$socket" -f /dev/null start-server \; set-option -g status off \; \
  new-session -d -x 80 -y 25 -e LANG=C.UTF-8 \
  "unshare -m bash '$self' --inside '$folder/clone' '$command'; sleep 30"
menu_line="GIA EISAGVGh DEiKTH  PAThSTE 1"
[ "$program" = primeseek ] || menu_line="ΓΙΑ ΕΙΣΑΓΩΓΗ ΔΕΙΚΤΗ  ΠΑΤΗΣΤΕ 1"
for _ in $(seq 300); do
  screen=$(tmux -S "$socket" capture-pane -p)
  if grep -qF "$menu_line" <<<"$screen"; then
    printf '%s\n' "$screen"
    echo "== $program started and shows its menu"
    exit 0
  fi
  sleep 0.1
done
printf '%s\n' "$screen"
echo "== $program did not show its menu within 30 seconds" >&2
exit 1
