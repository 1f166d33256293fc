#!/bin/sh
# Builds the URL parser's libFuzzer target with clang.
#   tools/fuzz/build-url-fuzz.sh [output-dir]      (default: /tmp/brindle-url-fuzz)
# Run it, e.g.:
#   $OUT/url_fuzz -max_len=512 -max_total_time=600 tests/fuzz/corpus/url
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=${1:-/tmp/brindle-url-fuzz}
CXX=${CXX:-clang++}
mkdir -p "$OUT"
$CXX -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$ROOT" \
  "$ROOT"/core/url/*.cpp "$ROOT"/core/text/*.cpp "$ROOT"/tests/fuzz/url_fuzz.cpp \
  $(pkg-config --cflags --libs icu-uc) \
  -o "$OUT/url_fuzz"
echo "built $OUT/url_fuzz"
