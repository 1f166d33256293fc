#!/usr/bin/env bash
# Cross-builds Brindle for Windows x86-64 and, with "test", runs its
# engine-free suites under Wine.
#
# Usage: bash tools/windows/build.sh BUILD_DIR [test]
#   BUILD_DIR/deps    the libraries (tools/windows/deps.sh), kept between runs;
#                     BRINDLE_WINDOWS_DEPS names another prefix to use instead,
#                     which may be shared and so is only checked, never rebuilt
# Expects the packages tools/dev.sh installs. CI=true adds -Werror.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:?usage: build.sh BUILD_DIR [test]}
mode=${2:-build}
if [ -n "${BRINDLE_WINDOWS_DEPS:-}" ]; then
  deps=$BRINDLE_WINDOWS_DEPS
  bash "$here/tools/windows/deps.sh" --check "$deps"
else
  deps=$build/deps
  bash "$here/tools/windows/deps.sh" "$deps"
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/tools/windows/mingw-w64.cmake" \
  -DBRINDLE_WINDOWS_DEPS="$deps" -DBRINDLE_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)"

if [ "$mode" = test ]; then
  # One Wine server for the whole run: each program then starts in about a
  # second instead of several.
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
  "$build/wine-run.sh" cmd /c exit >/dev/null 2>&1 || true
  wineserver=/usr/lib/wine/wineserver64
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver)
  "$wineserver" -p60 || true
  status=0
  (cd "$build" && ctest --output-on-failure -j"$(nproc)") || status=$?
  "$wineserver" -k || true
  exit "$status"
fi
