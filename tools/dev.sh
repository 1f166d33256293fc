#!/usr/bin/env bash
# Installs what is missing on a Debian bookworm machine, builds, and then
#   run   starts Brindle
#   test  runs every test
# Usage: bash tools/dev.sh run|test
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRINDLE_BUILD_DIR:-$here/build}
mode=${1:-}
case "$mode" in run|test) ;; *) echo "usage: bash tools/dev.sh run|test" >&2; exit 2 ;; esac

# Debian packages the build and the tests need.
packages=(
  build-essential cmake pkg-config python3 nodejs
  libargon2-dev nlohmann-json3-dev libicu-dev
  libgtk-4-dev libwebkitgtk-6.0-dev libglib2.0-dev-bin
  libsodium-dev libcurl4-openssl-dev libarchive-dev
  libgtest-dev libgmock-dev libbenchmark-dev argon2 minisign openssl
  xvfb xauth xdotool imagemagick x11-utils chromium
  # A window manager for the kiosk window's tests: full screen and closing
  # as a desktop does them.
  openbox wmctrl
  desktop-file-utils appstream dpkg-dev lintian clang libclang-rt-14-dev
  # The fonts the Debian package recommends: Hindi, Arabic, Urdu, Japanese,
  # Korean and emoji have no glyphs without them.
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  # The Windows build: the cross compiler, Wine for its tests, msitools for
  # the installer, and what building ICU and libsodium from Debian's sources
  # takes (tools/windows/deps.sh).
  g++-mingw-w64-x86-64-posix wine64 msitools wixl icu-devtools autoconf automake libtool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node may come from outside Debian's packages; any working node will do.
if command -v node >/dev/null; then
  missing=("${missing[@]/nodejs}")
fi
command -v npm >/dev/null || missing+=(npm)
read -r -a missing <<<"${missing[*]}"
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$here" -B "$build" -DBRINDLE_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  test)
    (cd "$build" && ctest --output-on-failure -j"$(nproc)")

    # The same program cross-built for Windows, its engine-free suites and
    # its installer run under Wine.
    bash "$here/tools/windows/build.sh" "$build-windows" test

    # The fuzz corpora, replayed by the fuzz targets (clang, with
    # AddressSanitizer and UndefinedBehaviorSanitizer).
    bash "$here/tools/fuzz/build-fuzzers.sh" "$build/fuzz" >/dev/null
    for target in url add_site settings arguments rules policy; do
      "$build/fuzz/${target}_fuzz" -runs=0 "$here/tests/fuzz/corpus/$target" 2>&1 | tail -n 1
    done

    # The C++ suites once more, built with the same sanitizers. The page's own
    # tests and the package build have no C++ of their own to check.
    asan="$build-sanitize"
    cmake -S "$here" -B "$asan" -DBRINDLE_SANITIZE=ON -DBRINDLE_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=Debug -DBRINDLE_WERROR="$werror" >/dev/null
    cmake --build "$asan" -j"$(nproc)"
    (cd "$asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --output-on-failure -j"$(nproc)" -E '^(ui_|packaging_|fonts_)')
    ;;
  run)
    exec "$build/host/gtk/brindle"
    ;;
esac
