#!/bin/sh
# Builds a signed Brindle update: the archive of the installed files for
# Linux, the installer for Windows (cross-built with MinGW-w64), their
# minisign signatures and the manifest latest.json that lists both.
#
#   make-release.sh --key SECRET_KEY --pubkey PUBLIC_KEY \
#                   --base-url https://updates.sandpiper.example/ [options]
#
#   --key FILE         the minisign secret key that signs updates (required)
#   --pubkey FILE      its public key (minisign .pub file): built into the
#                      program, which accepts only updates signed with it;
#                      with --installed, the key the package must verify against
#                      (required)
#   --base-url URL     https address the package will be served from (required)
#   --endpoint URL     the update address built into the program
#                      (default: BASE_URL/latest.json; must be
#                      https://<host>/latest.json)
#   --out DIR          where the files go (default: ./release-out)
#   --build-dir DIR    build folder (default: a fresh one under --out); the
#                      Windows build goes into DIR-windows
#   --notes TEXT       release notes for the manifest
#   --installed DIR    pack this already installed folder instead of building
#   --msi FILE         sign this installer instead of building one; with
#                      --installed, the Windows package is left out without it
#   --no-windows       leave the Windows package out
#   --windows-deps DIR the libraries tools/windows/deps.sh made (default:
#                      $BRINDLE_WINDOWS_DEPS, else made in the build folder)
#
# A plain build has no update address and no key; this script sets both, so
# only its builds update themselves.
#
# Upload the package first and latest.json last, so no client ever reads a
# manifest whose package is not there yet.
set -eu

die() { echo "make-release: $*" >&2; exit 1; }

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
key= base_url= endpoint= out=./release-out build_dir= notes= installed= pubkey=
msi= windows=yes windows_deps=${BRINDLE_WINDOWS_DEPS:-}
while [ $# -gt 0 ]; do
  case "$1" in
    --msi) msi=$2; shift 2 ;;
    --no-windows) windows=no; shift ;;
    --windows-deps) windows_deps=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --base-url) base_url=$2; shift 2 ;;
    --endpoint) endpoint=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --installed) installed=$2; shift 2 ;;
    --pubkey) pubkey=$2; shift 2 ;;
    *) die "unknown option $1 (see the top of this script)" ;;
  esac
done
[ -n "$key" ] && [ -r "$key" ] || die "--key must name the readable minisign secret key"
case "$base_url" in https://*) ;; *) die "--base-url must be an https address" ;; esac
case "$base_url" in */) ;; *) base_url="$base_url/" ;; esac
[ -n "$endpoint" ] || endpoint="${base_url}latest.json"
[ -n "$pubkey" ] && [ -r "$pubkey" ] || die "--pubkey must name the readable minisign public key"
pubkey=$(cd "$(dirname "$pubkey")" && pwd)/$(basename "$pubkey")
for tool in cmake minisign tar gzip python3; do
  command -v "$tool" >/dev/null || die "$tool is needed"
done
# With --installed nothing is built: the Windows package is the --msi
# given, or none.
[ -z "$installed" ] || [ -n "$msi" ] || windows=no
if [ -n "$msi" ]; then
  [ "$windows" = yes ] || die "--msi and --no-windows contradict each other"
  [ -r "$msi" ] || die "--msi must name a readable installer"
  msi=$(cd "$(dirname "$msi")" && pwd)/$(basename "$msi")
fi
[ "$windows" = no ] || command -v msiinfo >/dev/null || die "msiinfo is needed (Debian package msitools)"

case "$(uname -m)" in
  x86_64) platform=linux-x86_64 ;;
  aarch64) platform=linux-aarch64 ;;
  *) die "no update platform name for $(uname -m)" ;;
esac

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "$out/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT
version=$(python3 "$source_dir/tools/release/version_of.py" "$source_dir/CMakeLists.txt")

if [ -z "$installed" ]; then
  # A release build with the update address and key given here.
  [ -n "$build_dir" ] || build_dir="$work/build"
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_WERROR=ON \
    -DBRINDLE_UPDATE_ENDPOINT="$endpoint" \
    -DBRINDLE_UPDATE_PUBKEY="$(base64 -w0 "$pubkey")"
  cmake --build "$build_dir" -j2
  settings="$build_dir/generated/update/shipped_settings.hpp"
  grep -qF "kEndpoint = \"$endpoint\"" "$settings" ||
    die "the build in $build_dir did not take the update address $endpoint"
  installed="$work/installed"
  cmake --install "$build_dir" --prefix "$installed" --strip
else
  installed=$(cd "$installed" && pwd)
fi

[ -x "$installed/bin/brindle" ] || die "$installed/bin/brindle is missing"
[ -f "$installed/brindle.install" ] || die "$installed/brindle.install is missing"

package="brindle-$version-$platform.tar.gz"

# Sorted names, no owners, fixed times: the same files give the same archive.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)}
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
  -C "$installed" -cf - . | gzip -n -9 > "$out/$package"
packages=$package
set -- --package "$platform" "$base_url$package" "$out/$package.minisig"

if [ "$windows" = yes ]; then
  if [ -z "$msi" ]; then
    # The same address and key, cross-built with MinGW-w64.
    [ -n "$windows_deps" ] || windows_deps="${build_dir}-windows/deps"
    bash "$source_dir/tools/windows/deps.sh" "$windows_deps"
    windows_build="${build_dir}-windows"
    cmake -S "$source_dir" -B "$windows_build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$source_dir/tools/windows/mingw-w64.cmake" \
      -DBRINDLE_WINDOWS_DEPS="$windows_deps" \
      -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_WERROR=ON \
      -DBRINDLE_UPDATE_ENDPOINT="$endpoint" \
      -DBRINDLE_UPDATE_PUBKEY="$(base64 -w0 "$pubkey")"
    cmake --build "$windows_build" --target brindle_msi -j2
    grep -qF "kEndpoint = \"$endpoint\"" "$windows_build/generated/update/shipped_settings.hpp" ||
      die "the build in $windows_build did not take the update address $endpoint"
    msi="$windows_build/Brindle-$version-x64.msi"
  fi
  # Signed as this version, so it must be this version.
  msi_version=$(msiinfo export "$msi" Property | tr -d '\r' |
    awk -F '\t' '$1 == "ProductVersion" {print $2}')
  [ "$msi_version" = "$version" ] || die "$msi installs version '$msi_version', not $version"
  windows_package="brindle-$version-windows-x86_64.msi"
  cp "$msi" "$out/$windows_package"
  packages="$packages $windows_package"
  set -- "$@" --package windows-x86_64 "$base_url$windows_package" "$out/$windows_package.minisig"
fi

# The signed comment names the version and the platform; the program
# refuses a package signed for another one.
for name in $packages; do
  case "$name" in
    *.msi) for_platform=windows-x86_64 ;;
    *) for_platform=$platform ;;
  esac
  minisign -S -s "$key" -m "$out/$name" -x "$out/$name.minisig" \
    -t "Brindle $version for $for_platform"
  # The release must verify against the key the program trusts.
  minisign -V -q -p "$pubkey" -m "$out/$name" -x "$out/$name.minisig" ||
    die "$name does not verify against the public key $pubkey"
done

python3 "$source_dir/tools/release/write_manifest.py" \
  --version "$version" --notes "$notes" "$@" > "$out/latest.json"

echo "Release $version in $out:"
for name in $packages; do echo "  $name, $name.minisig"; done
echo "  latest.json"
echo "Upload the packages, then latest.json."
