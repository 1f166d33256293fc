#!/usr/bin/env bash
# Builds the libraries the Windows build links, for x86-64 with MinGW-w64,
# from Debian's own source packages, pinned by version and checksum:
#   ICU 72.1        static, its data compiled in (the same ICU as the Linux
#                   build, so addresses and names are judged alike)
#   libsodium 1.0.18  static (minisign, and Argon2 for the PIN)
# GoogleTest comes from Debian's googletest package (/usr/src/googletest) and
# nlohmann-json is headers only: both are used as they are.
#
# Usage: deps.sh PREFIX
#        deps.sh --check PREFIX   only tells whether PREFIX is up to date
# Writes PREFIX/{include,lib,licences} and PREFIX/stamp; does nothing when the stamp
# matches this script. Needs the compilers and tools that tools/dev.sh
# installs (g++-mingw-w64-x86-64-posix, icu-devtools, autoconf, automake,
# libtool).
set -euo pipefail

check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
prefix=${1:?usage: deps.sh [--check] PREFIX}
self="${BASH_SOURCE[0]}"
recipe=$(sha256sum "$self" | cut -d' ' -f1)
if [ -f "$prefix/stamp" ] && [ "$(cat "$prefix/stamp")" = "$recipe" ]; then
  exit 0
fi
if [ "$check" = yes ]; then
  echo "deps.sh: $prefix was not made by this version of tools/windows/deps.sh" >&2
  exit 1
fi
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=$(nproc)
work="$prefix/work"
rm -rf "$work" "$prefix/include" "$prefix/lib" "$prefix/stamp"
mkdir -p "$work/src" "$prefix/include" "$prefix/lib"

# name version file sha256, for every file taken from the archive.
sources=(
  "icu 72.1-3+deb12u1 icu_72.1.orig.tar.gz a2d2d38217092a7ed56635e34467f92f976b370e20182ad325edea6681a71d68"
  "icu 72.1-3+deb12u1 icu_72.1-3+deb12u1.debian.tar.xz bd6b27fc0a18f6044a47cd96c7d687720b95e4f592718bf8e34c6391b7753a1d"
  "libsodium 1.0.18-1+deb12u1 libsodium_1.0.18.orig.tar.gz d59323c6b712a1519a5daf710b68f5e7fde57040845ffec53850911f10a5d4f4"
  "libsodium 1.0.18-1+deb12u1 libsodium_1.0.18-1+deb12u1.debian.tar.xz f410474e46346b06b162defa05b1be26906aeed6cf309e3d4ebe30b4d1350733"
)

# --- Fetch: apt-get source with deb-src switched on for the fetch only ------
fetch() {
  local list=/etc/apt/sources.list.d/debian.sources
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local saved=""
  if [ -f "$list" ] && ! grep -q '^Types:.*deb-src' "$list"; then
    saved=$(mktemp)
    cp "$list" "$saved"
    # Put the machine's sources back however this function ends.
    trap '$sudo cp "'"$saved"'" "'"$list"'"; rm -f "'"$saved"'"; $sudo apt-get update -qq || true' RETURN
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
    $sudo apt-get update -qq
  fi
  (cd "$work/src" && apt-get source --download-only -qq icu=72.1-3+deb12u1 libsodium=1.0.18-1+deb12u1 >/dev/null)
}
fetch
for entry in "${sources[@]}"; do
  read -r _ _ file sum <<<"$entry"
  echo "$sum  $work/src/$file" | sha256sum --quiet -c - || {
    echo "deps.sh: $file does not match its pinned checksum" >&2
    exit 1
  }
done

# Runs a build step with its output in a log, shown only when it fails.
quiet() {
  "$@" >"$work/step.log" 2>&1 || {
    tail -n 40 "$work/step.log" >&2
    echo "deps.sh: failed: $*" >&2
    exit 1
  }
}

# Unpacks an orig tarball and applies Debian's patch series over it.
unpack() {
  local orig=$1 debian=$2 dir=$3
  mkdir -p "$work/$dir"
  tar -xf "$work/src/$orig" -C "$work/$dir" --strip-components=1
  tar -xf "$work/src/$debian" -C "$work/$dir"
  if [ -f "$work/$dir/debian/patches/series" ]; then
    while read -r patch _; do
      case "$patch" in ''|'#'*) continue ;; esac
      patch -d "$work/$dir" -p1 -s <"$work/$dir/debian/patches/$patch"
    done <"$work/$dir/debian/patches/series"
  fi
}

# --- libsodium ----------------------------------------------------------------
unpack libsodium_1.0.18.orig.tar.gz libsodium_1.0.18-1+deb12u1.debian.tar.xz sodium
(
  cd "$work/sodium"
  # Debian's source has no generated configure script; its build runs
  # autoreconf, as this does.
  quiet autoreconf -fi
  CC=$cc CFLAGS="-O2" quiet ./configure --host=$host --prefix="$prefix" \
    --disable-shared --enable-static --disable-pie
  quiet make -j"$jobs"
  quiet make install
)

# --- ICU ----------------------------------------------------------------------
# The cross build needs a configured native tree for its build rules only:
# no native tool is built. The libraries come from common/ and i18n/; the
# data, shipped prebuilt in the source, is turned into an object by
# Debian's genccode instead of ICU's own data build.
unpack icu_72.1.orig.tar.gz icu_72.1-3+deb12u1.debian.tar.xz icu
mkdir -p "$work/icu-native" "$work/icu-win"
(
  cd "$work/icu-native"
  quiet "$work/icu/source/configure" --disable-tools --disable-tests --disable-samples \
    --disable-extras
  quiet make config/icucross.mk config/icucross.inc
)
(
  cd "$work/icu-win"
  CC=$cc CXX=$cxx CFLAGS="-O2" CXXFLAGS="-O2 -std=c++17" \
    quiet "$work/icu/source/configure" --host=$host --with-cross-build="$work/icu-native" \
    --enable-static --disable-shared --disable-tools --disable-tests --disable-samples \
    --disable-extras --disable-icuio --disable-layoutex --disable-dyload \
    --with-data-packaging=static --prefix="$prefix"
  mkdir -p lib bin
  quiet make -j"$jobs" -C common
  quiet make -j"$jobs" -C i18n
)
mkdir -p "$prefix/include/unicode"
cp "$work/icu/source/common/unicode/"*.h "$work/icu/source/i18n/unicode/"*.h "$prefix/include/unicode/"
cp "$work/icu-win/lib/libsicuuc.a" "$work/icu-win/lib/libsicuin.a" "$prefix/lib/"
quiet genccode -a gcc-mingw64 -e icudt72 -d "$work" "$work/icu/source/data/in/icudt72l.dat"
$cc -c "$work/icudt72l_dat.S" -o "$work/icudt72l_dat.o"
$host-ar rcs "$prefix/lib/libsicudt.a" "$work/icudt72l_dat.o"

# --- The licences of what the Windows programs carry inside them: ICU and
# libsodium from these sources, MinGW-w64's runtime and GCC's from Debian.
mkdir -p "$prefix/licences"
cp "$work/icu/LICENSE" "$prefix/licences/ICU.txt"
cp "$work/sodium/LICENSE" "$prefix/licences/libsodium.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$prefix/licences/MinGW-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$prefix/licences/GCC-runtime.txt"

# --- nlohmann-json: Debian's headers, copied so the cross build never sees
# the rest of /usr/include.
cp -r /usr/include/nlohmann "$prefix/include/"

rm -rf "$work"
echo "$recipe" >"$prefix/stamp"
