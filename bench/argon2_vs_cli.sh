#!/usr/bin/env bash
# Times one Argon2id hash (m=19456 KiB, t=2, p=1, 32-byte output) as a whole
# process: ours against Debian's argon2 tool, side by side in one run.
# Usage: bench/argon2_vs_cli.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build folder}
runs=${2:-20}
ours="$build/bench/pin-hash-once 1234"
theirs="sh -c 'printf 1234 | argon2 saltsaltsaltsalt -id -t 2 -k 19456 -p 1 -l 32 -e'"
command -v argon2 >/dev/null || { echo "argon2 tool missing (apt-get install argon2)" >&2; exit 1; }
if command -v farm-bench >/dev/null; then
  exec farm-bench -n "$runs" --vs "$theirs" -- $ours
fi
exec hyperfine --warmup 3 --runs "$runs" "$ours" "$theirs"
