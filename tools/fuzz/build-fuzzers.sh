#!/bin/sh
# Builds the libFuzzer targets of the core and of the content rule list with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer:
#   tools/fuzz/build-fuzzers.sh [output-dir]      (default: /tmp/brindle-fuzz)
# Run one, e.g.:
#   $OUT/add_site_fuzz -max_total_time=600 tests/fuzz/corpus/add_site
# The settings target has a dictionary of the file's tokens:
#   $OUT/settings_fuzz -dict=tests/fuzz/settings.dict tests/fuzz/corpus/settings
# Replay a corpus (what CI does): $OUT/add_site_fuzz -runs=0 tests/fuzz/corpus/add_site
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-/tmp/brindle-fuzz}
CXX=${CXX:-clang++}
mkdir -p "$OUT"
FLAGS="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$ROOT"
# The core as Linux builds it: every source but those of Windows (named
# *_windows.cpp or win32_*.cpp) and its Argon2 through libsodium.
CORE=$(find "$ROOT/core" -name '*.cpp' ! -name '*_windows.cpp' ! -name 'win32_*.cpp' \
  ! -name 'argon2_libsodium.cpp' | LC_ALL=C sort | tr '\n' ' ')
LIBS="$(pkg-config --cflags --libs icu-uc icu-i18n libargon2)"
for target in url add_site settings arguments rules policy; do
  sources="$ROOT/tests/fuzz/${target}_fuzz.cpp"
  if [ "$target" = rules ]; then
    # The rule list and its std::regex model of the engine's matcher.
    sources="$sources $ROOT/host/content_rules.cpp $ROOT/tests/host/rules_model.cpp"
  fi
  if [ "$target" = url ]; then
    # shellcheck disable=SC2086
    $CXX $FLAGS $ROOT/core/url/*.cpp $ROOT/core/text/*.cpp "$sources" $(pkg-config --cflags --libs icu-uc) -o "$OUT/${target}_fuzz"
  else
    # shellcheck disable=SC2086
    $CXX $FLAGS $CORE $sources $LIBS -o "$OUT/${target}_fuzz"
  fi
  echo "built $OUT/${target}_fuzz"
done
