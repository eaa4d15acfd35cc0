#!/usr/bin/env bash
# The soak: the crash test with many more kills, each run kind in a process of its own side by
# side, the start-up property test over many more sets of files, and the crash property over
# many more generated scenarios, one process per processor, all from the test build. Prints
# their figures and fails on any miss: a failed test, a run that did not end with exactly its
# total, a lock-up or a kill point whose restart broke the crash property.
# SOAK_SEED, when set, is the seed of every part, to replay one; otherwise each part prints the
# seed it drew (a crash property process replays with COFFEE_CRASH_SEED=<its seed> and its
# shard 0).
#   run_soak.sh BUILD_DIR KILLS TRIPLES SCENARIOS
set -uo pipefail
build=$1 kills=$2 triples=$3 scenarios=${4:-1000000}
logs=$build/soak
rm -rf "$logs"
mkdir -p "$logs"
e2e=$build/tests/e2e_tests unit=$build/tests/unit_tests
suite=Runs/ResumeCrashTest.KilledRunsResumeAndDrawExactlyTheirTotal
seed_env=()
if [ -n "${SOAK_SEED:-}" ]; then
  seed_env=(COFFEE_CRASH_SEED="$SOAK_SEED" COFFEE_TRIPLES_SEED="$SOAK_SEED")
fi

# The crash test divides the kills among its kinds; each kind runs its share here.
mapfile -t kinds < <("$e2e" --gtest_list_tests --gtest_filter="$suite/*" |
                     sed -n 's/^  KilledRunsResumeAndDrawExactlyTheirTotal\/\([^ ]*\).*/\1/p')
[ ${#kinds[@]} -gt 0 ] || { echo "FAIL: no crash test kinds found in $e2e"; exit 1; }
jobs=$(nproc)
echo "soak: $kills kills over ${#kinds[@]} run kinds, $triples sets of state files," \
     "$scenarios crash scenarios over $jobs processes"
start=$(date +%s)
pids=()
base=${SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
for ((job = 0; job < jobs; job++)); do
  share=$(( scenarios / jobs + (job < scenarios % jobs ? 1 : 0) ))
  env COFFEE_CRASH_SEED=$(( (base + job * 7919) % 4294967296 )) COFFEE_CRASH_SCENARIOS=$share \
      "$unit" --gtest_filter='Shards/CrashProperty.*/0' >"$logs/property-$job.log" 2>&1 &
  pids+=($!)
done
for kind in "${kinds[@]}"; do
  env "${seed_env[@]}" COFFEE_CRASH_KILLS="$kills" \
      "$e2e" --gtest_filter="$suite/$kind" >"$logs/crash-$kind.log" 2>&1 &
  pids+=($!)
done
env "${seed_env[@]}" COFFEE_TRIPLES="$triples" \
    "$unit" --gtest_filter=Recovery.NoSetOfFilesKeepsTheMachineFromWaitingAgain \
    >"$logs/triples.log" 2>&1 &
pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
elapsed=$(($(date +%s) - start))

status=0
miss() { echo "MISS: $*"; status=1; }
total_kills=0 total_runs=0 total_exact=0
printf '%-28s %10s %6s %6s %6s\n' "run kind" seed kills runs exact
for kind in "${kinds[@]}"; do
  log=$logs/crash-$kind.log
  line=$(grep -E "^crash $kind: seed" "$log")
  if [[ $line =~ seed\ ([0-9]+),\ ([0-9]+)\ kills,\ ([0-9]+)\ runs,\ ([0-9]+)\ ended ]]; then
    read -r seed k r e <<<"${BASH_REMATCH[*]:1}"
    printf '%-28s %10s %6s %6s %6s\n' "$kind" "$seed" "$k" "$r" "$e"
    total_kills=$((total_kills + k)) total_runs=$((total_runs + r)) total_exact=$((total_exact + e))
    [ "$e" -eq "$r" ] || miss "$kind: $((r - e)) of $r runs did not end with exactly their total"
  else
    miss "$kind printed no figures"
  fi
  grep -q '^\[  PASSED  \] 1 test' "$log" || miss "$kind failed: see $log"
done
printf '%-28s %10s %6s %6s %6s\n' "all kinds" "" "$total_kills" "$total_runs" "$total_exact"
[ "$total_kills" -ge $((kills / ${#kinds[@]} * ${#kinds[@]})) ] ||
  miss "$total_kills kills, fewer than the $kills asked for"

line=$(grep -E '^triples: seed' "$logs/triples.log")
echo "${line:-triples: no figures}"
if [[ $line =~ seed\ ([0-9]+),\ ([0-9]+)\ triples,\ ([0-9]+)\ ran\ before\ waiting,\ ([0-9]+)\ lock-ups ]]; then
  [ "${BASH_REMATCH[2]}" -eq "$triples" ] || miss "${BASH_REMATCH[2]} triples, not $triples"
  [ "${BASH_REMATCH[4]}" -eq 0 ] || miss "${BASH_REMATCH[4]} lock-ups"
else
  miss "the property test printed no figures"
fi
grep -q '^\[  PASSED  \] 1 test' "$logs/triples.log" || miss "the property test failed: see $logs/triples.log"
total_scenarios=0 total_points=0 total_restarts=0 total_losses=0 total_repeats=0
for ((job = 0; job < jobs; job++)); do
  log=$logs/property-$job.log
  line=$(grep -E '^crash property: seed' "$log")
  if [[ $line =~ seed\ ([0-9]+),\ ([0-9]+)\ scenarios,\ ([0-9]+)\ kill\ points,\ ([0-9]+)\ restarts,\ ([0-9]+)\ with\ a\ named\ loss,\ ([0-9]+)\ with ]]; then
    total_scenarios=$((total_scenarios + BASH_REMATCH[2]))
    total_points=$((total_points + BASH_REMATCH[3]))
    total_restarts=$((total_restarts + BASH_REMATCH[4]))
    total_losses=$((total_losses + BASH_REMATCH[5]))
    total_repeats=$((total_repeats + BASH_REMATCH[6]))
  else
    miss "crash property process $job printed no figures"
  fi
  grep -q '^\[  PASSED  \] 1 test' "$log" || miss "crash property process $job failed: see $log"
done
echo "crash property: seed $base (process k: seed + 7919 k), $total_scenarios scenarios," \
     "$total_points kill points, $total_restarts restarts, $total_losses with a named loss," \
     "$total_repeats with a named repeat"
[ "$total_scenarios" -eq "$scenarios" ] || miss "$total_scenarios crash scenarios, not $scenarios"
[ "$failed" -eq 0 ] || miss "$failed test processes failed"
echo "soak took ${elapsed}s; logs in $logs"
[ $status -eq 0 ] && echo "soak passed"
exit $status
