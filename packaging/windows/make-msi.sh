#!/usr/bin/env bash
# Builds Brindle's Windows installer with wixl (Debian package wixl).
#
#   make-msi.sh OUT.msi EXE ICO PAGE_DIR VERSION PRODUCT MAKER DESCRIPTION MAKER_URL
#
# PAGE_DIR is the page as ui/build.mjs writes it. The files are first
# gathered in OUT.msi.work/files exactly as they are installed under
# Program Files\Brindle: the program (without its debugging symbols), the
# page (index.html and assets/ in ui/), the scripts the window puts into its
# views (host-scripts/) and the licences. Called by
# packaging/windows/CMakeLists.txt, and by the installer's tests to build
# other versions.
set -euo pipefail
out=$1 exe=$2 ico=$3 page=$4 version=$5 product=$6 maker=$7 description=$8 maker_url=$9
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
fail() { echo "make-msi: $*" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
for tool in wixl wixl-heat x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian packages wixl, binutils-mingw-w64-x86-64)"
done
[ -f "$page/index.html" ] && [ -d "$page/assets" ] && [ -d "$page/host-scripts" ] ||
  fail "$page does not hold the built page (index.html, assets/, host-scripts/)"

[[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || fail "the version must be x.y.z, not '$version'"
next_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))

work=$out.work
stage=$work/files
rm -rf "$work"
mkdir -p "$stage/ui" "$stage/host-scripts"
x86_64-w64-mingw32-strip -o "$stage/brindle.exe" "$exe"
cp "$page/index.html" "$stage/ui/"
cp -r "$page/assets" "$stage/ui/"
cp "$page"/host-scripts/*.js "$stage/host-scripts/"
# Windows' own line ends, so Notepad shows them as they are meant.
sed 's/$/\r/' "$source_dir/COPYING" >"$stage/COPYING.txt"
sed 's/$/\r/' "$source_dir/data/copyright" >"$stage/copyright.txt"
cp "$ico" "$work/brindle.ico"

# One component per file, each with a GUID wixl derives from its place.
list() {
  (cd "$stage" && find "$1" -type f | LC_ALL=C sort) |
    wixl-heat --prefix "$1/" --var "var.$2" --directory-ref "$2" --component-group "$3" --win64
}
list ui PageFolder Page >"$work/page.wxs"
list host-scripts HostScriptsFolder HostScripts >"$work/host-scripts.wxs"

rm -f "$out"
# wixl takes the files' paths relative to the folder it runs in.
(cd "$work" && wixl --arch x64 -o "$out" \
  -D Version="$version" -D NextVersion="$next_version" -D ProductName="$product" \
  -D Maker="$maker" -D Description="$description" -D MakerUrl="$maker_url" -D Win64=yes \
  -D Stage=files -D PageFolder=files/ui -D HostScriptsFolder=files/host-scripts \
  "$here/brindle.wxs" page.wxs host-scripts.wxs)
