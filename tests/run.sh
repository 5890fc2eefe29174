#!/usr/bin/env bash
# The test command. Installs what this machine lacks from Debian's packages, then builds and
# runs every test: the normal build with the benchmarks, the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build when tests/windows/run.sh is there, and last
# the web site with its tests in Chromium, Firefox and WebKit.
# Stops at the first failing step; a test whose tools are missing fails at configure.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v tmux >/dev/null || need+=(tmux)
command -v python3 >/dev/null || need+=(python3)
command -v pkg-config >/dev/null || need+=(pkg-config)
command -v clang++ >/dev/null || need+=(clang)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
command -v lintian >/dev/null || need+=(lintian)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -f /usr/include/vterm.h ] || need+=(libvterm-dev)
# The tone test plays on ALSA's file device; the Greek locale is made from the sources.
ldconfig -p | grep -q 'libasound\.so\.2 ' || need+=(libasound2)
[ -f /usr/share/i18n/locales/el_GR ] && [ -f /usr/share/i18n/charmaps/ISO-8859-7.gz ] ||
  need+=(locales)
# The web build and its browser tests; node's packages come from web/'s lock file.
command -v emcc >/dev/null || need+=(emscripten)
command -v chromium >/dev/null || need+=(chromium)
# The browser tests' other engines: Firefox, and WebKit's driver with its MiniBrowser on Xvfb.
command -v firefox-esr >/dev/null || need+=(firefox-esr)
command -v WebKitWebDriver >/dev/null || need+=(webkit2gtk-driver)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v node >/dev/null || need+=(nodejs)
command -v npm >/dev/null || need+=(npm)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  bash tests/install_packages.sh "${need[@]}"
fi

jobs=$(nproc)

cmake -S . -B build -G Ninja -DPRIMESEEK_REQUIRE_TESTS=ON -DPRIMESEEK_BENCH=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs" -LE soak
# The soak, once: over a minute paced by the tones, left out of a plain ctest.
PRIMESEEK_SOAK=1 ctest --test-dir build --output-on-failure --no-tests=error -L soak

cmake -S . -B build-sanitize -G Ninja -DPRIMESEEK_REQUIRE_TESTS=ON -DPRIMESEEK_SANITIZE=ON
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE soak

# The Windows build under Wine, once its script exists.
if [ -f tests/windows/run.sh ]; then
  bash tests/windows/run.sh
fi

# The web site, built after the native programs whose texts, screens and table it is
# compared with.
bash tests/web/run.sh
