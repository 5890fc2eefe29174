#!/usr/bin/env bash
# The web site and its browser tests, after the native build: the page's npm packages from
# the lock file, the Emscripten build in build-web (its table made by the native build's
# primetable), then Node's test runner over tests/web/ in each engine: Chromium, Firefox
# and WebKit (PRIMESEEK_BROWSERS names fewer). Each engine's run is timed; the first that
# fails stops the script, after its closing lines.
set -euo pipefail
cd "$(dirname "$0")/../.."
native=${PRIMESEEK_BUILD:-$PWD/build}

# npm ci starts node_modules afresh: only when the lock file differs from the one installed.
installed=web/node_modules/.installed-lock.json
if ! cmp -s web/package-lock.json "$installed"; then
  (cd web && npm ci --no-audit --no-fund)
  cp web/package-lock.json "$installed"
fi

# Debian's emscripten runs its tools on node, which finds their modules only here.
NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPRIMESEEK_HOST_PRIMETABLE="$native/primetable"
NODE_PATH=/usr/share/nodejs cmake --build build-web

for browser in ${PRIMESEEK_BROWSERS:-chromium firefox webkit}; do
  echo "Browser tests in $browser"
  start=$SECONDS
  status=0
  PRIMESEEK_BUILD="$native" PRIMESEEK_BROWSER="$browser" node --test tests/web/ || status=$?
  echo "Browser tests in $browser: exit status $status, $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || exit "$status"
done
