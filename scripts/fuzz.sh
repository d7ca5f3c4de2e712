#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (preset "fuzz": clang,
# AddressSanitizer and UBSan), one target or all of them one after another.
#
#   scripts/fuzz.sh                   every target, 10 minutes each
#   scripts/fuzz.sh jcamp 3           one target for 3 minutes
#   scripts/fuzz.sh all 1             every target, 1 minute each
#   scripts/fuzz.sh --list            the targets, their longest input and corpus
#
# Each target starts from its seed corpus in the tree
# (<folder>/tests/fuzz/corpus/<name>/, read only) and keeps the new inputs it
# finds in build/fuzz/corpus-new/<name>/, outside the tree; the next run goes
# on from both. An input that crashes, leaks, hangs or runs out of memory is
# copied into the tree's corpus as regression-<hash>: from then on the
# ordinary build replays it as a test (<name>_fuzz_replay), which fails until
# the reader is fixed. The exit status is 1 when any target found one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readonly Build=$root/build/fuzz
readonly List=$Build/fuzz-targets.txt
readonly DefaultMinutes=10
# An input taking longer than this (seconds) counts as a hang.
readonly InputTimeout=10
# Past this the run stops as out of memory. Millions of runs grow the
# sanitizer's heap well past what one input needs; a smaller quarantine of
# freed blocks (still far larger than any input's) keeps that in check.
readonly MemoryLimitMb=3072
readonly QuarantineMb=64

target=${1:-all}
minutes=${2:-$DefaultMinutes}
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "minutes: a whole number above 0, not '$minutes'" >&2; exit 2; }

cd "$root"
cmake --preset fuzz >/dev/null
if [ "$target" = --list ]; then
  cat "$List"
  exit 0
fi
if [ "$target" != all ] && ! awk -v t="$target" '$1 == t { found = 1 } END { exit !found }' "$List"; then
  echo "unknown target '$target'; the targets: $(awk '{ printf "%s ", $1 }' "$List")" >&2
  exit 2
fi
mapfile -t programs < <(awk -v t="$target" 't == "all" || $1 == t { print $1 "_fuzz" }' "$List")
cmake --build "$Build" --target "${programs[@]}" -j2

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=$QuarantineMb}
found=0
while read -r name max_len program corpus; do
  [ "$target" = all ] || [ "$target" = "$name" ] || continue
  new=$Build/corpus-new/$name
  artifacts=$Build/artifacts/$name
  log=$Build/logs/$name.log
  rm -rf "$artifacts"
  mkdir -p "$new" "$artifacts" "$(dirname "$log")"
  echo "=== $name: $minutes min, inputs up to $max_len bytes, seeds $corpus, new inputs $new"
  status=0
  "$program" "$new" "$corpus" -max_total_time=$((minutes * 60)) -max_len="$max_len" \
    -timeout="$InputTimeout" -rss_limit_mb="$MemoryLimitMb" -artifact_prefix="$artifacts/" \
    -print_final_stats=1 >"$log" 2>&1 || status=$?
  # The last progress line (coverage, corpus) and the run's figures.
  grep -E '^#[0-9]+' "$log" | tail -n 1 || true
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" || true
  kept=0
  for input in "$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-*; do
    [ -f "$input" ] || continue
    hash=$(sha1sum "$input" | cut -c1-12)
    cp "$input" "$corpus/regression-$hash"
    echo "$name: $(basename "$input" | cut -d- -f1) kept as $corpus/regression-$hash"
    kept=1
  done
  if [ "$kept" = 1 ] || [ "$status" -ne 0 ]; then
    found=1
    echo "$name: see $log (the report and its stack); the replay test fails until the reader is fixed"
  fi
done <"$List"
exit "$found"
