#!/usr/bin/env bash
# The recorder writes a well-formed, self-contained animated SVG and a valid asciicast of the
# scripted session, both on the machine's clock, and the committed docs/demo.svg and
# docs/demo.cast pass the same checks, so the README's moving picture neither goes stale nor
# empty unnoticed.
#   demo_test.sh COFFEE_DEMO COMMITTED_SVG COMMITTED_CAST SCRATCH_DIR
set -uo pipefail
program=$1 committed_svg=$2 committed_cast=$3 scratch=$4
here=$(dirname "$0")
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

rm -rf "$scratch" && mkdir -p "$scratch"
# A fast clock keeps the test short; the files are timed by the machine's clock all the same.
"$program" "$scratch/demo.svg" "$scratch/demo.cast" 10 || fail "coffee-demo exited with $?"

for pair in "$scratch/demo.svg $scratch/demo.cast" "$committed_svg $committed_cast"; do
  read -r svg cast <<<"$pair"
  xmllint --noout "$svg" || fail "$svg is not well-formed XML"
  python3 "$here/check_demo.py" "$svg" "$cast" || fail "$svg and $cast"
done
exit $status
