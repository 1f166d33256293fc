#!/usr/bin/env bash
# Builds Brindle's Debian package the way a release does and checks it.
#
#   check_deb.sh SOURCE_DIR WORK_DIR VERSION
#
# The package must come from a build without self-update, so it is built in a
# folder of its own (WORK_DIR/build, kept between runs so later runs only
# rebuild what changed), and only the program is compiled there. A build
# with an update address must be refused by cpack; lintian must find no error
# in the package.
set -euo pipefail
source_dir=$1 work=$2 version=$3
fail() { echo "check_deb: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || fail "$tool is needed (Debian packages cmake, dpkg, dpkg-dev, lintian)"
done
mkdir -p "$work"
arch=$(dpkg --print-architecture)
deb_name="brindle_${version}_${arch}.deb"

# 1. A self-updating build makes no Debian package. cpack refuses before it
#    installs anything, so that build is only configured, never compiled.
endpoint=https://updates.invalid/latest.json
key=dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQkUxNUZEMzBEQ0I0M0FCQgpSV1M3T3JUY01QMFZ2dDlpWHN1Qmp2V3dpNGlvR2VYTG5uZDZ6Y1Yxd3FpcWlSN3hQNDZkaXhIRgo=
updating=$work/self-updating
cmake -S "$source_dir" -B "$updating" -DBRINDLE_UPDATE_ENDPOINT="$endpoint" \
  -DBRINDLE_UPDATE_PUBKEY="$key" -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF >/dev/null
rm -rf "$work/refused"
if out=$(cd "$work" && cpack --config "$updating/CPackConfig.cmake" -G DEB -B "$work/refused" 2>&1); then
  fail "cpack made a Debian package from a self-updating build"
fi
grep -q "without self-update" <<<"$out" || fail "cpack failed, but not for the update endpoint: $out"
[ ! -e "$work/refused/$deb_name" ] || fail "a refused cpack still left $deb_name"

# 2. The package build: release options, no self-update, only the program.
build=$work/build
mkdir -p "$build"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DBRINDLE_UPDATE_ENDPOINT= -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" --target brindle brindle-window -j2 >/dev/null
rm -f "$build/$deb_name"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/$deb_name
[ -f "$deb" ] || fail "cpack did not write $deb_name; it wrote: $(cd "$build" && ls ./*.deb 2>/dev/null)"

# 3. Control data.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = brindle ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = web ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^Sandpiper\ \<[^@\ ]+@[^@\ ]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
for lib in libwebkitgtk-6.0-4 libgtk-4-1 libargon2-1 libsodium23 libcurl4 libarchive13 libicu72; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# The fonts for the scripts the page's own typeface lacks.
recommends=$(field Recommends)
for font in fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji; do
  grep -Eq "(^|, )$font( |,|$)" <<<"$recommends" || fail "Recommends lacks $font: $recommends"
done

# 4. Files: exactly the program and its desktop files, all under /usr.
app=app.sandpiper.Brindle
module=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '/brindle/libbrindle-window\.so$' || true)
[ -n "$module" ] || fail "the window module is not in the package"
expected=(./usr/bin/brindle "$module" ./usr/share/applications/$app.desktop
          ./usr/share/xsessions/$app.Kiosk.desktop
          ./usr/share/metainfo/$app.metainfo.xml
          ./usr/share/icons/hicolor/scalable/apps/$app.svg
          ./usr/share/doc/brindle/copyright ./usr/share/doc/brindle/changelog.gz)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $6}' <<<"$listing" | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$files" = "$want" ] || fail "file list differs:
$(diff <(echo "$want") <(echo "$files") || true)"
awk '{print $2}' <<<"$listing" | grep -qv '^root/root$' && fail "files not owned by root: $listing"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/brindle$' <<<"$listing" || fail "usr/bin/brindle is not mode 0755"
awk '$1 !~ /^d/ && $6 != "./usr/bin/brindle" && $1 != "-rw-r--r--" {bad=1} END {exit !bad}' <<<"$listing" &&
  fail "a data file is not mode 0644: $listing"

# 5. The packaged program carries no update address.
grep -qF 'kEndpoint = "";' "$build/generated/update/shipped_settings.hpp" ||
  fail "the package build has an update address"

# 6. Debian's own checks: no error; warnings and notes are shown.
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v "^running with root privileges") || true
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -q '^E: ' <<<"$lintian_out"; then
  fail "lintian finds errors in $deb_name"
fi
echo "$deb_name: control data and files as expected, no lintian error"
