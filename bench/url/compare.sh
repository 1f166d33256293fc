#!/bin/sh
# Runs our URL benchmark and Node's on the same generated list, in one go,
# and prints ns per URL for each and the ratio.
#   bench/url/compare.sh <build-dir>     (the dir holding bench/url/url_bench)
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:?usage: compare.sh <build-dir>}
BENCH=$(find "$BUILD" -type f -name url_bench -perm -u+x | head -n 1)
[ -n "$BENCH" ] || { echo "url_bench not found under $BUILD" >&2; exit 2; }
LIST=$(mktemp /tmp/brindle-urls.XXXXXX)
OUT=$(mktemp /tmp/brindle-url-bench.XXXXXX)
trap 'rm -f "$LIST" "$OUT"' EXIT

python3 "$HERE/gen_urls.py" "$LIST" 20000
BRINDLE_URL_LIST="$LIST" "$BENCH" --benchmark_min_time=2 --benchmark_format=json >"$OUT"
NODE_JSON=$(node "$HERE/node_bench.mjs" "$LIST")

node -e '
const ours = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
const node = JSON.parse(process.argv[2]);
const ns = (name) => ours.benchmarks.find((b) => b.name === name).ns_per_url;
const parse = ns("BM_ParseList"), href = ns("BM_ParseListHref");
console.log(`URLs: ${node.urls}`);
console.log(`ours parse        : ${parse.toFixed(1)} ns/URL`);
console.log(`ours parse + href : ${href.toFixed(1)} ns/URL`);
console.log(`node new URL().href: ${node.ns_per_url.toFixed(1)} ns/URL`);
console.log(`ratio node / ours (parse + href): ${(node.ns_per_url / href).toFixed(2)}x`);
' "$OUT" "$NODE_JSON"
