#!/bin/bash
# The Windows build and its tests: cross-compiles the programs with MinGW-w64, runs the
# unit tests under Wine through CTest and the programs under Wine in tmux, and makes the
# zip. Everything, the Wine prefix included, stays in build-windows.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${PRIMESEEK_WINDOWS_BUILD_DIR:-$source_dir/build-windows}
jobs=$(nproc)

packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest tmux cmake ninja-build g++
          python3 e2fsprogs unzip)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  echo "== installing ${missing[*]}"
  bash "$source_dir/tests/install_packages.sh" "${missing[@]}"
fi

# Wine writes only into the build tree, and opens no windows, menus or browsers.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$build"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "== making the Wine prefix"
  wine wineboot --init </dev/null
fi

echo "== the Linux table, to compare with"
cmake -S "$source_dir" -B "$build/native" -G Ninja -DPRIMESEEK_TESTS=OFF \
  -DPRIMESEEK_BENCH=OFF >/dev/null
ninja -C "$build/native" full_table

echo "== building for Windows"
cmake -S "$source_dir" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C "$build"
# The table comes from a primetable built for this machine: no build step needs Wine.
if ninja -C "$build" -t commands | grep -qw wine; then
  echo "a build command runs Wine" >&2
  exit 1
fi

echo "== unit tests under Wine"
ctest --test-dir "$build" --output-on-failure -j "$jobs" </dev/null

echo "== the texts of the Windows programs, written out under Wine"
for texts in texts_latin texts_cp737; do
  wine "$build/tests/windows/${texts}_dump.exe" "$build/generated/$texts.json" </dev/null
done

echo "== the programs under Wine in tmux"
PRIMESEEK_WINDOWS_BUILD=$build PRIMESEEK_NATIVE_TABLE=$build/native/run/PR.999 \
  PRIMESEEK_TEXTS=$build/generated PYTHONPATH=$source_dir/tests/harness PYTHONDONTWRITEBYTECODE=1 \
  python3 -m unittest -v "$source_dir/tests/windows/test_windows_programs.py" </dev/null

echo "== the zip"
(cd "$build" && cpack -G ZIP >/dev/null)
zip=$(ls "$build"/primeseek-*-windows-x64.zip)
python3 - "$zip" "$build/run/PR.999" <<'EOF'
import sys, zipfile
zip_path, table = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(zip_path) as archive:
    folder = zip_path.rsplit("/", 1)[1][:-len(".zip")] + "/"
    names = sorted(name[len(folder):] for name in archive.namelist()
                   if name.startswith(folder) and not name.endswith("/"))
    expected = ["PR.999", "README.txt", "primeseek.exe", "primeseek737.exe", "primetable.exe"]
    assert names == expected, "the zip holds %s, not %s" % (names, expected)
    readme = archive.read(folder + "README.txt")
    assert b"\r\n" in readme and b"\n" not in readme.replace(b"\r\n", b""), \
        "README.txt must have CRLF line ends only"
    assert archive.read(folder + "PR.999") == open(table, "rb").read(), "PR.999 differs"
    for program in expected[2:]:
        assert archive.read(folder + program)[:2] == b"MZ", program + " is no Windows program"
print("zip ok:", zip_path, names)
EOF
