#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds, one after another,
# each over a working corpus of its own in the build tree, seeded from tests/fuzz/corpus.
# A crash, a leak, a sanitizer report or an input that takes over 10 s fails the run; the
# input that did it is left in the build tree's fuzz-artifacts/ and named at the end.
#   run_fuzz.sh BUILD_DIR SECONDS
set -uo pipefail
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-work artifacts=$build/fuzz-artifacts
mkdir -p "$work" "$artifacts"

status=0
summary=()
for binary in "$build"/tests/fuzz/*_fuzz; do
  target=$(basename "$binary")
  mkdir -p "$work/$target"
  log=$work/$target.log
  echo "fuzzing $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix="$artifacts/$target-" "$work/$target" "$here/corpus/$target" \
            >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  corpus=$(find "$work/$target" "$here/corpus/$target" -type f | wc -l)
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (exit $rc)"
    status=1
    grep -E 'ERROR:|SUMMARY:|runtime error|Test unit written|deadly signal|timeout' "$log" | head -n 20
    echo "full log: $log"
  fi
  summary+=("$(printf '%-22s %12s executions in %ss, %5s inputs in the corpus: %s' \
                "$target" "${runs:-?}" "$seconds" "$corpus" "$result")")
done
printf '%s\n' "${summary[@]}"
exit $status
