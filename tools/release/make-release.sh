#!/bin/sh
# Builds a signed Brindle update for this platform: the archive of the
# installed files, its minisign signature and the manifest latest.json.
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
#   --out DIR          where the three files go (default: ./release-out)
#   --build-dir DIR    build folder (default: a fresh one under --out)
#   --notes TEXT       release notes for the manifest
#   --installed DIR    pack this already installed folder instead of building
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
while [ $# -gt 0 ]; do
  case "$1" in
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

case "$(uname -m)" in
  x86_64) platform=linux-x86_64 ;;
  aarch64) platform=linux-aarch64 ;;
  *) die "no update platform name for $(uname -m)" ;;
esac

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "$out/.work-XXXXXX")
trap 'rm -rf "$work"' EXIT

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

version=$(python3 "$source_dir/tools/release/version_of.py" "$source_dir/CMakeLists.txt")
package="brindle-$version-$platform.tar.gz"

# Sorted names, no owners, fixed times: the same files give the same archive.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || date +%s)}
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
  -C "$installed" -cf - . | gzip -n -9 > "$out/$package"

minisign -S -s "$key" -m "$out/$package" -x "$out/$package.minisig" \
  -t "Brindle $version for $platform"

# The release must verify against the key the program trusts.
minisign -V -q -p "$pubkey" -m "$out/$package" -x "$out/$package.minisig" ||
  die "the package does not verify against the public key $pubkey"

python3 "$source_dir/tools/release/write_manifest.py" \
  --version "$version" --platform "$platform" --url "$base_url$package" \
  --signature "$out/$package.minisig" --notes "$notes" > "$out/latest.json"

echo "Release $version for $platform in $out:"
echo "  $package, $package.minisig, latest.json"
echo "Upload $package, then latest.json."
